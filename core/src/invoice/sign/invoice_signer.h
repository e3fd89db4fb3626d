// InvoiceSigner: the signing identity of a device, an X.509 certificate issued by the
// authority together with its secp256k1 private key.
//
// It is built once from DER or PEM inputs (certificate first, then the unencrypted PKCS#8 key)
// and never changes afterwards. Construction only decodes: whether the certificate's key
// belongs to the private key is checked when signing, and dates, issuer, key usage and chain
// are never checked. The private scalar is wiped when the signer is destroyed.
//
// Failures:
//   certificate not exactly one DER certificate, or wrong PEM label
//       SigningError::InvalidInput "Certificate parse error: {decoder's debug text}"
//   key not an unencrypted secp256k1 PKCS#8 key, or wrong PEM label
//       SigningError::InvalidInput "Private key parse error: {decoder's debug text}"
// The certificate is decoded before the key, so bad inputs on both sides report the
// certificate. Failure texts never carry key bytes.
//
// What every signing takes from the certificate (its DER and base64 forms, its hash, issuer
// and serial, its signature, the public key) and whether the certificate carries the key is
// worked out once, when the signer is made, and read by each signing.
//
// Thread safety: immutable; several threads may use one signer at once.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "crypto/pkcs8.h"
#include "crypto/secp256k1.h"
#include "crypto/x509.h"
#include "invoice/sign/signing_error.h"
#include "result.h"

namespace zerqana::sign {

// The certificate's contribution to every signature (see signature_values.h for each form).
struct CertificateValues {
  std::vector<std::uint8_t> der;
  std::string base64;                  // the one-line base64 text of the DER bytes
  std::string hash;                    // certificate_hash_base64
  std::string issuer;                  // issuer_and_serial
  std::string serial;
  std::vector<std::uint8_t> public_key;  // the DER SubjectPublicKeyInfo
  std::string public_key_base64;
  std::vector<std::uint8_t> signature;   // the certificate's signature octets
  // certificate_signature_base64: its text, or why there is none.
  Result<std::string, invoice::SigningError> signature_base64;
  // Why the certificate does not carry the signer's public key (the message of the
  // InvalidInput every signing with this signer fails with), or absent when it does.
  std::optional<std::string> key_mismatch;
};

class InvoiceSigner {
 public:
  static Result<InvoiceSigner, invoice::SigningError> from_der(std::span<const std::uint8_t> certificate_der,
                                                               std::span<const std::uint8_t> private_key_der);
  static Result<InvoiceSigner, invoice::SigningError> from_pem(std::string_view certificate_pem,
                                                               std::string_view private_key_pem);

  // The certificate's DER bytes (for a signer built from DER: the input bytes).
  Result<std::vector<std::uint8_t>, invoice::SigningError> certificate_der() const;
  // The certificate as PEM, label "CERTIFICATE", 64-column lines, every line ended by LF.
  Result<std::string, invoice::SigningError> certificate_pem() const;

  const crypto::Certificate& certificate() const noexcept { return certificate_; }
  const crypto::secp256k1::SecretScalar& private_key() const noexcept { return key_.scalar; }
  const crypto::secp256k1::PublicPoint& public_point() const noexcept { return key_.point; }
  const CertificateValues& certificate_values() const noexcept { return values_; }

 private:
  InvoiceSigner(crypto::Certificate c, crypto::EcPrivateKey k);

  crypto::Certificate certificate_;
  crypto::EcPrivateKey key_;
  CertificateValues values_;
};

}  // namespace zerqana::sign
