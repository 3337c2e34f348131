#include "corvane/import/csv_logins.hpp"

#include <algorithm>
#include <array>

#include "corvane/sites/domain.hpp"
#include "corvane/text/unicode_text.hpp"

namespace corvane {
namespace {

enum class CollectionFrom { none, folder, group_path };

// An export's header row, and the columns of it that a login is taken from.
struct KnownExport {
  CsvExportFormat format;
  std::vector<std::string_view> header;
  std::string_view url;
  std::string_view username;
  std::string_view password;
  std::string_view title = {};       // empty: the format has no title column
  std::string_view collection = {};  // empty: the format has no folder or group column
  CollectionFrom collection_from = CollectionFrom::none;
  std::string_view item_type = {};  // the column that tells logins from other items, if any
};

const std::array<KnownExport, 5>& known_exports() {
  static const std::array<KnownExport, 5> exports{{
      {.format = CsvExportFormat::browser_export,
       .header = {"name", "url", "username", "password", "note"},
       .url = "url",
       .username = "username",
       .password = "password",
       .title = "name"},
      {.format = CsvExportFormat::url_first_export,
       .header = {"url", "username", "password", "httpRealm", "formActionOrigin", "guid",
                  "timeCreated", "timeLastUsed", "timePasswordChanged"},
       .url = "url",
       .username = "username",
       .password = "password"},
      {.format = CsvExportFormat::titled_export,
       .header = {"Title", "URL", "Username", "Password", "Notes", "OTPAuth"},
       .url = "URL",
       .username = "Username",
       .password = "Password",
       .title = "Title"},
      {.format = CsvExportFormat::folder_export,
       .header = {"folder", "favorite", "type", "name", "notes", "fields", "reprompt", "login_uri",
                  "login_username", "login_password", "login_totp"},
       .url = "login_uri",
       .username = "login_username",
       .password = "login_password",
       .title = "name",
       .collection = "folder",
       .collection_from = CollectionFrom::folder,
       .item_type = "type"},
      {.format = CsvExportFormat::group_export,
       .header = {"Group", "Title", "Username", "Password", "URL", "Notes", "TOTP", "Icon",
                  "Last Modified", "Created"},
       .url = "URL",
       .username = "Username",
       .password = "Password",
       .title = "Title",
       .collection = "Group",
       .collection_from = CollectionFrom::group_path},
  }};
  return exports;
}

const KnownExport& export_with_header(const CsvRecord& header) {
  for (const KnownExport& known : known_exports()) {
    if (std::equal(
            header.fields.begin(), header.fields.end(), known.header.begin(), known.header.end(),
            [](const SecureString& field, std::string_view name) { return field == name; })) {
      return known;
    }
  }
  throw CsvLineError(header.line, "the header row is not that of a known export of passwords");
}

// The text of the named column of a row; empty for a column the format does not have.
std::string_view column(const KnownExport& known, const CsvRecord& row, std::string_view name) {
  if (name.empty()) return {};
  const auto at = std::find(known.header.begin(), known.header.end(), name);
  return row.fields[static_cast<std::size_t>(at - known.header.begin())];
}

bool is_ascii_letter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool is_ascii_digit(char c) {
  return c >= '0' && c <= '9';
}

// The lower-cased scheme of an address that has one ("https" of "https://a.example/", "about"
// of "about:blank"); empty for a host, with or without a port and path ("a.example:8080/x").
std::string scheme_of(std::string_view address) {
  const std::size_t colon = address.find(':');
  if (colon == std::string_view::npos || colon == 0 || !is_ascii_letter(address.front())) return {};
  const std::string_view name = address.substr(0, colon);
  const bool scheme_like = std::all_of(name.begin(), name.end(), [](char c) {
    return is_ascii_letter(c) || is_ascii_digit(c) || c == '+' || c == '-' || c == '.';
  });
  const std::string_view rest = address.substr(colon + 1);
  const std::string_view port = rest.substr(0, rest.find('/'));
  const bool is_port = !port.empty() && std::all_of(port.begin(), port.end(), is_ascii_digit);
  return scheme_like && !is_port ? to_lower(name) : std::string();
}

std::string collection_of(CollectionFrom from, std::string_view text) {
  switch (from) {
    case CollectionFrom::none:
      return {};
    case CollectionFrom::folder:
      return trim(text);
    case CollectionFrom::group_path: {
      const std::size_t slash = text.rfind('/');
      return slash == std::string_view::npos ? std::string() : trim(text.substr(slash + 1));
    }
  }
  return {};
}

// Adds the row's login to `logins` (built in place, so that no copy of its password is left
// behind); false when the row is skipped.
bool take_login(const KnownExport& known, const CsvRecord& row, ImportedLogins& logins) {
  if (row.fields.size() != known.header.size()) {
    throw CsvLineError(row.line, "the row has " + std::to_string(row.fields.size()) +
                                     " fields where the header row has " +
                                     std::to_string(known.header.size()));
  }
  if (!known.item_type.empty() && column(known, row, known.item_type) != "login") return false;
  const std::string address = trim(column(known, row, known.url));
  const std::string scheme = scheme_of(address);
  const bool web_page = scheme == "http" || scheme == "https";
  // Other schemes (an app's, a browser's own pages) name no web site.
  std::string site = web_page || scheme.empty() ? login_site(address) : std::string();
  const std::string_view password = column(known, row, known.password);
  if (site.empty() || password.empty()) return false;
  ImportedLogin& login = logins.emplace_back();
  login.site = std::move(site);
  login.username = trim(column(known, row, known.username));
  login.password.assign(password.data(), password.size());
  if (web_page) login.login_page = address;
  login.display_name = trim(column(known, row, known.title));
  login.collection = collection_of(known.collection_from, column(known, row, known.collection));
  return true;
}

}  // namespace

CsvLogins read_csv_logins(std::string_view text) {
  const KnownExport* known = nullptr;
  CsvLogins result;
  read_csv_records(text, [&](const CsvRecord& record) {
    if (known == nullptr) {
      known = &export_with_header(record);
      result.format = known->format;
      return;
    }
    if (!take_login(*known, record, result.logins)) ++result.skipped;
  });
  if (known == nullptr) throw CsvLineError(1, "the file is empty");
  return result;
}

}  // namespace corvane
