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
// Thread safety: immutable; several threads may use one signer at once.
#pragma once

#include <cstdint>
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

 private:
  InvoiceSigner(crypto::Certificate c, crypto::EcPrivateKey k) : certificate_(std::move(c)), key_(std::move(k)) {}

  crypto::Certificate certificate_;
  crypto::EcPrivateKey key_;
};

}  // namespace zerqana::sign
