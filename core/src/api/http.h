// The HTTP transport of the API client: the one file that talks to libcurl.
//
// `Runtime::ensure` makes the process-wide state (libcurl's global initialisation) on
// first use and keeps it until the process ends; a failed attempt leaves nothing behind
// and the next call tries again. `Client` is one pooled HTTP client: it owns libcurl easy
// handles and hands each exchange one of them, so a later exchange reuses the open
// connection of an earlier one. Redirects are never followed. TLS is 1.2 or 1.3. The
// protocol is HTTP/1.1, also over TLS (see Client::perform for why not HTTP/2).
//
// Every exchange keeps to the client's TransportLimits (limits.h): the answer's body and
// heads are capped in size (an announced length above the cap is refused before any body
// byte is read), connecting has a time-out, every connection has TCP keepalive, and an
// exchange that falls under the low-speed limit ends. A limit that ends an exchange is
// named in the Failure. There is no limit on the total time, so a slow answer that keeps
// coming is read to its end.
//
// The trust store and proxies are read from the environment when a Client is made:
//   SSL_CERT_FILE, SSL_CERT_DIR   trust store (when either is set, only those); else the
//                                 system's bundle;
//   HTTPS_PROXY / https_proxy, then ALL_PROXY / all_proxy, for https URLs;
//   HTTP_PROXY / http_proxy, then ALL_PROXY / all_proxy, for http URLs (upper case
//   first); NO_PROXY / no_proxy lists hosts that bypass them; no proxy at all when
//   REQUEST_METHOD is set (a CGI request may carry a Proxy header into HTTP_PROXY).
//
// A request is sent once: libcurl may not send it again on a new connection when a pooled
// one turns out to be gone (see on_read in http.cpp).
//
// Header values may be secrets. They never reach an error text, libcurl's verbose output
// is never switched on, and the header lists handed to libcurl are wiped before they are
// freed.
//
// Thread safety: `Client` may carry several exchanges at once from different threads; its
// handle pool takes a lock only to hand out and take back a handle.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "api/limits.h"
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

// The description of an exchange whose pooled connection closed after the request had
// gone out and before any answer came. The transport never sends a request twice: the
// server may have acted on it.
inline constexpr std::string_view kNotSentAgain =
    "the connection closed before any answer came; the request was not sent again";
// The description of an exchange whose connection closed inside the answer's head.
inline constexpr std::string_view kHeadCutShort = "the connection closed inside the answer's head";

struct Failure {
  // Whether the whole head of the final answer (not an interim 1xx one) arrived before the
  // failure.
  bool head_received = false;
  std::uint16_t status = 0;  // meaningful when head_received
  std::string message;       // the limit's text, else libcurl's description
  std::optional<LimitHit> limit{};  // the limit that ended the exchange, if one did
};

// The low-speed rule over the running count of bytes an exchange has moved: fewer than
// `bytes_per_second` a second on average over the last `window` fails it. The count is
// sampled at most 64 times a window, so the memory stays small however often it is told.
// Pure: the caller supplies the clock, so tests can drive it.
class LowSpeedGuard {
 public:
  using Clock = std::chrono::steady_clock;

  LowSpeedGuard(std::uint64_t bytes_per_second, std::chrono::milliseconds window, Clock::time_point start);

  // Records the running total at `now`; false once the last window moved too few bytes
  // (never before a whole window has passed since the start).
  bool keeps_up(Clock::time_point now, std::uint64_t total);

 private:
  struct Sample {
    Clock::time_point time;
    std::uint64_t total;
  };
  std::uint64_t required_;  // bytes a window must move
  Clock::duration window_;
  Clock::duration granularity_;
  std::deque<Sample> samples_;  // steps of the running total, oldest first
};

// The limit behind a libcurl result code and the system error it reported, when the code
// comes from one of the limits libcurl enforces for us (the announced-size cap, the connect
// time-out, and keepalive through a connection timed out by the system).
std::optional<LimitHit> limit_of(int curl_code, long os_errno);

class Client {
 public:
  explicit Client(Settings settings, TransportLimits limits = {});
  ~Client();
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  // Sends the request and reads the whole answer. The status is never judged.
  Result<Answer, Failure> perform(const Request& request);

 private:
  void* acquire();               // a CURL* from the pool, or a new one (null on failure)
  void release(void* handle);    // back into the pool
  // In a process forked from the pool's owner, forgets the handles it inherited (under
  // mutex_): their connections and TLS sessions are the parent's, and cleaning them up
  // here would close the parent's sessions.
  void leave_inherited();

  Settings settings_;
  TransportLimits limits_;
  std::mutex mutex_;             // guards idle_ and owner_
  std::vector<void*> idle_;      // CURL* handles not in use, last released on top
  pid_t owner_;                  // the process whose connections idle_ holds
};

}  // namespace zerqana::api::http
