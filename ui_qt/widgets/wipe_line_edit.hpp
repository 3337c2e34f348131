#pragma once

class QLineEdit;

namespace desktop {

// Empties a field that showed or took a secret and overwrites the text it held, as far as the
// field lets go of its only copy (a copy someone else still shares is left to that owner).
void wipe_line_edit(QLineEdit& field);

}  // namespace desktop
