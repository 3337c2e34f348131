#pragma once

#include <QDialog>
#include <QList>

#include "corvane/crypto/secure_bytes.hpp"

class QLabel;
class QPlainTextEdit;

namespace desktop {

// Asks for the recovery phrase of an existing vault. On acceptance seed_text() holds the phrase
// normalised to single blanks with a valid checksum and one of the allowed word counts; the
// caller clears it with clear_seed() as soon as it has used it. Whatever was typed is wiped from
// the text box when the dialog closes.
class SeedDialog : public QDialog {
  Q_OBJECT
 public:
  explicit SeedDialog(QWidget* parent = nullptr, QList<int> allowed_counts = {12},
                      const QString& title = QStringLiteral("Enter Backup/Add device password"));
  ~SeedDialog() override;

  const corvane::SecureString& seed_text() const { return seed; }
  void clear_seed() { corvane::wipe_string(seed); }

  void done(int result) override;

 private:
  void update_hint();
  void on_ok();
  void wipe_text_box();

  QList<int> allowed_counts_;
  QString need_;
  QPlainTextEdit* text_ = nullptr;
  QLabel* hint_ = nullptr;
  corvane::SecureString seed;
};

}  // namespace desktop
