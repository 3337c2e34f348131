#pragma once

#include <QDialog>

#include "corvane/crypto/secure_bytes.hpp"

class QCheckBox;
class QLineEdit;

namespace desktop {

// Enters a new login by hand. It only collects the values; the caller adds the site. The
// password field is emptied whenever the dialog ends.
class AddSiteDialog : public QDialog {
  Q_OBJECT
 public:
  struct Values {
    QString site;                    // trimmed; never empty once accepted
    QString login_url;               // trimmed; may be empty
    QString username;                // trimmed
    corvane::SecureString password;  // exactly as typed, blanks included
  };

  explicit AddSiteDialog(QWidget* parent = nullptr);
  ~AddSiteDialog() override;

  // All empty unless the dialog was accepted.
  const Values& result_values() const { return values_; }

  void done(int result) override;

 private:
  void on_save();

  QLineEdit* site_ = nullptr;
  QLineEdit* login_url_ = nullptr;
  QLineEdit* username_ = nullptr;
  QLineEdit* password_ = nullptr;
  QCheckBox* show_password_ = nullptr;
  Values values_;
};

}  // namespace desktop
