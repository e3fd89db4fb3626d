// The access layer of the integrity checks: loading, fixed-path navigation, extraction
// with fixed findings, bounded base64 decoding, and filing outcomes into stage reports.
#include "invoice/integrity/integrity.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <cstdio>
#include <iterator>
#include <memory>
#include <stdexcept>

#include "crypto/base64.h"
#include "invoice/xml/lexical.h"
#include "debug_text.h"
#include "invoice/xml/limits.h"

namespace zerqana::integrity {
namespace {

using xml::Document;
using xml::NodeId;

// The fixed messages of the access layer's findings; only kNotOne is extended, with the count of
// elements found (as in "found 0" or "found 2").
constexpr std::string_view kNotOne = "Expected exactly one XML value; found ";
constexpr std::string_view kNotScalar = "Expected a scalar XML value";
constexpr std::string_view kUnsupportedMetadata = "Unsupported signature metadata";
constexpr std::string_view kUnsupportedAlgorithm = "Unsupported algorithm or parameters";
constexpr std::string_view kEncodedTooLong = "Encoded value exceeds the profile limit";
constexpr std::string_view kInvalidBase64 = "Invalid base64 value";
constexpr std::string_view kDecodedTooLong = "Decoded value exceeds the profile limit";


// Whether a byte of `text` is below 0x21: every base64 blank is, no base64 symbol is. Reads
// eight bytes at a time, as a certificate's text runs to kilobytes and usually has no blank.
bool has_byte_below_0x21(std::string_view text) {
  constexpr std::uint64_t kEachByte = 0x0101010101010101;
  constexpr std::uint64_t kHighBits = 0x8080808080808080;
  std::size_t i = 0;
  for (; i + sizeof(std::uint64_t) <= text.size(); i += sizeof(std::uint64_t)) {
    std::uint64_t word;
    // memcpy reads the eight bytes with no alignment requirement; byte order does not matter, as
    // only whether any byte is low is asked.
    std::memcpy(&word, text.data() + i, sizeof word);
    // Sets the high bit of some byte exactly when a byte is below 0x21 (for any bound up to 0x80).
    if (((word - kEachByte * 0x21) & ~word & kHighBits) != 0) return true;
  }
  // Checks the last fewer than eight bytes one by one; the cast keeps bytes 0x80 and above from
  // counting as negative, and so as low.
  for (; i < text.size(); ++i) {
    if (static_cast<unsigned char>(text[i]) < 0x21) return true;
  }
  return false;
}

// Only element children count: an element whose content is text alone is still scalar.
bool has_element_children(const Element& e) {
  return e.document()->first_child_element(e.id()) != xml::kNoNode;
}

// Signature and Qr have layers of their own; every other stage, Xsd, Cen and Ksa included, is
// filed under the PreviousInvoiceHash layer.
FindingLayer layer_of(ZatcaStage stage) {
  switch (stage) {
    case ZatcaStage::Signature: return FindingLayer::Signature;
    case ZatcaStage::Qr: return FindingLayer::Qr;
    default: return FindingLayer::PreviousInvoiceHash;
  }
}

}  // namespace

// Writes the Violation form when the error holds one, else the Backend form; both end with the one
// closing parenthesis added after the branch.
std::string CheckError::debug() const {
  std::string out;
  if (const Violation* v = violation()) {
    out = "Violation(";
    out += debug_quoted(v->code);
    out += ", ";
    out += debug_quoted(v->message);
  } else {
    out = "Backend(";
    out += debug_quoted(backend()->message);
  }
  out += ')';
  return out;
}

CheckError bad(std::string_view code, std::string_view message) {
  return CheckError::Violation{code, std::string(message)};
}

// The loaded tree is adopted, so it lives on the heap and the returned Xml may be moved freely,
// while the text must still outlive it.
Result<Xml, std::string> Xml::parse(std::string_view text) {
  auto doc = xml::lexical::document_with_limits(text, xml::XmlLimits::standard());
  if (!doc) return Err(doc.error().to_string());
  return adopt(std::move(doc).value());
}

Nodes Xml::root() const { return Nodes(Element::invoice(*doc_)); }

// Follows the fixed UBL signature-extension path one level at a time, each step keeping the
// children with that namespace and local name.
Nodes Xml::signature() const {
  return root()
      .children(xml::ns::kExt, "UBLExtensions")
      .children(xml::ns::kExt, "UBLExtension")
      .children(xml::ns::kExt, "ExtensionContent")
      .children(xml::ns::kSig, "UBLDocumentSignatures")
      .children(xml::ns::kSac, "SignatureInformation")
      .children(xml::ns::kDs, "Signature");
}

Nodes Xml::document_reference(std::string_view identifier) const {
  return document_reference(root().children(xml::ns::kCac, "AdditionalDocumentReference"), identifier);
}

// A reference is kept when any element of its subtree is a cbc:ID whose text equals `identifier`
// exactly, with no trimming. Node ids from the reference's id plus one up to its subtree end are
// its descendants, so depth does not matter.
Nodes Xml::document_reference(Nodes references, std::string_view identifier) {
  auto carries_identifier = [identifier](const Element& reference) {
    const Document& doc = *reference.document();
    for (NodeId id = reference.id() + 1; id < doc.subtree_end(reference.id()); ++id) {
      if (!doc.is_element(id)) continue;
      Element e(doc, id);
      if (xml::nav::is(e, xml::ns::kCbc, "ID") && Text::of(e).view() == identifier) return true;
    }
    return false;
  };
  return std::move(references)
      .filter(carries_identifier)
      .children(xml::ns::kCac, "Attachment")
      .children(xml::ns::kCbc, "EmbeddedDocumentBinaryObject");
}

// A linear scan over every node of the tree, matching only elements of the ds namespace with that
// local name.
Nodes Xml::all(std::string_view local_name) const {
  Nodes found;
  for (NodeId id = 0; id < doc_->node_count(); ++id) {
    if (!doc_->is_element(id)) continue;
    Element e(*doc_, id);
    if (xml::nav::is(e, xml::ns::kDs, local_name)) found.push_back(e);
  }
  return found;
}

// Zero and several elements both fail with a structure finding; the message carries the count
// found.
Result<Element, CheckError> Xml::one(const Nodes& list) {
  if (list.size() != 1) return Err(bad(code::kStructure, std::string(kNotOne) + std::to_string(list.size())));
  return list[0];
}

Result<std::string, CheckError> Xml::text(const Nodes& list) {
  ZQ_ASSIGN_OR_RETURN(const Text value, text_view(list));
  return std::string(value.view());
}

// An element with element children is refused as not scalar; otherwise its untrimmed text is
// returned, borrowed from the tree when it is one text node.
Result<Text, CheckError> Xml::text_view(const Nodes& list) {
  ZQ_ASSIGN_OR_RETURN(const Element e, one(list));
  if (has_element_children(e)) return Err(bad(code::kStructure, kNotScalar));
  return Text::of(e);
}

Result<std::string, CheckError> Xml::attribute(const Nodes& list, std::string_view name) {
  ZQ_ASSIGN_OR_RETURN(const std::string_view value, attribute_view(list, name));
  return std::string(value);
}

// Only one element may be in the list; a missing attribute is a structure finding that names the
// attribute.
Result<std::string_view, CheckError> Xml::attribute_view(const Nodes& list, std::string_view name) {
  ZQ_ASSIGN_OR_RETURN(const Element e, one(list));
  const std::optional<std::string_view> value = e.attribute_view(name);
  if (!value) return Err(bad(code::kStructure, "Missing " + std::string(name) + " attribute"));
  return *value;
}

// Absence or several elements stay structure findings from text_view; only a differing value
// becomes the unsupported-metadata finding.
Result<void, CheckError> Xml::expect(const Nodes& list, std::string_view expected) {
  ZQ_ASSIGN_OR_RETURN(const Text value, text_view(list));
  if (value.view() != expected) return Err(bad(code::kAlgorithm, kUnsupportedMetadata));
  return {};
}

Result<void, CheckError> Xml::expect_attribute(const Nodes& list, std::string_view name, std::string_view expected) {
  ZQ_ASSIGN_OR_RETURN(const std::string_view value, attribute_view(list, name));
  if (value != expected) return Err(bad(code::kAlgorithm, kUnsupportedMetadata));
  return {};
}

// Unlike attribute_view, a missing Algorithm attribute, a different URI and element children all
// give the same algorithm finding.
Result<void, CheckError> Xml::algorithm(const Nodes& list, std::string_view uri) {
  ZQ_ASSIGN_OR_RETURN(const Element e, one(list));
  const std::optional<std::string_view> value = e.attribute_view("Algorithm");
  if (!value || *value != uri || has_element_children(e)) return Err(bad(code::kAlgorithm, kUnsupportedAlgorithm));
  return {};
}

// With no byte below 0x21 the text itself is returned without a copy. Otherwise only the four
// blanks are dropped, so any other control byte stays for the decoder to refuse; the view is then
// valid only while `scratch` lives unchanged.
std::string_view without_base64_blanks(std::string_view text, std::string& scratch) {
  if (!has_byte_below_0x21(text)) return text;
  scratch.clear();
  std::copy_if(text.begin(), text.end(), std::back_inserter(scratch), [](char c) { return !is_base64_blank(c); });
  return scratch;
}

// Order of refusals: encoded length (limit 32 refuses more than 64 characters), invalid base64,
// then decoded length, each carrying `finding_code`.
Result<std::vector<std::uint8_t>, CheckError> decode(std::string_view text, std::size_t limit,
                                                     std::string_view finding_code) {
  // Bounded before any copy: no value costs more than about twice its limit.
  if (text.size() > 2 * limit) return Err(bad(finding_code, kEncodedTooLong));
  std::string scratch;
  auto bytes = crypto::base64_decode(without_base64_blanks(text, scratch));
  if (!bytes) return Err(bad(finding_code, kInvalidBase64));
  if (bytes->size() > limit) return Err(bad(finding_code, kDecodedTooLong));
  return std::move(bytes).value();
}

// The first report of that stage is used; a missing one is a programming error and throws rather
// than becoming a finding. The stage is marked completed before the outcome is looked at, so a
// backend failure leaves it completed too. A violation adds one error finding with no assertion
// site.
std::optional<StageFailure> record(std::vector<ZatcaStageReport>& stages, ZatcaStage stage,
                                   const CheckError* outcome) {
  ZatcaStageReport* report = nullptr;
  for (ZatcaStageReport& s : stages) {
    if (s.stage == stage) {
      report = &s;
      break;
    }
  }
  if (report == nullptr) throw std::logic_error("integrity::record: stage report missing from the list");
  report->status = ZatcaStageStatus::Completed;
  if (outcome == nullptr) return std::nullopt;
  if (const CheckError::Backend* b = outcome->backend()) return StageFailure{stage, b->message};
  const CheckError::Violation& v = *outcome->violation();
  ZatcaFinding finding;
  finding.finding.code = std::string(v.code);
  finding.finding.message = v.message;
  finding.finding.severity = FindingSeverity::Error;
  finding.finding.layer = layer_of(stage);
  report->findings.push_back(std::move(finding));
  return std::nullopt;
}

}  // namespace zerqana::integrity
