#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "corvane/platform/platform.hpp"

namespace desktop {

// A log file that is opened at its first line, in append mode, and rotated before a line would
// take it to `max_bytes` or more: "name.{backups}" is dropped and each older file moves up one
// number, so at most `backups` old files remain.
class RotatingLogFile {
 public:
  explicit RotatingLogFile(std::filesystem::path file, std::uintmax_t max_bytes = 1'000'000,
                           int backups = 3);
  ~RotatingLogFile();
  RotatingLogFile(const RotatingLogFile&) = delete;
  RotatingLogFile& operator=(const RotatingLogFile&) = delete;

  // Writes one line (the caller gives it without its line break) and flushes it.
  void write_line(std::string_view line);

 private:
  void rotate();

  std::filesystem::path file_;
  std::uintmax_t max_bytes_;
  int backups_;
  std::FILE* stream_ = nullptr;
  std::uintmax_t size_ = 0;
};

enum class UiLogLevel { info, error };

// The desktop application's log "talvane.ui": records at INFO and above, each as
// "YYYY-MM-DD HH:MM:SS,mmm [LEVEL] message" in local time, to its file once one is set.
class UiLogger {
 public:
  void set_file(std::unique_ptr<RotatingLogFile> file);
  bool has_file() const;
  void write(UiLogLevel level, std::string_view message);
  void error(std::string_view message) { write(UiLogLevel::error, message); }

 private:
  mutable std::mutex mutex_;
  std::unique_ptr<RotatingLogFile> file_;
};

// The process's "talvane.ui" logger, used from any thread.
UiLogger& ui_logger();

// TALVANE_LOG_DIR when it holds non-blank text (trimmed, a leading "~" meaning the home
// directory), else ~/Library/Logs/Talvane on macOS and ~/.talvane/logs elsewhere.
std::filesystem::path _log_dir(const corvane::EnvLookup& env = corvane::process_env,
                               corvane::Platform platform = corvane::current_platform());

// The log file in `_log_dir` (created with its parents), or in "Talvane" under the temporary
// directory when that cannot be created. Throws when neither can.
std::filesystem::path ui_log_file(const corvane::EnvLookup& env = corvane::process_env);

// Points the process's logger at `ui_log_file()`, once per process.
void setup_ui_logging();

}  // namespace desktop
