// The WebSocket server on Boost.Beast: read the HTTP upgrade request, accept, then hand the
// connection to the engine's handler. Keep-alive is a manual ping timer, so that the ping
// interval and the pong timeout can differ and a silent peer is dropped.
#include "server/channel/ws_server.hpp"

#include <deque>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include "server/channel/handshake_policy.hpp"

namespace server {
namespace {

namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using boost::system::error_code;

// One WebSocket connection, shared by its session, its keep-alive and its writer, each of which
// holds a shared_ptr while it runs. The queue, counters and flags have no lock: the coroutines
// must not run at the same time on different threads.
class BeastConnection final : public WsConnection,
                              public std::enable_shared_from_this<BeastConnection> {
 public:
  // Both timers take their executor from `ws_`, so `ws_` must stay declared before them.
  BeastConnection(beast::tcp_stream stream, TcpEnds ends, const WsServerOptions& options)
      : ws_(std::move(stream)),
        ends_(std::move(ends)),
        options_(options),
        keepalive_(ws_.get_executor()),
        write_progress_(ws_.get_executor(), asio::steady_timer::time_point::max()) {
    // A longer message fails the read, and read_text() then drops the connection.
    ws_.read_message_max(options.max_message_bytes);
    websocket::stream_base::timeout timeouts{};
    timeouts.handshake_timeout = options.handshake_timeout;
    // The library's own idle timeout and pings are switched off, because keep_alive() does that
    // work with two separate times.
    timeouts.idle_timeout = websocket::stream_base::none();
    timeouts.keep_alive_pings = false;
    ws_.set_option(timeouts);
    // Beast calls this only while a read is in progress, so a pong is noticed only if the handler
    // keeps reading. Capturing `this` is enough, as the stream is a member and cannot outlive the
    // object.
    ws_.control_callback([this](websocket::frame_type kind, beast::string_view) {
      if (kind == websocket::frame_type::pong) pong_received_ = true;
    });
  }

  asio::awaitable<bool> accept(const http::request<http::string_body>& request) {
    // Copied because the request belongs to the session, while the origin can be asked for later.
    if (const auto origin = request.find(http::field::origin); origin != request.end()) {
      origin_ = std::string(origin->value());
    }
    error_code error;
    co_await ws_.async_accept(request, asio::redirect_error(asio::use_awaitable, error));
    co_return !error;
  }

  const TcpEnds& ends() const override { return ends_; }
  const std::string& origin() const override { return origin_; }
  bool is_open() const override { return !ended_ && !closing_ && ws_.is_open(); }
  asio::any_io_executor executor() { return ws_.get_executor(); }

  asio::awaitable<std::optional<std::string>> read_text() override {
    if (ended_) co_return std::nullopt;
    beast::flat_buffer buffer;
    error_code error;
    co_await ws_.async_read(buffer, asio::redirect_error(asio::use_awaitable, error));
    // A normal close by the peer and a failure both arrive here as an error and give nullopt.
    // Calling end() also wakes any sender still waiting.
    if (error) {
      end();
      co_return std::nullopt;
    }
    co_return beast::buffers_to_string(buffer.data());
  }

  asio::awaitable<bool> send_text(std::string message) override {
    if (ended_) co_return false;
    // Numbers grow with each message, and the writer counts finished ones in the same order. If
    // five were queued before, this one is number 6 and is written once `written_count_` reaches
    // 6.
    const std::uint64_t number = ++queued_count_;
    outgoing_.push_back(std::move(message));
    // The writer leaves a message in the queue until its write is done, so a size of 1 after the
    // push means that no writer is running. Starting a second one would overlap two writes, which
    // the stream does not allow.
    if (outgoing_.size() == 1) {
      asio::co_spawn(ws_.get_executor(), write_pending(shared_from_this()), asio::detached);
    }
    // Each sender waits for its own message, so the queue holds at most one message per sender.
    while (written_count_ < number && !ended_) {
      error_code ignored;
      co_await write_progress_.async_wait(asio::redirect_error(asio::use_awaitable, ignored));
    }
    // Judged by the count and not by `ended_`: a message written just before the connection ended
    // still counts as sent.
    co_return written_count_ >= number;
  }

  asio::awaitable<void> close(std::uint16_t code, std::string reason,
                              std::chrono::milliseconds timeout) override {
    // One closing handshake at a time: a second request (the idle watchdog racing shutdown)
    // leaves the first one to finish.
    if (ended_ || closing_) co_return;
    // Set before the first suspension, so that a second call sees it. It also makes is_open()
    // false while the handshake is still under way.
    closing_ = true;
    websocket::stream_base::timeout timeouts{};
    // Beast applies the handshake timeout to closing too. Setting the option replaces all three
    // values, so the two that are switched off are repeated.
    timeouts.handshake_timeout = timeout;
    timeouts.idle_timeout = websocket::stream_base::none();
    timeouts.keep_alive_pings = false;
    ws_.set_option(timeouts);
    error_code error;
    co_await ws_.async_close(
        websocket::close_reason(static_cast<websocket::close_code>(code), reason),
        asio::redirect_error(asio::use_awaitable, error));
    // Reached whether the peer answered, failed or timed out, so the socket is dropped in each
    // case.
    end();
  }

  // `self` keeps the connection alive for as long as its keep-alive runs.
  asio::awaitable<void> keep_alive(std::shared_ptr<BeastConnection> self) {
    while (!ended_) {
      error_code error;
      keepalive_.expires_after(options_.ping_interval);
      co_await keepalive_.async_wait(asio::redirect_error(asio::use_awaitable, error));
      // end() cancels the timer to wake this wait, so the flag is what tells a dropped connection
      // from a normal expiry.
      if (ended_) break;
      // Cleared before the ping is sent, so that a pong from an earlier round cannot count for
      // this one.
      pong_received_ = false;
      co_await ws_.async_ping({}, asio::redirect_error(asio::use_awaitable, error));
      if (error) break;
      keepalive_.expires_after(options_.pong_timeout);
      co_await keepalive_.async_wait(asio::redirect_error(asio::use_awaitable, error));
      if (ended_) break;
      if (!pong_received_) {
        // No answer in time: the peer is gone or hung.
        end();
        break;
      }
    }
    (void)self;
  }

  // Drops the TCP connection; pending operations complete with an error.
  void end() {
    if (ended_) return;
    ended_ = true;
    keepalive_.cancel();
    write_progress_.cancel();
    error_code ignored;
    beast::get_lowest_layer(ws_).socket().shutdown(tcp::socket::shutdown_both, ignored);
    beast::get_lowest_layer(ws_).socket().close(ignored);
  }

 private:
  // Static, with its own shared_ptr, because it runs detached and may outlast the sender that
  // started it. It ends when the queue is empty, and the next send_text() starts a new one.
  static asio::awaitable<void> write_pending(std::shared_ptr<BeastConnection> self) {
    while (!self->outgoing_.empty() && !self->ended_) {
      error_code error;
      self->ws_.text(true);
      // The buffer points into the front string. Messages appended to the deque meanwhile do not
      // move that string, so it stays valid during the write.
      co_await self->ws_.async_write(asio::buffer(self->outgoing_.front()),
                                     asio::redirect_error(asio::use_awaitable, error));
      if (error) {
        self->end();
        break;
      }
      // The count is raised before the senders are woken, so the one whose message this was finds
      // its number reached.
      self->outgoing_.pop_front();
      ++self->written_count_;
      self->write_progress_.cancel();
    }
    // After an end, the messages left over are discarded; their senders see `ended_` and return
    // false.
    self->outgoing_.clear();
  }

  websocket::stream<beast::tcp_stream> ws_;
  TcpEnds ends_;
  WsServerOptions options_;
  std::string origin_;
  std::deque<std::string> outgoing_;
  std::uint64_t queued_count_ = 0;
  std::uint64_t written_count_ = 0;
  asio::steady_timer keepalive_;
  // Cancelled after every write (and at the end) to wake the senders; never expires by itself.
  asio::steady_timer write_progress_;
  bool pong_received_ = false;
  bool closing_ = false;
  bool ended_ = false;
};

class BeastServer final : public WsServer {
 public:
  // Opening, binding and listening happen here with the throwing calls, so a failure reaches the
  // caller of listen() and no accept loop is started.
  BeastServer(const asio::any_io_executor& executor, const WsServerOptions& options,
              Handler handler)
      : acceptor_(executor), options_(options), handler_(std::move(handler)) {
    const tcp::endpoint endpoint(asio::ip::make_address(options.address), options.port);
    acceptor_.open(endpoint.protocol());
    // Must come before bind() to take effect.
    acceptor_.set_option(tcp::acceptor::reuse_address(true));
    acceptor_.bind(endpoint);
    acceptor_.listen();
    // Read back from the socket, because port 0 in the options lets the system choose: the real
    // number is known only now.
    port_ = acceptor_.local_endpoint().port();
    asio::co_spawn(executor, accept_loop(), asio::detached);
  }

