#pragma once

#include <QString>
#include <Qt>
#include <optional>

namespace desktop {

// How the rows of the Collections tree read and what they carry. Each row holds a tag in
// Qt::UserRole of column 0: "col:" followed by the collection's id, or "dom:" followed by the
// site (a registrable domain). A collection row's text is "{name}  [{count}]"; the dialogs and
// messages take the name back out of that text.

inline constexpr int ROW_TAG_ROLE = Qt::UserRole;

QString collection_tag(const QString& collection_id);
QString site_tag(const QString& dom);
bool is_collection_tag(const QString& tag);
bool is_site_tag(const QString& tag);
// The text after the "col:" or "dom:" prefix.
QString tag_value(const QString& tag);

// "{name}  [{count}]".
QString collection_row_text(const QString& name, qsizetype count);
// The name of a collection row: its text before the last "  [", trimmed, so that a name that
// itself holds "  [" keeps it.
QString name_of_row_text(const QString& text);

// A collection row's text split for painting: the name, and "[" with the trimmed count text.
struct NameAndCount {
  QString name;
  QString count;
  bool operator==(const NameAndCount&) const = default;
};
// None unless the text holds "  [" and ends with "]".
std::optional<NameAndCount> split_count(const QString& text);

// What a screen reader announces for a row, since the bubbles are painted by hand.
QString collection_accessible_text(const QString& name, qsizetype count);
QString site_accessible_text(const QString& dom, const QString& collection_name);

}  // namespace desktop
