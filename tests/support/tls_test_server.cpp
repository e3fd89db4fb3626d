/*
 * Runs a loopback HTTPS server whose certificates are made at construction: an in-memory CA and a
 * localhost leaf it signs, with the CA written to a temporary PEM file for clients. start hands
 * each accepted socket to serve. serve does the TLS handshake, parses requests from a buffer, and
 * records each through answer. It then writes whatever the current handler scripts: interim text,
 * stalls, pacing, padding or truncation. The handler and the recorded requests share mutex_, the
 * ALPN lists use alpn_mutex_, and the handshake count is atomic.
 */
#include "support/tls_test_server.h"

#include "support/loopback_socket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string_view>

namespace zqtest {
namespace {

// Passed to the loopback server for socket I/O, and used in seconds as the wait of a stall without
// a pace.
constexpr int kIoTimeoutSeconds = 10;
// A request head still unfinished past this many buffered bytes ends the connection.
constexpr std::size_t kMaxHead = 64 * 1024;
// Caps keep-alive requests on one connection, so serve's loop always ends.
constexpr std::size_t kMaxRequestsPerConnection = 1000;

void check(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string("test server: ") + what);
}

// The context carries issuer and subject, which the key-identifier extensions need; X509_add_ext
// stores its own copy, so the local extension is freed.
void add_extension(X509* cert, X509* issuer, int nid, const char* value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
  check(ext != nullptr, "extension");
  X509_add_ext(cert, ext, -1);
  X509_EXTENSION_free(ext);
}

// With no issuer the result is a self-signed CA; otherwise it is a server leaf signed with
// issuer_key. Version 2 means X.509 v3, which extensions need. Validity runs from an hour back,
// allowing for clock skew, to a day ahead.
X509* make_certificate(EVP_PKEY* key, const char* common_name, X509* issuer, EVP_PKEY* issuer_key, long serial) {
  X509* cert = X509_new();
  X509_set_version(cert, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert), serial);
  X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert), 24 * 3600);
  X509_NAME* name = X509_get_subject_name(cert);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(common_name), -1, -1, 0);
  X509_set_issuer_name(cert, issuer ? X509_get_subject_name(issuer) : name);
  X509_set_pubkey(cert, key);
  X509* signer = issuer ? issuer : cert;
  add_extension(cert, signer, NID_subject_key_identifier, "hash");
  if (issuer == nullptr) {
    add_extension(cert, signer, NID_basic_constraints, "critical,CA:TRUE");
    add_extension(cert, signer, NID_key_usage, "critical,keyCertSign,cRLSign");
  } else {
    add_extension(cert, signer, NID_authority_key_identifier, "keyid");
    add_extension(cert, signer, NID_basic_constraints, "critical,CA:FALSE");
    // RSA key exchange encrypts to the certificate's key.
    add_extension(cert, signer, NID_key_usage,
                  EVP_PKEY_is_a(key, "RSA") ? "critical,digitalSignature,keyEncipherment" : "critical,digitalSignature");
    add_extension(cert, signer, NID_ext_key_usage, "serverAuth");
    add_extension(cert, signer, NID_subject_alt_name, "DNS:localhost,IP:127.0.0.1");
  }
  // A leaf is signed with the issuer's key, the CA with its own.
  check(X509_sign(cert, issuer_key ? issuer_key : key, EVP_sha256()) > 0, "sign");
  return cert;
}

// Waits up to `wait` for the client to leave; true when it has (or the server stops). The
// clients in these tests send nothing more on a connection that is still waiting for its
// answer, so anything readable means it left.
bool client_left(int fd, std::chrono::milliseconds wait, const std::atomic<bool>& stopping) {
  // Polls in 50 ms slices so a stop is noticed within one slice even during a long wait; a hangup
  // also makes the socket readable and counts as leaving.
  const auto until = std::chrono::steady_clock::now() + wait;
  do {
    if (stopping) return true;
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 50) > 0) return true;
  } while (std::chrono::steady_clock::now() < until);
  return false;
}

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

// Compares lowercased names, so "content-length" matches "Content-Length"; only the first match is
// returned.
std::optional<std::string> RecordedRequest::header(std::string_view name) const {
  const std::string wanted = lower(std::string(name));
  for (const auto& [n, v] : headers) {
    if (lower(n) == wanted) return v;
  }
  return std::nullopt;
}

