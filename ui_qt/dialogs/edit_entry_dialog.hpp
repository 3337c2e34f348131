#pragma once

#include <QDialog>

#include "corvane/crypto/secure_bytes.hpp"

class QLineEdit;

namespace desktop {

// Edits a saved login: its display name, its username and, optionally, its password. It only
// collects the values; the caller applies them. Every way out wipes the password fields; the
// display name and username fields keep their text for new_values().
class EditEntryDialog : public QDialog {
  Q_OBJECT
 public:
  struct Values {
    QString display_name;                // trimmed; empty when the field was emptied
    QString username;                    // trimmed
    corvane::SecureString new_password;  // as typed; empty when the saved password stays
  };

  EditEntryDialog(const QString& domain, const QString& display_name, const QString& username,
                  QString current_password, QWidget* parent = nullptr);
  ~EditEntryDialog() override;

  // Meaningful once the dialog has been accepted.
  Values new_values() const;

  void done(int result) override;

 private:
  void on_save();
  void wipe_fields();

  QLineEdit* display_name_ = nullptr;
  QLineEdit* username_ = nullptr;
  QLineEdit* current_password_ = nullptr;
  QLineEdit* new_password_ = nullptr;
  QLineEdit* repeat_password_ = nullptr;
  corvane::SecureString accepted_password_;
};

}  // namespace desktop
