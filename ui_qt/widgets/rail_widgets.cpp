/*
 * Builds the rail's buttons, separator lines and the scrolling card that holds them. make_rail
 * creates the scroll area, then the card, its column, the hint and the cancel button, and returns
 * plain pointers to them. Qt parents own the widgets, so the caller must not delete them through
 * Rail once a parent owns the scroll area.
 */
#include "ui_qt/widgets/rail_widgets.hpp"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace desktop {

QPushButton* rail_button(const QString& text, const char* object_name, QWidget* parent) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(object_name);
  button->setCursor(Qt::PointingHandCursor);
  // In a dialog, an auto-default button could be triggered by Enter.
  button->setAutoDefault(false);
  return button;
}

QFrame* rail_separator(QWidget* parent) {
  auto* separator = new QFrame(parent);
  separator->setFixedHeight(1);
  separator->setFrameShape(QFrame::NoFrame);
  separator->setStyleSheet(QStringLiteral("background: rgba(255,255,255,18); border: none;"));
  return separator;
}

Rail make_rail(int width, QWidget* parent) {
  auto* scroll = new QScrollArea(parent);
  // Lets the card's height follow the viewport, while its fixed width stays put.
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setMinimumWidth(width);
  auto* card = new QFrame(scroll->viewport());
  card->setObjectName("RailCard");
  card->setFixedWidth(width);
  card->setFrameShape(QFrame::NoFrame);
  auto* layout = new QVBoxLayout(card);
  layout->setContentsMargins(8, 8, 8, 8);
  layout->setSpacing(10);
  auto* hint = new QLabel(card);
  hint->setObjectName("RowHint");
  hint->setWordWrap(true);
  layout->addWidget(hint);
  QPushButton* cancel = rail_button(QStringLiteral("Cancel"), "DangerCancel", card);
  layout->addWidget(cancel);
  scroll->setWidget(card);
  // The values must follow the member order of Rail.
  return {scroll, card, layout, hint, cancel};
}

}  // namespace desktop
