#pragma once

#include <QString>

namespace desktop {

// The body of the "Talvane Keychain error" box, with at most the first 200 characters of the
// store's error text.
QString keychain_error_text(const QString& error);

// The body of the box shown when the stored key opens neither the vault file nor its backup.
QString vault_load_error_text(const QString& error);

}  // namespace desktop
