#pragma once

#include <QString>

namespace desktop {

// The window's font size and the style sheet generated for it.

inline constexpr int DEFAULT_FONT_SIZE = 12;
inline constexpr int MIN_FONT_SIZE = 9;
inline constexpr int MAX_FONT_SIZE = 32;

struct ItemPadding {
  int vertical;
  int horizontal;
  bool operator==(const ItemPadding&) const = default;
};

// Tree rows breathe with the font: 0.4 and 0.3 of the size, at least 4 pixels, rounded half to
// even.
ItemPadding item_padding(int size);

// The main window's own style sheet for a font size.
QString window_style_sheet(int size);

}  // namespace desktop
