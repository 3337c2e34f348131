#pragma once

#include <QString>

class QCheckBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;

namespace desktop {

// The look that the set-up dialogs share.

// A bold heading `points_larger` than the application font, but at least `min_points`.
QLabel* heading_label(const QString& text, double points_larger, double min_points = 0);

// A word-wrapped explanatory text in the dimmed foreground colour.
QLabel* note_label(const QString& text);

// The green call to action (hover and pressed shades, a dimmed disabled form).
QString green_button_style(const QString& padding);

// The quiet, translucent alternative beside it.
QString subtle_button_style();

// A password field with the check box beside it that shows the password while it is ticked.
QHBoxLayout* password_row(QLineEdit& password, QCheckBox& show);

}  // namespace desktop
