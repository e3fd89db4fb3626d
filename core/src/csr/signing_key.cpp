/*
 * Creates, loads and writes SigningKey values. Generation fills a scratch buffer from the system
 * random source until its bytes form an acceptable secret scalar, then derives the public point
 * from that scalar. Loading runs the PKCS#8 DER or PEM decoder and turns any decoder failure into
 * a KeyDecode error carrying the decoder's text. Writing re-encodes the stored scalar and point as
 * PKCS#8.
 */
#include "csr/signing_key.h"

#include "crypto/pkcs8.h"
#include "crypto/secure.h"
#include "crypto/system_random.h"

namespace zerqana::csr {
namespace {

CsrError decode_error(std::string reason) { return CsrError(CsrError::KeyDecode{std::move(reason)}); }

}  // namespace

SigningKey SigningKey::generate() {
  crypto::SecureBytes bytes(crypto::kScalarBytes);
  for (;;) {
    crypto::fill_system_random(bytes);
    // A candidate of zero or not below the group order is discarded; no retry limit.
    if (auto d = crypto::secp256k1::SecretScalar::from_bytes(bytes)) {
      auto q = crypto::secp256k1::public_point(*d);
      return SigningKey(std::move(*d), q);
    }
  }
}

Result<SigningKey, CsrError> SigningKey::from_der(std::span<const std::uint8_t> der) {
  auto key = crypto::decode_pkcs8(der);
  if (!key) return Err(decode_error(key.error().to_string()));
  return SigningKey(std::move(key->scalar), key->point);
}

Result<SigningKey, CsrError> SigningKey::from_pem(std::string_view pem) {
  auto key = crypto::decode_pkcs8_pem(pem);
  if (!key) return Err(decode_error(key.error().to_string()));
  return SigningKey(std::move(key->scalar), key->point);
}

Result<std::vector<std::uint8_t>, CsrError> SigningKey::to_der() const {
  crypto::SecureBytes der = crypto::encode_pkcs8(crypto::EcPrivateKey{d_, q_});
  // A DER encoding of any length other than kSigningKeyDerBytes (135) is refused as KeyEncode
  // instead of being returned.
  if (der.size() != kSigningKeyDerBytes)
    return Err(CsrError(CsrError::KeyEncode{"unexpected PKCS#8 encoding length"}));
  return std::vector<std::uint8_t>(der.begin(), der.end());
}

Result<std::string, CsrError> SigningKey::to_pem() const {
  // Unlike to_der, the PEM text is returned with no length check.
  return crypto::encode_pkcs8_pem(crypto::EcPrivateKey{d_, q_});
}

}  // namespace zerqana::csr
