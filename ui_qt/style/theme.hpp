#pragma once

class QApplication;

namespace desktop {

// The application-wide style sheet: dark translucent cards, rounded corners, a blue accent.
extern const char* const TL_QSS;

// The "Fusion" style with the dark palette.
void _apply_theme(QApplication& app);
// TL_QSS as the application's style sheet; applied after _apply_theme.
void apply_talvane_theme(QApplication& app);

}  // namespace desktop
