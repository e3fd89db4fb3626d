// SHA-256 through OpenSSL's EVP interface; see sha256.h.
#include "crypto/sha256.h"
#include "crypto/openssl_start.h"
#include "thread_cache.h"

#include <openssl/evp.h>

#include <memory>
#include <new>

namespace zerqana::crypto {

// Owns the streaming context. EVP_MD_CTX_free accepts null, so destruction also works after
// EVP_MD_CTX_new failed.
struct Sha256::Ctx {
  EVP_MD_CTX* md = nullptr;
  ~Ctx() { EVP_MD_CTX_free(md); }
};

namespace {
// Every non-1 return from OpenSSL is reported as std::bad_alloc.
void check(int ok) {
  if (ok != 1) throw std::bad_alloc();
}

// The algorithm, looked up once: EVP_sha256() makes OpenSSL look it up again in its
// provider tables at every initialisation, which costs more than hashing a short text.
const EVP_MD* sha256_md() {
  // Fetched once and never freed. start_openssl runs first, so OpenSSL starts without its exit
  // handler even when hashing is the library's first use of it.
  static EVP_MD* const md = [] {
    start_openssl();
    EVP_MD* fetched = EVP_MD_fetch(nullptr, "SHA2-256", nullptr);
    if (fetched == nullptr) throw std::bad_alloc();
    return fetched;
  }();
  return md;
}

// A context each thread keeps for one-shot hashes, so that they allocate nothing.
struct ThreadContext {
  // May be null after a failed allocation. thread_context checks this on each call, so every later
  // call throws again rather than using null.
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  ThreadContext() = default;
  ThreadContext(const ThreadContext&) = delete;
  ThreadContext& operator=(const ThreadContext&) = delete;
  ~ThreadContext() { EVP_MD_CTX_free(ctx); }
};
EVP_MD_CTX* thread_context() {
  EVP_MD_CTX* ctx = ThreadCache<ThreadContext>::get().ctx;
  if (ctx == nullptr) throw std::bad_alloc();
  return ctx;
}
}  // namespace

// Initialised at once, so update may follow construction directly.
Sha256::Sha256() : ctx_(std::make_unique<Ctx>()) {
  ctx_->md = EVP_MD_CTX_new();
  if (ctx_->md == nullptr) throw std::bad_alloc();
  check(EVP_DigestInit_ex(ctx_->md, sha256_md(), nullptr));
}
Sha256::~Sha256() = default;
Sha256::Sha256(Sha256&&) noexcept = default;
Sha256& Sha256::operator=(Sha256&&) noexcept = default;

void Sha256::update(std::span<const std::uint8_t> bytes) {
  check(EVP_DigestUpdate(ctx_->md, bytes.data(), bytes.size()));
}
void Sha256::update(std::string_view bytes) {
  check(EVP_DigestUpdate(ctx_->md, bytes.data(), bytes.size()));
}

// The context is re-initialised after the final step, so the next update starts a new message. `n`
// is not read because the digest is always 32 bytes.
Sha256Digest Sha256::finish() {
  Sha256Digest d{};
  unsigned int n = 0;
  check(EVP_DigestFinal_ex(ctx_->md, d.data(), &n));
  check(EVP_DigestInit_ex(ctx_->md, sha256_md(), nullptr));
  return d;
}

// The thread's context is re-initialised on every call, so state left by an earlier call, even one
// that threw midway, has no effect.
Sha256Digest sha256(std::span<const std::uint8_t> bytes) {
  Sha256Digest d{};
  unsigned int n = 0;
  EVP_MD_CTX* ctx = thread_context();
  check(EVP_DigestInit_ex(ctx, sha256_md(), nullptr));
  check(EVP_DigestUpdate(ctx, bytes.data(), bytes.size()));
  check(EVP_DigestFinal_ex(ctx, d.data(), &n));
  return d;
}
Sha256Digest sha256(std::string_view bytes) {
  return sha256(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                              bytes.size()));
}

// High nibble first: the byte 0xa5 becomes "a5", and an empty span gives "".
std::string to_hex(std::span<const std::uint8_t> bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out(bytes.size() * 2, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    out[2 * i] = kHex[bytes[i] >> 4];
    out[2 * i + 1] = kHex[bytes[i] & 15];
  }
  return out;
}

}  // namespace zerqana::crypto
