#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>

#include "server/channel/invalid_frame_budget.hpp"
#include "server/channel/ws_server.hpp"

namespace server {

inline constexpr std::size_t MAX_CONN = 4;
inline constexpr double IDLE_VALID_TIMEOUT_SEC = 180.0;
// A connection that has neither been granted a pair claim nor sent a valid signed message by then
// is closed: strangers must not hold the few places an extension needs.
inline constexpr double UNPAIRED_TIMEOUT_SEC = 30.0;

// One admitted connection and everything the engine knows of it, in one place: created at
// admission, dropped with its handler. Touched only on the engine loop, so it needs no lock.
struct ExtensionSession {
  ExtensionSession(std::shared_ptr<WsConnection> admitted, double now)
      : connection(std::move(admitted)), admitted_at(now), invalid{now, 0}, last_valid(now) {}

  // Whether the connection is still open and has proved it holds the keys.
  bool ready() const { return signed_in && connection->is_open(); }

  std::shared_ptr<WsConnection> connection;
  double admitted_at;
  // The counter of the last accepted message: the next one must be higher.
  std::int64_t counter = 0;
  InvalidWindow invalid;
  // The last accepted message, or the admission before the first.
  double last_valid;
  bool granted = false;           // a pair claim of it was granted
  bool signed_in = false;         // it has sent a valid signed message
  bool awaiting_consent = false;  // the user is being asked about its pair claim
};

}  // namespace server
