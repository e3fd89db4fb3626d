// libcurl behind the transport interface of http.h.
#include "api/http.h"

#include <algorithm>

#include <curl/curl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "crypto/openssl_start.h"
#include "crypto/secure.h"

namespace zerqana::api::http {
namespace {

// Guards the one-time global initialisation; never released, so the state lives until
// the process ends.
std::mutex& runtime_mutex() {
  static std::mutex* mutex = new std::mutex;
  return *mutex;
}
bool runtime_ready = false;  // guarded by runtime_mutex()

std::optional<std::string> env(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::string(value);
}

// The first of the names that is set.
std::optional<std::string> first_env(std::initializer_list<const char*> names) {
  for (const char* name : names) {
    if (auto value = env(name)) return value;
  }
  return std::nullopt;
}

bool starts_with_ci(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

// What one exchange has received so far, and the limit that ended it, if any. The
// callbacks below share it; libcurl calls them on the thread that performs the exchange.
struct Exchange {
  Exchange(const TransportLimits& l, std::string_view request_body, std::string& b)
      : limits(l),
        unsent(request_body),
        body(b),
        speed(l.low_speed_bytes_per_second, l.low_speed_time, LowSpeedGuard::Clock::now()) {}

  const TransportLimits& limits;
  std::string_view unsent;  // what is left of the request body to hand to libcurl
  std::string& body;
  LowSpeedGuard speed;
  std::size_t head_bytes = 0;        // every head, interim ones too, for the size cap
  std::uint64_t final_head_bytes = 0;  // heads of final answers, which count as progress
  bool interim_head = false;         // the head being read is a 1xx one
  bool final_head_ended = false;     // the blank line that ends the last non-1xx head has come
  std::uint64_t reported = 0;        // body bytes sent and received, as libcurl last told
  std::uint64_t moved = 0;           // the same, never going back when libcurl starts over
  std::optional<LimitHit> hit;
};

// Hands libcurl the request body. The body is given through this callback rather than as
// a buffer of fields, and no seek callback is set, so that libcurl can never rewind it: when
// a pooled connection dies after the body went out, libcurl would otherwise send the whole
// request again on a new connection, and the server may have acted on the first one.
std::size_t on_read(char* buffer, std::size_t size, std::size_t count, void* user) {
  auto& exchange = *static_cast<Exchange*>(user);
  const std::size_t n = std::min(size * count, exchange.unsent.size());
  std::memcpy(buffer, exchange.unsent.data(), n);
  exchange.unsent.remove_prefix(n);
  return n;
}

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto& exchange = *static_cast<Exchange*>(user);
  std::string* body = &exchange.body;
  const std::size_t n = size * count;
  if (n > exchange.limits.max_answer_bytes - body->size()) {
    exchange.hit = LimitHit::AnswerTooLarge;
    return 0;  // anything but n ends the transfer
  }
  if (body->capacity() - body->size() < n) {
    // Grow by hand so that the buffer left behind is wiped: answers may carry credentials.
    std::string bigger;
    bigger.reserve(std::min(std::max(body->capacity() * 2, body->size() + n), exchange.limits.max_answer_bytes));
    bigger.append(*body);
    crypto::wipe(body->data(), body->capacity());
    body->swap(bigger);
  }
  body->append(data, n);
  return n;
}

// Called once per head line, status lines included ("HTTP/1.1 100 Continue").
std::size_t on_head(char* data, std::size_t size, std::size_t count, void* user) {
  auto& exchange = *static_cast<Exchange*>(user);
  const std::size_t n = size * count;
  if (n > exchange.limits.max_answer_bytes - exchange.head_bytes) {
    exchange.hit = LimitHit::AnswerTooLarge;
    return 0;
  }
  exchange.head_bytes += n;
  const std::string_view line(data, n);
  if (line.substr(0, 5) == "HTTP/") {
    // A new head: an interim one, a proxy's answer to CONNECT, or the server's answer.
    const std::size_t code = line.find(' ');
    exchange.interim_head = code != std::string_view::npos && code + 1 < line.size() && line[code + 1] == '1';
    exchange.final_head_ended = false;
  }
  if (!exchange.interim_head) {
    exchange.final_head_bytes += n;
    if (line == "\r\n" || line == "\n") exchange.final_head_ended = true;
  }
  return n;
}

int on_progress(void* user, curl_off_t, curl_off_t received, curl_off_t, curl_off_t sent) {
  auto& exchange = *static_cast<Exchange*>(user);
  // A request sent again on a new connection (the pooled one was gone) counts from zero.
  const std::uint64_t reported = static_cast<std::uint64_t>(received) + static_cast<std::uint64_t>(sent);
  exchange.moved += reported >= exchange.reported ? reported - exchange.reported : reported;
  exchange.reported = reported;
  if (exchange.speed.keeps_up(LowSpeedGuard::Clock::now(), exchange.moved + exchange.final_head_bytes)) return 0;
  exchange.hit = LimitHit::LowSpeed;
  return 1;  // non-zero ends the transfer
}

// Opens libcurl's connections closed on exec, so that programs the host starts do not
// inherit them.
curl_socket_t open_socket(void*, curlsocktype, struct curl_sockaddr* address) {
  return ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
}

// Switches on TCP keepalive with the client's timing on every connection libcurl opens.
int on_socket(void* user, curl_socket_t fd, curlsocktype purpose) {
  if (purpose != CURLSOCKTYPE_IPCXN) return CURL_SOCKOPT_OK;
  const auto& limits = *static_cast<const TransportLimits*>(user);
  const int on = 1;
  const int idle = static_cast<int>(limits.keepalive_idle.count());
  const int interval = static_cast<int>(limits.keepalive_interval.count());
  const int probes = limits.keepalive_probes;
  const bool ok = setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on) == 0 &&
                  setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle) == 0 &&
                  setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval) == 0 &&
                  setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &probes, sizeof probes) == 0;
  // A connection that cannot be watched is not opened: it could hang forever.
  return ok ? CURL_SOCKOPT_OK : CURL_SOCKOPT_ERROR;
}

