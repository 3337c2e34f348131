/*
 * Checks how a web address is opened in a browser, from choosing the command to starting the
 * process. browser_command gets the platform and a lookup for installed programs, so each
 * platform's choice can be tested on one machine. _open_url also takes the environment and the
 * process starter as functions, and a recording starter shows what would be run. Only the
 * StartDetachedProcess test starts a real program, and the last test searches the real path.
 */
#include "corvane/platform/launcher.hpp"

#include <filesystem>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "support/case_name.hpp"
#include "support/temp_dir.hpp"

namespace corvane {
namespace {

using Command = std::vector<std::string>;
// The & would end a command in a shell, so the address has to stay one whole argument.
const std::string URL = "https://example.com/login?a=1&b=2";

struct CommandCase {
  const char* name;
  Platform platform;
  const char* browser;
  Command expected;
};

class BrowserCommand : public testing::TestWithParam<CommandCase> {};

TEST_P(BrowserCommand, IsTheBrowsersProgramWithTheUrlAsOneArgument) {
  // This machine "has" chromium and microsoft-edge.
  const ProgramLookup find = [](const std::string& name) {
    return name == "chromium" || name == "microsoft-edge";
  };
  EXPECT_EQ(browser_command(GetParam().platform, GetParam().browser, URL, find),
            GetParam().expected);
}

// The browser's name is matched without regard to case or outer blanks, so " EDGE " means Edge. On
// macOS an unknown name gives Chrome, as an empty one does on Windows. On Linux the lookup knows
// no google-chrome, so the choice falls to chromium.
INSTANTIATE_TEST_SUITE_P(
    Table, BrowserCommand,
    testing::Values(
        CommandCase{"mac_chrome", Platform::macOS, "chrome", {"open", "-a", "Google Chrome", URL}},
        CommandCase{"mac_edge_in_capitals",
                    Platform::macOS,
                    " EDGE ",
                    {"open", "-a", "Microsoft Edge", URL}},
        CommandCase{"mac_default", Platform::macOS, "default", {"open", URL}},
        CommandCase{"mac_other_browser_means_chrome",
                    Platform::macOS,
                    "firefox",
                    {"open", "-a", "Google Chrome", URL}},
        CommandCase{"linux_first_chrome_found", Platform::Linux, "chrome", {"chromium", URL}},
        CommandCase{"linux_edge", Platform::Linux, "Edge", {"microsoft-edge", URL}},
        CommandCase{"linux_default", Platform::Linux, "default", {"xdg-open", URL}},
        CommandCase{"windows_chrome", Platform::Windows, "", {"chrome.exe", URL}},
        CommandCase{"windows_edge", Platform::Windows, "edge", {"msedge.exe", URL}},
        CommandCase{"windows_default", Platform::Windows, "default", {"explorer.exe", URL}}),
    test_support::CaseName());

TEST(BrowserCommand, LinuxChromeCandidatesInOrderAndNoneFound) {
  // Makes a lookup that finds just one program. The name is captured by value, as the lookup is
  // used after this function has returned.
  const auto only = [](std::string present) {
    return [present](const std::string& name) { return name == present; };
  };
  for (const char* program :
       {"google-chrome", "google-chrome-stable", "chromium", "chromium-browser"}) {
    EXPECT_EQ(browser_command(Platform::Linux, "chrome", URL, only(program)),
              (Command{program, URL}));
  }
  // With every program present, the first candidate wins.
  EXPECT_EQ(
      browser_command(Platform::Linux, "chrome", URL, [](const std::string&) { return true; }),
      (Command{"google-chrome", URL}));
  // An empty command means that no candidate was found; _open_url turns that into an exception, as
  // the test below shows.
  EXPECT_TRUE(browser_command(Platform::Linux, "chrome", URL, only("firefox")).empty());
}

TEST(OpenUrl, OpensOnlyWebAddressesWithTheChosenBrowser) {
  std::vector<Command> started;
  const ProcessStarter record = [&](const Command& command) { started.push_back(command); };
  const EnvLookup edge = [](const std::string& name) -> std::optional<std::string> {
    return name == "TALVANE_BROWSER" ? std::optional<std::string>("EDGE") : std::nullopt;
  };
  // None of these may reach the starter: only http and https addresses do, and "example.com" is
  // left out because it has no scheme.
  for (const char* ignored :
       {"", "   ", "file:///etc/passwd", "--help", "javascript:alert(1)", "example.com"}) {
    _open_url(ignored, edge, record, Platform::macOS);
  }
  EXPECT_TRUE(started.empty());
  // Outer blanks are removed and the scheme is recognised in capitals, but the address is passed
  // on in its own spelling. The second call has no browser set in its environment and gets Chrome.
  _open_url("  HTTPS://Example.com/ ", edge, record, Platform::macOS);
  _open_url(
      "http://10.0.0.7/", [](const std::string&) { return std::nullopt; }, record, Platform::macOS);
  EXPECT_EQ(started, (std::vector<Command>{{"open", "-a", "Microsoft Edge", "HTTPS://Example.com/"},
                                           {"open", "-a", "Google Chrome", "http://10.0.0.7/"}}));
  EXPECT_THROW(
      _open_url(URL, edge, record, Platform::Linux, [](const std::string&) { return false; }),
      std::runtime_error);
}

TEST(StartDetachedProcess, StartsWithoutWaitingAndReportsAMissingProgram) {
  const test_support::TempDir temp;
  const std::filesystem::path marker = temp / "started";
  // The argument is handed over as it is: no shell sees the quote or the semicolon.
  start_detached_process({"touch", (temp / "it's; fine").string(), marker.string()});
  bool appeared = false;
  // The process is not waited for, so the test looks for its result. touch makes its files in the
  // order given, so once the marker, the last one, is there, the other is too.
  for (int i = 0; i < 6000 && !appeared; ++i) {  // readiness poll, up to 60 s
    appeared = std::filesystem::exists(marker);
    if (!appeared) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(appeared);
  EXPECT_TRUE(std::filesystem::exists(temp / "it's; fine"));
  // A program that can't be started has to be reported to the caller by an exception, although
  // nothing waits for the process.
  EXPECT_THROW(start_detached_process({"no-such-program-anywhere", "x"}), std::runtime_error);
}

// Takes bare program names only: "/bin/sh" is refused for being a path, and an empty name is never
// found.
TEST(ProgramOnPath, FindsExecutablesOnly) {
  EXPECT_TRUE(program_on_path("sh"));
  EXPECT_FALSE(program_on_path("no-such-program-anywhere"));
  EXPECT_FALSE(program_on_path("/bin/sh"));
  EXPECT_FALSE(program_on_path(""));
}

}  // namespace
}  // namespace corvane