struct TlsTestServer::Tls {
  EVP_PKEY* ca_key = nullptr;
  X509* ca = nullptr;
  EVP_PKEY* key = nullptr;
  X509* cert = nullptr;
  SSL_CTX* ctx = nullptr;
  ~Tls() {
    SSL_CTX_free(ctx);
    X509_free(cert);
    EVP_PKEY_free(key);
    X509_free(ca);
    EVP_PKEY_free(ca_key);
  }
};

// TLS 1.1 gets RSA keys so the legacy AES128-SHA key-exchange suite can run; otherwise both keys
// are P-256 EC. The CA gets serial 1, the leaf serial 2.
TlsTestServer::TlsTestServer(TlsVersions versions) : tls_(std::make_unique<Tls>()) {
  const bool legacy = versions == TlsVersions::Tls11Only;
  tls_->ca_key = legacy ? EVP_RSA_gen(2048) : EVP_EC_gen("P-256");
  tls_->key = legacy ? EVP_RSA_gen(2048) : EVP_EC_gen("P-256");
  check(tls_->ca_key && tls_->key, "key generation");
  tls_->ca = make_certificate(tls_->ca_key, "zerqana test CA", nullptr, nullptr, 1);
  tls_->cert = make_certificate(tls_->key, "localhost", tls_->ca, tls_->ca_key, 2);

  // mkstemp replaces XXXXXX in place, so path then names the created file that the destructor
  // removes.
  char path[] = "/tmp/zq-api-test-ca-XXXXXX";
  const int fd = mkstemp(path);
  check(fd >= 0, "temporary CA file");
  FILE* file = fdopen(fd, "w");
  check(file != nullptr && PEM_write_X509(file, tls_->ca) == 1, "write CA");
  std::fclose(file);
  ca_file_ = path;

  tls_->ctx = SSL_CTX_new(TLS_server_method());
  check(tls_->ctx != nullptr, "SSL_CTX_new");
  if (legacy) {
    SSL_CTX_set_min_proto_version(tls_->ctx, TLS1_1_VERSION);
    SSL_CTX_set_max_proto_version(tls_->ctx, TLS1_1_VERSION);
    // @SECLEVEL=0 lets OpenSSL accept the TLS 1.1 suite that default security levels refuse.
    check(SSL_CTX_set_cipher_list(tls_->ctx, "AES128-SHA:@SECLEVEL=0") == 1, "legacy ciphers");
  } else {
    SSL_CTX_set_min_proto_version(tls_->ctx, TLS1_2_VERSION);
  }
  check(SSL_CTX_use_certificate(tls_->ctx, tls_->cert) == 1, "use certificate");
  check(SSL_CTX_use_PrivateKey(tls_->ctx, tls_->key) == 1, "use key");
  // Records each handshake's offered list and picks http/1.1 when it is offered; otherwise NOACK
  // lets the handshake go on without ALPN instead of failing.
  SSL_CTX_set_alpn_select_cb(
      tls_->ctx,
      [](SSL*, const unsigned char** out, unsigned char* outlen, const unsigned char* in, unsigned int inlen,
         void* self) -> int {
        auto* server = static_cast<TlsTestServer*>(self);
        std::string list;
        bool http11 = false;
        // The wire list holds length-prefixed names: bytes 2,'h','2',8,'http/1.1' give
        // "h2,http/1.1". A length running past the end stops parsing.
        for (unsigned int i = 0; i < inlen;) {
          const unsigned int len = in[i];
          if (i + 1 + len > inlen) break;
          const std::string name(reinterpret_cast<const char*>(in + i + 1), len);
          if (name == "http/1.1") {
            http11 = true;
            *out = in + i + 1;
            *outlen = static_cast<unsigned char>(len);
          }
          list += (list.empty() ? "" : ",") + name;
          i += 1 + len;
        }
        {
          std::lock_guard lock(server->alpn_mutex_);
          server->offered_.push_back(list);
        }
        return http11 ? SSL_TLSEXT_ERR_OK : SSL_TLSEXT_ERR_NOACK;
      },
      this);
  // No session tickets: every new connection is a full handshake that the counter sees.
  SSL_CTX_set_options(tls_->ctx, SSL_OP_NO_TICKET);
  // With the cache off as well, no session ID can be resumed either.
  SSL_CTX_set_session_cache_mode(tls_->ctx, SSL_SESS_CACHE_OFF);

  // Until a test sets a handler, every request gets 200 with an empty JSON object.
  handler_ = [](const RecordedRequest&) { return ScriptedResponse{200, "OK", {}, "{}", std::nullopt, false}; };
}