// A header list for libcurl whose texts are wiped before the list is freed.
class HeaderList {
 public:
  HeaderList() = default;
  HeaderList(const HeaderList&) = delete;
  HeaderList& operator=(const HeaderList&) = delete;
  ~HeaderList() {
    for (curl_slist* node = list_; node != nullptr; node = node->next) crypto::wipe(node->data, std::strlen(node->data));
    curl_slist_free_all(list_);
  }

  // A line "Name:" tells libcurl to leave out a header it would add by itself.
  bool suppress(const char* line) {
    curl_slist* next = curl_slist_append(list_, line);
    if (next == nullptr) return false;
    list_ = next;
    return true;
  }

  bool add(std::string_view name, std::string_view value) {
    // "Name:" alone (or followed by blanks only) would remove a header; "Name;" sends it
    // with an empty value, which is what a value of blanks is once they are trimmed.
    const bool blank = value.find_first_not_of(" \t") == std::string_view::npos;
    std::string line;
    crypto::WipeOnExit wipe_line(line);
    line.reserve(name.size() + value.size() + 3);
    line.append(name);
    if (blank) {
      line.append(";");
    } else {
      line.append(": ");
      line.append(value);
    }
    curl_slist* next = curl_slist_append(list_, line.c_str());
    if (next == nullptr) return false;
    list_ = next;
    return true;
  }

  curl_slist* get() const { return list_; }

 private:
  curl_slist* list_ = nullptr;
};

}  // namespace

Result<void, std::string> Runtime::ensure() {
  std::lock_guard lock(runtime_mutex());
  if (runtime_ready) return {};
  crypto::start_openssl();  // before libcurl starts it with OpenSSL's own exit handler
  const CURLcode rc = curl_global_init(CURL_GLOBAL_DEFAULT);
  if (rc != CURLE_OK) return Err(std::string(curl_easy_strerror(rc)));
  runtime_ready = true;
  return {};
}

Settings Settings::from_environment() {
  Settings s;
  s.ca_file = env("SSL_CERT_FILE");
  s.ca_dir = env("SSL_CERT_DIR");
  if (env("REQUEST_METHOD")) return s;
  s.https_proxy = first_env({"HTTPS_PROXY", "https_proxy", "ALL_PROXY", "all_proxy"});
  s.http_proxy = first_env({"HTTP_PROXY", "http_proxy", "ALL_PROXY", "all_proxy"});
  s.no_proxy = first_env({"NO_PROXY", "no_proxy"});
  return s;
}

