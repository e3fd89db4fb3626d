// The values of an invoice signature that need no XML: the ECDSA signature of an invoice
// hash, the certificate hash, the certificate's own signature value, and the issuer name and
// serial number that the signed properties carry.
//
// Hash texts: `hex_hash_to_base64` gives the base64 of the 64 lower-case hex characters of a
// digest (88 characters, ending "=="); the certificate hash is that form of the SHA-256 of the
// certificate's one-line base64 text (not of its DER bytes).
//
// `sign_hash` signs the SHA-256 of the decoded invoice-hash bytes (whatever their number) with
// ECDSA on secp256k1, the RFC 6979 nonce and s in the lower half, and gives the base64 of the
// DER signature. The same key and hash always give the same text.
//
// Thread safety: pure functions; any number may run at once.
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "crypto/secp256k1.h"
#include "crypto/sha256.h"
#include "crypto/x509.h"
#include "invoice/signing_error.h"
#include "result.h"

namespace zerqana::sign {

using invoice::SigningError;

Result<std::string, SigningError> sign_hash(const crypto::secp256k1::SecretScalar& key,
                                            std::string_view invoice_hash_base64);

std::string hex_hash_to_base64(const crypto::Sha256Digest& digest);

Result<std::string, SigningError> certificate_hash_base64(const crypto::Certificate& cert);

Result<std::string, SigningError> certificate_signature_base64(const crypto::Certificate& cert);

// (issuer text, serial in decimal). The issuer is the RFC 4514 text cut at every comma, each
// piece trimmed, joined by ", " (for example "CN=Issuing CA 1, DC=test, DC=local").
std::pair<std::string, std::string> issuer_and_serial(const crypto::Certificate& cert);

}  // namespace zerqana::sign