TlsTestServer::~TlsTestServer() {
  stop();
  // Stopping first means no connection thread is still serving when the CA file is removed.
  if (!ca_file_.empty()) std::remove(ca_file_.c_str());
}

void TlsTestServer::start() {
  // A client that leaves in the middle of an answer (a limit ended its exchange) must not
  // end the test process: writes to its connection fail instead.
  ::signal(SIGPIPE, SIG_IGN);
  // Each accepted descriptor goes to serve on this object; the destructor stops the server before
  // the members go, so the captured this stays valid.
  server_.start(64, kIoTimeoutSeconds, [this](int fd) { serve(fd); });
}

void TlsTestServer::stop() { server_.stop(); }

std::string TlsTestServer::base_url() const {
  return "https://127.0.0.1:" + std::to_string(server_.port()) + "/";
}

void TlsTestServer::route_clients_here(const std::string& path) const {
  // Clearing the proxy variables makes clients connect directly, and clearing SSL_CERT_DIR leaves
  // ca_file_ as the only trust source.
  for (const char* name : {"HTTP_PROXY", "http_proxy", "HTTPS_PROXY", "https_proxy", "ALL_PROXY", "all_proxy",
                           "NO_PROXY", "no_proxy", "SSL_CERT_DIR", "REQUEST_METHOD"}) {
    ::unsetenv(name);
  }
  ::setenv("SSL_CERT_FILE", ca_file_.c_str(), 1);
  ::setenv("ZERQANA_ZATCA_BASE_URL", (base_url() + path).c_str(), 1);
}

void TlsTestServer::set_handler(Handler handler) {
  std::lock_guard lock(mutex_);
  handler_ = std::move(handler);
}

void TlsTestServer::respond(ScriptedResponse response) {
  // Shared, so that handing the handler to a connection does not copy a large body.
  auto shared = std::make_shared<const ScriptedResponse>(std::move(response));
  set_handler([shared](const RecordedRequest&) { return *shared; });
}

std::vector<RecordedRequest> TlsTestServer::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

void TlsTestServer::clear_requests() {
  std::lock_guard lock(mutex_);
  requests_.clear();
}

// Records the request and copies the handler under the lock, then runs it outside, so a slow
// handler holds up neither other connections nor set_handler.
ScriptedResponse TlsTestServer::answer(const RecordedRequest& request) {
  Handler handler;
  {
    std::lock_guard lock(mutex_);
    requests_.push_back(request);
    handler = handler_;
  }
  return handler(request);
}

SSL_CTX* TlsTestServer::ssl_context() const { return tls_->ctx; }

std::vector<std::string> TlsTestServer::offered_protocols() const {
  std::lock_guard lock(alpn_mutex_);
  return offered_;
}

