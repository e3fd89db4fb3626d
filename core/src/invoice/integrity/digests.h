// The invoice hash recomputed from a signed (or unsigned) document: the base64 of the
// SHA-256 of the canonical invoice digest input (invoice/xml/canonicalize.h), the same
// input the signer hashes, so signing and verifying agree by construction. The signature
// values (invoice/sign) compute the hash they sign through this function too.
//
// Failures are the loader's display text or the digest-input builder's text; the
// signature check turns them into backend failures.
//
// Thread safety: pure functions; nothing is kept between calls.
#pragma once

#include <string>
#include <string_view>

#include "crypto/sha256.h"
#include "invoice/xml/document.h"
#include "result.h"

namespace zerqana::integrity {

Result<std::string, std::string> invoice_digest(std::string_view text);
// The same over a tree already loaded from the text under the standard limits (the text
// must still be alive).
Result<std::string, std::string> invoice_digest(const xml::Document& doc);
// The SHA-256 itself, for a caller that compares bytes rather than the base64 text.
Result<crypto::Sha256Digest, std::string> invoice_sha256(const xml::Document& doc);

}  // namespace zerqana::integrity