  unsigned short port() const override { return port_; }

  void close() override {
    error_code ignored;
    // A pending accept completes with an error, and accept_loop() then finds the acceptor closed
    // and ends.
    acceptor_.close(ignored);
  }

 private:
  asio::awaitable<void> accept_loop() {
    while (acceptor_.is_open()) {
      error_code error;
      tcp::socket socket =
          co_await acceptor_.async_accept(asio::redirect_error(asio::use_awaitable, error));
      // One failed accept does not stop the server; the loop condition decides whether to go on.
      if (error) continue;
      // Small request/reply messages: send each at once instead of waiting for an ACK.
      socket.set_option(tcp::no_delay(true), error);
      // The session gets its own copies of the options, port and handler and does not use the
      // server object, so open connections carry on after close().
      asio::co_spawn(acceptor_.get_executor(),
                     session(std::move(socket), options_, port(), handler_), asio::detached);
    }
  }

  // A missing header gives nullopt, which differs from one that is present but empty. The view
  // points into the request and must not outlive it.
  static std::optional<std::string_view> header(const http::request<http::string_body>& request,
                                                http::field field) {
    const auto found = request.find(field);
    if (found == request.end()) return std::nullopt;
    return std::string_view(found->value().data(), found->value().size());
  }

  static asio::awaitable<void> refuse(beast::tcp_stream& stream, unsigned version) {
    http::response<http::string_body> response(http::status::forbidden, version);
    response.set(http::field::content_type, "text/plain");
    response.keep_alive(false);
    response.body() = "Forbidden";
    // Sets the content length from the body, so it must follow the assignment above.
    response.prepare_payload();
    error_code ignored;
    co_await http::async_write(stream, response,
                               asio::redirect_error(asio::use_awaitable, ignored));
    stream.socket().shutdown(tcp::socket::shutdown_both, ignored);
  }

