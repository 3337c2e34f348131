#include "corvane/launcher.hpp"

#include <filesystem>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "support/case_name.hpp"
#include "support/temp_dir.hpp"

namespace corvane {
namespace {

using Command = std::vector<std::string>;
const std::string kUrl = "https://example.com/login?a=1&b=2";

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
  EXPECT_EQ(browser_command(GetParam().platform, GetParam().browser, kUrl, find),
            GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, BrowserCommand,
    testing::Values(
        CommandCase{"mac_chrome", Platform::macOS, "chrome", {"open", "-a", "Google Chrome", kUrl}},
        CommandCase{"mac_edge_in_capitals",
                    Platform::macOS,
                    " EDGE ",
                    {"open", "-a", "Microsoft Edge", kUrl}},
        CommandCase{"mac_default", Platform::macOS, "default", {"open", kUrl}},
        CommandCase{"mac_other_browser_means_chrome",
                    Platform::macOS,
                    "firefox",
                    {"open", "-a", "Google Chrome", kUrl}},
        CommandCase{"linux_first_chrome_found", Platform::Linux, "chrome", {"chromium", kUrl}},
        CommandCase{"linux_edge", Platform::Linux, "Edge", {"microsoft-edge", kUrl}},
        CommandCase{"linux_default", Platform::Linux, "default", {"xdg-open", kUrl}},
        CommandCase{"windows_chrome", Platform::Windows, "", {"chrome.exe", kUrl}},
        CommandCase{"windows_edge", Platform::Windows, "edge", {"msedge.exe", kUrl}},
        CommandCase{"windows_default", Platform::Windows, "default", {"explorer.exe", kUrl}}),
    test_support::CaseName());

TEST(BrowserCommand, LinuxChromeCandidatesInOrderAndNoneFound) {
  const auto only = [](std::string present) {
    return [present](const std::string& name) { return name == present; };
  };
  for (const char* program :
       {"google-chrome", "google-chrome-stable", "chromium", "chromium-browser"}) {
    EXPECT_EQ(browser_command(Platform::Linux, "chrome", kUrl, only(program)),
              (Command{program, kUrl}));
  }
  EXPECT_EQ(
      browser_command(Platform::Linux, "chrome", kUrl, [](const std::string&) { return true; }),
      (Command{"google-chrome", kUrl}));
  EXPECT_TRUE(browser_command(Platform::Linux, "chrome", kUrl, only("firefox")).empty());
}

TEST(OpenUrl, OpensOnlyWebAddressesWithTheChosenBrowser) {
  std::vector<Command> started;
  const ProcessStarter record = [&](const Command& command) { started.push_back(command); };
  const EnvLookup edge = [](const std::string& name) -> std::optional<std::string> {
    return name == "TALVANE_BROWSER" ? std::optional<std::string>("EDGE") : std::nullopt;
  };
  for (const char* ignored :
       {"", "   ", "file:///etc/passwd", "--help", "javascript:alert(1)", "example.com"}) {
    _open_url(ignored, edge, record, Platform::macOS);
  }
  EXPECT_TRUE(started.empty());
  _open_url("  HTTPS://Example.com/ ", edge, record, Platform::macOS);
  _open_url(
      "http://10.0.0.7/", [](const std::string&) { return std::nullopt; }, record, Platform::macOS);
  EXPECT_EQ(started, (std::vector<Command>{{"open", "-a", "Microsoft Edge", "HTTPS://Example.com/"},
                                           {"open", "-a", "Google Chrome", "http://10.0.0.7/"}}));
  EXPECT_THROW(
      _open_url(kUrl, edge, record, Platform::Linux, [](const std::string&) { return false; }),
      std::runtime_error);
}

TEST(StartDetachedProcess, StartsWithoutWaitingAndReportsAMissingProgram) {
  const test_support::TempDir temp;
  const std::filesystem::path marker = temp / "started";
  // The argument is handed over as it is: no shell sees the quote or the semicolon.
  start_detached_process({"touch", (temp / "it's; fine").string(), marker.string()});
  bool appeared = false;
  for (int i = 0; i < 500 && !appeared; ++i) {  // readiness poll, up to 5 s
    appeared = std::filesystem::exists(marker);
    if (!appeared) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(appeared);
  EXPECT_TRUE(std::filesystem::exists(temp / "it's; fine"));
  EXPECT_THROW(start_detached_process({"no-such-program-anywhere", "x"}), std::runtime_error);
}

TEST(ProgramOnPath, FindsExecutablesOnly) {
  EXPECT_TRUE(program_on_path("sh"));
  EXPECT_FALSE(program_on_path("no-such-program-anywhere"));
  EXPECT_FALSE(program_on_path("/bin/sh"));
  EXPECT_FALSE(program_on_path(""));
}

}  // namespace
}  // namespace corvane
