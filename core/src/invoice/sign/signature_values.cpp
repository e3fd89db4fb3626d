// Signature values that need no XML; see signature_values.h.
#include "invoice/sign/signature_values.h"

#include "crypto/base64.h"
#include "crypto/distinguished_name.h"
#include "crypto/ecdsa_signature.h"

namespace zerqana::sign {
namespace {

SigningError signing(std::string message) { return SigningError(SigningError::Signing{std::move(message)}); }

SigningError invalid_input(std::string message) {
  return SigningError(SigningError::InvalidInput{Diagnostic{std::move(message), {}, {}, {}, {}}});
}

}  // namespace

Result<std::string, SigningError> sign_hash(const crypto::secp256k1::SecretScalar& key,
                                            std::string_view invoice_hash_base64) {
  auto raw = crypto::base64_decode(invoice_hash_base64);
  if (!raw) {
    return Err(signing("Failed to decode base64 hash: " + std::string(crypto::to_string(raw.error()))));
  }
  const crypto::Sha256Digest digest = crypto::sha256(*raw);
  auto sig = crypto::secp256k1::sign_digest(key, digest);
  if (!sig) return Err(signing("Failed to sign invoice hash: SigningFailed { reason: \"zero r or s\" }"));
  return crypto::base64_encode(crypto::encode_der_signature(*sig));
}

std::string hex_hash_to_base64(const crypto::Sha256Digest& digest) {
  return crypto::base64_encode(crypto::to_hex(digest));
}

Result<std::string, SigningError> certificate_hash_base64(const crypto::Certificate& cert) {
  // The certificate keeps its checked DER bytes, so encoding cannot fail here; the error arm
  // of the result stays for callers that hold other certificate forms.
  const std::string text = crypto::base64_encode(cert.der());
  return hex_hash_to_base64(crypto::sha256(text));
}

Result<std::string, SigningError> certificate_signature_base64(const crypto::Certificate& cert) {
  const auto sig = cert.signature_value();
  if (sig.unused_bits != 0) return Err(invalid_input("certificate signature is not byte-aligned"));
  return crypto::base64_encode(sig.bytes);
}

std::pair<std::string, std::string> issuer_and_serial(const crypto::Certificate& cert) {
  return {crypto::issuer_text(cert.issuer_name()), crypto::unsigned_decimal(cert.serial())};
}

}  // namespace zerqana::sign
