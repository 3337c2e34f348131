#pragma once

#include <QDialog>
#include <functional>

namespace desktop {

// The first-run choice: create a new account, or restore a vault exported on another device.
// After acceptance mode() tells which; an import has already been installed by then.
class OnboardDialog : public QDialog {
  Q_OBJECT
 public:
  // The restore flow: true when it installed a vault, false when the user stopped it or it
  // showed its own error; it may also raise.
  using ImportFlow = std::function<bool(QWidget* parent)>;

  OnboardDialog(ImportFlow import_flow, QWidget* parent = nullptr);

  const QString& mode() const { return mode_; }

 private:
  void run_import();

  ImportFlow import_flow_;
  QString mode_ = QStringLiteral("create");
};

}  // namespace desktop
