/*
 * Turns log messages into timestamped lines and hands them to a sink, which is standard error when
 * the caller gives none. EngineLog::write filters by level first, so a suppressed DEBUG message
 * costs no formatting, and then calls the sink on the caller's own thread.
 */
#include "server/engine/engine_log.hpp"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>

namespace server {
namespace {

const char* level_name(LogLevel level) {
  switch (level) {
    case LogLevel::debug:
      return "DEBUG";
    case LogLevel::info:
      return "INFO";
    case LogLevel::error:
      return "ERROR";
  }
  return "INFO";
}

void write_to_stderr(const std::string& line) {
  // Shared by every logger that uses this sink, so lines written from different threads do not
  // mix.
  static std::mutex serialised;
  const std::lock_guard lock(serialised);
  std::fputs(line.c_str(), stderr);
  std::fflush(stderr);
}

}  // namespace

std::string format_log_line(LogLevel level, std::string_view message) {
  using namespace std::chrono;
  const auto now = system_clock::now();
  const std::time_t seconds = system_clock::to_time_t(now);
  // Taken from the same instant as the seconds: 1700000000123 ms gives 123, and 7 is printed as
  // "007".
  const auto millis = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm local{};
  ::localtime_r(&seconds, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
  // The longest head is 32 characters; the message is appended outside the buffer and so is never
  // cut.
  char head[64];
  std::snprintf(head, sizeof head, "%s,%03d [%s] ", stamp, static_cast<int>(millis),
                level_name(level));
  return std::string(head) + std::string(message) + "\n";
}

EngineLog::EngineLog(bool debug_enabled, Sink sink)
    : debug_enabled_(debug_enabled), sink_(sink ? std::move(sink) : Sink(write_to_stderr)) {}

void EngineLog::write(LogLevel level, std::string_view message) const {
  if (level == LogLevel::debug && !debug_enabled_) return;
  sink_(format_log_line(level, message));
}

}  // namespace server
