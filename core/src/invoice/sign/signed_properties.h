// SignedProperties: the nine texts that one signing placed into a signed document.
//
// The signing procedure fills it, hands it out with the signed text, the signed-invoice
// record keeps it, and the signing post-condition reads `invoice_hash`, `signature` and
// `signing_time` to check that the document carries exactly what was signed. Every text is
// in the form the signature values define (base64 hashes, decimal serial, issuer name text,
// "%Y-%m-%dT%H:%M:%S" signing time). `zatca_key_signature` is always present in a record
// made by signing; one read back from a document lacks it when the QR code has no tag 9.
//
// Thread safety: a plain value.
#pragma once

#include <optional>
#include <string>

namespace zerqana::sign {

struct SignedProperties {
  std::string invoice_hash;       // base64 of the SHA-256 of the digest input (44 characters)
  std::string signature;          // base64 of the DER ECDSA signature of the invoice hash
  std::string public_key;         // base64 of the certificate's SubjectPublicKeyInfo DER
  std::string issuer;             // certificate issuer name text
  std::string serial;             // certificate serial number in decimal
  std::string cert_hash;          // certificate hash (88 characters)
  std::string signed_props_hash;  // hash of the signed-properties text (88 characters)
  std::string signing_time;       // "%Y-%m-%dT%H:%M:%S"
  std::optional<std::string> zatca_key_signature;  // base64 of the certificate's signature value

  friend bool operator==(const SignedProperties&, const SignedProperties&) = default;
};

}  // namespace zerqana::sign
