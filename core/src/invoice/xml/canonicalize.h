// The invoice digest input: the bytes whose SHA-256 is the invoice hash.
//
// `prepare_invoice_digest_input` loads the document, replaces every outermost signing
// structure (ext:UBLExtensions, cac:Signature, and the cac:AdditionalDocumentReference
// whose cbc:ID is "QR") by an empty comment with one byte edit each, loads the edited
// text again, refuses relative namespace URIs and writes the whole document in
// Canonical XML 1.1 without comments. The same code path serves the finalized invoice,
// the signer and the verifier, so the hash is identical before and after signing:
// whitespace around a removed structure stays, the comment that replaced it vanishes.
// (The edited text is made and loaded only when the document element itself is such a
// structure; otherwise the same bytes are written from the first tree, leaving the
// structures' subtrees out.)
//
// `canonical_xml11` is the canonicaliser itself, over a loaded tree: inclusive
// Canonical XML 1.1 of the whole document, comments omitted.
//
// Thread safety: pure functions. Each thread keeps the walk's working memory (the namespace
// table and the attribute lists, not the output) for its next call, emptied between calls.
#pragma once

#include <string>
#include <string_view>

#include "invoice/xml/document.h"
#include "invoice/xml/nav.h"
#include "result.h"

namespace zerqana::xml::canonicalize {

inline constexpr std::string_view kEmptyComment = "<!---->";
inline constexpr std::string_view kRelativeNamespace = "canonicalization rejects relative namespace URIs";

// Whether `element` is a signing structure left out of the digest input.
bool excluded(const nav::Element& element);

// The digest input of an invoice document, or a failure message.
Result<std::string, std::string> prepare_invoice_digest_input(std::string_view text);
// The same over a tree loaded from the text under the standard limits, which then need
// not be loaded again; the text must still be alive (it is read through doc.source()).
Result<std::string, std::string> prepare_invoice_digest_input(const Document& doc);
// The same written into `buffer`, emptied first, so that a caller can lend memory it keeps
// between calls (a failure gives the buffer up).
Result<std::string, std::string> prepare_invoice_digest_input(const Document& doc, std::string buffer);

// Canonical XML 1.1 (inclusive, without comments) of the whole document.
Result<std::string, std::string> canonical_xml11(const Document& doc);

}  // namespace zerqana::xml::canonicalize
