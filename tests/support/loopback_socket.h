// Listening sockets of the loopback test servers: a socket on 127.0.0.1 with a free port,
// and the server frame that accepts connections, serves each on a thread of its own and
// takes everything down again on stop().
//
// Thread safety: listen_on_loopback is a plain function; a LoopbackServer may be stopped
// and asked for its port from any thread, and its connection calls are made by the
// threads that serve the connections.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace zqtest {

struct LoopbackListener {
  int fd = -1;
  int port = 0;
};

// Listens on 127.0.0.1 on a port the system picks; throws std::runtime_error on failure.
LoopbackListener listen_on_loopback(int backlog);

// Accepts connections on 127.0.0.1 and serves each on a thread of its own. Each accepted
// socket gets send and receive time-outs of `timeout_seconds`; the accept loop sees stop()
// within a tenth of a second. stop() shuts every open connection down (so blocked reads
// return) and joins every thread; the destructor stops too, but an owner whose `serve`
// uses its own members calls stop() first, before those members go.
class LoopbackServer {
 public:
  // Serves one connection; closes it with close_connection() when done.
  using Serve = std::function<void(int fd)>;

  LoopbackServer() = default;
  ~LoopbackServer() { stop(); }
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  // Listens (throws std::runtime_error on failure) and starts accepting.
  void start(int backlog, int timeout_seconds, Serve serve);
  void stop();

  int port() const { return port_; }
  // Set once stop() has begun; serving loops end when they see it.
  const std::atomic<bool>& stopping() const { return stopping_; }

  // A further socket of a connection (a tunnel's upstream), shut down on stop() as well.
  void track(int fd);
  // Shuts the socket down, forgets it and closes it.
  void close_connection(int fd);

 private:
  void accept_loop(int timeout_seconds);

  Serve serve_;
  int listen_fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::thread acceptor_;
  std::mutex mutex_;  // guards workers_ and open_fds_
  std::vector<std::thread> workers_;
  std::vector<int> open_fds_;
};

}  // namespace zqtest
