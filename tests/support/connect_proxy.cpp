/*
 * Handles each proxy connection: the LoopbackServer calls serve on a worker thread. serve
 * completes a TLS handshake when a context was given, reads the request head up to the blank line
 * and records its target. It then either answers with an error status or opens a loopback upstream
 * socket and hands both sockets to relay. ClientSide hides whether the client speaks plain TCP or
 * TLS, so serve and relay read and write through it alike. The upstream is registered with track
 * so stop() reaches it, and serve hands each socket it holds to close_connection at the end.
 */
#include "support/connect_proxy.h"

#include "support/loopback_socket.h"

#include <arpa/inet.h>
#include <openssl/ssl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

namespace zqtest {
namespace {

constexpr int kPollMillis = 100;
// The head is refused with 400 once it exceeds this many bytes without a blank line.
constexpr std::size_t kMaxHead = 8 * 1024;
constexpr std::size_t kChunk = 16 * 1024;
constexpr const char* kEstablished = "HTTP/1.1 200 Connection established\r\n\r\n";
constexpr const char* kForbidden = "HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
constexpr const char* kBadRequest = "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";

// Loops because send may write only part of the buffer. MSG_NOSIGNAL turns a write to a closed
// peer into a false return instead of SIGPIPE, and a zero-byte send also counts as failure.
bool send_all(int fd, const char* data, std::size_t len) {
  while (len > 0) {
    const ssize_t n = ::send(fd, data, len, MSG_NOSIGNAL);
    if (n <= 0) return false;
    data += n;
    len -= static_cast<std::size_t>(n);
  }
  return true;
}


// The port of a loopback "host:port" target, or 0.
int loopback_port(const std::string& target) {
  // rfind takes the last colon, so "[::1]:443" splits into host "[::1]" and port "443", while a
  // bare "::1:443" leaves host "::1" and is refused.
  const std::size_t colon = target.rfind(':');
  if (colon == std::string::npos) return 0;
  const std::string host = target.substr(0, colon);
  if (host != "localhost" && host != "127.0.0.1" && host != "[::1]") return 0;
  const std::string port = target.substr(colon + 1);
  // At most five digits keeps std::stoi in range. "localhost:70000" then fails the bound below and
  // "localhost:0" gives 0, and both mean refusal.
  if (port.empty() || port.size() > 5 || !std::all_of(port.begin(), port.end(), ::isdigit)) return 0;
  const int value = std::stoi(port);
  return value > 0 && value < 65536 ? value : 0;
}

int connect_loopback(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return -1;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  // Every accepted host name, "[::1]" included, is reached over IPv4 127.0.0.1.
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(static_cast<std::uint16_t>(port));
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// The client's side of a connection: the socket itself, or TLS over it.
struct ClientSide {
  int fd;
  SSL* ssl;
  ssize_t receive(char* buffer, std::size_t len) {
    if (ssl == nullptr) return ::recv(fd, buffer, len, 0);
    // SSL_read takes an int length, hence the clamp. Any n <= 0, a clean close included, becomes
    // -1, which callers treat as the end.
    const int n = SSL_read(ssl, buffer, static_cast<int>(std::min<std::size_t>(len, 1 << 30)));
    return n > 0 ? n : -1;
  }
  bool send(const char* data, std::size_t len) {
    if (ssl == nullptr) return send_all(fd, data, len);
    while (len > 0) {
      const int n = SSL_write(ssl, data, static_cast<int>(std::min<std::size_t>(len, 1 << 30)));
      if (n <= 0) return false;
      data += n;
      len -= static_cast<std::size_t>(n);
    }
    return true;
  }
  bool send_text(const char* text) { return send(text, std::char_traits<char>::length(text)); }
  // TLS may hold decrypted bytes that poll on the socket cannot see, so relay asks this before
  // polling and the bytes are not stranded.
  bool pending() const { return ssl != nullptr && SSL_pending(ssl) > 0; }
};

// Copies bytes both ways until either side closes, the proxy stops or nothing moves for
// the idle limit.
void relay(ClientSide& client, int upstream, const std::atomic<bool>& stopping) {
  char chunk[kChunk];
  auto last_activity = std::chrono::steady_clock::now();
  while (!stopping) {
    pollfd fds[2] = {{client.fd, POLLIN, 0}, {upstream, POLLIN, 0}};
    // With bytes pending, poll is skipped and fds keep zero revents, so this pass reads only from
    // the client.
    const int ready = client.pending() ? 1 : ::poll(fds, 2, kPollMillis);
    if (ready < 0) return;
    if (ready == 0) {
      // Any pass that moves bytes resets last_activity, so with kIdleSeconds at 10 a tunnel ends
      // after ten silent seconds.
      if (std::chrono::steady_clock::now() - last_activity > std::chrono::seconds(ConnectProxy::kIdleSeconds)) return;
      continue;
    }
    if (client.pending() || fds[0].revents != 0) {
      const ssize_t n = client.receive(chunk, sizeof chunk);
      if (n <= 0) return;
      if (!send_all(upstream, chunk, static_cast<std::size_t>(n))) return;
    }
    if (fds[1].revents != 0) {
      const ssize_t n = ::recv(upstream, chunk, sizeof chunk, 0);
      if (n <= 0) return;
      if (!client.send(chunk, static_cast<std::size_t>(n))) return;
    }
    last_activity = std::chrono::steady_clock::now();
  }
}

}  // namespace

ConnectProxy::ConnectProxy(SSL_CTX* tls) : tls_(tls) {
  // Backlog 16. Accepted sockets get kIdleSeconds send and receive time-outs, which also bound the
  // TLS handshake and the head read.
  server_.start(16, kIdleSeconds, [this](int fd) { serve(fd); });
}

ConnectProxy::~ConnectProxy() { stop(); }

void ConnectProxy::stop() { server_.stop(); }

std::string ConnectProxy::url() const {
  return std::string(tls_ != nullptr ? "https" : "http") + "://127.0.0.1:" + std::to_string(server_.port());
}

std::vector<std::string> ConnectProxy::targets() const {
  std::lock_guard lock(mutex_);
  return targets_;
}

void ConnectProxy::clear() {
  std::lock_guard lock(mutex_);
  targets_.clear();
  refused_ = 0;
}

void ConnectProxy::serve(int client_fd) {
  ClientSide client{client_fd, nullptr};
  if (tls_ != nullptr) {
    client.ssl = SSL_new(tls_);
    SSL_set_fd(client.ssl, client_fd);
    // A failed handshake counts as refused and gets no HTTP reply, since no TLS channel exists to
    // carry one.
    if (SSL_accept(client.ssl) != 1) {
      ++refused_;
      SSL_free(client.ssl);
      server_.close_connection(client_fd);
      return;
    }
  }
  std::string head;
  char chunk[1024];
  std::size_t head_end;
  bool ok = true;
  while ((head_end = head.find("\r\n\r\n")) == std::string::npos) {
    // The size check runs before each read, so up to one more chunk past kMaxHead may be taken
    // before n is forced to 0.
    const ssize_t n = head.size() > kMaxHead ? 0 : client.receive(chunk, sizeof chunk);
    if (n <= 0) {
      ok = false;
      break;
    }
    head.append(chunk, static_cast<std::size_t>(n));
  }

  int upstream = -1;
  if (!ok) {
    ++refused_;
    client.send_text(kBadRequest);
  } else {
    const std::string line = head.substr(0, head.find("\r\n"));
    const std::size_t sp1 = line.find(' ');
    const std::size_t sp2 = sp1 == std::string::npos ? std::string::npos : line.find(' ', sp1 + 1);
    const std::string method = line.substr(0, sp1);
    // A request line with fewer than two spaces yields an empty target, which is still recorded
    // and then refused.
    const std::string target = sp2 == std::string::npos ? std::string() : line.substr(sp1 + 1, sp2 - sp1 - 1);
    {
      std::lock_guard lock(mutex_);
      targets_.push_back(target);
    }
    // A non-CONNECT method gets 400; a CONNECT to a non-loopback or malformed target gets 403.
    const int port = method == "CONNECT" ? loopback_port(target) : 0;
    if (port == 0) {
      ++refused_;
      client.send_text(method == "CONNECT" ? kForbidden : kBadRequest);
    } else if ((upstream = connect_loopback(port)) < 0) {
      // An unreachable upstream is answered 502 and is not counted in refused_.
      client.send_text("HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    } else {
      // Registered so stop() can shut the upstream down and end a relay waiting on it.
      server_.track(upstream);
      // Bytes the client sent after the head belong to the tunnel.
      const std::string early = head.substr(head_end + 4);
      // The 200 reply goes first. Bytes pipelined after the head, such as a TLS ClientHello, are
      // then forwarded before relaying so the upstream sees them in order.
      if (client.send_text(kEstablished) && send_all(upstream, early.data(), early.size())) {
        relay(client, upstream, server_.stopping());
      }
    }
  }

  if (client.ssl != nullptr) {
    SSL_shutdown(client.ssl);
    SSL_free(client.ssl);
  }
  // upstream stays -1 on every path that never connected, so only the client socket is closed
  // there.
  for (int fd : {client_fd, upstream}) {
    if (fd >= 0) server_.close_connection(fd);
  }
}

}  // namespace zqtest
