// Signing structures: recognising them in an invoice, rendering new ones from the
// templates, and splicing them into the invoice text.
//
// A signed invoice is the unsigned UBL text plus three structures: an ext:UBLExtension
// carrying the XAdES enveloped ds:Signature (inside the root's ext:UBLExtensions), the QR
// cac:AdditionalDocumentReference, and the cac:Signature. `render` fills the templates of
// templates.h with the values the signer computed; `apply_signature_fragments` places the
// three texts into the invoice by byte edits, directly in front of the child that must
// follow each of them, without adding white space, so every byte outside the inserted or
// replaced ranges stays as it was. Structures already present in exactly the shape this
// library writes (`owned`) are replaced in place, so signing again never duplicates them;
// any other signature structure is refused rather than guessed at.
//
// Every failure is a plain message text; the caller chooses the error kind.
//
// Thread safety: pure functions over their arguments; nothing is kept between calls.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "invoice/xml/document.h"
#include "invoice/xml/nav.h"
#include "invoice/xml/profile.h"
#include "result.h"

namespace zerqana::xml::fragments {

// Fixed identifiers of the signing structures.
inline constexpr std::string_view kExtensionUri = nav::kEnvelopedXadesUri;  // also cbc:SignatureMethod
inline constexpr std::string_view kSignatureInformationId = "urn:oasis:names:specification:ubl:signature:1";
inline constexpr std::string_view kUblSignatureId = "urn:oasis:names:specification:ubl:signature:Invoice";
inline constexpr std::string_view kSignatureElementId = "signature";
// (The reference and QR identifiers are the profile's, profile.h.)

// Ranks (schema positions among the root's children) at which the three structures go.
inline constexpr int kExtensionsRank = 0;
inline constexpr int kQrReferenceRank = 108;
inline constexpr int kSignatureRank = 110;

// Failure messages.
namespace msg {
inline constexpr std::string_view kNotInvoice = "expected a UBL Invoice root";
inline constexpr std::string_view kAmbiguous = "ambiguous repeated signing structure";
inline constexpr std::string_view kMissingSignatureId = "missing owned signature ID";
inline constexpr std::string_view kMissingSignatureMethod = "missing owned signature method";
inline constexpr std::string_view kForeignUblSignature = "unsupported externally owned UBL signature";
inline constexpr std::string_view kBadQrReference = "unsupported QR reference structure";
inline constexpr std::string_view kForeignXmlSignature = "unsupported externally owned XML signature";
inline constexpr std::string_view kExtensionIncomplete = "owned signature extension is incomplete";
inline constexpr std::string_view kBadCounts = "incomplete or ambiguous owned signing structure";
inline constexpr std::string_view kBadReferences = "unsupported owned signature references or properties";
inline constexpr std::string_view kMissingSignatureInformation = "missing SignatureInformation";
inline constexpr std::string_view kMissingDocumentSignatures = "missing UBLDocumentSignatures";
inline constexpr std::string_view kMissingExtensionContent = "missing ExtensionContent";
inline constexpr std::string_view kBadExtension = "unsupported owned signature extension";
inline constexpr std::string_view kOutOfOrder = "existing UBL elements are out of order";
inline constexpr std::string_view kSelfClosing = "cannot insert into a self-closing container";
inline constexpr std::string_view kMissingWrapperName = "missing wrapper QName";

inline constexpr std::string_view kInvoiceReference = "unexpected invoice reference in signing template";
inline constexpr std::string_view kPropertiesReference = "unexpected properties reference in signing template";
inline constexpr std::string_view kSlotPopulated = "signing template scalar placeholder is populated";
inline constexpr std::string_view kSlotCount = "signing template slots are missing or repeated";
inline constexpr std::string_view kPlaceholderCount = "signing template placeholder is missing or repeated";
inline constexpr std::string_view kTemplateRoot = "unexpected signing template root";
inline constexpr std::string_view kMissingGeneratedExtension = "missing generated extension";
inline constexpr std::string_view kGeneratedMissing = "generated signing template structures are missing";
}  // namespace msg

// The three rendered signing structures, each a self-contained UTF-8 text.
struct SigningFragments {
  std::string extension;     // one ext:UBLExtension declaring every namespace it uses
  std::string qr_reference;  // one cac:AdditionalDocumentReference
  std::string signature;     // one cac:Signature
};

// The library's own signing structures found in a document; each handle is absent
// (nav::Element{}) when the structure is not there. Handles borrow the document.
struct OwnedStructures {
  nav::Element extensions;    // the root's ext:UBLExtensions
  nav::Element extension;     // the owned ext:UBLExtension inside it
  nav::Element qr_reference;  // the root's QR cac:AdditionalDocumentReference
  nav::Element signature;     // the root's cac:Signature
};

// Child elements of `element` with that name, in document order (lazy).
nav::ChildElements children(const nav::Element& element, std::string_view namespace_uri,
                            std::string_view local_name);
// None (the absent element), the one element, or kAmbiguous when there is a second.
Result<nav::Element, std::string> singleton(const nav::ChildElements& sequence);

// Schema rank of a child of the Invoice root, or none for an element that has no rank.
std::optional<int> rank(const nav::Element& child);

// Byte offset of the start of `element`'s closing tag in `source`.
Result<std::size_t, std::string> close_offset(std::string_view source, const nav::Element& element);
// Where a structure of `wanted` rank goes among the root's children.
Result<std::size_t, std::string> anchor(std::string_view source, const nav::Element& root, int wanted);

// Classifies the signing structures of a loaded document.
Result<OwnedStructures, std::string> owned(const Document& doc);

// The invoice text with the three structures replaced or inserted.
Result<std::string, std::string> apply_signature_fragments(std::string_view invoice_xml,
                                                           const SigningFragments& fragments);
// The same over a tree loaded from the invoice text under the standard limits, which then
// need not be loaded again (the text, doc.source(), must still be alive).
Result<std::string, std::string> apply_signature_fragments(const Document& doc, const SigningFragments& fragments);

// The three structures inserted into the text of an invoice that holds none of them and
// none of the root's children of rank 0, where apply_signature_fragments inserts them: a
// new ext:UBLExtensions holding the extension in front of the root's first child, which
// begins at `extensions_at`, and the QR reference followed by the signature in front of the
// child that begins at `references_end`, the first after the additional document
// references (the writer records both offsets, invoice_xml.h). Offsets out of order or
// past the text are a broken invariant (std::logic_error).
// The text is written into `storage`, emptied first, whose capacity it keeps; it is
// inserted_size(invoice_xml, fragments) bytes long.
std::string insert_signature_fragments(std::string_view invoice_xml, std::size_t extensions_at,
                                       std::size_t references_end, const SigningFragments& fragments,
                                       std::string storage = {});
std::size_t inserted_size(std::string_view invoice_xml, const SigningFragments& fragments);

// `text` with every occurrence of `placeholder` replaced by `value`, or kPlaceholderCount
// when it does not occur exactly `count` times (non-overlapping, left to right).
Result<std::string, std::string> replace_exactly(std::string_view text, std::string_view placeholder,
                                                 std::string_view value, std::size_t count);

// `value` escaped for element content: "&", "<" and ">" only.
std::string text(std::string_view value);
// The same appended to `out`.
void append_text(std::string& out, std::string_view value);

// The start tag of the ext:UBLExtension cut out of the extension template: it declares
// every namespace the template's container declares, so the fragment stands on its own.
std::string standalone_extension_start_tag();

// ` xmlns:prefix="uri"`, as the templates write their declarations.
std::string namespace_declaration(std::string_view prefix, std::string_view uri);

}  // namespace zerqana::xml::fragments
