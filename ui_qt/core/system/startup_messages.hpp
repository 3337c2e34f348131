#pragma once

#include <QString>

namespace desktop {

// The title of the box shown when the credential store cannot be read: "Talvane Keychain error"
// where the store is the Keychain, else named after this system's store.
QString keychain_error_title();

// The body of that box, with at most the first 200 characters of the
// store's error text.
QString keychain_error_text(const QString& error);

// The body of the box shown when the stored key opens neither the vault file nor its backup.
QString vault_load_error_text(const QString& error);

}  // namespace desktop
