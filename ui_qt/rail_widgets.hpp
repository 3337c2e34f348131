#pragma once

#include <QString>

class QFrame;
class QLabel;
class QPushButton;
class QVBoxLayout;
class QWidget;

namespace desktop {

// The pieces of a tab's right-hand rail.

// A rail button: pointing-hand cursor, never the dialog default.
QPushButton* rail_button(const QString& text, QWidget* parent);

// The plain 1-pixel line between groups of rail buttons.
QFrame* rail_separator(QWidget* parent);

// A rail card of a fixed width, its column, and what every rail starts with: the mode hint and
// the "Cancel" that disarms a mode.
struct Rail {
  QFrame* card;
  QVBoxLayout* layout;
  QLabel* hint;
  QPushButton* cancel;
};
Rail make_rail(int width);

}  // namespace desktop
