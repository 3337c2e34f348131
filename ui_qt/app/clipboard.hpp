#pragma once

#include <QPointer>
#include <QString>

class QTimer;

namespace desktop {

// The MIME type and value by which clipboard managers recognise a password and keep it out of
// their history.
inline constexpr char PASSWORD_MANAGER_HINT_MIME[] = "x-kde-passwordManagerHint";
inline constexpr char PASSWORD_MANAGER_HINT_SECRET[] = "secret";

// Puts `text` on the system clipboard, marked as a secret, and takes it off again after
// `clear_after_ms` if the clipboard still holds exactly that text; anything copied meanwhile is
// left alone. The clearing does not depend on the caller living. Every secret Talvane copies goes
// through here.
//
// Returns the pending clearing, a single-shot timer owned by the clipboard that is gone once it
// has run; callers have no need for it beyond watching it.
QPointer<QTimer> copy_then_clear_later(const QString& text, int clear_after_ms);

// Runs every pending clearing at once: what Talvane copied leaves the clipboard when the program
// ends, where it is still there, instead of staying behind (or being kept by a clipboard
// manager that takes over what a closing program owned).
void clear_copied_secrets_now();

}  // namespace desktop
