/*
 * Judges an opening handshake by its Origin and Host headers alone; a missing Origin passes, a
 * missing Host does not, and the Host must match in full.
 */
#include "server/channel/handshake_policy.hpp"

#include <string>

#include "corvane/text/unicode_text.hpp"

namespace server {

bool handshake_allowed(std::optional<std::string_view> origin, std::optional<std::string_view> host,
                       unsigned short port) {
  if (origin && !origin->starts_with("chrome-extension://")) return false;
  if (!host) return false;
  // With port 8765, "LocalHost:8765" passes and a bare "localhost" does not.
  const std::string wanted_port = ":" + std::to_string(port);
  const std::string given = corvane::to_lower(*host);
  return given == "127.0.0.1" + wanted_port || given == "localhost" + wanted_port;
}

}  // namespace server
