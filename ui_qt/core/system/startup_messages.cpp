/*
 * Composes the wording of two startup error boxes and shows nothing itself. The credential store's
 * library and the form of the title are chosen at compile time, so the same call reads differently
 * per platform. The body lines are joined with newlines, and an empty string in a list becomes a
 * blank line.
 */
#include "ui_qt/core/system/startup_messages.hpp"

#include <QStringList>

#include "corvane/crypto/secrets_record.hpp"

namespace desktop {
namespace {

// The library through which this build reaches the credential store.
constexpr const char* CREDENTIAL_STORE_LIBRARY =
#if defined(__APPLE__)
    "Security.framework";
#elif defined(_WIN32)
    "Credential Manager";
#else
    "libsecret";
#endif

}  // namespace

QString keychain_error_title() {
#if defined(__APPLE__)
  return QStringLiteral("Talvane Keychain error");
#else
  return QStringLiteral("Talvane %1 error").arg(corvane::CREDENTIAL_STORE_NAME);
#endif
}

QString keychain_error_text(const QString& error) {
  const QString store = QString::fromUtf8(corvane::CREDENTIAL_STORE_NAME);
  return QStringList{
      QStringLiteral("Talvane couldn't access the %1.").arg(store),
      "",
      "Captured logins cannot be saved until this is fixed.",
      "",
      "Fix:",
      QStringLiteral("  1) Allow %1 access prompts if shown").arg(store),
      QStringLiteral("  2) Ensure the '%1' dependency is included in your build")
          .arg(CREDENTIAL_STORE_LIBRARY),
      "  3) If this persists, reinstall Talvane and try again",
      "",
      "Details (non-sensitive): " + error.left(200),
  }
      .join('\n');
}

// Unlike the credential-store text, this one inserts error whole, with no length limit.
QString vault_load_error_text(const QString& error) {
  return QStringList{
      "Talvane couldn't open your local vault.",
      "",
      error,
      "",
      "Talvane will now close to avoid overwriting anything.",
  }
      .join('\n');
}

}  // namespace desktop
