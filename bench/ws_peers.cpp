/*
 * Provides both ends of a WebSocket link over loopback: a blocking client and a server that sends
 * each text back. The server's coroutines run on a thread of its own, so the caller may block in
 * receive while the echo is made. The server must be up first, since the client connects and
 * shakes hands in its constructor.
 */
#include "bench/ws_peers.hpp"

#include <thread>

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include "server/channel/ws_server.hpp"

namespace bench_support {

namespace asio = boost::asio;
namespace beast = boost::beast;
using tcp = asio::ip::tcp;

struct Client::Connection {
  asio::io_context io;
  beast::websocket::stream<tcp::socket> ws{io};
  beast::flat_buffer buffer;
};

Client::Client(unsigned short port) : connection_(std::make_unique<Connection>()) {
  auto& ws = connection_->ws;
  tcp::resolver resolver(connection_->io);
  asio::connect(ws.next_layer(), resolver.resolve("127.0.0.1", std::to_string(port)));
  // Sends small messages at once; Nagle's algorithm could hold them back and add to the round
  // trip.
  ws.next_layer().set_option(tcp::no_delay(true));
  ws.handshake("127.0.0.1:" + std::to_string(port), "/");
  ws.text(true);
}

Client::~Client() = default;

void Client::send(const std::string& text) {
  connection_->ws.write(asio::buffer(text));
}

std::size_t Client::receive() {
  // A read appends to the buffer, so without this the size returned would include earlier
  // messages.
  connection_->buffer.clear();
  connection_->ws.read(connection_->buffer);
  return connection_->buffer.size();
}

namespace {

asio::awaitable<void> echo(std::shared_ptr<server::WsConnection> connection) {
  for (;;) {
    std::optional<std::string> text = co_await connection->read_text();
    // An empty optional ends the loop, and with it the coroutine.
    if (!text) break;
    const bool sent = co_await connection->send_text(std::move(*text));
    if (!sent) break;
  }
}

}  // namespace

struct EchoServer::Running {
  asio::io_context context{1};
  std::unique_ptr<server::WsServer> ws;
  std::thread thread;
};

EchoServer::EchoServer() : running_(std::make_unique<Running>()) {
  // Port 0 lets the system pick a free one, which port() reports.
  running_->ws = server::WsServer::listen(
      running_->context.get_executor(),
      server::WsServerOptions{"127.0.0.1", 0, 1'000'000, std::chrono::seconds(20),
                              std::chrono::seconds(10), std::chrono::seconds(10)},
      echo);
  running_->thread = std::thread([running = running_.get()] { running->context.run(); });
}

EchoServer::~EchoServer() {
  // Stopping makes run() return, without which the join could wait forever.
  running_->context.stop();
  running_->thread.join();
}

unsigned short EchoServer::port() const {
  return running_->ws->port();
}

}  // namespace bench_support
