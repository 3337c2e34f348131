/*
 * Checks how a domain becomes an address and how that address reaches a browser. The tests go from
 * the inside out: the choice of address from the vault's entries, the Chrome command line for each
 * system, and then SiteOpener, which joins the two and falls back to a system handler. What would
 * touch the machine goes through callbacks that only look up the case's data or record the call,
 * so no browser is started.
 */
#include "ui_qt/browser/site_opener.hpp"

#include <gtest/gtest.h>

#include "corvane/vault/vault_document.hpp"
#include "support/case_name.hpp"
#include "ui/desktop_harness.hpp"

namespace {

using corvane::Json;
using Command = std::vector<std::string>;

// An empty login_url leaves the key out altogether instead of storing an empty string, so it
// stands for an entry without a login page.
Json entry(const std::string& domain, const std::string& login_url) {
  Json e{{"domain", domain}, {"username", "u"}, {"password", "p"}};
  if (!login_url.empty()) e["login_url"] = login_url;
  return e;
}

struct BestUrlCase {
  std::string name;
  // Raw JSON, so that a case can hold entries of the wrong shape.
  Json entries;
  // Passed on as it stands; a case may use spaces and capitals to check that the lookup normalises
  // them.
  std::string dom;
  std::string url;
};

class BestUrlTest : public testing::TestWithParam<BestUrlCase> {};

TEST_P(BestUrlTest, SavedLoginPageElseTheSiteRoot) {
  // Holds nothing but the entries, so the choice of address can't depend on any other part of a
  // vault.
  const Json vault{{"entries", GetParam().entries}};
  EXPECT_EQ(desktop::_best_url_for_domain(&vault, GetParam().dom), GetParam().url);
}

INSTANTIATE_TEST_SUITE_P(
    Table, BestUrlTest,
    testing::Values(
        BestUrlCase{"full_login_page",
                    Json::array({entry("example.com", "https://example.com/in")}), "example.com",
                    "https://example.com/in"},
        BestUrlCase{"path_joined_to_the_domain", Json::array({entry("example.com", "/login")}),
                    "example.com", "https://example.com/login"},
        BestUrlCase{"no_login_page", Json::array({entry("example.com", "")}), "example.com",
                    "https://example.com"},
        BestUrlCase{"first_with_a_login_page_decides",
                    Json::array({entry("example.com", ""), entry("www.example.com", "/second"),
                                 entry("example.com", "/third")}),
                    " Example.COM ", "https://example.com/second"},
        BestUrlCase{"another_site_is_not_used", Json::array({entry("other.org", "/x")}),
                    "example.com", "https://example.com"},
        BestUrlCase{"odd_entries_skipped", Json::array({"x", Json{{"domain", 3}}}), "example.com",
                    "https://example.com"}),
    test_support::CaseName());

// A null pointer is a valid argument and means that no vault is loaded; the result is the same as
// when no entry matches.
TEST(BestUrl, WithoutAVaultTheSiteRoot) {
  EXPECT_EQ(desktop::_best_url_for_domain(nullptr, "example.com"), "https://example.com");
}

// The Chrome command line of each system, from what that system has installed.
struct ChromeCase {
  std::string name;
  corvane::Platform platform;
  std::set<std::string> on_path;
  // Full paths that count as existing. They are compared as text, so they have to be spelled just
  // as the lookup builds them.
  std::set<std::string> files;
  std::map<std::string, std::string> env;
  // Empty when no Chrome is found.
  Command command;
};

class ChromeCommandTest : public testing::TestWithParam<ChromeCase> {};

TEST_P(ChromeCommandTest, FindsChromeAsEachSystemHasIt) {
  const ChromeCase& c = GetParam();
  const desktop::ChromeLookup lookup{
      .platform = c.platform,
      .env = [&](const std::string& name) -> std::optional<std::string> {
        // An unset variable gives nullopt, while one set to nothing gives an empty string. The
        // lookup has to cope with both.
        const auto it = c.env.find(name);
        return it == c.env.end() ? std::nullopt : std::optional(it->second);
      },
      .on_path = [&](const std::string& name) { return c.on_path.contains(name); },
      .file_exists = [&](const std::filesystem::path& p) { return c.files.contains(p.string()); },
  };
  EXPECT_EQ(desktop::chrome_command("https://example.com/in", lookup), c.command);
}

// Has to equal the address passed to chrome_command() in the test above, since every command that
// isn't empty ends with it.
const std::string URL = "https://example.com/in";

// The Windows cases fix an order: the PROGRAMFILES install wins over LOCALAPPDATA and over the
// search path. An empty PROGRAMFILES would give "/Google/Chrome/Application/chrome.exe", which
// that case lists as existing, so it fails unless the variable is skipped. Where several names are
// on the search path, google-chrome goes before chromium, and google-chrome-stable before
// chromium-browser and chrome.
INSTANTIATE_TEST_SUITE_P(
    Table, ChromeCommandTest,
    testing::Values(
        ChromeCase{"mac_with_system_opener",
                   corvane::Platform::macOS,
                   {},
                   {"/usr/bin/open"},
                   {},
                   {"/usr/bin/open", "-a", "Google Chrome", URL}},
        ChromeCase{"mac_opener_from_path",
                   corvane::Platform::macOS,
                   {},
                   {},
                   {},
                   {"open", "-a", "Google Chrome", URL}},
        ChromeCase{"windows_program_files_first",
                   corvane::Platform::Windows,
                   {"chrome"},
                   {"C:/PF/Google/Chrome/Application/chrome.exe",
                    "C:/Local/Google/Chrome/Application/chrome.exe"},
                   {{"PROGRAMFILES", "C:/PF"}, {"LOCALAPPDATA", "C:/Local"}},
                   {"C:/PF/Google/Chrome/Application/chrome.exe", URL}},
        ChromeCase{"windows_empty_variable_skipped",
                   corvane::Platform::Windows,
                   {},
                   {"/Google/Chrome/Application/chrome.exe",
                    "C:/Local/Google/Chrome/Application/chrome.exe"},
                   {{"PROGRAMFILES", ""}, {"LOCALAPPDATA", "C:/Local"}},
                   {"C:/Local/Google/Chrome/Application/chrome.exe", URL}},
        ChromeCase{"windows_search_path",
                   corvane::Platform::Windows,
                   {"chromium", "google-chrome"},
                   {},
                   {},
                   {"google-chrome", URL}},
        ChromeCase{"windows_none", corvane::Platform::Windows, {}, {}, {}, {}},
        ChromeCase{"linux_order",
                   corvane::Platform::Linux,
                   {"chrome", "chromium-browser", "google-chrome-stable"},
                   {},
                   {},
                   {"google-chrome-stable", URL}},
        ChromeCase{
            "linux_chromium", corvane::Platform::Linux, {"chromium"}, {}, {}, {"chromium", URL}},
        ChromeCase{"linux_none", corvane::Platform::Linux, {}, {}, {}, {}}),
    test_support::CaseName());

class SiteOpenerTest : public testing::Test {
 protected:
  // Each call builds a new opener, but all of them use the same engine and record into the same
  // two lists. The name set and the flag are captured by value because the opener outlives this
  // call; the lists are reached through this, so an opener mustn't outlive the fixture.
  desktop::SiteOpener opener(std::set<std::string> on_path, bool handler_takes_it) {
    return desktop::SiteOpener(
        harness.engine(), [this](const Command& c) { started.push_back(c); },
        [this, handler_takes_it](const std::string& url) {
          // Recorded before the answer is given, so an address the handler refuses is listed as
          // well.
          handed.push_back(url);
          return handler_takes_it;
        },
        desktop::ChromeLookup{
            .platform = corvane::Platform::Linux,
            .on_path = [on_path](const std::string& n) { return on_path.contains(n); }});
  }

