// libcurl behind the transport interface of http.h.
#include "api/http.h"

#include <algorithm>

#include <curl/curl.h>

#include <cstdlib>
#include <cstring>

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

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto* body = static_cast<std::string*>(user);
  const std::size_t n = size * count;
  if (body->capacity() - body->size() < n) {
    // Grow by hand so that the buffer left behind is wiped: answers may carry credentials.
    std::string bigger;
    bigger.reserve(std::max(body->capacity() * 2, body->size() + n));
    bigger.append(*body);
    crypto::wipe(body->data(), body->capacity());
    body->swap(bigger);
  }
  body->append(data, n);
  return size * count;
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
    // "Name:" alone would remove a header; "Name;" sends it with an empty value.
    std::string line;
    crypto::WipeOnExit wipe_line(line);
    line.reserve(name.size() + value.size() + 3);
    line.append(name);
    if (value.empty()) {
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

Client::Client(Settings settings) : settings_(std::move(settings)) {}

Client::~Client() {
  for (void* handle : idle_) curl_easy_cleanup(static_cast<CURL*>(handle));
}

void* Client::acquire() {
  {
    std::lock_guard lock(mutex_);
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
  idle_.push_back(handle);
}

Result<Answer, Failure> Client::perform(const Request& request) {
  if (auto ready = Runtime::ensure(); !ready) return Err(Failure{false, 0, std::move(ready).error()});
  CURL* curl = static_cast<CURL*>(acquire());
  if (curl == nullptr) return Err(Failure{false, 0, "failed to create an HTTP handle"});
  // A reset keeps the handle's open connections and TLS session cache.
  curl_easy_reset(curl);

  Answer answer;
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
  set(CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_2TLS));
  if (settings_.ca_file || settings_.ca_dir) {
    set(CURLOPT_CAINFO, settings_.ca_file ? settings_.ca_file->c_str() : nullptr);
    set(CURLOPT_CAPATH, settings_.ca_dir ? settings_.ca_dir->c_str() : nullptr);
  }
  // An explicit empty proxy keeps libcurl from reading the environment by its own rules.
  const std::optional<std::string> proxy = settings_.proxy_for(request.url);
  set(CURLOPT_PROXY, proxy ? proxy->c_str() : "");
  if (proxy && settings_.no_proxy) set(CURLOPT_NOPROXY, settings_.no_proxy->c_str());
  if (method == "POST") {
    set(CURLOPT_POST, 1L);
  } else {
    set(CURLOPT_CUSTOMREQUEST, method.c_str());
  }
  set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
  set(CURLOPT_POSTFIELDS, request.body.data());
  set(CURLOPT_HTTPHEADER, headers.get());
  set(CURLOPT_WRITEFUNCTION, on_body);
  set(CURLOPT_WRITEDATA, &answer.body);
  if (!ok) {
    curl_easy_reset(curl);
    release(curl);
    return Err(Failure{false, 0, "failed to configure the HTTP request"});
  }

  const CURLcode rc = curl_easy_perform(curl);
  long status = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  // Drop every pointer into this call's memory before the handle goes back to the pool.
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, nullptr);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, nullptr);
  curl_easy_setopt(curl, CURLOPT_POSTFIELDS, nullptr);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, nullptr);
  release(curl);

  if (rc != CURLE_OK) {
    Failure failure;
    failure.head_received = status > 0;
    failure.status = static_cast<std::uint16_t>(status);
    failure.message = error_text[0] != '\0' ? std::string(error_text) : std::string(curl_easy_strerror(rc));
    return Err(std::move(failure));
  }
  answer.status = static_cast<std::uint16_t>(status);
  return answer;
}

}  // namespace zerqana::api::http
