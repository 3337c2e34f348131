#pragma once

#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>

class QPainter;

namespace desktop {

// The rounded rows ("bubbles") of the Vault list and the Collections tree: their shape, their
// colours and their two texts, one on the left and one on the right.
namespace bubble {

inline constexpr int RADIUS = 14;
inline constexpr int PAD_X = 14;  // between the bubble's edge and its text
inline constexpr int GAP = 10;    // between the two texts
inline constexpr int MARGIN_X = 8;
inline constexpr int MARGIN_Y = 6;

struct Colours {
  QColor fill;
  QColor border;
};

// A row at rest, under the mouse, or selected (which wins).
Colours plain_colours(bool selected, bool hovered);

// The bubble of a row that spans `row`, moved right by `indent`.
QRect shape_in(const QRect& row, int indent = 0);

// Fills and outlines the bubble.
void paint_shape(QPainter& painter, const QRect& bubble, const Colours& colours);

// One of a row's texts: what, in which font and colour, elided how.
struct Text {
  QString text;
  QFont font;
  QColor colour;
  Qt::TextElideMode elide;
};

// `left` takes the room that `right` leaves, `right` is at most `right_cap` wide and sits at the
// right end of `text_area`; each is elided to fit.
void paint_texts(QPainter& painter, const QRect& text_area, const Text& left, const Text& right,
                 int right_cap);

}  // namespace bubble
}  // namespace desktop
