#pragma once

#include <QDialog>

class QPushButton;

namespace desktop {

class NoSelectLineEdit;
class ToastManager;

// Shows a saved login in clear text with a copy button for the username and the password. It
// stays open only while it has the focus: as soon as its window is deactivated it wipes the
// password and closes, as it does on Close. Copied values leave the clipboard again after
// `clear_clipboard_ms` unless the user has copied something else meanwhile, even once the dialog
// is gone. `toasts` (the main window's) confirms each copy.
class RevealCredentialsDialog : public QDialog {
  Q_OBJECT
 public:
  static constexpr int CLEAR_CLIPBOARD_MS = 15000;
  static constexpr int COPY_TOAST_MS = 1200;

  // `password` is taken by value so that a caller that moves it in leaves the dialog the only
  // copy, which the wipe can then overwrite.
  RevealCredentialsDialog(const QString& domain, const QString& username, QString password,
                          ToastManager& toasts, QWidget* parent = nullptr,
                          int clear_clipboard_ms = CLEAR_CLIPBOARD_MS);
  ~RevealCredentialsDialog() override;

  // Every way out wipes the password first; Close and deactivation end with Accepted.
  void done(int result) override;

 protected:
  bool event(QEvent* event) override;

 private:
  QPushButton* mini_button(const QString& accessible_name);
  void copy(const QString& value);

  ToastManager& toasts_;
  int clear_clipboard_ms_;
  NoSelectLineEdit* username_ = nullptr;
  NoSelectLineEdit* password_ = nullptr;
};

}  // namespace desktop
