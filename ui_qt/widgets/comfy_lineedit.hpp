#pragma once

class QLineEdit;

namespace desktop {

// Gives a line edit room for its text and the style sheet's padding: at least `min_h`, and more
// when its font is large (the font's height plus 22).
void _comfy_lineedit(QLineEdit& le, int min_h = 40);

}  // namespace desktop
