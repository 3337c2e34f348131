#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "corvane/crypto/secure_bytes.hpp"
#include "corvane/import/csv_records.hpp"

namespace corvane {

// The CSV exports of passwords that Talvane takes, each known by its header row exactly:
enum class CsvExportFormat {
  browser_export,    // name,url,username,password,note
  url_first_export,  // url,username,password,httpRealm,formActionOrigin,guid,timeCreated,...
  titled_export,     // Title,URL,Username,Password,Notes,OTPAuth
  folder_export,     // folder,favorite,type,name,notes,fields,reprompt,login_uri,login_username,...
  group_export,      // Group,Title,Username,Password,URL,Notes,TOTP,Icon,Last Modified,Created
};

// One row of an export as a login to save.
struct ImportedLogin {
  std::string site;  // the registrable domain of the row's address
  std::string username;
  SecureString password;
  std::string login_page;    // the row's address when it is an http(s) page, else empty
  std::string display_name;  // from the title or name column; empty where the format has none
  std::string collection;    // from the folder or group; empty for none
};

// Moved around whole, so the logins' inline short texts are wiped with the array too.
using ImportedLogins = std::vector<ImportedLogin, ZeroizingAllocator<ImportedLogin>>;

struct CsvLogins {
  CsvExportFormat format = CsvExportFormat::browser_export;
  ImportedLogins logins;    // in file order
  std::size_t skipped = 0;  // rows that are no login, or name no site or no password
};

// The logins of a CSV export of passwords (see read_csv_records for the CSV rules). A file whose
// header row is no known export's, or with a row of another number of fields than its header,
// raises CsvLineError like malformed CSV does.
//
// A row's site is the registrable domain of its address, which must be an http(s) URL or a bare
// host: other schemes (an app's, a browser's own pages) name no web site. The folder export's
// rows whose type is not "login" are skipped. A folder becomes the collection of that name; a
// group path's last part does ("Passwords/Work" gives "Work"), and the root group alone (a path
// without "/") gives none, since it is where every entry sits that the user put in no group.
CsvLogins read_csv_logins(std::string_view text);

}  // namespace corvane
