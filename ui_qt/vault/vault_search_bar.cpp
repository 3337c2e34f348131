/*
 * Builds the search field with its count label and turns some of the field's keys into requests to
 * the owner. Edits leave through search_changed, and the owner answers with show_count once it has
 * filtered. The keys are caught in an event filter before the line edit sees them, and are
 * consumed even when no callback is set.
 */
#include "ui_qt/vault/vault_search_bar.hpp"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

namespace desktop {

VaultSearchBar::VaultSearchBar(QWidget* parent) : QWidget(parent) {
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(8);
  field_ = new QLineEdit(this);
  field_->setObjectName("VaultSearch");
  field_->setAccessibleName(QStringLiteral("Search"));
  field_->setPlaceholderText(QStringLiteral("Search sites and user names"));
  field_->setClearButtonEnabled(true);
  field_->installEventFilter(this);
  count_ = new QLabel(this);
  count_->setObjectName("VaultSearchCount");
  count_->hide();
  layout->addWidget(field_, 1);
  layout->addWidget(count_, 0);
  connect(field_, &QLineEdit::textChanged, this, &VaultSearchBar::search_changed);
}

void VaultSearchBar::show_count(int shown, int total) {
  // A field of blanks alone counts as empty, matching VaultSortProxy::set_search, which trims the
  // text before filtering.
  const bool narrowing = !field_->text().trimmed().isEmpty();
  count_->setText(narrowing ? QStringLiteral("%1 of %2").arg(shown).arg(total) : QString());
  count_->setAccessibleName(count_->text());
  count_->setVisible(narrowing);
}

bool VaultSearchBar::eventFilter(QObject* watched, QEvent* event) {
  if (watched != field_) return QWidget::eventFilter(watched, event);
  const bool override_check = event->type() == QEvent::ShortcutOverride;
  if (!override_check && event->type() != QEvent::KeyPress) return false;
  const int key = static_cast<QKeyEvent*>(event)->key();
  if (key == Qt::Key_Escape) {
    // Taken before the window's own Escape (which ends the list's modes) can claim it.
    event->accept();
    // Escape comes twice: first as a ShortcutOverride, which only has to be accepted so that Qt
    // delivers the key press, then as that key press, which does the work.
    if (override_check) return false;
    // Clearing emits textChanged, so the filter is lifted before the list takes the focus and
    // looks for a row.
    field_->clear();
    if (back_to_list) back_to_list();
    return true;
  }
  if (override_check) return false;
  if (key == Qt::Key_Down) {
    if (back_to_list) back_to_list();
    return true;
  }
  if (key == Qt::Key_Return || key == Qt::Key_Enter) {
    if (login_first) login_first();
    return true;
  }
  return false;
}

}  // namespace desktop
