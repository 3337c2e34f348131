/*
 * Derives the minimum height from the font set at the time of the call.
 */
#include "ui_qt/widgets/comfy_lineedit.hpp"

#include <QFontMetrics>
#include <QLineEdit>
#include <algorithm>

namespace desktop {

void _comfy_lineedit(QLineEdit& le, int min_h) {
  le.setMinimumHeight(std::max(min_h, QFontMetrics(le.font()).height() + 22));
}

}  // namespace desktop
