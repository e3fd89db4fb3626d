// ECDSA on secp256k1 (SEC 2) over libsecp256k1: private scalars, public points, RFC 6979
// signing and verification. This is the only file that includes libsecp256k1's headers.
//
// One process-wide library context is made on first use (thread-safe static initialisation,
// randomised once for side-channel blinding) and only read afterwards, so every function here
// may be called from any thread at once. Blinding does not change any result: signatures are
// deterministic (RFC 6979, HMAC-SHA-256, no extra data) and always have s <= n/2.
//
// Two gaps of the library's own parsers are closed here: public points are accepted only in
// the compressed (02/03) and uncompressed (04) forms, never hybrid (06/07) or the point at
// infinity; signatures are read by our own strict DER reader (ecdsa_signature.h).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "crypto/ecdsa_signature.h"
#include "crypto/sha256.h"

namespace zerqana::crypto::secp256k1 {

inline constexpr std::size_t kUncompressedPointBytes = 65;
inline constexpr std::size_t kCompressedPointBytes = 33;

// A private scalar d with 1 <= d <= n-1. Its bytes are wiped when the object goes away.
class SecretScalar {
 public:
  // Gives a scalar when `bytes` is exactly 32 bytes holding a value in [1, n-1].
  static std::optional<SecretScalar> from_bytes(std::span<const std::uint8_t> bytes);

  SecretScalar(const SecretScalar& other) noexcept : d_(other.d_) {}
  SecretScalar& operator=(const SecretScalar& other) noexcept;
  ~SecretScalar();

  // Big-endian, 32 bytes.
  std::span<const std::uint8_t, kScalarBytes> bytes() const noexcept { return d_; }

 private:
  SecretScalar() = default;
  Scalar256 d_{};
};

// A point on the curve other than infinity, kept in uncompressed SEC 1 form (04 || X || Y).
struct PublicPoint {
  std::array<std::uint8_t, kUncompressedPointBytes> uncompressed{};
  bool operator==(const PublicPoint&) const = default;
};

// d·G.
PublicPoint public_point(const SecretScalar& d);

// Reads a SEC 1 point: 02/03 || X (33 bytes) or 04 || X || Y (65 bytes) on the curve.
std::optional<PublicPoint> parse_point(std::span<const std::uint8_t> sec1);

// ECDSA with the RFC 6979 nonce over a 32-byte message digest; s is normalised to the lower
// half. Empty only when the arithmetic cannot produce a signature (never in practice).
std::optional<EcdsaSignature> sign_digest(const SecretScalar& d, const Sha256Digest& digest);

// Verifies (r, s) over the digest; a high s is normalised first, so both forms verify.
bool verify_digest(const PublicPoint& q, const EcdsaSignature& sig, const Sha256Digest& digest);

}  // namespace zerqana::crypto::secp256k1