std::optional<std::string> Settings::proxy_for(std::string_view url) const {
  if (starts_with_ci(url, "https://")) return https_proxy;
  if (starts_with_ci(url, "http://")) return http_proxy;
  return std::nullopt;
}

LowSpeedGuard::LowSpeedGuard(std::uint64_t bytes_per_second, std::chrono::milliseconds window,
                             Clock::time_point start)
    : required_(std::max<std::uint64_t>(1, bytes_per_second * static_cast<std::uint64_t>(window.count()) / 1000)),
      window_(window),
      granularity_(std::max<Clock::duration>(std::chrono::milliseconds(1), window_ / 64)) {
  samples_.push_back(Sample{start, 0});
}

bool LowSpeedGuard::keeps_up(Clock::time_point now, std::uint64_t total) {
  Sample& last = samples_.back();
  if (total > last.total) {
    // Within one granule the last step only grows, which can only make the check stricter
    // by the bytes of that granule. The start sample is never moved.
    if (samples_.size() > 1 && now - last.time < granularity_) {
      last.total = total;
    } else {
      samples_.push_back(Sample{now, total});
    }
  }
  const Clock::time_point horizon = now - window_;
  if (samples_.front().time > horizon) return true;
  // The total at the horizon is the last step at or before it.
  while (samples_.size() > 1 && samples_[1].time <= horizon) samples_.pop_front();
  return samples_.back().total - samples_.front().total >= required_;
}

std::optional<LimitHit> limit_of(int curl_code, long os_errno) {
  switch (curl_code) {
    case CURLE_FILESIZE_EXCEEDED: return LimitHit::AnswerTooLarge;
    // The connect time-out is the only time-out handed to libcurl.
    case CURLE_OPERATION_TIMEDOUT: return LimitHit::ConnectTimeout;
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR: return os_errno == ETIMEDOUT ? std::optional(LimitHit::KeepAlive) : std::nullopt;
    default: return std::nullopt;
  }
}

Client::Client(Settings settings, TransportLimits limits)
    : settings_(std::move(settings)), limits_(limits), owner_(::getpid()) {}

Client::~Client() {
  std::lock_guard lock(mutex_);
  leave_inherited();
  for (void* handle : idle_) curl_easy_cleanup(static_cast<CURL*>(handle));
}

void Client::leave_inherited() {
  const pid_t self = ::getpid();
  if (owner_ == self) return;
  idle_.clear();  // the parent's handles: neither used nor cleaned up in this process
  owner_ = self;
}

void* Client::acquire() {
  {
    std::lock_guard lock(mutex_);
    leave_inherited();
    if (!idle_.empty()) {
      void* handle = idle_.back();
      idle_.pop_back();
      return handle;
    }
  }
  return curl_easy_init();
}

void Client::release(void* handle) {
  std::lock_guard lock(mutex_);
  leave_inherited();
  idle_.push_back(handle);
}

