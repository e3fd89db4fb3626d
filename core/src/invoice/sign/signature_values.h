// The values of an invoice signature: the invoice hash, the ECDSA signature of that hash, the
// certificate hash, the certificate's own signature value, the issuer name and serial number,
// and the signed-properties text with its hash. Each is a pure function of its arguments.
//
// The invoice hash is the base64 of the raw SHA-256 of the invoice digest input
// (invoice/xml/canonicalize.h; 44 characters, ending "="). Signing and verifying both take it
// from that one digest input, so they cannot disagree.
//
// Hash texts: `hex_hash_to_base64` gives the base64 of the 64 lower-case hex characters of a
// digest (88 characters, ending "=="); the certificate hash is that form of the SHA-256 of the
// certificate's one-line base64 text (not of its DER bytes).
//
// `sign_hash` signs the SHA-256 of the decoded invoice-hash bytes (whatever their number) with
// ECDSA on secp256k1, the RFC 6979 nonce and s in the lower half, and gives the base64 of the
// DER signature. The same key and hash always give the same text.
//
// The signed-properties text is the exact preimage of the signature's second reference
// digest: the verifier rebuilds these bytes from the signed document (the XML layer's
// signed-properties canonical form), so its indentation, attribute order, namespace
// declarations, self-closing ds:DigestMethod and LF line ends are fixed, byte for byte.
//
// Thread safety: pure functions; any number may run at once.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "crypto/secp256k1.h"
#include "crypto/sha256.h"
#include "crypto/x509.h"
#include "invoice/sign/signing_error.h"
#include "invoice/xml/document.h"
#include "result.h"

namespace zerqana::sign {

using invoice::SigningError;

// The invoice hash of an invoice text. A text the digest-input builder refuses gives
// SigningError::Xml with its message unchanged.
Result<std::string, SigningError> invoice_hash_base64_from_xml(std::string_view invoice_xml);
// The same; the entry point of the validation C class.
Result<std::string, SigningError> invoice_hash_base64_from_xml_str(std::string_view invoice_xml);
// The same over a tree loaded from the invoice text under the standard limits, which then
// need not be loaded again (the text must still be alive).
Result<std::string, SigningError> invoice_hash_base64_from_document(const xml::Document& doc);

Result<std::string, SigningError> sign_hash(const crypto::secp256k1::SecretScalar& key,
                                            std::string_view invoice_hash_base64);

std::string hex_hash_to_base64(const crypto::Sha256Digest& digest);

Result<std::string, SigningError> certificate_hash_base64(const crypto::Certificate& cert);

Result<std::string, SigningError> certificate_signature_base64(const crypto::Certificate& cert);

// (issuer text, serial in decimal). The issuer is the RFC 4514 text cut at every comma, each
// piece trimmed, joined by ", " (for example "CN=Issuing CA 1, DC=test, DC=local").
std::pair<std::string, std::string> issuer_and_serial(const crypto::Certificate& cert);

// The xades:SignedProperties text: seventeen lines joined by LF (no final LF), the root
// declaring xmlns:xades and each of the four ds: elements xmlns:ds, the values escaped for
// element content ("&", "<", ">"), and every CRLF a value brings in turned into LF.
std::string signed_properties_xml(std::string_view signing_time, std::string_view cert_hash,
                                  std::string_view issuer, std::string_view serial);

// The four values of the signed-properties text.
struct SignedPropertiesValues {
  std::string_view signing_time;
  std::string_view cert_hash;
  std::string_view issuer;
  std::string_view serial;
};
// Whether the text declares its own namespaces (the hashed text) or leaves them to the
// signature extension it stands in (the rendered document): then the root's xmlns:xades
// and the four xmlns:ds are left out and nothing else changes.
enum class Declarations : std::uint8_t { Own, Inherited };
// Appends the signed-properties text to `out` (signed_properties_xml appends it with
// Declarations::Own to an empty string).
void append_signed_properties(std::string& out, const SignedPropertiesValues& values, Declarations declarations);

// hex_hash_to_base64 of the SHA-256 of the text's bytes as they are (88 characters).
std::string signed_properties_hash_base64(std::string_view signed_properties_text);

}  // namespace zerqana::sign
