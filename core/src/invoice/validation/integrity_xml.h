// The two byte strings the signature check hashes, computed from the document text.
//
// `invoice_digest` is the invoice hash recomputed from a signed (or unsigned) document: the
// base64 of the SHA-256 of the canonical invoice digest input, the same digest input the
// signer hashes, so signing and verifying agree by construction.
//
// `properties_preimage` is the canonical text of the document's one
// ds:Signature/ds:Object/xades:QualifyingProperties/xades:SignedProperties element, written
// self-contained from its exact source bytes and the namespaces in force at its parent. For
// every document the signer produces it is, byte for byte, the text the signer hashed.
//
// Failures are plain message texts (the loader's display text, the canonicaliser's text,
// "missing signature SignedProperties subtree", "multiple signature SignedProperties
// subtrees"); the signature check turns them into backend failures.
//
// Thread safety: pure functions; nothing is kept between calls.
#pragma once

#include <string>
#include <string_view>

#include "invoice/xml/document.h"
#include "result.h"

namespace zerqana::validation::integrity_xml {

Result<std::string, std::string> invoice_digest(std::string_view text);
// The same over a tree already loaded from the text under the standard limits.
Result<std::string, std::string> invoice_digest(const xml::Document& doc);

Result<std::string, std::string> properties_preimage(std::string_view text);

// The same over a tree already loaded from `text` (the signature check has one), so the
// document is not loaded twice.
Result<std::string, std::string> properties_preimage(const xml::Document& doc);

}  // namespace zerqana::validation::integrity_xml
