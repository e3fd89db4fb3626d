// secp256k1 private keys as unencrypted PKCS#8 (RFC 5208 PrivateKeyInfo holding an RFC 5915
// ECPrivateKey), in DER and in PEM ("PRIVATE KEY").
//
// Writing gives the one fixed layout: version 0, id-ecPublicKey with the named curve
// secp256k1, and an ECPrivateKey of version 1 with the 32-byte scalar, no parameters, and the
// uncompressed public point as [1]: 135 bytes for every key.
//
// Reading accepts that structure in strict DER, with optional PKCS#8 attributes, optional
// ECPrivateKey parameters (which must name secp256k1) and an optional public key (which must
// be the point of the scalar). The scalar must be 32 bytes in [1, n-1]. The public point is
// always recomputed.
//
// Key material is wiped: the decoded DER, the intermediate encodings and the scalar copies.
// Failure texts never carry key bytes.
//
// Thread safety: pure functions.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "debug_text.h"
#include "crypto/secp256k1.h"
#include "crypto/secure.h"
#include "result.h"

namespace zerqana::crypto {

inline constexpr std::size_t kPkcs8Secp256k1Bytes = 135;

struct EcPrivateKey {
  secp256k1::SecretScalar scalar;
  secp256k1::PublicPoint point;
};

// The reason a key was refused: `to_string` is a short description, `debug` the same as
// "Pkcs8Error(\"...\")".
struct Pkcs8Error {
  std::string reason;
  const std::string& to_string() const noexcept { return reason; }
  std::string debug() const { return "Pkcs8Error(" + debug_quoted(reason) + ")"; }
};

// The key of a scalar: the scalar and its public point.
EcPrivateKey ec_private_key(const secp256k1::SecretScalar& d);

Result<EcPrivateKey, Pkcs8Error> decode_pkcs8(std::span<const std::uint8_t> der);
Result<EcPrivateKey, Pkcs8Error> decode_pkcs8_pem(std::string_view pem);

SecureBytes encode_pkcs8(const EcPrivateKey& key);
// The PEM text (LF line ends); the intermediate DER and base64 are wiped.
std::string encode_pkcs8_pem(const EcPrivateKey& key);

}  // namespace zerqana::crypto
