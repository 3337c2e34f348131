#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace server {

enum class LogLevel { debug, info, error };

// The engine's logger "talvane": lines of local time ("YYYY-MM-DD HH:MM:SS,mmm"), the level in
// brackets and the message, to standard error unless a test routes them elsewhere. DEBUG lines
// (the breadcrumbs) are written only when developer logging is on. No caller passes a password,
// key or token.
class EngineLog {
 public:
  using Sink = std::function<void(const std::string& line)>;

  explicit EngineLog(bool debug_enabled, Sink sink = {});

  bool debug_enabled() const { return debug_enabled_; }
  void write(LogLevel level, std::string_view message) const;

 private:
  bool debug_enabled_;
  Sink sink_;
};

std::string format_log_line(LogLevel level, std::string_view message);

}  // namespace server
