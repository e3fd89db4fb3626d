// ECDSA signature values on secp256k1: the pair (r, s) and its DER form
// (SEQUENCE { INTEGER r, INTEGER s }).
//
// The DER reader is our own and strict: minimal lengths and INTEGERs, no trailing bytes, and
// r and s both in [1, n-1] for the secp256k1 group order n. The writer gives minimal encodings
// (at most 72 bytes).
//
// Thread safety: plain values and pure functions.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "result.h"

namespace zerqana::crypto {

inline constexpr std::size_t kScalarBytes = 32;
inline constexpr std::size_t kMaxDerSignatureBytes = 72;
using Scalar256 = std::array<std::uint8_t, kScalarBytes>;

// The order n of the secp256k1 group (SEC 2), big-endian.
inline constexpr Scalar256 kSecp256k1Order = {
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE,
    0xBA, 0xAE, 0xDC, 0xE6, 0xAF, 0x48, 0xA0, 0x3B, 0xBF, 0xD2, 0x5E, 0x8C, 0xD0, 0x36, 0x41, 0x41};

// True when 1 <= v <= n-1.
bool in_scalar_range(const Scalar256& v) noexcept;

struct EcdsaSignature {
  Scalar256 r{};
  Scalar256 s{};
  bool operator==(const EcdsaSignature&) const = default;
};

// True when s > n/2.
bool is_high_s(const EcdsaSignature& sig) noexcept;
// The same signature with s replaced by n - s when s > n/2.
EcdsaSignature normalize_s(const EcdsaSignature& sig) noexcept;

// Why a DER signature was refused; `to_string` gives a short description.
struct SignatureDecodeError {
  std::string message;
  const std::string& to_string() const noexcept { return message; }
};

Result<EcdsaSignature, SignatureDecodeError> decode_der_signature(std::span<const std::uint8_t> der);
std::vector<std::uint8_t> encode_der_signature(const EcdsaSignature& sig);

}  // namespace zerqana::crypto
