/*
 * Shows a new phrase as a grid of word labels and lets the user continue once the acknowledgement
 * is ticked. The constructor splits the phrase into words_ and prepares masks_, and
 * build_word_box() adds the labels in the same order, so one index means the same word in all
 * three lists. Hiding swaps the label texts; printing hands words_ to the recovery sheet. Closing
 * wipes the lists, so an object serves for one showing.
 */
#include "ui_qt/onboarding/seed_handout_dialog.hpp"

#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "ui_qt/core/changes/secret_text.hpp"
#include "ui_qt/onboarding/recovery_sheet.hpp"
#include "ui_qt/style/dialog_style.hpp"

namespace desktop {
namespace {

constexpr int WORDS_PER_ROW = 4;
constexpr int MIN_MASK = 4;
constexpr int MAX_MASK = 10;

const QString WORD_STYLE = QStringLiteral(
    "QLabel { color: #e6e8ee; background: rgba(255,255,255,0.06);"
    " border: 1px solid rgba(255,255,255,0.14); border-radius: 10px; padding: 8px 10px; }");
const QString SEED_BOX_STYLE = QStringLiteral(
    "QFrame#SeedBox { background: rgba(255,255,255,0.04);"
    " border: 1px solid rgba(255,255,255,0.14); border-radius: 14px; }");
const QString ACK_STYLE = QStringLiteral(
    "QCheckBox#SeedAck { color: #e6e8ee; background: rgba(255,255,255,0.06);"
    " border: 1px solid rgba(255,255,255,0.12); border-radius: 12px; padding: 10px 12px; }"
    "QCheckBox#SeedAck::indicator { width: 18px; height: 18px; }");

}  // namespace

QString SeedHandoutDialog::mask_for(const QString& word) {
  // The limits blur the length of very short and very long words: "cat" gets 4 dots, "elephant"
  // gets 8, and a word of 12 letters gets 10.
  return QString(std::clamp(static_cast<int>(word.size()), MIN_MASK, MAX_MASK), QChar(u'•'));
}

SeedHandoutDialog::SeedHandoutDialog(corvane::SecureString phrase, QWidget* parent)
    : QDialog(parent), phrase_(std::move(phrase)) {
  QString text = to_qstring(phrase_);
  words_ = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
  // text holds the whole phrase and is needed just for the split, so it goes as soon as words_ is
  // filled.
  wipe_qstring(text);
  // Made once here, so that toggle_hidden() merely picks between two ready texts.
  for (const QString& word : words_) masks_ << mask_for(word);

  setWindowTitle(QStringLiteral("Your Backup/Add device password"));
  setModal(true);
  resize(680, 420);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(14, 14, 14, 14);
  layout->setSpacing(10);

  layout->addWidget(heading_label(QStringLiteral("Write this down and keep it offline."), 2, 11));
  layout->addWidget(note_label(QStringLiteral("This %1-word seed can recover your vault.\n"
                                              "Do NOT store it on your device.")
                                   .arg(words_.size())));
  // Reads words_, so it has to come after the split above.
  layout->addWidget(build_word_box());

  auto* ack_row = new QHBoxLayout;
  ack_ = new QCheckBox(QStringLiteral("I wrote this down (or printed it)"), this);
  ack_->setObjectName("SeedAck");
  ack_->setCursor(Qt::PointingHandCursor);
  QFont ack_font = ack_->font();
  ack_font.setBold(true);
  // pointSizeF() is -1 for a font sized in pixels, and the lower limit covers that too: -1 and 8
  // both give 10 points, while 12 gives 13.
  ack_font.setPointSizeF(std::max(font().pointSizeF() + 1, 10.0));
  ack_->setFont(ack_font);
  ack_->setStyleSheet(ACK_STYLE);
  ack_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  hide_ = new QPushButton(QStringLiteral("Hide"), this);
  hide_->setObjectName("SeedHide");
  hide_->setMinimumSize(96, 38);
  // Hide, Print and Cancel give up auto-default so that Enter does not press them by accident.
  // Continue keeps it.
  hide_->setAutoDefault(false);
  ack_row->addWidget(ack_, 1);
  ack_row->addWidget(hide_);
  layout->addLayout(ack_row);

  auto* buttons = new QHBoxLayout;
  auto* print = new QPushButton(QStringLiteral("Print"), this);
  print->setMinimumSize(120, 42);
  print->setAutoDefault(false);
  auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
  cancel->setMinimumSize(120, 42);
  cancel->setAutoDefault(false);
  auto* continue_button = new QPushButton(QStringLiteral("Continue"), this);
  continue_button->setObjectName("SeedContinue");
  continue_button->setMinimumSize(160, 42);
  continue_button->setStyleSheet(green_button_style(QStringLiteral("10px 14px")));
  continue_button->setCursor(Qt::PointingHandCursor);
  // Starts disabled because the box starts unticked; from then on toggled drives it, so removing
  // the tick disables it again.
  continue_button->setEnabled(false);
  buttons->addWidget(print);
  buttons->addStretch(1);
  buttons->addWidget(cancel);
  buttons->addWidget(continue_button);
  layout->addLayout(buttons);

  connect(ack_, &QCheckBox::toggled, continue_button, &QPushButton::setEnabled);
  connect(hide_, &QPushButton::clicked, this, &SeedHandoutDialog::toggle_hidden);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(continue_button, &QPushButton::clicked, this, &SeedHandoutDialog::on_continue);
  // The words are read at the click and not from the labels, so the sheet carries the real words
  // even while the screen shows masks.
  connect(print, &QPushButton::clicked, this,
          [this] { print_recovery_sheet_with_dialog(words_, this); });
}

// Covers a dialog destroyed without being closed through done(). The labels still exist here,
// since Qt deletes child widgets after this body has run.
SeedHandoutDialog::~SeedHandoutDialog() {
  wipe();
}

QWidget* SeedHandoutDialog::build_word_box() {
  auto* box = new QFrame(this);
  box->setObjectName("SeedBox");
  box->setStyleSheet(SEED_BOX_STYLE);
  box->setAccessibleName(QStringLiteral("Recovery words"));
  auto* grid = new QGridLayout(box);
  grid->setContentsMargins(14, 14, 14, 14);
  grid->setSpacing(10);
  QFont word_font(QStringLiteral("Consolas"), 12);
  // Where Consolas is not installed, the hint makes Qt look for another fixed-width font.
  word_font.setStyleHint(QFont::Monospace);
  for (qsizetype i = 0; i < words_.size(); ++i) {
    auto* label = new QLabel(words_[i], box);
    label->setAlignment(Qt::AlignCenter);
    label->setFont(word_font);
    label->setMinimumHeight(34);
    label->setStyleSheet(WORD_STYLE);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    label->setContextMenuPolicy(Qt::NoContextMenu);
    // A screen reader reads the word itself (the label's text) with its place in the phrase.
    label->setAccessibleDescription(QStringLiteral("Word %1 of %2").arg(i + 1).arg(words_.size()));
    // Fills row by row: the fifth word, i = 4, lands in row 1, column 0, and the eighth in row 1,
    // column 3.
    grid->addWidget(label, static_cast<int>(i / WORDS_PER_ROW),
                    static_cast<int>(i % WORDS_PER_ROW));
    // A borrowed pointer: the label belongs to box, and box to the dialog.
    labels_ << label;
  }
  return box;
}

// Needs words_ and masks_ still filled, so it belongs to the time before wipe(), which empties
// both but leaves labels_ as it is.
void SeedHandoutDialog::toggle_hidden() {
  hidden_ = !hidden_;
  for (qsizetype i = 0; i < labels_.size(); ++i) {
    labels_[i]->setText(hidden_ ? masks_[i] : words_[i]);
  }
  hide_->setText(hidden_ ? QStringLiteral("Show") : QStringLiteral("Hide"));
}

void SeedHandoutDialog::on_continue() {
  // The button is enabled only while the box is ticked; this repeats the rule at the point of
  // acceptance, whichever way the slot is reached.
  if (!ack_->isChecked()) {
    QMessageBox::warning(this, QStringLiteral("Talvane"),
                         QStringLiteral("Please confirm you wrote the seed down."));
    return;
  }
  accept();
}

void SeedHandoutDialog::wipe() {
  // The labels come first because QString shares its buffer between copies: writing to a word
  // while a label still refers to the same buffer would change a fresh copy and leave the label's
  // characters alone. A second call, from the destructor after done(), finds the word lists empty.
  for (QLabel* label : labels_) label->clear();
  for (QString& word : words_) wipe_qstring(word);
  words_.clear();
  masks_.clear();
  corvane::wipe_string(phrase_);
}

void SeedHandoutDialog::done(int result) {
  // Wiped before the base class hides the dialog and sends its signals, so code reacting to the
  // close finds no words left here.
  wipe();
  QDialog::done(result);
}

}  // namespace desktop
