// X.509 v1-v3 certificates (RFC 5280), read strictly from DER and kept as the exact bytes.
//
// `Certificate::from_der` checks the whole structure: the input must be exactly one
// certificate in DER (no trailing bytes, no BER forms); the to-be-signed part is read field by
// field (version, serial, signature algorithm, issuer and subject names, validity times,
// SubjectPublicKeyInfo, unique ids, extensions). Extension values, algorithm parameters and the
// key bits are kept as encoded, not interpreted. Because only valid DER is accepted and the
// bytes are kept, the certificate's DER encoding is always its input.
//
// Accessors give slices of the certificate's own bytes; they stay valid while the object lives
// (copies and moves carry their own bytes).
//
// Thread safety: immutable after construction; safe to read from several threads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "crypto/der.h"
#include "crypto/distinguished_name.h"
#include "result.h"

namespace zerqana::crypto {

// Why a certificate was refused. `debug` is the decoder's debug rendering, for example
// "Der(DerError { kind: TrailingData, offset: 994 })" or "Invalid(\"unsupported version 5\")".
struct CertificateError {
  std::string debug;
  const std::string& to_string() const noexcept { return debug; }
};

class Certificate {
 public:
  static Result<Certificate, CertificateError> from_der(der::Bytes der);

  der::Bytes der() const noexcept { return der_; }
  der::Bytes tbs() const noexcept { return at(tbs_); }
  // 0 for v1, 1 for v2, 2 for v3 (the encoded value).
  int version() const noexcept { return version_; }
  // Content octets of the serial INTEGER (big-endian two's complement, as encoded).
  der::Bytes serial() const noexcept { return at(serial_); }
  // The whole Name TLVs.
  der::Bytes issuer() const noexcept { return at(issuer_); }
  der::Bytes subject() const noexcept { return at(subject_); }
  // The whole SubjectPublicKeyInfo TLV.
  der::Bytes subject_public_key_info() const noexcept { return at(spki_); }
  // Content octets of the outer signature algorithm's OBJECT IDENTIFIER.
  der::Bytes signature_algorithm_oid() const noexcept { return at(sig_alg_oid_); }
  // The outer signature BIT STRING.
  der::BitString signature_value() const noexcept { return {sig_unused_bits_, at(sig_bytes_)}; }

  // The issuer, decoded (it was checked when the certificate was read).
  DistinguishedName issuer_name() const;

 private:
  struct Slice {
    std::size_t off = 0, len = 0;
  };
  der::Bytes at(Slice s) const noexcept { return der::Bytes(der_).subspan(s.off, s.len); }
  Slice slice_of(der::Bytes inner) const noexcept {
    return {static_cast<std::size_t>(inner.data() - der_.data()), inner.size()};
  }

  std::vector<std::uint8_t> der_;
  int version_ = 0;
  Slice tbs_, serial_, issuer_, subject_, spki_, sig_alg_oid_, sig_bytes_;
  std::uint8_t sig_unused_bits_ = 0;
};

// The serial number's content octets read as one unsigned big-endian integer, in decimal
// without sign or leading zeros ("0" for no octets or only zero octets).
using der::unsigned_decimal;

}  // namespace zerqana::crypto
