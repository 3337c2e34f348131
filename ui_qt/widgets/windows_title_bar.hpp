#pragma once

#include <cstdint>
#include <vector>

class QWidget;

namespace desktop {

// One attribute of the native title bar, as the desktop window manager takes it.
struct TitleBarAttribute {
  std::uint32_t attribute;
  std::uint32_t value;
  bool operator==(const TitleBarAttribute&) const = default;
};

// The attributes, in the order they are set: dark mode (new and old numbers), then caption,
// border and text colours. The exact variant ends with a blue-grey border.
std::vector<TitleBarAttribute> title_bar_attributes(bool exact);

// Dark native title bar on Windows; nothing on other systems, without a native handle or without
// the window manager's library. A failure of one attribute does not stop the others.
void _win_try_set_titlebar_dark(QWidget& window);
void _win_try_set_titlebar_exact(QWidget& window);

}  // namespace desktop
