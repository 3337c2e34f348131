#include "ui_qt/vault/search_text.hpp"

#include <algorithm>

namespace desktop {

QString folded_for_search(const QString& text) {
  const bool ascii =
      std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
  if (ascii) return text.toLower();
  // Compatibility decomposition splits "ë" into "e" and its mark and "ﬁ" into "fi".
  const QString decomposed = text.normalized(QString::NormalizationForm_KD);
  QString folded;
  folded.reserve(decomposed.size());
  for (const QChar c : decomposed) {
    const QChar::Category category = c.category();
    if (category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining ||
        category == QChar::Mark_Enclosing) {
      continue;
    }
    folded.append(c);
  }
  return folded.toCaseFolded();
}

}  // namespace desktop
