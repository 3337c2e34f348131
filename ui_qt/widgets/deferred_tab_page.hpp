#pragma once

#include <QVBoxLayout>
#include <QWidget>
#include <functional>
#include <utility>

namespace desktop {

// A tab page whose contents are made the first time they are needed: when the page is first
// shown, or when a caller asks for them. The pages that the first frame does not show then cost
// start-up nothing, and read the vault as it is when the user first opens them.
template <class Contents>
class DeferredTabPage : public QWidget {
 public:
  // Makes the contents as a child of `page`.
  using Make = std::function<Contents*(QWidget& page)>;

  DeferredTabPage(Make make, QWidget* parent) : QWidget(parent), make_(std::move(make)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
  }

  // The contents, made now if they were not yet.
  Contents& contents() {
    if (contents_ == nullptr) {
      contents_ = make_(*this);
      make_ = nullptr;  // releases what it captured, which is not needed again
      layout()->addWidget(contents_);
      // Shown at once rather than on the layout's queued show, so that the frame that first
      // shows the page shows them too; a hidden page keeps them hidden until it is shown.
      contents_->show();
    }
    return *contents_;
  }

  // The contents once they are made; nullptr before.
  Contents* made() const { return contents_; }

 protected:
  void showEvent(QShowEvent* event) override {
    contents();
    QWidget::showEvent(event);
  }

 private:
  Make make_;
  Contents* contents_ = nullptr;
};

}  // namespace desktop
