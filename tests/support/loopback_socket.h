// Listening sockets of the loopback test servers: a socket on 127.0.0.1 with a free port,
// and the accept loop that hands each connection (with bounded send and receive waits) to
// the server.
//
// Thread safety: plain functions; accept_until runs on the caller's thread until `stopping`.
#pragma once

#include <atomic>
#include <functional>

namespace zqtest {

struct LoopbackListener {
  int fd = -1;
  int port = 0;
};

// Listens on 127.0.0.1 on a port the system picks; throws std::runtime_error on failure.
LoopbackListener listen_on_loopback(int backlog);

// Accepts connections until `stopping` is set, polling so that the flag is seen within a
// tenth of a second; each accepted socket gets send and receive time-outs of
// `timeout_seconds` and goes to `on_accept`, which owns it from then on.
void accept_until(int listen_fd, const std::atomic<bool>& stopping, int timeout_seconds,
                  const std::function<void(int)>& on_accept);

}  // namespace zqtest
