/*
 * Gives the application its dark look in two layers: a palette on top of the Fusion style, and a
 * style sheet over both. The palette supplies colours where the sheet has no rule, and the sheet
 * wins where both apply. Both functions work on the QApplication, so their effect reaches windows
 * created later too.
 */
#include "ui_qt/style/theme.hpp"

#include <QApplication>
#include <QPalette>
#include <QStyleFactory>

namespace desktop {

// Alpha values here count up to 255, so rgba(255,255,255,10) is about 4 percent white. Among
// equally specific rules the later one wins: without the tab:selected:hover rule, a selected tab
// would fade to the plain hover colour under the mouse. Names after # match a widget's objectName
// and must change together with it. The group box's 28px top padding keeps its contents below the
// title. The extern declaration in the header gives this constant external linkage, which a const
// at namespace scope would otherwise lack.
const char* const TL_QSS = R"(
* {
  color: rgba(255,255,255,235);
  font-family: "Segoe UI", system-ui, -apple-system;
}
QMainWindow, QDialog {
  background: qlineargradient(x1:0, y1:0, x2:0, y2:1,
                              stop:0 rgba(10,12,18,255), stop:1 rgba(11,13,18,255));
}
#HeaderBar {
  background: rgba(10,12,18,245);
  border-bottom: 1px solid rgba(255,255,255,16);
}
#VaultCornerBrand, #TabsCornerBrand, #VaultCornerBrandLogo, #TabsCornerBrandLogo {
  background: transparent;
  border: none;
}
QTabWidget::pane {
  border: 1px solid rgba(255,255,255,18);
  border-radius: 14px;
}
QTabBar::tab {
  background: rgba(255,255,255,10);
  border: 1px solid rgba(255,255,255,18);
  padding: 8px 12px;
  border-radius: 10px;
  margin-right: 6px;
}
QTabBar::tab:first { margin-left: 6px; }
QTabBar::tab:selected {
  background: rgba(120,170,255,40);
  border-color: rgba(120,170,255,85);
  font-weight: 700;
}
QTabBar::tab:hover {
  background: rgba(120,170,255,22);
  border-color: rgba(120,170,255,55);
}
QTabBar::tab:selected:hover {
  background: rgba(120,170,255,48);
  border-color: rgba(120,170,255,95);
}
QGroupBox {
  background: rgba(255,255,255,9);
  border: 1px solid rgba(255,255,255,18);
  border-radius: 16px;
  padding-top: 28px;
}
QGroupBox::title {
  subcontrol-origin: margin;
  subcontrol-position: top left;
  left: 14px;
  top: 8px;
  padding: 0 6px;
  font-weight: 800;
  color: rgba(255,255,255,220);
  background: transparent;
}
QFrame#RailCard, QWidget#RailCard {
  background: rgba(255,255,255,9);
  border: 1px solid rgba(255,255,255,18);
  border-radius: 16px;
}
QLineEdit, QTextEdit, QPlainTextEdit, QSpinBox, QComboBox {
  background: rgba(255,255,255,10);
  border: 1px solid rgba(255,255,255,25);
  border-radius: 12px;
  padding: 8px 10px;
  selection-background-color: rgba(120,170,255,70);
}
QLineEdit:focus, QTextEdit:focus, QPlainTextEdit:focus, QSpinBox:focus, QComboBox:focus {
  border-color: rgba(120,170,255,190);
}
QPushButton {
  background: rgba(255,255,255,14);
  border: 1px solid rgba(255,255,255,25);
  border-radius: 12px;
  padding: 8px 12px;
}
QPushButton:hover { background: rgba(255,255,255,22); }
QPushButton:pressed { background: rgba(255,255,255,30); }
QPushButton:default {
  background: rgba(120,170,255,56);
  border: 1px solid rgba(120,170,255,90);
  font-weight: 800;
  color: rgba(255,255,255,255);
}
QPushButton#MiniBtn {
  padding: 6px 10px;
  border-radius: 10px;
}
QListWidget, QTreeWidget, QTableView, QTreeView {
  background: rgba(255,255,255,8);
  border: 1px solid rgba(255,255,255,18);
  border-radius: 12px;
}
QHeaderView::section {
  background: rgba(255,255,255,14);
  color: rgba(255,255,255,210);
  padding: 6px 8px;
  border: none;
  border-bottom: 1px solid rgba(255,255,255,20);
}
QListWidget::item:selected, QTreeWidget::item:selected, QTableView::item:selected,
QTreeView::item:selected {
  background: rgba(120,170,255,45);
}
QScrollArea, QScrollArea > QWidget > QWidget {
  background: transparent;
  border: none;
}
QScrollBar:vertical {
  background: transparent;
  width: 10px;
  margin: 6px;
}
QScrollBar::handle:vertical {
  background: rgba(255,255,255,45);
  border-radius: 5px;
  min-height: 28px;
}
QScrollBar::handle:vertical:hover { background: rgba(255,255,255,65); }
QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }
QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }
QToolTip {
  background: rgba(11,13,18,245);
  border: 1px solid rgba(255,255,255,25);
  color: rgba(255,255,255,235);
  border-radius: 10px;
  padding: 6px 8px;
}
QLabel#RowLabel {
  background: transparent;
  border: none;
  padding: 0;
}
QLabel#RowHint {
  color: rgba(255,255,255,160);
  background: transparent;
  border: none;
}
)";

void _apply_theme(QApplication& app) {
  // The style has to come before the palette, because switching styles can reset the application's
  // palette. The application takes ownership of the style object.
  app.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
  // Starting from the current palette keeps the roles that are not set below. Setting a colour
  // without naming a group applies it to active, inactive and disabled widgets alike.
  QPalette palette = app.palette();
  const QColor base("#171a21");
  const QColor text("#e6e8ee");
  palette.setColor(QPalette::Window, QColor("#0f1115"));
  palette.setColor(QPalette::Base, base);
  // A factor of 110 divides the brightness by 1.1, so alternate rows are slightly darker than the
  // base: its strongest channel drops from 33 to 30.
  palette.setColor(QPalette::AlternateBase, base.darker(110));
  palette.setColor(QPalette::WindowText, text);
  palette.setColor(QPalette::Text, text);
  palette.setColor(QPalette::ButtonText, text);
  palette.setColor(QPalette::Button, base);
  palette.setColor(QPalette::Highlight, QColor("#5b8cff"));
  palette.setColor(QPalette::HighlightedText, QColor("#0b0d12"));
  // The changes so far were made to a copy and take effect here.
  app.setPalette(palette);
}

void apply_talvane_theme(QApplication& app) {
  // This replaces an application sheet set earlier. A sheet set on a widget itself still takes
  // precedence, so the main window's own rules can override these.
  app.setStyleSheet(QString::fromUtf8(TL_QSS));
}

}  // namespace desktop
