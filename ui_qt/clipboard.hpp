#pragma once

#include <QString>

namespace desktop {

// Puts `text` on the system clipboard and takes it off again after `clear_after_ms`, unless
// something else has been copied meanwhile. The clearing does not depend on the caller living.
void copy_then_clear_later(const QString& text, int clear_after_ms);

}  // namespace desktop
