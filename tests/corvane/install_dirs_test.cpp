/*
 * Checks how the data folder is derived from a program's path, and that the running program can
 * find its own path.
 */
#include "corvane/platform/install_dirs.hpp"

#include <gtest/gtest.h>

#include "support/temp_dir.hpp"

namespace corvane {
namespace {

namespace fs = std::filesystem;

TEST(InstalledDataDir, OnlyAProgramInAPrefixWithItsDataFolderHasOne) {
  const test_support::TempDir prefix;
  fs::create_directories(prefix / "bin");
  fs::create_directories(prefix / "libexec");
  // Must come before share/talvane is created: the same path gives nothing now and the folder
  // afterwards. No program file is ever made, so only the folders decide.
  EXPECT_EQ(installed_data_dir_for(prefix / "bin" / "talvane"), std::nullopt)
      << "no share/talvane yet";
  fs::create_directories(prefix / "share" / "talvane");
  EXPECT_EQ(installed_data_dir_for(prefix / "bin" / "talvane"), prefix / "share" / "talvane");
  EXPECT_EQ(installed_data_dir_for(prefix / "libexec" / "talvane"), std::nullopt)
      << "not in a bin folder: a build tree, a copied program";
  EXPECT_EQ(installed_data_dir_for(fs::path()), std::nullopt);
}

TEST(RunningExecutable, IsThisTestProgram) {
  const fs::path executable = running_executable();
  ASSERT_FALSE(executable.empty());
  EXPECT_TRUE(executable.is_absolute());
  // Tied to the name of the test binary, so renaming that breaks this check.
  EXPECT_EQ(executable.filename(), "corvane_tests");
}

}  // namespace
}  // namespace corvane
