#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include "server/channel/peer_owner.hpp"

namespace server {

namespace asio = boost::asio;

// A WebSocket server on one address, kept behind this small interface so that only one
// translation unit pays for the WebSocket library.

struct WsServerOptions {
  std::string address;
  unsigned short port = 0;
  std::size_t max_message_bytes = 0;
  std::chrono::milliseconds ping_interval{};
  std::chrono::milliseconds pong_timeout{};
  // Bounds the opening and the closing handshake.
  std::chrono::milliseconds handshake_timeout{};
  // Decides on each accepted TCP connection before a byte of it is read; a refused one is closed
  // at once, without an answer. Empty: every connection goes on to the handshake.
  std::function<bool(const TcpEnds& ends)> peer_allowed{};
};

class WsConnection {
 public:
  virtual ~WsConnection() = default;
  // Both ends of the TCP connection underneath.
  virtual const TcpEnds& ends() const = 0;
  const std::string& peer_ip() const { return ends().peer_ip; }
  // The Origin header of the opening handshake; empty when there was none.
  virtual const std::string& origin() const = 0;
  // False once the connection has been closed by either side.
  virtual bool is_open() const = 0;
  // The next message, or nullopt once the connection has ended.
  virtual asio::awaitable<std::optional<std::string>> read_text() = 0;
  // Sends a text message and completes once it has been written; false when the connection
  // ended first. Messages go out in the order in which they were given, one write at a time, so
  // a broadcast may be sent while the connection's own reply is on its way.
  virtual asio::awaitable<bool> send_text(std::string message) = 0;
  // The closing handshake, given up after `timeout`, after which the connection is dropped.
  virtual asio::awaitable<void> close(std::uint16_t code, std::string reason,
                                      std::chrono::milliseconds timeout) = 0;
};

class WsServer {
 public:
  using Handler = std::function<asio::awaitable<void>(std::shared_ptr<WsConnection>)>;

  // Listens at once. Handshakes that handshake_allowed() refuses get HTTP 403 and never reach
  // the handler. Throws boost::system::system_error when the address cannot be bound.
  static std::unique_ptr<WsServer> listen(const asio::any_io_executor& executor,
                                          const WsServerOptions& options, Handler handler);
  virtual ~WsServer() = default;

  virtual unsigned short port() const = 0;
  // Stops accepting connections; open ones are not touched.
  virtual void close() = 0;
};

// How the engine opens its server when it is not WsServer::listen: a transport of the host's own
// (an in-memory one in tests that feed the handler frames directly).
class WsListener {
 public:
  virtual ~WsListener() = default;
  virtual std::unique_ptr<WsServer> listen(const asio::any_io_executor& executor,
                                           const WsServerOptions& options,
                                           WsServer::Handler handler) = 0;
};

}  // namespace server
