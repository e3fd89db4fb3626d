// SigningKey: a secp256k1 private key for onboarding, generated, read and written as PKCS#8.
//
// The key signs certificate signing requests; the same PKCS#8 form is what the invoice signer
// reads, so a key written here can later sign invoices. The secret scalar is wiped when the
// key goes away (SecretScalar does that); intermediate DER and PEM copies are wiped too.
//
// Thread safety: a SigningKey is an immutable value; generation reads only the kernel's
// random source.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "crypto/secp256k1.h"
#include "csr/csr_error.h"
#include "result.h"

namespace zerqana::csr {

// Size of the PKCS#8 DER of every key.
inline constexpr std::size_t kSigningKeyDerBytes = 135;

class SigningKey {
 public:
  // A fresh key from getrandom(2) (the urandom device on kernels without it). Throws std::system_error when the random source fails.
  static SigningKey generate();
  static Result<SigningKey, CsrError> from_der(std::span<const std::uint8_t> der);
  static Result<SigningKey, CsrError> from_pem(std::string_view pem);

  Result<std::vector<std::uint8_t>, CsrError> to_der() const;
  Result<std::string, CsrError> to_pem() const;

  const crypto::secp256k1::SecretScalar& scalar() const noexcept { return d_; }
  const crypto::secp256k1::PublicPoint& public_point() const noexcept { return q_; }

 private:
  SigningKey(crypto::secp256k1::SecretScalar d, crypto::secp256k1::PublicPoint q)
      : d_(std::move(d)), q_(q) {}
  crypto::secp256k1::SecretScalar d_;
  crypto::secp256k1::PublicPoint q_;
};

}  // namespace zerqana::csr
