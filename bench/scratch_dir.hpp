#pragma once

#include <cstdlib>
#include <filesystem>

#include "support/temp_dir.hpp"

namespace bench {

// A fresh folder for a benchmark's files, removed with them when the benchmark ends. It is made
// under $TALVANE_BENCH_DIR, else under the current folder rather than the temporary one, so that
// fsync reaches the disk the benchmark is run on, not a memory file system.
class ScratchDir : public test_support::TempDir {
 public:
  ScratchDir() : TempDir(parent()) {}

 private:
  static std::filesystem::path parent() {
    const char* configured = std::getenv("TALVANE_BENCH_DIR");
    std::filesystem::path folder =
        configured != nullptr ? std::filesystem::path(configured) : std::filesystem::current_path();
    std::filesystem::create_directories(folder);
    return folder;
  }
};

}  // namespace bench
