/*
 * Creates loopback listeners and runs LoopbackServer. start binds a listener and launches an
 * acceptor thread. accept_loop polls every 100 ms so it notices stopping_, sets time-outs on each
 * accepted socket, records it in open_fds_ and starts a worker running serve_. stop joins the
 * acceptor before closing the listener, shuts down the tracked sockets under the mutex so blocked
 * workers return, then joins the workers.
 */
#include "support/loopback_socket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <utility>

namespace zqtest {
namespace {

constexpr int kPollMillis = 100;

}  // namespace

LoopbackListener listen_on_loopback(int backlog) {
  LoopbackListener out;
  out.fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (out.fd < 0) throw std::runtime_error("loopback listener: socket");
  int one = 1;
  setsockopt(out.fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the system pick a free port, read back below with getsockname.
  addr.sin_port = 0;
  if (::bind(out.fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(out.fd, backlog) != 0) {
    ::close(out.fd);
    throw std::runtime_error("loopback listener: bind or listen");
  }
  socklen_t len = sizeof addr;
  getsockname(out.fd, reinterpret_cast<sockaddr*>(&addr), &len);
  out.port = ntohs(addr.sin_port);
  return out;
}

void LoopbackServer::start(int backlog, int timeout_seconds, Serve serve) {
  const LoopbackListener listener = listen_on_loopback(backlog);
  serve_ = std::move(serve);
  listen_fd_ = listener.fd;
  port_ = listener.port;
  acceptor_ = std::thread([this, timeout_seconds] { accept_loop(timeout_seconds); });
}

void LoopbackServer::stop() {
  // exchange makes stop idempotent, so the destructor after an explicit stop() does nothing.
  if (stopping_.exchange(true)) return;
  if (acceptor_.joinable()) acceptor_.join();
  if (listen_fd_ >= 0) ::close(listen_fd_);
  std::vector<std::thread> workers;
  {
    std::lock_guard lock(mutex_);
    for (int fd : open_fds_) ::shutdown(fd, SHUT_RDWR);
    // Workers are joined outside the lock because close_connection takes mutex_; joining while
    // holding it would deadlock.
    workers.swap(workers_);
  }
  for (auto& t : workers) t.join();
}

void LoopbackServer::track(int fd) {
  std::lock_guard lock(mutex_);
  open_fds_.push_back(fd);
}

void LoopbackServer::close_connection(int fd) {
  std::lock_guard lock(mutex_);
  ::shutdown(fd, SHUT_RDWR);
  open_fds_.erase(std::remove(open_fds_.begin(), open_fds_.end(), fd), open_fds_.end());
  ::close(fd);
}

void LoopbackServer::accept_loop(int timeout_seconds) {
  while (!stopping_) {
    pollfd p{listen_fd_, POLLIN, 0};
    if (::poll(&p, 1, kPollMillis) <= 0) continue;
    const int fd = ::accept(listen_fd_, nullptr, nullptr);
    if (fd < 0) continue;
    timeval tv{timeout_seconds, 0};
    // The time-outs keep a worker from blocking forever on a silent peer.
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    std::lock_guard lock(mutex_);
    open_fds_.push_back(fd);
    workers_.emplace_back([this, fd] { serve_(fd); });
  }
}

}  // namespace zqtest
