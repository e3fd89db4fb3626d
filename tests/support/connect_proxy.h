// A loopback HTTP CONNECT proxy for the API client's proxy tests.
//
// It listens on 127.0.0.1 on a free port, reads one CONNECT request per connection,
// records its target ("host:port"), and tunnels the bytes both ways to that port on
// 127.0.0.1. Only loopback targets are tunnelled (localhost, 127.0.0.1, [::1]); any
// other target, any other method and an oversized request head are answered 403 or 400
// and recorded as refused. Every wait is bounded: a tunnel idle for kIdleSeconds is
// closed, as is everything on stop().
//
// Thread safety: each connection is served on a thread of its own; the accessors may be
// called from any thread.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace zqtest {

class ConnectProxy {
 public:
  static constexpr int kIdleSeconds = 10;

  ConnectProxy();  // listens at once
  ~ConnectProxy();
  ConnectProxy(const ConnectProxy&) = delete;
  ConnectProxy& operator=(const ConnectProxy&) = delete;

  void stop();

  // "http://127.0.0.1:<port>"
  std::string url() const;

  // Targets of the CONNECT requests received, tunnelled or not, in arrival order.
  std::vector<std::string> targets() const;
  // How many requests were refused (not CONNECT, not loopback, malformed).
  int refused() const { return refused_.load(); }
  void clear();

 private:
  void accept_loop();
  void serve(int client_fd);

  int listen_fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::atomic<int> refused_{0};
  std::thread acceptor_;
  mutable std::mutex mutex_;  // guards everything below
  std::vector<std::string> targets_;
  std::vector<std::thread> workers_;
  std::vector<int> open_fds_;
};

}  // namespace zqtest
