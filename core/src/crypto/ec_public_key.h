// secp256k1 public keys as X.509 SubjectPublicKeyInfo (RFC 5480): the algorithm
// id-ecPublicKey with the named curve secp256k1 and the SEC 1 point in a BIT STRING.
//
// Decoding accepts exactly that structure in DER with a compressed or uncompressed point on
// the curve (never hybrid forms or the point at infinity). Encoding writes the uncompressed
// point (88 bytes in all).
//
// Thread safety: pure functions.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "crypto/secp256k1.h"
#include "result.h"

namespace zerqana::crypto {

inline constexpr std::size_t kSecp256k1SpkiBytes = 88;

struct PublicKeyError {
  std::string message;
  const std::string& to_string() const noexcept { return message; }
};

Result<secp256k1::PublicPoint, PublicKeyError> decode_secp256k1_spki(std::span<const std::uint8_t> der);
std::vector<std::uint8_t> encode_secp256k1_spki(const secp256k1::PublicPoint& q);

}  // namespace zerqana::crypto
