/*
 * Writes timestamped UI log lines to a file that is rotated by size. ui_logger hands out one
 * shared logger, whose mutex also protects the RotatingLogFile it owns, as that class does no
 * locking itself. setup_ui_logging picks the path and attaches the file; lines written while no
 * file is attached are dropped.
 */
#include "ui_qt/core/system/ui_log.hpp"

#include <chrono>
#include <ctime>
#include <stdexcept>

#include "corvane/platform/app_dir.hpp"
#include "corvane/text/unicode_text.hpp"

namespace desktop {
namespace fs = std::filesystem;

RotatingLogFile::RotatingLogFile(fs::path file, std::uintmax_t max_bytes, int backups)
    : file_(std::move(file)), max_bytes_(max_bytes), backups_(backups) {}

RotatingLogFile::~RotatingLogFile() {
  if (stream_ != nullptr) std::fclose(stream_);
}

void RotatingLogFile::write_line(std::string_view line) {
  // The file is opened on the first line, and a failed open is tried again on the next. Its
  // existing length seeds size_, so the limit also counts what earlier runs wrote.
  if (stream_ == nullptr) {
    stream_ = std::fopen(file_.c_str(), "ab");
    if (stream_ == nullptr) return;
    std::error_code ignored;
    const std::uintmax_t existing = fs::file_size(file_, ignored);
    size_ = ignored ? 0 : existing;
  }
  const std::uintmax_t record_bytes = line.size() + 1;
  // With a limit of 100 and 90 bytes used, a line of 9 characters plus its newline reaches 100, so
  // the file rotates first.
  if (size_ + record_bytes >= max_bytes_) rotate();
  if (stream_ == nullptr) return;
  std::fwrite(line.data(), 1, line.size(), stream_);
  std::fputc('\n', stream_);
  std::fflush(stream_);
  size_ += record_bytes;
}

void RotatingLogFile::rotate() {
  std::fclose(stream_);
  stream_ = nullptr;
  const auto numbered = [this](int n) {
    return fs::path(file_.string() + "." + std::to_string(n));
  };
  std::error_code ignored;
  fs::remove(numbered(backups_), ignored);
  for (int n = backups_ - 1; n >= 1; --n) fs::rename(numbered(n), numbered(n + 1), ignored);
  fs::rename(file_, numbered(1), ignored);
  stream_ = std::fopen(file_.c_str(), "wb");
  size_ = 0;
}

namespace {

std::string local_timestamp() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  const auto millis =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm local{};
  localtime_r(&seconds, &local);
  char text[32];
  const std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  char with_millis[40];
  std::snprintf(with_millis, sizeof with_millis, "%.*s,%03d", static_cast<int>(length), text,
                static_cast<int>(millis));
  return with_millis;
}

const char* level_name(UiLogLevel level) {
  return level == UiLogLevel::error ? "ERROR" : "INFO";
}

}  // namespace

void UiLogger::set_file(std::unique_ptr<RotatingLogFile> file) {
  const std::lock_guard lock(mutex_);
  file_ = std::move(file);
}

bool UiLogger::has_file() const {
  const std::lock_guard lock(mutex_);
  return file_ != nullptr;
}

void UiLogger::write(UiLogLevel level, std::string_view message) {
  std::string line = local_timestamp() + " [" + level_name(level) + "] ";
  line.append(message);
  const std::lock_guard lock(mutex_);
  if (file_) file_->write_line(line);
}

UiLogger& ui_logger() {
  static UiLogger logger;
  return logger;
}

fs::path _log_dir(const corvane::EnvLookup& env, corvane::Platform platform) {
  const std::string configured = corvane::trim(env("TALVANE_LOG_DIR").value_or(""));
  if (!configured.empty()) {
    if (configured[0] != '~') return configured;
    // A setting of ~/logs becomes the home folder followed by /logs.
    return corvane::home_dir(env).string() + configured.substr(1);
  }
  if (platform == corvane::Platform::macOS) {
    return corvane::home_dir(env) / "Library" / "Logs" / "Talvane";
  }
  return corvane::home_dir(env) / ".talvane" / "logs";
}

fs::path ui_log_file(const corvane::EnvLookup& env) {
  try {
    const fs::path directory = _log_dir(env);
    fs::create_directories(directory);
    return directory / "ui.log";
  } catch (const std::exception&) {
    // When the log folder cannot be made, the log goes under the temporary folder; a failure here
    // does reach the caller.
    const fs::path fallback = fs::temp_directory_path() / "Talvane";
    fs::create_directories(fallback);
    return fallback / "ui.log";
  }
}

void setup_ui_logging() {
  static std::once_flag once;
  // If the setup throws, call_once leaves the flag unset and a later call tries again.
  std::call_once(once, [] {
    UiLogger& logger = ui_logger();
    if (!logger.has_file()) logger.set_file(std::make_unique<RotatingLogFile>(ui_log_file()));
  });
}

}  // namespace desktop
