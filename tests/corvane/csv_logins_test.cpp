/*
 * Tests the reading of password exports in CSV form. One table gives whole exports with the
 * format, logins and number of skipped rows expected from them; the other gives texts that must be
 * refused, with the line and reason reported. Imported logins are first copied into a plain
 * comparable struct, so that a mismatch is printed field by field.
 */
#include "corvane/import/csv_logins.hpp"

#include <gtest/gtest.h>

#include "support/case_name.hpp"

namespace corvane {
namespace {

// The expected form of an imported login. The order of the fields matters, as the tables below
// fill them by position.
struct Login {
  std::string site;
  std::string username;
  std::string password;
  std::string login_page;
  std::string display_name;
  std::string collection;

  bool operator==(const Login&) const = default;
};

// gtest finds this through the argument's namespace and uses it to print a Login in a failed
// comparison.
void PrintTo(const Login& login, std::ostream* out) {
  *out << login.site << " | " << login.username << " | " << login.password << " | "
       << login.login_page << " | " << login.display_name << " | " << login.collection;
}

// Copies the logins in their order, so the comparison also checks that rows come out as they stood
// in the text. The password is converted explicitly to std::string.
std::vector<Login> plain(const ImportedLogins& logins) {
  std::vector<Login> result;
  for (const ImportedLogin& login : logins) {
    result.push_back({login.site, login.username, std::string(login.password), login.login_page,
                      login.display_name, login.collection});
  }
  return result;
}

// The UTF-8 byte order mark. Some exports below begin with it, and it must not become part of the
// first column's name.
const std::string BOM = "\xEF\xBB\xBF";

// Each export as its header row, a quoted field with a comma and a doubled quote, a line break
// inside quotes, rows that are skipped, and its folder or group where it has one.
struct ExportCase {
  std::string name;
  std::string text;
  CsvExportFormat format;
  // The logins expected, in row order; their site is the registrable domain or IP address, not the
  // full host.
  std::vector<Login> logins;
  // Rows that yield no login; the header row is not counted.
  std::size_t skipped;
};

class ReadCsvLogins : public testing::TestWithParam<ExportCase> {};

// The count of skipped rows is checked apart from the logins, so a row that is dropped without
// being counted fails too.
TEST_P(ReadCsvLogins, TakesEachRowOfTheExport) {
  const CsvLogins csv = read_csv_logins(GetParam().text);
  EXPECT_EQ(csv.format, GetParam().format);
  EXPECT_EQ(plain(csv.logins), GetParam().logins);
  EXPECT_EQ(csv.skipped, GetParam().skipped);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ReadCsvLogins,
    testing::Values(
        ExportCase{"browser_export",
                   BOM +
                       "name,url,username,password,note\r\n"
                       "Example,https://www.Example.com/login?next=1,alice,\"p,\"\"q\",\"first\r\n"
                       "second\"\r\n"
                       "shop.example.co.uk,https://shop.example.co.uk/,bob,,\r\n"
                       "An app,android://abc@com.example.app/,carol,secret,\r\n",
                   CsvExportFormat::browser_export,
                   {{"example.com", "alice", "p,\"q", "https://www.Example.com/login?next=1",
                     "Example", ""}},
                   2},
        ExportCase{
            "url_first_export",
            "url,username,password,httpRealm,formActionOrigin,guid,timeCreated,"
            "timeLastUsed,timePasswordChanged\n"
            "https://mail.example.org,\"dan, \"\"jr\"\"\",\"multi\nline\",,"
            "https://mail.example.org,{1},1,2,3\n"
            "about:logins,eve,secret,,,{2},1,2,3\n"
            "https://nothing.example.org,frank,,,,{3},1,2,3\n",
            CsvExportFormat::url_first_export,
            {{"example.org", "dan, \"jr\"", "multi\nline", "https://mail.example.org", "", ""}},
            2},
        ExportCase{"titled_export",
                   BOM + "Title,URL,Username,Password,Notes,OTPAuth\r\n"
                         "\"Bank, \"\"main\"\"\",https://login.bank.example.com/,grace,s3cret,"
                         "\"line one\r\nline two\",otpauth://totp/x\r\n"
                         "Router,192.168.1.1:8080,admin,hunter2,,\r\n"
                         "Nothing,https://nothing.example.com,heidi,,,\r\n",
                   CsvExportFormat::titled_export,
                   {{"example.com", "grace", "s3cret", "https://login.bank.example.com/",
                     "Bank, \"main\"", ""},
                    {"192.168.1.1", "admin", "hunter2", "", "Router", ""}},
                   1},
        ExportCase{"folder_export",
                   BOM +
                       "folder,favorite,type,name,notes,fields,reprompt,login_uri,"
                       "login_username,login_password,login_totp\n"
                       "Work,1,login,\"Mail, \"\"team\"\"\",\"a\nb\",,0,https://mail.example.net/,"
                       "ivan,\"pa\"\"ss\",\n"
                       ",,login,Forum,,,0,forum.example.com,judy,pw,\n"
                       "Work,,note,A note,text,,0,,,,\n"
                       "Work,,login,Nothing,,,0,https://nothing.example.com,kim,,\n",
                   CsvExportFormat::folder_export,
                   {{"example.net", "ivan", "pa\"ss", "https://mail.example.net/", "Mail, \"team\"",
                     "Work"},
                    {"example.com", "judy", "pw", "", "Forum", ""}},
                   2},
        ExportCase{"group_export",
                   BOM +
                       "Group,Title,Username,Password,URL,Notes,TOTP,Icon,Last Modified,Created\r\n"
                       "Passwords/Work,\"VPN, \"\"office\"\"\",leo,\"x\r\ny\","
                       "https://vpn.example.com/,,,0,2024-01-01,2024-01-01\r\n"
                       "Passwords,Home,mia,homepw,https://home.example.com,,,0,,\r\n"
                       "Passwords/Personal/ Email ,Mail,ned,mailpw,mail.example.com,,,0,,\r\n"
                       "Passwords/Work,Nothing,oli,,https://x.example.com,,,0,,\r\n",
                   CsvExportFormat::group_export,
                   {{"example.com", "leo", "x\r\ny", "https://vpn.example.com/", "VPN, \"office\"",
                     "Work"},
                    {"example.com", "mia", "homepw", "https://home.example.com", "Home", ""},
                    {"example.com", "ned", "mailpw", "", "Mail", "Email"}},
                   1}),
    test_support::CaseName());

// A text that must be refused as a whole, with the line and the reason the error must carry.
struct RefusalCase {
  std::string name;
  std::string text;
  // Counted from 1 in lines of the text, not in rows.
  std::size_t line;
  std::string reason;
};

class RefusedExport : public testing::TestWithParam<RefusalCase> {};

// Nothing is returned for such a text: even where good rows come before the bad one, the reader
// must throw.
TEST_P(RefusedExport, SaysWhichLineAndWhy) {
  try {
    read_csv_logins(GetParam().text);
    // Reached only when no error was thrown, which would otherwise let the test pass unnoticed.
    ADD_FAILURE() << "read";
  } catch (const CsvLineError& error) {
    EXPECT_EQ(error.line(), GetParam().line);
    EXPECT_EQ(error.reason(), GetParam().reason);
  }
}

// Shared by the rows whose header matches no known format.
const std::string UNKNOWN = "the header row is not that of a known export of passwords";

INSTANTIATE_TEST_SUITE_P(
    Table, RefusedExport,
    testing::Values(RefusalCase{"unknown_header", "site,login,secret\na.com,u,p\n", 1, UNKNOWN},
                    RefusalCase{"known_columns_in_another_order",
                                "url,name,username,password,note\n", 1, UNKNOWN},
                    RefusalCase{"header_in_other_letter_case", "Name,URL,Username,Password,Note\n",
                                1, UNKNOWN},
                    RefusalCase{"header_after_empty_lines", "\n\nsite,login\n", 3, UNKNOWN},
                    RefusalCase{"empty_file", BOM, 1, "the file is empty"},
                    RefusalCase{"row_with_a_field_missing",
                                "name,url,username,password,note\n"
                                "A,https://a.example.com,u,\"p\nq\",\n"
                                "B,https://b.example.com,u,p\n",
                                4, "the row has 4 fields where the header row has 5"},
                    RefusalCase{"row_with_a_field_too_many",
                                "Title,URL,Username,Password,Notes,OTPAuth\r\n"
                                "A,https://a.example.com,u,p,,,\r\n",
                                2, "the row has 7 fields where the header row has 6"}),
    test_support::CaseName());

}  // namespace
}  // namespace corvane
