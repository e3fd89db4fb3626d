// The HTTP transport of the API client: the one file that talks to libcurl.
//
// `Runtime::ensure` makes the process-wide state (libcurl's global initialisation) on
// first use and keeps it until the process ends; a failed attempt leaves nothing behind
// and the next call tries again. `Client` is one pooled HTTP client: it owns libcurl easy
// handles and hands each exchange one of them, so a later exchange reuses the open
// connection of an earlier one. Redirects are never followed and no time-out is set.
// HTTP/2 is offered by ALPN over TLS; plain HTTP is HTTP/1.1.
//
// The trust store and proxies are read from the environment when a Client is made:
//   SSL_CERT_FILE, SSL_CERT_DIR   trust store (when either is set, only those); else the
//                                 system's bundle;
//   HTTPS_PROXY / https_proxy, then ALL_PROXY / all_proxy, for https URLs;
//   HTTP_PROXY / http_proxy, then ALL_PROXY / all_proxy, for http URLs (upper case
//   first); NO_PROXY / no_proxy lists hosts that bypass them; no proxy at all when
//   REQUEST_METHOD is set (a CGI request may carry a Proxy header into HTTP_PROXY).
//
// Header values may be secrets. They never reach an error text, libcurl's verbose output
// is never switched on, and the header lists handed to libcurl are wiped before they are
// freed.
//
// Thread safety: `Client` may carry several exchanges at once from different threads; its
// handle pool takes a lock only to hand out and take back a handle.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "result.h"

namespace zerqana::api::http {

class Runtime {
 public:
  // Makes the process-wide state once; on failure the error text (and nothing is kept).
  static Result<void, std::string> ensure();
};

// Environment settings of a Client.
struct Settings {
  std::optional<std::string> ca_file;
  std::optional<std::string> ca_dir;
  std::optional<std::string> http_proxy;
  std::optional<std::string> https_proxy;
  std::optional<std::string> no_proxy;

  static Settings from_environment();
  // The proxy for a URL (by its scheme), if any.
  std::optional<std::string> proxy_for(std::string_view url) const;
};

struct Header {
  std::string_view name;
  std::string_view value;
};

struct Request {
  std::string_view method;  // "POST" or "PATCH"
  std::string_view url;
  std::span<const Header> headers;  // sent in this order, repeated names kept
  std::string_view body;
};

struct Answer {
  std::uint16_t status = 0;
  std::string body;  // bytes as received
};

struct Failure {
  // Whether the head of the answer arrived before the failure.
  bool head_received = false;
  std::uint16_t status = 0;  // meaningful when head_received
  std::string message;       // libcurl's description
};

class Client {
 public:
  explicit Client(Settings settings);
  ~Client();
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  // Sends the request and reads the whole answer. The status is never judged.
  Result<Answer, Failure> perform(const Request& request);

 private:
  void* acquire();               // a CURL* from the pool, or a new one (null on failure)
  void release(void* handle);    // back into the pool

  Settings settings_;
  std::mutex mutex_;             // guards idle_
  std::vector<void*> idle_;      // CURL* handles not in use, last released on top
};

}  // namespace zerqana::api::http
