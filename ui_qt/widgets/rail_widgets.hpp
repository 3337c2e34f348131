#pragma once

#include <QString>

class QFrame;
class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class QWidget;

namespace desktop {

// The pieces of a tab's right-hand rail.

// A rail button: pointing-hand cursor, never the dialog default. `object_name` is what the
// accessibility tree and the style sheet know it by.
QPushButton* rail_button(const QString& text, const char* object_name, QWidget* parent);

// The plain 1-pixel line between groups of rail buttons.
QFrame* rail_separator(QWidget* parent);

// A rail card of a fixed width in a scroll area of `parent`, the card's column, and what every
// rail starts with: the mode hint and the "Cancel" that disarms a mode. The card is made in its
// scroll area's viewport, so what is added to it later is never moved and styled a second time.
struct Rail {
  QScrollArea* scroll;
  QFrame* card;
  QVBoxLayout* layout;
  QLabel* hint;
  QPushButton* cancel;
};
Rail make_rail(int width, QWidget* parent);

}  // namespace desktop
