#include "support/loopback_socket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>
#include <string>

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

void accept_until(int listen_fd, const std::atomic<bool>& stopping, int timeout_seconds,
                  const std::function<void(int)>& on_accept) {
  while (!stopping) {
    pollfd p{listen_fd, POLLIN, 0};
    if (::poll(&p, 1, kPollMillis) <= 0) continue;
    const int fd = ::accept(listen_fd, nullptr, nullptr);
    if (fd < 0) continue;
    timeval tv{timeout_seconds, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    on_accept(fd);
  }
}

}  // namespace zqtest
