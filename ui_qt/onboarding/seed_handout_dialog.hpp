#pragma once

#include <QDialog>
#include <QList>
#include <QStringList>

#include "corvane/crypto/secure_bytes.hpp"

class QCheckBox;
class QLabel;
class QPushButton;

namespace desktop {

// Shows a new recovery phrase once, to be written down or printed. The words cannot be
// selected or copied; "Hide" masks them. Accepted only after the acknowledgement is ticked.
// Every copy of the phrase it holds is wiped whenever it closes.
class SeedHandoutDialog : public QDialog {
  Q_OBJECT
 public:
  SeedHandoutDialog(corvane::SecureString phrase, QWidget* parent = nullptr);
  ~SeedHandoutDialog() override;

  // "•" once per letter, at least 4 and at most 10.
  static QString mask_for(const QString& word);

  void done(int result) override;

 private:
  QWidget* build_word_box();
  void toggle_hidden();
  void on_continue();
  void wipe();

  corvane::SecureString phrase_;
  QStringList words_;
  QStringList masks_;
  QList<QLabel*> labels_;
  bool hidden_ = false;
  QCheckBox* ack_ = nullptr;
  QPushButton* hide_ = nullptr;
};

}  // namespace desktop