// Serves one connection until the client goes, a scripted close, a stop or the request cap; the
// descriptor always goes back through close_connection. A failed handshake skips the loop and is
// not counted.
void TlsTestServer::serve(int fd) {
  SSL* ssl = SSL_new(tls_->ctx);
  SSL_set_fd(ssl, fd);
  bool open = SSL_accept(ssl) == 1;
  if (open) ++tls_connections_;
  std::string buffer;
  char chunk[4096];
  // Appends one TLS read to buffer; false on close or error, which ends the connection.
  const auto fill = [&]() {
    const int n = SSL_read(ssl, chunk, sizeof chunk);
    if (n <= 0) return false;
    buffer.append(chunk, static_cast<std::size_t>(n));
    return true;
  };
  for (std::size_t served = 0; open && !server_.stopping() && served < kMaxRequestsPerConnection; ++served) {
    std::size_t head_end;
    // Bytes past the head stay in buffer for the body or a pipelined next request.
    while ((head_end = buffer.find("\r\n\r\n")) == std::string::npos) {
      if (buffer.size() > kMaxHead || !fill()) {
        open = false;
        break;
      }
    }
    if (!open) break;
    RecordedRequest request;
    request.head = buffer.substr(0, head_end + 4);
    buffer.erase(0, head_end + 4);
    // Splits the request line at its first two spaces: "POST /x HTTP/1.1" gives method POST and
    // target /x.
    std::size_t line_end = request.head.find("\r\n");
    const std::string line = request.head.substr(0, line_end);
    const std::size_t sp1 = line.find(' ');
    const std::size_t sp2 = line.find(' ', sp1 + 1);
    request.method = line.substr(0, sp1);
    request.target = line.substr(sp1 + 1, sp2 - sp1 - 1);
    // Header lines run up to the blank line; names are kept as sent, and leading spaces are
    // dropped from values.
    for (std::size_t pos = line_end + 2; pos < head_end;) {
      const std::size_t end = request.head.find("\r\n", pos);
      const std::string header = request.head.substr(pos, end - pos);
      const std::size_t colon = header.find(':');
      std::string value = header.substr(colon + 1);
      while (!value.empty() && value.front() == ' ') value.erase(0, 1);
      request.headers.emplace_back(header.substr(0, colon), value);
      pos = end + 2;
    }
    // A missing Content-Length means an empty body.
    const std::size_t length = std::stoul(request.header("Content-Length").value_or("0"));
    while (buffer.size() < length) {
      if (!fill()) {
        open = false;
        break;
      }
    }
    if (!open) break;
    request.body = buffer.substr(0, length);
    buffer.erase(0, length);

    const ScriptedResponse response = answer(request);
    const auto send = [&](std::string_view text) {
      return text.empty() || SSL_write(ssl, text.data(), static_cast<int>(text.size())) > 0;
    };
    // Interim text goes first; drop closes right after it.
    if (!send(response.interim) || response.drop) break;
    if (response.stall) {
      // Without a pace, a stall waits once for up to the I/O timeout; with one, it re-sends the
      // interim text each interval until the client leaves or a send fails, then closes.
      const auto wait = response.pace.count() > 0 ? response.pace : std::chrono::milliseconds(kIoTimeoutSeconds * 1000);
      while (!client_left(fd, wait, server_.stopping()) && response.pace.count() > 0 && send(response.interim)) {
      }
      break;
    }
    std::string head = "HTTP/1.1 " + std::to_string(response.status) + " " + response.reason + "\r\n";
    for (const auto& [name, value] : response.headers) head += name + ": " + value + "\r\n";
    if (response.announce_length) {
      // Padding is counted in the announced length though written apart: body "{}" with padding 10
      // announces 12. A truncated body still announces its full size.
      head += "Content-Length: " + std::to_string(response.body.size() + response.padding) + "\r\n\r\n";
    } else {
      // With no length announced, closing after this answer marks the body's end.
      head += "Connection: close\r\n\r\n";
    }
    const std::string_view body = response.truncate_after
                                      ? std::string_view(response.body).substr(0, *response.truncate_after)
                                      : std::string_view(response.body);
    if (response.pace.count() == 0) {
      if (!send(head) || !send(body)) break;
      // Padding is written from one shared block of 64 KiB of spaces, so no request holds its
      // padding in memory: 100000 spaces go out as 65536, then 34464.
      static const std::string spaces(64 * 1024, ' ');
      bool sent = true;
      for (std::size_t left = response.padding; sent && left > 0; left -= std::min(left, spaces.size())) {
        sent = send(std::string_view(spaces).substr(0, std::min(left, spaces.size())));
      }
      if (!sent) break;
    } else {
      bool sent = send(head);
      // A paced body goes one byte per interval, and each wait ends early when the client leaves,
      // which stops the sending.
      for (std::size_t i = 0; sent && i < body.size(); ++i) {
        sent = !client_left(fd, response.pace, server_.stopping()) && send(body.substr(i, 1));
      }
      if (!sent) break;
    }
    // Truncation, a requested close or an unannounced length end the connection; otherwise the
    // loop reads the next request.
    if (response.truncate_after || response.close || !response.announce_length) break;
  }
  SSL_free(ssl);
  server_.close_connection(fd);
}

}  // namespace zqtest
