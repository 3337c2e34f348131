#pragma once

#include <QString>

namespace desktop {

// `text` as the Vault search compares it: lower case, accents and other combining marks dropped
// ("Zoë" and "ZOE" both give "zoe"), so that a search finds a login however either was typed.
// Plain ASCII, nearly every domain and user name, takes a fast path.
QString folded_for_search(const QString& text);

}  // namespace desktop
