/*
 * Takes a typed recovery phrase and accepts it only after it passes the mnemonic check and has an
 * allowed number of words. While the user types, the hint merely counts words; validity is tested
 * on OK. A refusal leaves the dialog open with the text in place, so that one wrong word can be
 * corrected. Closing goes through done(), which empties the box, while an accepted phrase stays in
 * seed until the caller or the destructor wipes it.
 */
#include "ui_qt/onboarding/seed_dialog.hpp"

#include <QDialogButtonBox>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>
#include <algorithm>

#include "corvane/crypto/seed.hpp"
#include "ui_qt/core/changes/secret_text.hpp"

namespace desktop {
namespace {

qsizetype count_words(const QString& text) {
  // Runs of blanks, tabs and line breaks count as one separator, so "one  two", a line break and
  // "three" give 3, and an empty box gives 0.
  static const QRegularExpression WHITE_SPACE(QStringLiteral("\\s+"));
  return text.split(WHITE_SPACE, Qt::SkipEmptyParts).size();
}

QString joined_counts(QList<int> counts) {
  // Sorts its own copy, so {24, 12} reads "12 / 24" while the caller's list keeps its order.
  std::sort(counts.begin(), counts.end());
  QStringList parts;
  for (const int count : counts) parts << QString::number(count);
  return parts.join(QStringLiteral(" / "));
}

}  // namespace

// need_ is built from the member, since the parameter has been moved from by then. This relies on
// allowed_counts_ being declared before need_ in the class.
SeedDialog::SeedDialog(QWidget* parent, QList<int> allowed_counts, const QString& title)
    : QDialog(parent),
      allowed_counts_(std::move(allowed_counts)),
      need_(joined_counts(allowed_counts_)) {
  setWindowTitle(title);
  setModal(true);
  setSizeGripEnabled(true);
  setMinimumSize(560, 180);
  resize(620, 230);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(14, 12, 14, 12);
  layout->setSpacing(8);

  auto* prompt =
      new QLabel(QStringLiteral("Enter your Backup/Add device password (%1 words):").arg(need_));
  layout->addWidget(prompt);

  text_ = new QPlainTextEdit(this);
  text_->setObjectName("SeedText");
  text_->setPlaceholderText(QStringLiteral("word1 word2 … word12"));
  text_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  text_->setTabChangesFocus(true);
  text_->setMinimumHeight(110);
  text_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  text_->setAccessibleName(QStringLiteral("Backup/Add device password"));
  prompt->setBuddy(text_);
  layout->addWidget(text_);

  hint_ = new QLabel(this);
  hint_->setObjectName("SeedWordCount");
  hint_->setAccessibleName(QStringLiteral("Word count"));
  layout->addWidget(hint_);
  connect(text_, &QPlainTextEdit::textChanged, this, &SeedDialog::update_hint);
  // textChanged has not fired yet, so the first text, "Words: 0  (need: 12)" with the default
  // counts, is set by hand.
  update_hint();

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
  ok->setDefault(true);
  ok->setAutoDefault(true);
  connect(ok, &QPushButton::clicked, this, &SeedDialog::on_ok);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);

  text_->setFocus();
}

SeedDialog::~SeedDialog() {
  clear_seed();
}

void SeedDialog::update_hint() {
  hint_->setText(QStringLiteral("Words: %1  (need: %2)")
                     .arg(count_words(text_->toPlainText().trimmed()))
                     .arg(need_));
}

void SeedDialog::on_ok() {
  QString typed = text_->toPlainText().trimmed();
  corvane::SecureString typed_utf8 = take_secure_utf8(typed);
  corvane::SecureString phrase;
  try {
    phrase = corvane::normalize_and_check(std::string_view(typed_utf8));
  } catch (const corvane::InvalidMnemonic&) {
    QMessageBox::warning(this, QStringLiteral("Talvane"),
                         QStringLiteral("Invalid backup password. Check spelling & order."));
    return;
  }
  // The normalised phrase has single blanks between its words, so 11 blanks mean 12 words. A
  // phrase can pass the check and still have a length this dialog does not allow.
  const auto count = std::count(phrase.begin(), phrase.end(), ' ') + 1;
  if (!allowed_counts_.contains(static_cast<int>(count))) {
    corvane::wipe_string(phrase);
    QMessageBox::warning(this, QStringLiteral("Talvane"),
                         QStringLiteral("Needs %1 words (got %2).").arg(need_).arg(count));
    return;
  }
  // Stored before accept(), because the caller reads seed_text() once exec() has returned and the
  // text box is empty by then.
  seed = std::move(phrase);
  wipe_text_box();
  accept();
}

void SeedDialog::wipe_text_box() {
  QString typed = text_->toPlainText();
  wipe_qstring(typed);
  // clear() drops the undo history together with the text, so Undo cannot bring the phrase back.
  text_->clear();
}

// accept() and reject() both end here, so Cancel, Escape and the window's close button empty the
// box as OK does.
void SeedDialog::done(int result) {
  wipe_text_box();
  QDialog::done(result);
}

}  // namespace desktop