  test_support::DesktopHarness harness;
  std::vector<Command> started;
  std::vector<std::string> handed;
};

TEST_F(SiteOpenerTest, ChromeFirstThenTheSystemHandler) {
  Json vault = corvane::new_empty_document(1);
  corvane::upsert_entry(vault, "example.com", "u", "p");
  vault["entries"][0]["login_url"] = "/sign-in";
  harness.engine().replace_vault(vault);

  // The handler is set to refuse, so success here can only come from starting Chrome.
  EXPECT_TRUE(opener({"chromium"}, false)._open_domain_in_chrome("example.com"));
  EXPECT_EQ(started, std::vector<Command>({{"chromium", "https://example.com/sign-in"}}));
  EXPECT_TRUE(handed.empty());

  // Emptied so that the next check speaks for the second opener alone.
  started.clear();
  EXPECT_TRUE(opener({}, true)._open_domain_in_chrome("example.com"));
  EXPECT_TRUE(started.empty());
  EXPECT_EQ(handed, std::vector<std::string>({"https://example.com/sign-in"}));

  // With no Chrome and a handler that refuses, the failure has to reach the caller.
  EXPECT_FALSE(opener({}, false)._open_domain_in_chrome("example.com"));
}

TEST_F(SiteOpenerTest, OnlyWebAddressesAreEverOpened) {
  // Chrome is found and the handler accepts everything, so a refusal below can only come from the
  // check of the address.
  const desktop::SiteOpener any = opener({"chromium"}, true);
  // The address becomes an argument on Chrome's command line, where a text such as --incognito
  // would be read as an option.
  for (const std::string url : {"file:///etc/passwd", "--incognito", "javascript:alert(1)", ""}) {
    EXPECT_FALSE(any._qt_open_url_in_chrome(url)) << url;
    EXPECT_FALSE(any._qt_open_url_external(url)) << url;
  }
  EXPECT_TRUE(started.empty());
  EXPECT_TRUE(handed.empty());
}

}  // namespace
