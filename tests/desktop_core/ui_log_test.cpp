/*
 * Checks where the UI log goes and how it is written. _log_dir picks the directory from the
 * environment and the platform, and ui_log_file falls back to the temporary directory if that one
 * can't be made. RotatingLogFile appends lines and moves full files aside to numbered names, and
 * UiLogger puts the time and level in front of each message. The tests use made-up environments
 * and temporary folders.
 */
#include "ui_qt/core/system/ui_log.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <sstream>

#include "support/case_name.hpp"
#include "support/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
using corvane::Platform;

// Binary mode keeps the bytes as they are on disk, so contents and sizes can be compared exactly.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

corvane::EnvLookup env_of(std::map<std::string, std::string> values) {
  // The lambda owns the map, so the lookup stays valid after env_of returns. A name that isn't in
  // the map gives nullopt, which differs from a name with a blank value.
  return [values = std::move(values)](const std::string& name) -> std::optional<std::string> {
    const auto it = values.find(name);
    if (it == values.end()) return std::nullopt;
    return it->second;
  };
}

struct LogDirCase {
  std::string name;
  std::map<std::string, std::string> env;
  Platform platform;
  std::string expected;
};

class LogDirTest : public testing::TestWithParam<LogDirCase> {};

TEST_P(LogDirTest, ResolvesTheDirectory) {
  const LogDirCase& c = GetParam();
  EXPECT_EQ(desktop::_log_dir(env_of(c.env), c.platform), fs::path(c.expected));
}

// A configured directory is trimmed and wins over the default, and a leading tilde stands for
// HOME. A value of blanks and tabs counts as not set.
INSTANTIATE_TEST_SUITE_P(
    Table, LogDirTest,
    testing::Values(
        LogDirCase{"configured",
                   {{"HOME", "/h"}, {"TALVANE_LOG_DIR", " /var/tl "}},
                   Platform::Linux,
                   "/var/tl"},
        LogDirCase{"tilde_expanded",
                   {{"HOME", "/h"}, {"TALVANE_LOG_DIR", "~/logs"}},
                   Platform::Linux,
                   "/h/logs"},
        LogDirCase{"blank_ignored",
                   {{"HOME", "/h"}, {"TALVANE_LOG_DIR", "  \t "}},
                   Platform::Linux,
                   "/h/.talvane/logs"},
        LogDirCase{"linux_default", {{"HOME", "/h"}}, Platform::Linux, "/h/.talvane/logs"},
        LogDirCase{"windows_default", {{"HOME", "/h"}}, Platform::Windows, "/h/.talvane/logs"},
        LogDirCase{"macos_default", {{"HOME", "/h"}}, Platform::macOS, "/h/Library/Logs/Talvane"}),
    test_support::CaseName());

TEST(UiLogFile, FallsBackToTheTemporaryDirectoryWhenTheLogDirectoryCannotBeMade) {
  const test_support::TempDir dir;
  // A regular file where a parent directory is needed, so creating logs below it has to fail.
  const fs::path blocker = dir.path() / "file";
  std::ofstream(blocker) << "x";
  const fs::path file = desktop::ui_log_file(
      env_of({{"HOME", "/h"}, {"TALVANE_LOG_DIR", (blocker / "logs").string()}}));
  EXPECT_EQ(file, fs::temp_directory_path() / "Talvane" / "ui.log");
}

TEST(RotatingLogFile, OpensAtTheFirstLineNotBefore) {
  const test_support::TempDir dir;
  desktop::RotatingLogFile log(dir.path() / "ui.log");
  EXPECT_FALSE(fs::exists(dir.path() / "ui.log"));
  log.write_line("first");
  EXPECT_EQ(read_file(dir.path() / "ui.log"), "first\n");
}

TEST(RotatingLogFile, RotatesBeforeALineWouldReachTheLimitAndKeepsThreeOldFiles) {
  const test_support::TempDir dir;
  const fs::path file = dir.path() / "ui.log";
  desktop::RotatingLogFile log(file, 100, 3);
  const std::string line(39, 'a');  // 40 bytes with its line break
  // Twelve lines, two for each letter, fill six files in turn. The current file ends up with f,
  // the old ones hold e, d and c, and those with a and b have been dropped.
  for (char c = 'a'; c <= 'f'; ++c) {
    log.write_line(std::string(39, c));
    log.write_line(std::string(39, c));
  }
  // Two lines (80 bytes) fit; a third would reach 120 >= 100, so each file holds one letter.
  EXPECT_EQ(read_file(file), std::string(39, 'f') + "\n" + std::string(39, 'f') + "\n");
  EXPECT_EQ(read_file(file.string() + ".1").front(), 'e');
  EXPECT_EQ(read_file(file.string() + ".2").front(), 'd');
  EXPECT_EQ(read_file(file.string() + ".3").front(), 'c');
  EXPECT_FALSE(fs::exists(file.string() + ".4"));
}

TEST(RotatingLogFile, CountsWhatAnEarlierRunLeftInTheFile) {
  const test_support::TempDir dir;
  const fs::path file = dir.path() / "ui.log";
  // These 95 bytes and the 5 of "next" with its line break make exactly 100. Reaching the limit is
  // enough, so the old text moves to .1 before the line is written.
  std::ofstream(file) << std::string(95, 'x');
  desktop::RotatingLogFile log(file, 100, 3);
  log.write_line("next");
  EXPECT_EQ(read_file(file), "next\n");
  EXPECT_EQ(read_file(file.string() + ".1").size(), 95u);
}

TEST(UiLogger, WritesTheTimestampLevelAndMessage) {
  const test_support::TempDir dir;
  desktop::UiLogger logger;
  // The logger takes over ownership of the file.
  logger.set_file(std::make_unique<desktop::RotatingLogFile>(dir.path() / "ui.log"));
  logger.error("WS start failed: boom");
  logger.write(desktop::UiLogLevel::info, "note");
  const std::regex line(
      R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2},\d{3} \[ERROR\] WS start failed: boom\n)"
      R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2},\d{3} \[INFO\] note\n)");
  // regex_match has to cover the whole file, so an extra line or a missing line break fails too.
  EXPECT_TRUE(std::regex_match(read_file(dir.path() / "ui.log"), line));
}

}  // namespace
