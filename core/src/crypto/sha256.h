// SHA-256 (FIPS 180-4) through OpenSSL's libcrypto, and the lower-case hex form of a digest.
//
// `sha256` hashes a whole byte string at once; `Sha256` hashes input that arrives in pieces.
// Thread safety: the free functions are safe from any thread; a `Sha256` object belongs to one
// thread at a time.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace zerqana::crypto {

inline constexpr std::size_t kSha256Bytes = 32;
using Sha256Digest = std::array<std::uint8_t, kSha256Bytes>;

Sha256Digest sha256(std::span<const std::uint8_t> bytes);
Sha256Digest sha256(std::string_view bytes);

// Lower-case hexadecimal, two digits per byte, no separators.
std::string to_hex(std::span<const std::uint8_t> bytes);

// Incremental hashing. Failures inside libcrypto (out of memory) throw std::bad_alloc.
class Sha256 {
 public:
  Sha256();
  ~Sha256();
  Sha256(Sha256&&) noexcept;
  Sha256& operator=(Sha256&&) noexcept;
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;

  void update(std::span<const std::uint8_t> bytes);
  void update(std::string_view bytes);
  // Gives the digest and resets the object for a new message.
  Sha256Digest finish();

 private:
  struct Ctx;
  std::unique_ptr<Ctx> ctx_;
};

}  // namespace zerqana::crypto