Result<Answer, Failure> Client::perform(const Request& request) {
  if (auto ready = Runtime::ensure(); !ready) return Err(Failure{false, 0, std::move(ready).error()});
  CURL* curl = static_cast<CURL*>(acquire());
  if (curl == nullptr) return Err(Failure{false, 0, "failed to create an HTTP handle"});
  // A reset keeps the handle's open connections and TLS session cache.
  curl_easy_reset(curl);

  Answer answer;
  Exchange exchange(limits_, request.body, answer.body);
  char error_text[CURL_ERROR_SIZE] = {};
  HeaderList headers;
  bool ok = true;
  for (const Header& h : request.headers) ok = ok && headers.add(h.name, h.value);
  // No "Expect: 100-continue" round trip before the body.
  ok = ok && headers.suppress("Expect:");
  const std::string url(request.url);
  const std::string method(request.method);

  const auto set = [&](CURLoption option, auto value) {
    if (ok && curl_easy_setopt(curl, option, value) != CURLE_OK) ok = false;
  };
  set(CURLOPT_ERRORBUFFER, error_text);
  set(CURLOPT_NOSIGNAL, 1L);
  set(CURLOPT_URL, url.c_str());
  set(CURLOPT_PROTOCOLS_STR, "http,https");
  set(CURLOPT_FOLLOWLOCATION, 0L);
  // HTTP/1.1 only: over HTTP/2 this libcurl (7.88) throws away a complete answer that the
  // server ends by resetting the stream before it has read the whole request, which RFC
  // 9113 8.1 allows (a 401 before a large invoice is read), and reports a failed exchange.
  set(CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  // TLS 1.2 or 1.3, whatever older versions the TLS library would still agree to.
  set(CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
  // One trust store for the server and for an HTTPS proxy.
  if (settings_.ca_file || settings_.ca_dir) {
    set(CURLOPT_CAINFO, settings_.ca_file ? settings_.ca_file->c_str() : nullptr);
    set(CURLOPT_CAPATH, settings_.ca_dir ? settings_.ca_dir->c_str() : nullptr);
    set(CURLOPT_PROXY_CAINFO, settings_.ca_file ? settings_.ca_file->c_str() : nullptr);
    set(CURLOPT_PROXY_CAPATH, settings_.ca_dir ? settings_.ca_dir->c_str() : nullptr);
  }
  // An explicit empty proxy keeps libcurl from reading the environment by its own rules.
  const std::optional<std::string> proxy = settings_.proxy_for(request.url);
  set(CURLOPT_PROXY, proxy ? proxy->c_str() : "");
  if (proxy && settings_.no_proxy) set(CURLOPT_NOPROXY, settings_.no_proxy->c_str());
  // Every request carries a body of known length (an empty one too), sent as a POST
  // would be; another method only changes the request line.
  set(CURLOPT_POST, 1L);
  if (method != "POST") set(CURLOPT_CUSTOMREQUEST, method.c_str());
  set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
  set(CURLOPT_READFUNCTION, on_read);
  set(CURLOPT_READDATA, &exchange);
  set(CURLOPT_HTTPHEADER, headers.get());
  set(CURLOPT_WRITEFUNCTION, on_body);
  set(CURLOPT_WRITEDATA, &exchange);
  set(CURLOPT_HEADERFUNCTION, on_head);
  set(CURLOPT_HEADERDATA, &exchange);
  set(CURLOPT_NOPROGRESS, 0L);
  set(CURLOPT_XFERINFOFUNCTION, on_progress);
  set(CURLOPT_XFERINFODATA, &exchange);
  set(CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits_.max_answer_bytes));
  set(CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limits_.connect_timeout.count()));
  set(CURLOPT_OPENSOCKETFUNCTION, open_socket);
  set(CURLOPT_SOCKOPTFUNCTION, on_socket);
  set(CURLOPT_SOCKOPTDATA, &limits_);
  if (!ok) {
    curl_easy_reset(curl);
    release(curl);
    return Err(Failure{false, 0, "failed to configure the HTTP request"});
  }

  const CURLcode rc = curl_easy_perform(curl);
  long status = 0;
  long os_errno = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  curl_easy_getinfo(curl, CURLINFO_OS_ERRNO, &os_errno);
  // Drop every pointer into this call's memory before the handle goes back to the pool; a
  // reset keeps the open connections.
  curl_easy_reset(curl);
  release(curl);

  // libcurl knows the status from the status line on; the answer's head has arrived only
  // once the blank line after it has (an interim 1xx head is no answer yet, nor is a
  // proxy's refusal of the tunnel, for which libcurl gives no status). An answer refused
  // for its size while its head was read (an announced length above the cap) has its
  // status all the same.
  if (rc != CURLE_OK || !exchange.final_head_ended) {
    Failure failure;
    failure.limit = exchange.hit ? exchange.hit : limit_of(rc, os_errno);
    failure.head_received =
        status >= 200 && (exchange.final_head_ended || failure.limit == LimitHit::AnswerTooLarge);
    failure.status = failure.head_received ? static_cast<std::uint16_t>(status) : 0;
    if (failure.limit) {
      failure.message = limit_text(*failure.limit, limits_);
    } else if (rc == CURLE_SEND_FAIL_REWIND) {
      failure.message = std::string(kNotSentAgain);
    } else if (rc == CURLE_OK) {
      failure.message = std::string(kHeadCutShort);
    } else {
      failure.message = error_text[0] != '\0' ? std::string(error_text) : std::string(curl_easy_strerror(rc));
    }
    // Nothing of a refused answer is kept.
    crypto::wipe(answer.body.data(), answer.body.capacity());
    return Err(std::move(failure));
  }
  answer.status = static_cast<std::uint16_t>(status);
  return answer;
}

}  // namespace zerqana::api::http
