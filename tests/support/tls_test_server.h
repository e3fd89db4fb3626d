// A loopback HTTPS server for the API client's tests.
//
// It makes a throw-away certificate authority and a certificate for localhost and
// 127.0.0.1 (in memory; the CA certificate is written to a temporary PEM file for the
// client's trust store), listens on 127.0.0.1 on a free port, speaks HTTP/1.1 with
// keep-alive, records every request's raw head and body, and answers with what the
// test's handler returns: a status, headers and a body, possibly cut short or followed
// by closing the connection; or it misbehaves as scripted: sends interim heads only,
// stalls, or dribbles the body a byte at a time. It counts completed TLS handshakes, so a
// test can see whether connections were reused. Every wait is bounded or ends when the
// client leaves or the server stops.
//
// Thread safety: each connection is served on a thread of its own; the accessors may be
// called from any thread.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <string>
#include <utility>
#include <vector>

#include "support/loopback_socket.h"

typedef struct ssl_ctx_st SSL_CTX;

namespace zqtest {

struct RecordedRequest {
  std::string head;    // request line and header lines, as received (CRLF ends)
  std::string body;
  std::string method;
  std::string target;  // path as sent
  std::vector<std::pair<std::string, std::string>> headers;  // in order, as sent

  // The value of the first header with this name (case-insensitive), if any.
  std::optional<std::string> header(std::string_view name) const;
};

struct ScriptedResponse {
  int status = 200;
  std::string reason = "OK";
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  // Send only this many body bytes (Content-Length still announces the whole body),
  // then close the connection.
  std::optional<std::size_t> truncate_after;
  // Close the connection after this answer.
  bool close = false;
  // Without Content-Length: the body ends when the connection closes.
  bool announce_length = true;
  // This many spaces (JSON white space) after the body, counted in Content-Length but never
  // held in memory: a huge answer at no cost to the test.
  std::size_t padding = 0;
  // Raw text sent before the answer, such as an interim "HTTP/1.1 100 Continue\r\n\r\n".
  std::string interim{};
  // Send no answer after the interim text: hold the connection until the client leaves or
  // the server stops; with a pace, send the interim text again every pace.
  bool stall = false;
  // Send no answer after the interim text: close the connection at once.
  bool drop = false;
  // Send the body one byte at a time, this far apart (zero: all at once).
  std::chrono::milliseconds pace{0};
};

// The TLS versions a server speaks: the current ones (1.2 and 1.3), or only TLS 1.1 (with an
// RSA certificate and RSA key exchange, so that nothing but the version stands in the way).
enum class TlsVersions { Current, Tls11Only };

class TlsTestServer {
 public:
  using Handler = std::function<ScriptedResponse(const RecordedRequest&)>;

  // Makes the certificates and writes the CA file; call start() to listen.
  explicit TlsTestServer(TlsVersions versions = TlsVersions::Current);
  ~TlsTestServer();
  TlsTestServer(const TlsTestServer&) = delete;
  TlsTestServer& operator=(const TlsTestServer&) = delete;

  void start();
  void stop();

  // "https://127.0.0.1:<port>/"
  std::string base_url() const;
  const std::string& ca_file() const { return ca_file_; }
  // The server's TLS context (its certificate for localhost and 127.0.0.1, signed by the
  // CA of ca_file()), for a TLS proxy the same trust store accepts.
  SSL_CTX* ssl_context() const;
  // Sets the process environment so that API clients made afterwards reach this server:
  // no proxy variables, this server's CA as the only trust store, and the base URL
  // variable at base_url() followed by `path` (call after start()).
  void route_clients_here(const std::string& path = "") const;

  void set_handler(Handler handler);
  // A handler that always gives this answer.
  void respond(ScriptedResponse response);

  std::vector<RecordedRequest> requests() const;
  void clear_requests();
  int tls_connections() const { return tls_connections_.load(); }
  // The application protocols (ALPN) clients have offered, each handshake's list as
  // written ("h2,http/1.1"; empty when a client offered none). The server speaks
  // HTTP/1.1 whatever is offered.
  std::vector<std::string> offered_protocols() const;

 private:
  void serve(int fd);
  ScriptedResponse answer(const RecordedRequest& request);

  struct Tls;
  std::unique_ptr<Tls> tls_;
  std::string ca_file_;
  std::atomic<int> tls_connections_{0};
  mutable std::mutex alpn_mutex_;  // guards offered_
  std::vector<std::string> offered_;
  mutable std::mutex mutex_;  // guards everything below
  Handler handler_;
  std::vector<RecordedRequest> requests_;
  LoopbackServer server_;
};

}  // namespace zqtest
