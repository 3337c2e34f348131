#pragma once

#include <QList>
#include <functional>

class QLineEdit;
class QPushButton;
class QWidget;

namespace desktop {

// A "Generate" button that fills every field of `fields` with one new password (20 characters,
// every class, corvane::generate_password), then runs `shown` so that the dialog can show it. The
// fields hold the only copy, which the dialog wipes when it closes.
QPushButton* generate_password_button(QWidget& parent, QList<QLineEdit*> fields,
                                      std::function<void()> shown = {});

}  // namespace desktop
