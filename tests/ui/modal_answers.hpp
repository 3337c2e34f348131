#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <deque>
#include <functional>

namespace test_support {

// Answers the modal dialogs that the code under test opens, one step per dialog, in order. Each
// step runs from the event loop of the dialog it answers, so a step may open further dialogs.
class ModalAnswers {
 public:
  // What a step does with the dialog, and which dialogs it is meant for (any, unless said):
  // a dialog that briefly becomes active again between two others is left alone.
  struct Step {
    template <class Act>
    Step(Act action) : act(std::move(action)) {}  // NOLINT: a bare action answers any dialog
    Step(std::function<bool(QWidget&)> meant_for, std::function<void(QWidget&)> action)
        : act(std::move(action)), wants(std::move(meant_for)) {}
    std::function<void(QWidget&)> act;
    std::function<bool(QWidget&)> wants = [](QWidget&) { return true; };
  };

  explicit ModalAnswers(std::deque<Step> steps) : steps_(std::move(steps)) {
    QObject::connect(&timer_, &QTimer::timeout, [this] { poll(); });
    timer_.start(5);
  }
  ~ModalAnswers() { EXPECT_TRUE(steps_.empty()) << steps_.size() << " dialogs never opened"; }

 private:
  void poll() {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr || modal == answered_.data()) return;
    if (steps_.empty()) {
      fail_if_left_open(modal);
      return;
    }
    if (!steps_.front().wants(*modal)) return;
    answered_ = modal;
    Step step = std::move(steps_.front());
    steps_.pop_front();
    QTimer::singleShot(0, modal, [modal, act = std::move(step.act)] { act(*modal); });
  }

  // A dialog that was answered earlier may show again for a moment while the code under test
  // finishes; only one that stays up with nothing left to answer it is a fault (which would
  // otherwise wait forever).
  void fail_if_left_open(QWidget* modal) {
    if (modal != left_open_.data()) {
      left_open_ = modal;
      left_open_since_.start();
      return;
    }
    if (left_open_since_.elapsed() < LEFT_OPEN_LIMIT_MS) return;
    ADD_FAILURE() << "unexpected dialog: " << modal->windowTitle().toStdString();
    answered_ = modal;
    QTimer::singleShot(0, modal, [modal] { modal->close(); });
  }

  static constexpr int LEFT_OPEN_LIMIT_MS = 10000;

  QTimer timer_;
  std::deque<Step> steps_;
  QPointer<QWidget> answered_;
  QPointer<QWidget> left_open_;
  QElapsedTimer left_open_since_;
};

// The button of `dialog` whose text, without its mnemonic, is `text`.
inline QAbstractButton* button_named(QWidget& dialog, const QString& text) {
  for (QAbstractButton* button : dialog.findChildren<QAbstractButton*>()) {
    if (button->text().remove(QLatin1Char('&')) == text) return button;
  }
  return nullptr;
}

// A step that clicks the button `text`.
inline ModalAnswers::Step click(const QString& text) {
  return {[text](QWidget& dialog) { return button_named(dialog, text) != nullptr; },
          [text](QWidget& dialog) { button_named(dialog, text)->click(); }};
}

// A step meant for dialogs of class `Dialog` only.
template <class Dialog>
ModalAnswers::Step on(std::function<void(Dialog&)> act) {
  return {[](QWidget& dialog) { return qobject_cast<Dialog*>(&dialog) != nullptr; },
          [act = std::move(act)](QWidget& dialog) { act(*qobject_cast<Dialog*>(&dialog)); }};
}

// What a message box said.
struct BoxSeen {
  QString title;
  QString text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
};

// A step that records a message box and presses `button`.
inline ModalAnswers::Step answer_box(BoxSeen& seen, const QString& button = QStringLiteral("OK")) {
  return {[](QWidget& dialog) { return qobject_cast<QMessageBox*>(&dialog) != nullptr; },
          [&seen, button](QWidget& dialog) {
            auto* box = qobject_cast<QMessageBox*>(&dialog);
            seen = BoxSeen{box->windowTitle(), box->text(), box->icon()};
            button_named(dialog, button)->click();
          }};
}

}  // namespace test_support
