#pragma once

#include <QDialog>
#include <QTimer>

#include "corvane/crypto/secure_bytes.hpp"

class QLineEdit;

namespace server {
class Engine;
}

namespace desktop {

// A login the extension captured, offered for review on the desktop: a small tool window that
// does not take the focus, where the username and password can be corrected before saving. Left
// alone, it dismisses itself after three minutes.
class CaptureReviewDialog : public QDialog {
  Q_OBJECT
 public:
  static constexpr int AUTO_CLOSE_MS = 180000;

  CaptureReviewDialog(const QString& domain, const QString& username,
                      corvane::SecureString password, const QString& login_url,
                      server::Engine& engine, QWidget* parent = nullptr,
                      int auto_close_ms = AUTO_CLOSE_MS);
  ~CaptureReviewDialog() override;

 signals:
  void saved(const QString& domain);
  void dismissed(const QString& domain);

 private:
  void on_save();
  void dismiss();
  // Asks before the typed password replaces a different one saved for the same account.
  bool overwrite_confirmed(std::string_view typed_password, const QString& username);

  QString domain_;
  QString login_url_;
  server::Engine& engine_;
  QLineEdit* username_ = nullptr;
  QLineEdit* password_ = nullptr;
  // The dialog's child, named like its widgets.
  QTimer auto_close_{this};
};

}  // namespace desktop
