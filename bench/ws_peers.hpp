#pragma once

// The two ends the channel benchmarks talk to besides the engine: a blocking client, as the
// extension would be, and an echo server on the engine's own WebSocket stack as the floor. Beast
// stays in ws_peers.cpp, compiled once for every benchmark that uses them.
#include <cstddef>
#include <memory>
#include <string>

namespace bench_support {

// One connection, text frames, each call blocking until done.
class Client {
 public:
  explicit Client(unsigned short port);
  ~Client();
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  void send(const std::string& text);
  // Reads one message; its size in bytes.
  std::size_t receive();

 private:
  struct Connection;
  std::unique_ptr<Connection> connection_;
};

// Our WebSocket server with a handler that sends every message straight back, on a thread of
// its own.
class EchoServer {
 public:
  EchoServer();
  ~EchoServer();
  EchoServer(const EchoServer&) = delete;
  EchoServer& operator=(const EchoServer&) = delete;

  unsigned short port() const;

 private:
  struct Running;
  std::unique_ptr<Running> running_;
};

}  // namespace bench_support
