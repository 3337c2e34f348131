/*
 * Builds and takes apart the strings that Collections rows carry: the tagged id or site in the
 * item data, and the visible name with its count. Composing and parsing share the same constants,
 * so the two directions stay in step.
 */
#include "ui_qt/collections/collection_row_text.hpp"

namespace desktop {
namespace {

const QString COLLECTION_PREFIX = QStringLiteral("col:");
const QString SITE_PREFIX = QStringLiteral("dom:");
const QString COUNT_OPENER = QStringLiteral("  [");

}  // namespace

QString collection_tag(const QString& collection_id) {
  return COLLECTION_PREFIX + collection_id;
}

QString site_tag(const QString& dom) {
  return SITE_PREFIX + dom;
}

bool is_collection_tag(const QString& tag) {
  return tag.startsWith(COLLECTION_PREFIX);
}

bool is_site_tag(const QString& tag) {
  return tag.startsWith(SITE_PREFIX);
}

QString tag_value(const QString& tag) {
  // Both prefixes are four characters long.
  return tag.mid(COLLECTION_PREFIX.size());
}

QString collection_row_text(const QString& name, qsizetype count) {
  return name + COUNT_OPENER + QString::number(count) + QLatin1Char(']');
}

QString name_of_row_text(const QString& text) {
  // Searching from the end makes the appended count the one cut off: "Work  [old]  [3]" gives
  // "Work  [old]". Text without the opener comes back whole, only trimmed.
  const qsizetype at = text.lastIndexOf(COUNT_OPENER);
  return (at < 0 ? text : text.left(at)).trimmed();
}

std::optional<NameAndCount> split_count(const QString& text) {
  if (!text.contains(COUNT_OPENER) || !text.endsWith(QLatin1Char(']'))) return std::nullopt;
  // The slice runs to the end of the text, closing bracket included: "Mail  [12]" leaves "12]", so
  // only the opening bracket has to be put back.
  const QString count = text.mid(text.lastIndexOf(QLatin1Char('[')) + 1).trimmed();
  return NameAndCount{name_of_row_text(text), QLatin1Char('[') + count};
}

QString collection_accessible_text(const QString& name, qsizetype count) {
  // One pass of arg(), so that a "%1" inside a name stays text.
  return count == 1 ? QStringLiteral("%1, 1 site").arg(name)
                    : QStringLiteral("%1, %2 sites").arg(name, QString::number(count));
}

QString site_accessible_text(const QString& dom, const QString& collection_name) {
  return QStringLiteral("%1 in %2").arg(dom, collection_name);
}

}  // namespace desktop
