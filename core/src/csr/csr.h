// Csr: a PKCS#10 certificate signing request (RFC 2986) as the authority expects it.
//
// Built from checked settings, a signing key and the target environment: a four-attribute
// subject (C, OU, O, CN), the environment's certificate template name and a subject
// alternative name holding one directory name (sn, uid, title, registeredAddress,
// businessCategory), signed by ECDSA secp256k1 with an RFC 6979 nonce, so the same inputs
// always give the same bytes. Requests can also be read back from DER.
//
// Thread safety: immutable values and pure functions.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "config/environment.h"
#include "crypto/distinguished_name.h"
#include "csr/csr_error.h"
#include "csr/csr_properties.h"
#include "csr/signing_key.h"
#include "result.h"

namespace zerqana::csr {

// An algorithm identifier: its OID content octets and the complete DER of its parameters, if any.
struct AlgorithmIdentifier {
  std::vector<std::uint8_t> oid;
  std::optional<std::vector<std::uint8_t>> parameters;
  friend bool operator==(const AlgorithmIdentifier&, const AlgorithmIdentifier&) = default;
};

// One value of an attribute: its DER tag and content octets.
struct AttributeValue {
  crypto::der::Identifier tag;
  std::vector<std::uint8_t> content;
  friend bool operator==(const AttributeValue&, const AttributeValue&) = default;
};

struct Attribute {
  std::vector<std::uint8_t> oid;
  std::vector<AttributeValue> values;
  friend bool operator==(const Attribute&, const Attribute&) = default;
};

class Csr {
 public:
  static Result<Csr, CsrError> from_der(std::span<const std::uint8_t> der);

  Result<std::vector<std::uint8_t>, CsrError> to_der() const;
  Result<std::string, CsrError> to_pem() const;
  Result<std::string, CsrError> to_base64() const;
  Result<std::string, CsrError> to_pem_base64() const;
  // The subject as RFC 4514 text; never fails.
  std::string subject_string() const;
  // The complete DER of every value of every attribute, in stored order.
  std::vector<std::vector<std::uint8_t>> extension_values_der() const;

  friend bool operator==(const Csr&, const Csr&) = default;

 private:
  friend Result<Csr, CsrError> build_csr(const CsrProperties&, const SigningKey&, config::Environment);
  Csr() = default;
  std::vector<std::uint8_t> info_der() const;

  crypto::OwnedName subject_;
  AlgorithmIdentifier key_algorithm_;
  std::uint8_t key_unused_bits_ = 0;
  std::vector<std::uint8_t> key_bits_;
  std::vector<Attribute> attributes_;
  AlgorithmIdentifier signature_algorithm_;
  std::uint8_t signature_unused_bits_ = 0;
  std::vector<std::uint8_t> signature_bits_;
};

// Builds and signs a request; CsrProperties::build calls it.
Result<Csr, CsrError> build_csr(const CsrProperties& properties, const SigningKey& key,
                                config::Environment environment);

}  // namespace zerqana::csr