  static TcpEnds ends_of(const tcp::socket& socket) {
    error_code ignored;
    const tcp::endpoint peer = socket.remote_endpoint(ignored);
    const tcp::endpoint local = socket.local_endpoint(ignored);
    return {peer.address().to_string(), peer.port(), local.address().to_string(), local.port()};
  }

  static asio::awaitable<void> session(tcp::socket socket, WsServerOptions options,
                                       unsigned short port, Handler handler) {
    TcpEnds ends = ends_of(socket);
    if (options.peer_allowed && !options.peer_allowed(ends)) {
      error_code ignored;
      socket.close(ignored);
      co_return;
    }
    beast::tcp_stream stream(std::move(socket));
    beast::flat_buffer buffer;
    http::request<http::string_body> request;
    error_code error;
    // One deadline for the whole request: a client that sends it slowly, piece by piece, does not
    // extend it.
    stream.expires_after(options.handshake_timeout);
    co_await http::async_read(stream, buffer, request,
                              asio::redirect_error(asio::use_awaitable, error));
    // Returning destroys the stream, which closes the socket without a response.
    if (error || !websocket::is_upgrade(request)) co_return;
    // The port is the one actually bound, not the one in the options, which may be 0.
    if (!handshake_allowed(header(request, http::field::origin), header(request, http::field::host),
                           port)) {
      co_await refuse(stream, request.version());
      co_return;
    }
    // The WebSocket stream has timeouts of its own, so the deadline of the TCP stream is lifted
    // before the hand-over; left in place, it would cut off the open connection.
    stream.expires_never();
    auto connection =
        std::make_shared<BeastConnection>(std::move(stream), std::move(ends), options);
    // The result is taken apart from the condition: GCC 12 miscompiles co_await inside one.
    const bool accepted = co_await connection->accept(request);
    if (!accepted) co_return;
    // Started only after the handshake, since a ping needs an open WebSocket.
    asio::co_spawn(connection->executor(), connection->keep_alive(connection), asio::detached);
    try {
      co_await handler(connection);
    } catch (...) {
      // The handler reports its own failures; the connection ends either way.
    }
    // The keep-alive still holds a reference to the connection. Ending it here cancels that timer,
    // so the coroutine finishes and lets go.
    connection->end();
  }

  tcp::acceptor acceptor_;
  unsigned short port_ = 0;
  WsServerOptions options_;
  Handler handler_;
};

}  // namespace

std::unique_ptr<WsServer> WsServer::listen(const asio::any_io_executor& executor,
                                           const WsServerOptions& options, Handler handler) {
  return std::make_unique<BeastServer>(executor, options, std::move(handler));
}

}  // namespace server
