// A loopback HTTP CONNECT proxy for the API client's proxy tests.
//
// It listens on 127.0.0.1 on a free port (speaking TLS to its clients when given a TLS
// context: an HTTPS proxy), reads one CONNECT request per connection,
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
#include <vector>

#include "support/loopback_socket.h"

typedef struct ssl_ctx_st SSL_CTX;

namespace zqtest {

class ConnectProxy {
 public:
  static constexpr int kIdleSeconds = 10;

  // Listens at once; with `tls` (borrowed, kept alive by the caller) clients speak TLS to it.
  explicit ConnectProxy(SSL_CTX* tls = nullptr);
  ~ConnectProxy();
  ConnectProxy(const ConnectProxy&) = delete;
  ConnectProxy& operator=(const ConnectProxy&) = delete;

  void stop();

  // "http://127.0.0.1:<port>", or "https://..." with TLS
  std::string url() const;

  // Targets of the CONNECT requests received, tunnelled or not, in arrival order.
  std::vector<std::string> targets() const;
  // How many requests were refused (not CONNECT, not loopback, malformed).
  int refused() const { return refused_.load(); }
  void clear();

 private:
  void serve(int client_fd);

  SSL_CTX* tls_ = nullptr;
  std::atomic<int> refused_{0};
  mutable std::mutex mutex_;  // guards targets_
  std::vector<std::string> targets_;
  LoopbackServer server_;
};

}  // namespace zqtest
