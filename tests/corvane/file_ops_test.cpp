/*
 * Checks that read_chosen_file accepts a regular file up to a size limit and refuses larger files,
 * pipes and folders with a fixed message. The files are made in a temporary folder with
 * write_file_synced.
 */
#include "corvane/vault/file_ops.hpp"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "support/temp_dir.hpp"

namespace corvane {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t ONE_MIB = std::size_t{1} << 20;

TEST(ReadChosenFile, OnlyARegularFileWithinTheLimitIsRead) {
  test_support::TempDir temp;
  // The limit is inclusive: 1,048,576 bytes are read and one byte more is refused.
  write_file_synced(temp.path() / "small", Bytes(ONE_MIB, 7), 0600);
  write_file_synced(temp.path() / "large", Bytes(ONE_MIB + 1, 7), 0600);
  ASSERT_EQ(::mkfifo((temp.path() / "pipe").c_str(), 0600), 0);
  fs::create_directory(temp.path() / "folder");

  EXPECT_EQ(read_chosen_file(temp.path() / "small", ONE_MIB).size(), ONE_MIB);
  struct Refused {
    const char* name;
    const char* reason;
  };
  for (const Refused& refused : {Refused{"large", "The file is larger than 1 MiB."},
                                 // Neither waits for a writer nor reads a folder.
                                 Refused{"pipe", "This is not a regular file."},
                                 Refused{"folder", "This is not a regular file."}}) {
    try {
      read_chosen_file(temp.path() / refused.name, ONE_MIB);
      ADD_FAILURE() << refused.name;
    } catch (const std::runtime_error& error) {
      // The text must be compared as well, because std::system_error is also a std::runtime_error
      // and a plain failure to open would be caught here too.
      EXPECT_STREQ(error.what(), refused.reason) << refused.name;
    }
  }
  EXPECT_THROW(read_chosen_file(temp.path() / "missing", ONE_MIB), std::system_error);
}

}  // namespace
}  // namespace corvane
