/*
 * Finds the parts of an invoice that signing owns and rewrites them with new signing fragments:
 * the UBLExtension whose ExtensionURI is kExtensionUri, the AdditionalDocumentReference whose ID
 * is the QR id, and the cac:Signature. owned() locates and checks these, refusing foreign XML
 * signatures and duplicates. apply_signature_fragments then replaces each part that is present, or
 * inserts it at the offset anchor() derives from the schema order of the root's children, and
 * passes every change to edit::apply as one list. insert_signature_fragments splices at two
 * offsets the caller already knows; the remaining functions build and escape fragment text.
 */
#include "invoice/xml/fragments.h"

#include <algorithm>
#include <array>
#include <map>
#include <stdexcept>
#include <vector>

#include "invoice/xml/edit.h"
#include "invoice/xml/lexical.h"
#include "invoice/xml/limits.h"

namespace zerqana::xml::fragments {
namespace {

// Children of the Invoice root in schema order; a child's rank is its position here.
constexpr std::array<std::string_view, 22> kBasicOrder = {
    "UBLVersionID", "CustomizationID", "ProfileID", "ProfileExecutionID", "ID", "CopyIndicator",
    "UUID", "IssueDate", "IssueTime", "DueDate", "InvoiceTypeCode", "Note", "TaxPointDate",
    "DocumentCurrencyCode", "TaxCurrencyCode", "PricingCurrencyCode", "PaymentCurrencyCode",
    "PaymentAlternativeCurrencyCode", "AccountingCostCode", "AccountingCost", "LineCountNumeric",
    "BuyerReference"};
// A cac child ranks kAggregateRankBase plus its index here; for example,
// AdditionalDocumentReference at index 8 ranks 108.
constexpr std::array<std::string_view, 31> kAggregateOrder = {
    "InvoicePeriod", "OrderReference", "BillingReference", "DespatchDocumentReference",
    "ReceiptDocumentReference", "StatementDocumentReference", "OriginatorDocumentReference",
    "ContractDocumentReference", "AdditionalDocumentReference", "ProjectReference", "Signature",
    "AccountingSupplierParty", "AccountingCustomerParty", "PayeeParty", "BuyerCustomerParty",
    "SellerSupplierParty", "TaxRepresentativeParty", "Delivery", "DeliveryTerms", "PaymentMeans",
    "PaymentTerms", "PrepaidPayment", "AllowanceCharge", "TaxExchangeRate", "PricingExchangeRate",
    "PaymentExchangeRate", "PaymentAlternativeExchangeRate", "TaxTotal", "WithholdingTaxTotal",
    "LegalMonetaryTotal", "InvoiceLine"};
// cbc ranks run from 1 to 22 and cac ranks from 100 to 130, so every ranked cbc child sorts ahead
// of every ranked cac child.
constexpr int kBasicRankBase = 1;
constexpr int kAggregateRankBase = 100;
// These asserts tie the exported insertion ranks to this table, so moving a name at or before
// index 10 fails the build instead of silently shifting the signing anchors.
static_assert(kAggregateRankBase + 8 == kQrReferenceRank && kAggregateOrder[8] == "AdditionalDocumentReference");
static_assert(kAggregateRankBase + 10 == kSignatureRank && kAggregateOrder[10] == "Signature");

// Expected number of each element among the descendants of the owned extension.
struct ExpectedCount {
  std::string_view namespace_uri;
  std::string_view local_name;
  std::size_t count;
};
// The counts are exact: one missing or one extra element of any listed name anywhere in the owned
// extension fails with kBadCounts.
constexpr std::array<ExpectedCount, 12> kOwnedCounts = {{
    {ns::kDs, "KeyInfo", 1},
    {ns::kDs, "X509Data", 1},
    {ns::kDs, "DigestValue", 3},
    {ns::kDs, "DigestMethod", 3},
    {ns::kDs, "SignedInfo", 1},
    {ns::kDs, "SignatureValue", 1},
    {ns::kDs, "Object", 1},
    {ns::kDs, "Reference", 2},
    {ns::kSac, "SignatureInformation", 1},
    {ns::kXades, "QualifyingProperties", 1},
    {ns::kXades, "SignedProperties", 1},
    {ns::kXades, "SignedSignatureProperties", 1},
}};

Result<std::string, std::string> fail(std::string_view message) { return Err(std::string(message)); }

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

std::string_view trim_end(std::string_view s) {
  while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
  return s;
}

std::string_view source_text(const nav::Element& e) { return e.document()->source_text(e.id()); }

// The element's parent when that is an element; else absent.
nav::Element parent_element(const nav::Element& e) {
  // A parent that is missing, or that is not an element, yields an absent element, so callers
  // walking upwards stop there.
  if (!e) return nav::Element();
  const Document& doc = *e.document();
  const NodeId parent = doc.parent(e.id());
  if (parent == kNoNode || !doc.is_element(parent)) return nav::Element();
  return nav::Element(doc, parent);
}

bool contains(const nav::Element& ancestor, const nav::Element& e) {
  const Document& doc = *ancestor.document();
  // Relies on a subtree's node ids forming the half-open range [id, subtree_end(id)), so
  // containment takes two comparisons; an element contains itself.
  return e.id() >= ancestor.id() && e.id() < doc.subtree_end(ancestor.id());
}

// Elements with that name inside `e` (not `e` itself), in document order.
std::vector<nav::Element> descendants(const nav::Element& e, std::string_view namespace_uri,
                                      std::string_view local_name) {
  std::vector<nav::Element> found;
  const Document& doc = *e.document();
  const NodeId end = doc.subtree_end(e.id());
  // Starting at id + 1 leaves out the element itself, and non-element nodes in the range are
  // skipped.
  for (NodeId id = e.id() + 1; id < end; ++id) {
    if (!doc.is_element(id)) continue;
    nav::Element candidate(doc, id);
    if (nav::is(candidate, namespace_uri, local_name)) found.push_back(candidate);
  }
  return found;
}

bool text_is(const nav::Element& e, std::string_view expected) { return nav::content(e) == expected; }

// The first child with that name whose text is exactly `expected`, or kAmbiguous for a second.
Result<nav::Element, std::string> singleton_with_child_text(const nav::Element& parent, std::string_view namespace_uri,
                                                            std::string_view local_name,
                                                            std::string_view child_namespace,
                                                            std::string_view child_name, std::string_view expected) {
  nav::Element found;
  // Only direct children are examined. An element with several matching child texts counts once,
  // and same-named elements without the expected text are ignored.
  for (nav::Element e : parent.children(namespace_uri, local_name)) {
    bool match = false;
    for (nav::Element c : e.children(child_namespace, child_name)) {
      if (text_is(c, expected)) {
        match = true;
        break;
      }
    }
    if (!match) continue;
    // A second match aborts at once, so a document with two such elements is refused rather than
    // having one of them picked.
    if (found) return Err(std::string(msg::kAmbiguous));
    found = e;
  }
  // With no match, the default absent element is returned, which is not an error.
  return found;
}

Result<void, std::string> check_cac_signature(const nav::Element& signature) {
  // Two cbc:ID or two cbc:SignatureMethod children fail here as kAmbiguous, before the checks for
  // missing children.
  ZQ_ASSIGN_OR_RETURN(auto id, singleton(signature.children(ns::kCbc, "ID")));
  if (!id) return Err(std::string(msg::kMissingSignatureId));
  ZQ_ASSIGN_OR_RETURN(auto method, singleton(signature.children(ns::kCbc, "SignatureMethod")));
  if (!method) return Err(std::string(msg::kMissingSignatureMethod));
  // A cac:Signature whose ID or method text differs is treated as someone else's signature and
  // refused.
  if (!text_is(id, kUblSignatureId) || !text_is(method, kExtensionUri)) {
    return Err(std::string(msg::kForeignUblSignature));
  }
  return {};
}

bool attribute_is(const nav::Element& e, std::string_view name, std::string_view value) {
  const auto found = e.attribute(name);
  // A missing attribute never matches, not even an empty expected value.
  return found && *found == value;
}

// Identity of the signature's references, target and signed properties.
bool references_supported(const nav::Element& ds_signature) {
  const nav::Element signed_info = ds_signature.child(ns::kDs, "SignedInfo");
  const nav::Element qualifying =
      ds_signature.child(ns::kDs, "Object").child(ns::kXades, "QualifyingProperties");
  const nav::Element properties = qualifying.child(ns::kXades, "SignedProperties");
  const nav::Nodes references = nav::collect_elements(signed_info, ns::kDs, "Reference");

  // The Target is accepted either as kSignatureElementId itself or with a leading "#".
  const auto target = qualifying.attribute("Target");
  if (!target || (*target != kSignatureElementId && *target != std::string("#") + std::string(kSignatureElementId))) {
    return false;
  }
  if (!attribute_is(properties, "Id", profile::kSignedPropertiesId)) return false;
  if (!properties.child(ns::kXades, "SignedSignatureProperties")) return false;
  // Exactly two references are required: one with Id kInvoiceReferenceId and a present but empty
  // URI, and one whose URI is kSignedPropertiesUri.
  if (references.size() != 2) return false;
  std::size_t invoice_refs = 0;
  std::size_t properties_refs = 0;
  for (const nav::Element& r : references) {
    if (attribute_is(r, "Id", profile::kInvoiceReferenceId) && attribute_is(r, "URI", "")) ++invoice_refs;
    if (attribute_is(r, "URI", profile::kSignedPropertiesUri)) ++properties_refs;
  }
  return invoice_refs == 1 && properties_refs == 1;
}

// Nesting and identifiers from the ds:Signature up to the owned extension.
Result<void, std::string> check_extension_nesting(const nav::Element& extension, const nav::Element& ds_signature) {
  // Walks up three parents from the ds:Signature. A level that is absent fails with its own
  // message; the names of the levels are compared only afterwards.
  const nav::Element information = parent_element(ds_signature);
  if (!information) return Err(std::string(msg::kMissingSignatureInformation));
  const nav::Element signatures = parent_element(information);
  if (!signatures) return Err(std::string(msg::kMissingDocumentSignatures));
  const nav::Element content = parent_element(signatures);
  if (!content) return Err(std::string(msg::kMissingExtensionContent));

  const auto count_text = [](const nav::Element& parent, std::string_view namespace_uri, std::string_view name,
                             std::string_view expected) {
    std::size_t n = 0;
    for (nav::Element e : parent.children(namespace_uri, name)) n += text_is(e, expected) ? 1 : 0;
    return n;
  };
  // The ExtensionContent's parent must be the owned extension itself, each level must hold exactly
  // one of the next, and each identifier must appear exactly once with its expected text.
  const bool ok = nav::is(signatures, ns::kSig, "UBLDocumentSignatures") &&
                  nav::is(content, ns::kExt, "ExtensionContent") && parent_element(content) == extension &&
                  extension.children(ns::kExt, "ExtensionContent").count() == 1 &&
                  content.children(ns::kSig, "UBLDocumentSignatures").count() == 1 &&
                  nav::is(information, ns::kSac, "SignatureInformation") &&
                  count_text(information, ns::kCbc, "ID", kSignatureInformationId) == 1 &&
                  count_text(information, ns::kSbc, "ReferencedSignatureID", kUblSignatureId) == 1 &&
                  attribute_is(ds_signature, "Id", kSignatureElementId) &&
                  extension.children(ns::kExt, "ExtensionURI").count() == 1;
  if (!ok) return Err(std::string(msg::kBadExtension));
  return {};
}

// Checks the owned extension's content once its single ds:Signature is known.
Result<void, std::string> check_owned_extension(const nav::Element& extension, const nav::Element& ds_signature) {
  // Counts are checked before the references and the nesting, so a malformed extension fails with
  // kBadCounts first; each entry rescans the extension's whole subtree.
  for (const ExpectedCount& expected : kOwnedCounts) {
    if (descendants(extension, expected.namespace_uri, expected.local_name).size() != expected.count) {
      return Err(std::string(msg::kBadCounts));
    }
  }
  if (!references_supported(ds_signature)) return Err(std::string(msg::kBadReferences));
  return check_extension_nesting(extension, ds_signature);
}

// The qualified name of a self-closing element's tag: after "<", up to white space, "/" or ">".
std::string_view wrapper_name(std::string_view tag) {
  // For example, "<ext:UBLExtensions/>" gives "ext:UBLExtensions", and a tag with attributes stops
  // at the first space; text not starting with "<" gives an empty name.
  if (tag.empty() || tag.front() != '<') return {};
  tag.remove_prefix(1);
  const std::size_t stop = tag.find_first_of(" \t\n\r\f/>");
  return tag.substr(0, stop == std::string_view::npos ? tag.size() : stop);
}

constexpr std::string_view kExtensionsStartTag = "<ext:UBLExtensions xmlns:ext=\"";
constexpr std::string_view kExtensionsEndTag = "</ext:UBLExtensions>";

// The ext:UBLExtensions a document without one gets, holding `extension`.
void append_extensions(std::string& out, std::string_view extension) {
  out += kExtensionsStartTag;
  out += ns::kExt;
  out += "\">";
  out += extension;
  out += kExtensionsEndTag;
}

std::size_t extensions_bytes(std::string_view extension) {
  // The 2 counts the quote and ">" that append_extensions writes after the namespace URI. This sum
  // must match what append_extensions writes, because inserted_size reserves by it.
  return kExtensionsStartTag.size() + ns::kExt.size() + 2 + extension.size() + kExtensionsEndTag.size();
}

}  // namespace

nav::ChildElements children(const nav::Element& element, std::string_view namespace_uri,
                            std::string_view local_name) {
  return element.children(namespace_uri, local_name);
}

// Returns an absent element for none, the element for one, and kAmbiguous for two or more;
// iteration stops at the second.
Result<nav::Element, std::string> singleton(const nav::ChildElements& sequence) {
  auto it = sequence.begin();
  if (it == sequence.end()) return nav::Element();
  const nav::Element first = *it;
  if (++it != sequence.end()) return Err(std::string(msg::kAmbiguous));
  return first;
}

// For example, cbc:IssueDate, at index 7 of kBasicOrder, ranks 8, and cac:AccountingSupplierParty
// ranks 111. Elements with no namespace or an unlisted name get no rank, so anchor() steps over
// them.
std::optional<int> rank(const nav::Element& child) {
  if (!child) return std::nullopt;
  if (nav::is(child, ns::kExt, "UBLExtensions")) return kExtensionsRank;
  const Document& doc = *child.document();
  if (!doc.has_namespace(child.id())) return std::nullopt;
  const std::string_view uri = doc.namespace_uri(child.id());
  const std::string_view name = doc.local_name(child.id());
  if (uri == ns::kCbc) {
    const auto it = std::find(kBasicOrder.begin(), kBasicOrder.end(), name);
    if (it != kBasicOrder.end()) return kBasicRankBase + static_cast<int>(it - kBasicOrder.begin());
  } else if (uri == ns::kCac) {
    const auto it = std::find(kAggregateOrder.begin(), kAggregateOrder.end(), name);
    if (it != kAggregateOrder.end()) return kAggregateRankBase + static_cast<int>(it - kAggregateOrder.begin());
  }
  return std::nullopt;
}

Result<std::size_t, std::string> close_offset(std::string_view source, const nav::Element& element) {
  const ByteRange range = element.document()->range(element.id());
  // The element's end tag closes its range, so the last "</" inside the range starts it; a range
  // without "</" is a self-closing element.
  const std::size_t at = source.substr(range.start, range.end - range.start).rfind("</");
  if (at == std::string_view::npos) return Err(std::string(msg::kSelfClosing));
  return range.start + at;
}

Result<std::size_t, std::string> anchor(std::string_view source, const nav::Element& root, int wanted) {
  const Document& doc = *root.document();
  int highest = 0;
  std::optional<std::size_t> before;
  std::optional<std::size_t> after;
  // Children are visited in document order. The new element goes before the first child ranked
  // above wanted, else after the last child ranked at or below it, else before the root's end tag.
  for (NodeId id = doc.first_child_element(root.id()); id != kNoNode; id = doc.next_sibling_element(id)) {
    const std::optional<int> r = rank(nav::Element(doc, id));
    if (!r) continue;
    // The whole child list is checked, also past the insertion point.
    if (*r < highest) return Err(std::string(msg::kOutOfOrder));
    highest = *r;
    // Equal ranks take the else branch, so a new element follows the existing ones of its own
    // rank. For example, wanted 108 with children ranked 5 and 108 anchors at the end of the 108
    // child.
    if (*r > wanted) {
      if (!before) before = doc.range(id).start;
    } else {
      after = doc.range(id).end;
    }
  }
  if (before) return *before;
  if (after) return *after;
  return close_offset(source, root);
}

Result<OwnedStructures, std::string> owned(const Document& doc) {
  const nav::Element root = nav::Element::invoice(doc);
  if (!root) return Err(std::string(msg::kNotInvoice));
  OwnedStructures found;

  // Two UBLExtensions containers are refused as ambiguous.
  ZQ_ASSIGN_OR_RETURN(auto extensions, singleton(root.children(ns::kExt, "UBLExtensions")));
  found.extensions = extensions;

  if (found.extensions) {
    // Extensions with another ExtensionURI belong to someone else and are left alone.
    ZQ_ASSIGN_OR_RETURN(auto extension, singleton_with_child_text(found.extensions, ns::kExt, "UBLExtension", ns::kExt,
                                                                  "ExtensionURI", kExtensionUri));
    found.extension = extension;
  }

  // The QR reference is recognised only by its cbc:ID text; every other
  // AdditionalDocumentReference is left untouched.
  ZQ_ASSIGN_OR_RETURN(auto qr, singleton_with_child_text(root, ns::kCac, "AdditionalDocumentReference", ns::kCbc, "ID",
                                                         profile::kQrId));
  found.qr_reference = qr;

  ZQ_ASSIGN_OR_RETURN(auto signature, singleton(root.children(ns::kCac, "Signature")));
  found.signature = signature;
  if (found.signature) {
    ZQ_TRY(check_cac_signature(found.signature));
  }

  // The QR reference is replaced whole, so it must have the shape written for it: one ID and one
  // Attachment.
  if (found.qr_reference && (found.qr_reference.children(ns::kCbc, "ID").count() != 1 ||
                             found.qr_reference.children(ns::kCac, "Attachment").count() != 1)) {
    return Err(std::string(msg::kBadQrReference));
  }

  // Any ds:Signature other than the one inside the owned extension is someone else's.
  std::vector<nav::Element> ds_signatures;
  // Every node of the document is scanned, not only the root's subtree.
  for (NodeId id = 0; id < doc.node_count(); ++id) {
    if (!doc.is_element(id)) continue;
    nav::Element e(doc, id);
    if (nav::is(e, ns::kDs, "Signature")) ds_signatures.push_back(e);
  }
  // Without an owned extension no ds:Signature is allowed; with one, at most one is allowed, and
  // it must lie inside that extension. The containment loop runs only when an extension exists,
  // because otherwise any signature has already failed the count.
  const std::size_t allowed = found.extension ? 1 : 0;
  if (ds_signatures.size() > allowed) return Err(std::string(msg::kForeignXmlSignature));
  for (const nav::Element& s : ds_signatures) {
    if (!contains(found.extension, s)) return Err(std::string(msg::kForeignXmlSignature));
  }

  if (!found.extension) return found;
  // An owned extension that lacks its ds:Signature is refused rather than replaced.
  if (ds_signatures.empty()) return Err(std::string(msg::kExtensionIncomplete));
  ZQ_TRY(check_owned_extension(found.extension, ds_signatures.front()));
  return found;
}

Result<std::string, std::string> apply_signature_fragments(std::string_view invoice_xml,
                                                           const SigningFragments& fragments) {
  // Parse failures under the standard limits come back as their text.
  auto loaded = lexical::document_with_limits(invoice_xml, XmlLimits::standard());
  if (!loaded) return Err(loaded.error().to_string());
  return apply_signature_fragments(*loaded, fragments);
}

Result<std::string, std::string> apply_signature_fragments(const Document& doc, const SigningFragments& fragments) {
  const std::string_view invoice_xml = doc.source();
  // Every ownership check runs before any edit is planned, so a refused document produces no
  // output at all.
  ZQ_ASSIGN_OR_RETURN(auto structures, owned(doc));
  const OwnedStructures& present = structures;
  const nav::Element root(doc, doc.document_element());

  // Checked even when nothing goes at rank 0: a document out of schema order is refused.
  ZQ_ASSIGN_OR_RETURN(auto extensions_anchor, anchor(invoice_xml, root, kExtensionsRank));

  std::vector<Edit> edits;
  // Insertions are keyed by offset, so fragments sharing an anchor concatenate in the order they
  // are added here: extension, QR reference, signature.
  std::map<std::size_t, std::string> insertions;
  const auto replace = [&](const nav::Element& e, std::string text) {
    const ByteRange r = doc.range(e.id());
    edits.push_back(Edit{std::move(text), r.start, r.end});
  };

  if (present.extension) {
    replace(present.extension, fragments.extension);
  } else if (present.extensions) {
    // Trailing white space is dropped before testing whether the container self-closes.
    const std::string_view container = trim_end(source_text(present.extensions));
    // A self-closing container has no end tag to insert before, so it is rewritten:
    // "<ext:UBLExtensions .../>" becomes the same start tag with ">", then the extension, then an
    // end tag with the same qualified name.
    if (container.size() >= 2 && container.substr(container.size() - 2) == "/>") {
      const std::string_view name = wrapper_name(container);
      if (name.empty()) return fail(msg::kMissingWrapperName);
      std::string expanded(container.substr(0, container.size() - 2));
      expanded += '>';
      expanded += fragments.extension;
      expanded += "</";
      expanded += name;
      expanded += '>';
      replace(present.extensions, std::move(expanded));
    } else {
      // Otherwise the extension goes just before the container's end tag, after any extensions
      // already there.
      ZQ_ASSIGN_OR_RETURN(auto at, close_offset(invoice_xml, present.extensions));
      insertions[at] += fragments.extension;
    }
  } else {
    std::string container;
    append_extensions(container, fragments.extension);
    // With no container at all, a new UBLExtensions holding the extension goes at the anchor
    // computed above.
    insertions[extensions_anchor] += container;
  }

  if (present.qr_reference) {
    replace(present.qr_reference, fragments.qr_reference);
  } else {
    // For example, with no QR reference and no cac:Signature, and AccountingSupplierParty as the
    // next ranked child, both anchors are its start. The QR reference and then the signature then
    // share one insertion, in schema order.
    ZQ_ASSIGN_OR_RETURN(auto at, anchor(invoice_xml, root, kQrReferenceRank));
    insertions[at] += fragments.qr_reference;
  }

  if (present.signature) {
    replace(present.signature, fragments.signature);
  } else {
    ZQ_ASSIGN_OR_RETURN(auto at, anchor(invoice_xml, root, kSignatureRank));
    insertions[at] += fragments.signature;
  }

  // One edit per offset: an insertion where a replacement starts goes in front of it.
  for (auto& [at, inserted] : insertions) {
    const std::size_t offset = at;
    // edit::apply refuses two edits starting at one offset. For example, a QR anchor at the start
    // of an existing cac:Signature is merged into that signature's replacement.
    const auto same_start = std::find_if(edits.begin(), edits.end(), [&](const Edit& e) { return e.start == offset; });
    if (same_start != edits.end()) {
      same_start->replacement.insert(0, inserted);
    } else {
      edits.push_back(Edit{std::move(inserted), offset, offset});
    }
  }
  return edit::apply(invoice_xml, std::move(edits));
}

std::string insert_signature_fragments(std::string_view invoice_xml, std::size_t extensions_at,
                                       std::size_t references_end, const SigningFragments& fragments,
                                       std::string storage) {
  // Only the order and bounds of the caller's offsets are checked; a violation throws rather than
  // returning an error.
  if (extensions_at > references_end || references_end > invoice_xml.size()) {
    throw std::logic_error("signing offsets outside the invoice text");
  }
  // The buffer of storage is reused: it is cleared and then reserved to the exact final size.
  std::string out = std::move(storage);
  out.clear();
  out.reserve(inserted_size(invoice_xml, fragments));
  // The layout is: the text before extensions_at, a new UBLExtensions holding the extension, the
  // text up to references_end, the QR reference and the signature back to back, and then the rest.
  out += invoice_xml.substr(0, extensions_at);
  append_extensions(out, fragments.extension);
  out += invoice_xml.substr(extensions_at, references_end - extensions_at);
  out += fragments.qr_reference;
  out += fragments.signature;
  out += invoice_xml.substr(references_end);
  return out;
}

std::size_t inserted_size(std::string_view invoice_xml, const SigningFragments& fragments) {
  return invoice_xml.size() + extensions_bytes(fragments.extension) + fragments.qr_reference.size() +
         fragments.signature.size();
}

Result<std::string, std::string> replace_exactly(std::string_view text, std::string_view placeholder,
                                                 std::string_view value, std::size_t count) {
  std::vector<std::size_t> at;
  if (!placeholder.empty()) {
    // Matches are found left to right without overlap, each search starting after the previous
    // match; for example, "aaa" holds one "aa". An empty placeholder finds nothing, so only a
    // count of 0 succeeds, and it returns the text unchanged.
    for (std::size_t pos = text.find(placeholder); pos != std::string_view::npos;
         pos = text.find(placeholder, pos + placeholder.size())) {
      at.push_back(pos);
    }
  }
  // A match count other than count fails before any output is built.
  if (at.size() != count) return fail(msg::kPlaceholderCount);
  std::string out;
  out.reserve(text.size() + at.size() * value.size());
  std::size_t copied = 0;
  for (std::size_t pos : at) {
    out.append(text.substr(copied, pos - copied));
    out.append(value);
    copied = pos + placeholder.size();
  }
  out.append(text.substr(copied));
  return out;
}

void append_text(std::string& out, std::string_view value) {
  std::size_t run = 0;
  for (std::size_t i = 0; i < value.size(); ++i) {
    std::string_view entity;
    // Only &, < and > are replaced, and quotes are copied as they are; for example, "a<b" becomes
    // "a&lt;b".
    switch (value[i]) {
      case '&': entity = "&amp;"; break;
      case '<': entity = "&lt;"; break;
      case '>': entity = "&gt;"; break;
      default: continue;
    }
    // The bytes between replaced characters are appended as one run.
    out.append(value.substr(run, i - run));
    out += entity;
    run = i + 1;
  }
  out.append(value.substr(run));
}

std::string text(std::string_view value) {
  std::string out;
  // The reserve is the unescaped size; each entity grows the string beyond it.
  out.reserve(value.size());
  append_text(out, value);
  return out;
}

std::string namespace_declaration(std::string_view prefix, std::string_view uri) {
  // The leading space lets the result be appended directly inside a start tag.
  std::string out = " xmlns:";
  out += prefix;
  out += "=\"";
  out += uri;
  out += '"';
  return out;
}

// The start tag of a cut-out extension: it declares every namespace the template's
// container declared, so the fragment stands on its own.
std::string standalone_extension_start_tag() {
  // The result is an open start tag closed by ">", with declarations in the fixed order ext, cbc,
  // sig, sac, sbc, ds, xades.
  std::string out = "<ext:UBLExtension";
  for (const auto& [prefix, uri] : std::array<std::pair<std::string_view, std::string_view>, 7>{{
           {"ext", ns::kExt},
           {"cbc", ns::kCbc},
           {"sig", ns::kSig},
           {"sac", ns::kSac},
           {"sbc", ns::kSbc},
           {"ds", ns::kDs},
           {"xades", ns::kXades},
       }}) {
    out += namespace_declaration(prefix, uri);
  }
  out += '>';
  return out;
}

}  // namespace zerqana::xml::fragments
