#pragma once

#include <optional>
#include <string_view>

namespace server {

// Whether an opening handshake may go on to admission. A browser always sends the page's origin
// and a web page cannot forge it, so a present Origin that is not an extension's means a web
// page is trying to reach the engine (cross-site WebSocket hijacking). A Host other than the
// loopback address or "localhost" with our port means a name that was rebound to 127.0.0.1.
// Either is refused with HTTP 403 before the connection is admitted.
bool handshake_allowed(std::optional<std::string_view> origin, std::optional<std::string_view> host,
                       unsigned short port);

}  // namespace server
