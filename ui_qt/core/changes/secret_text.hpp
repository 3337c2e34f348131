#pragma once

#include <QString>
#include <string_view>

#include "corvane/crypto/secure_bytes.hpp"

namespace desktop {

// Overwrites a QString that held a secret before it is released. Only the string's own buffer
// can be reached: a copy shared with another QString is detached and left to that owner.
inline void wipe_qstring(QString& text) {
  if (!text.isDetached()) {
    text.clear();
    return;
  }
  text.fill(QChar(u'\0'));
  text.clear();
}

// The secret as UTF-8 in a buffer that wipes itself; the QString is wiped.
inline corvane::SecureString take_secure_utf8(QString& text) {
  QByteArray utf8 = text.toUtf8();
  corvane::SecureString secret(utf8.constData(), static_cast<std::size_t>(utf8.size()));
  corvane::wipe_string(utf8);
  wipe_qstring(text);
  return secret;
}

inline QString to_qstring(std::string_view utf8) {
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

}  // namespace desktop
