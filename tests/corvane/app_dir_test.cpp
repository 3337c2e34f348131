/*
 * Checks which data directory is chosen for each platform from a given environment. A table pairs
 * a platform and a set of variables with the expected path, and one parameterised test runs
 * through it. The environment is a map wrapped as a look-up function, so the results do not depend
 * on the machine's real variables. A separate test covers Windows with no variables at all.
 */
#include "corvane/platform/app_dir.hpp"

#include <map>

#include <gtest/gtest.h>

#include "support/case_name.hpp"

namespace corvane {
namespace {

// The returned function owns the map, so it may outlive the argument. A name not in the map gives
// an empty optional, whereas a variable set to "" gives an empty string; the Linux cases need that
// difference.
EnvLookup env_of(std::map<std::string, std::string> values) {
  return [values = std::move(values)](const std::string& name) -> std::optional<std::string> {
    const auto it = values.find(name);
    if (it == values.end()) return std::nullopt;
    return it->second;
  };
}

// One row of the table; env holds the complete environment, so a variable not listed counts as
// unset.
struct DirCase {
  const char* name;
  Platform platform;
  std::map<std::string, std::string> env;
  const char* expected;
};

// Adds nothing to the gtest base: it exists to carry the row as the test's parameter.
class DataDir : public testing::TestWithParam<DirCase> {};

TEST_P(DataDir, FollowsEachSystemsConvention) {
  // Both sides are compared as paths rather than as text.
  EXPECT_EQ(data_dir_for(GetParam().platform, env_of(GetParam().env)),
            std::filesystem::path(GetParam().expected));
}

// On Linux XDG_DATA_HOME counts when it holds an absolute path; a relative or empty one falls back
// to .local/share under HOME. The macOS row sets XDG_DATA_HOME as well, to show that it has no
// effect there. On Windows APPDATA is used directly, while USERPROFILE has AppData/Roaming added:
// "C:/Users/u" leads to a directory under "C:/Users/u/AppData/Roaming".
INSTANTIATE_TEST_SUITE_P(Table, DataDir,
                         testing::Values(DirCase{"linux_xdg",
                                                 Platform::Linux,
                                                 {{"HOME", "/home/u"}, {"XDG_DATA_HOME", "/data"}},
                                                 "/data/Talvane"},
                                         DirCase{"linux_default",
                                                 Platform::Linux,
                                                 {{"HOME", "/home/u"}},
                                                 "/home/u/.local/share/Talvane"},
                                         DirCase{"linux_relative_xdg_ignored",
                                                 Platform::Linux,
                                                 {{"HOME", "/home/u"}, {"XDG_DATA_HOME", "rel"}},
                                                 "/home/u/.local/share/Talvane"},
                                         DirCase{"linux_empty_xdg_ignored",
                                                 Platform::Linux,
                                                 {{"HOME", "/home/u"}, {"XDG_DATA_HOME", ""}},
                                                 "/home/u/.local/share/Talvane"},
                                         DirCase{"macos",
                                                 Platform::macOS,
                                                 {{"HOME", "/Users/u"}, {"XDG_DATA_HOME", "/data"}},
                                                 "/Users/u/Library/Application Support/Talvane"},
                                         DirCase{"windows_appdata",
                                                 Platform::Windows,
                                                 {{"APPDATA", "C:/Users/u/AppData/Roaming"}},
                                                 "C:/Users/u/AppData/Roaming/Talvane"},
                                         DirCase{"windows_profile",
                                                 Platform::Windows,
                                                 {{"USERPROFILE", "C:/Users/u"}},
                                                 "C:/Users/u/AppData/Roaming/Talvane"}),
                         test_support::CaseName());

// With neither APPDATA nor USERPROFILE there is nothing to build a path from, and the call must
// throw rather than return a relative or empty path.
TEST(DataDir, WindowsWithoutAnyProfileIsAnError) {
  EXPECT_THROW(data_dir_for(Platform::Windows, env_of({})), std::runtime_error);
}

}  // namespace
}  // namespace corvane
