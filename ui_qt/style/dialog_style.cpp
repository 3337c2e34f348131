/*
 * Builds the widgets and button styles that dialogs put together themselves. The functions share
 * no state and can be called in any order. Labels and the row are returned without a parent, so
 * the caller must add them to a layout or delete them.
 */
#include "ui_qt/style/dialog_style.hpp"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <algorithm>

namespace desktop {

QLabel* heading_label(const QString& text, double points_larger, double min_points) {
  auto* label = new QLabel(text);
  QFont font = QApplication::font();
  font.setBold(true);
  // With a 10 point application font, 6 points larger and a minimum of 18, the heading gets 18 and
  // not 16.
  font.setPointSizeF(std::max(font.pointSizeF() + points_larger, min_points));
  label->setFont(font);
  label->setWordWrap(true);
  return label;
}

QLabel* note_label(const QString& text) {
  auto* label = new QLabel(text);
  label->setWordWrap(true);
  label->setStyleSheet(QStringLiteral("color: rgba(230,232,238,0.88);"));
  return label;
}

QString green_button_style(const QString& padding) {
  return QStringLiteral(
             "QPushButton { background: rgba(34,197,94,0.95); border: 1px solid "
             "rgba(34,197,94,0.95);"
             " color: #0b0d12; font-weight: 900; border-radius: 12px; padding: %1; }"
             "QPushButton:hover { background: rgba(34,197,94,1.0); }"
             "QPushButton:pressed { background: rgba(34,197,94,0.82); }"
             "QPushButton:disabled { background: rgba(34,197,94,0.25);"
             " border: 1px solid rgba(34,197,94,0.25); color: rgba(11,13,18,0.55); }")
      .arg(padding);
}

QString subtle_button_style() {
  return QStringLiteral(
      "QPushButton { background: rgba(255,255,255,0.06); border: 1px solid rgba(255,255,255,0.12);"
      " border-radius: 12px; padding: 12px 14px; font-weight: 700; }"
      "QPushButton:hover { background: rgba(255,255,255,0.10); }"
      "QPushButton:pressed { background: rgba(255,255,255,0.14); }");
}

QHBoxLayout* password_row(QLineEdit& password, QCheckBox& show) {
  // Reacts to changes of the box only, so the caller sets the initial echo mode. Naming the field
  // as context ends the connection when the field is destroyed, before its captured reference
  // could dangle.
  QObject::connect(&show, &QCheckBox::toggled, &password, [&password](bool shown) {
    password.setEchoMode(shown ? QLineEdit::Normal : QLineEdit::Password);
  });
  auto* row = new QHBoxLayout;
  // The stretch of 1 gives the field the spare width.
  row->addWidget(&password, 1);
  row->addWidget(&show);
  return row;
}

}  // namespace desktop
