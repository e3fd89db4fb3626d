// Family 13, KSA common checks: 21 rows of stage ksa on document references (order,
// contract, UUID, QR, counter, previous hash), VAT numbers, charge reasons, the
// cryptographic stamp, supply dates and the buyer name.
//
// The buyer's national-ID scheme and the stamp's signature values are document-wide: they
// are read once per run through the memo, not at every attachment or tax category.
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <unicode/uchar.h>
#include <vector>

#include "invoice/validation/business_rules/code_lists.h"
#include "invoice/validation/business_rules/contexts.h"
#include "invoice/validation/business_rules/facts.h"
#include "invoice/validation/business_rules/family.h"
#include "invoice/validation/business_rules/field_checks.h"
#include "invoice/validation/business_rules/rule_text.h"
#include "invoice/validation/business_rules/structural.h"
#include "invoice/xml/profile.h"

namespace zerqana::rules::families {
namespace {

namespace ns = zerqana::xml::ns;

// Searched as plain substrings, as the rules do: "SAG OTH" is a seller scheme here, and
// the fused "CAPCAQ" lets CAP, CAQ and CAPCAQ through (an empty reason code too).
using code_lists::kChargeReasons;
using code_lists::kSellerSchemeText;

constexpr std::string_view kQr = zerqana::xml::profile::kQrId;
constexpr std::string_view kCounter = "ICV";
constexpr std::string_view kPreviousHash = "PIH";
constexpr std::string_view kSignatureInformationId = "urn:oasis:names:specification:ubl:signature:1";
constexpr std::string_view kSignatureId = "urn:oasis:names:specification:ubl:signature:Invoice";
constexpr std::string_view kSignatureMethod = "urn:oasis:names:specification:ubl:dsig:enveloped:xades";
constexpr std::string_view kPlainMime = "text/plain";
// Lengths are counted with text::characters: an order or contract ID of 127 characters passes and
// one of 128 fails, and QR objects are held to 1 to 1000.
constexpr std::size_t kMaxReferenceId = 127;
constexpr std::size_t kMaxQr = 1000;

// Paths relative to the node they are applied to, followed step by step by view.path; kSellerIds
// ends at the seller's PartyIdentification IDs, of which sub 10 needs exactly one.
constexpr QName kOrderId[] = {{ns::kCac, "OrderReference"}, {ns::kCbc, "ID"}};
constexpr QName kContractId[] = {{ns::kCac, "ContractDocumentReference"}, {ns::kCbc, "ID"}};
constexpr QName kReferenceUuid[] = {{ns::kCac, "AdditionalDocumentReference"}, {ns::kCbc, "UUID"}};
constexpr QName kBinaryObject[] = {{ns::kCac, "Attachment"}, {ns::kCbc, "EmbeddedDocumentBinaryObject"}};
constexpr QName kSellerIds[] = {{ns::kCac, "AccountingSupplierParty"}, {ns::kCac, "Party"},
                                {ns::kCac, "PartyIdentification"}, {ns::kCbc, "ID"}};
constexpr QName kTaxCategory[] = {{ns::kCac, "TaxTotal"}, {ns::kCac, "TaxSubtotal"}, {ns::kCac, "TaxCategory"}};
constexpr QName kAttachment[] = {{ns::kCac, "AdditionalDocumentReference"}, {ns::kCac, "Attachment"}};
constexpr QName kLatestDeliveryDate[] = {{ns::kCac, "Delivery"}, {ns::kCbc, "LatestDeliveryDate"}};
constexpr QName kBuyerParty[] = {{ns::kCac, "AccountingCustomerParty"}, {ns::kCac, "Party"}};
constexpr QName kBuyerName[] = {{ns::kCac, "PartyLegalEntity"}, {ns::kCbc, "RegistrationName"}};
// Signature paths are read with view.all_path across the whole document, so their outcomes do not
// depend on the attachment and can live in the memo.
constexpr QName kSignatureInformation[] = {
    {ns::kExt, "UBLExtensions"},         {ns::kExt, "UBLExtension"},         {ns::kExt, "ExtensionContent"},
    {ns::kSig, "UBLDocumentSignatures"}, {ns::kSac, "SignatureInformation"}, {ns::kCbc, "ID"}};
constexpr QName kReferencedSignatureId[] = {
    {ns::kExt, "UBLExtensions"},         {ns::kExt, "UBLExtension"},
    {ns::kExt, "ExtensionContent"},      {ns::kSig, "UBLDocumentSignatures"},
    {ns::kSac, "SignatureInformation"},  {ns::kSbc, "ReferencedSignatureID"}};
constexpr QName kSignatureCbcId[] = {{ns::kCac, "Signature"}, {ns::kCbc, "ID"}};
constexpr QName kSignatureMethodPath[] = {{ns::kCac, "Signature"}, {ns::kCbc, "SignatureMethod"}};

// The document-wide answers, once per run.
struct KsaCommonMemo {
  // Each optional stays empty until the first context that needs it computes the answer; later
  // contexts of the same run reuse the stored value without walking the document again.
  std::optional<bool> buyer_national_id;  // sub 14
  std::optional<bool> signature_information;  // sub 16
  // Filled through Lazy::get with a computation that returns a RuleResult, because reading the
  // referenced signature ID can fail.
  Lazy<bool> signature_ids;  // sub 17
  std::optional<bool> signature_method;  // sub 18
  // Per document reference: whether its single ID, normalised, is "PIH" (subs 15 to 18);
  // per delivery: whether its single ActualDeliveryDate is not blank (sub 19). Many
  // attachments (dates) may share one reference (delivery) with a long ID (date).
  std::unordered_map<ElementIndex, RuleResult<bool>> previous_hash_reference;
  // Keyed by the cac:Delivery parent of each selected LatestDeliveryDate, so several dates in one
  // delivery read its ActualDeliveryDate once.
  std::unordered_map<ElementIndex, RuleResult<bool>> delivery_dated;
};

// "^(?:[^\p{P}\p{Z}\p{C}]|[.-])": the first character is no punctuation, separator or
// control/other character, or it is "." or "-". Only the first character matters.
bool starts_with_word(std::string_view text) {
  // An empty string has no first character and fails; sub 2 reaches this only after some_non_empty
  // has found a UUID with text.
  if (text.empty()) return false;
  std::size_t at = 0;
  // Only the first code point is decoded; `at` is left just after it and is not read again.
  const char32_t first = text::next_code_point(text, at);
  if (first == U'.' || first == U'-') return true;
  // ICU's general-category mask of that code point: 'a' (Ll) or '7' (Nd) passes, while '{' (Ps), a
  // space (Zs) or a tab (Cc) fails.
  const std::uint32_t mask = U_GET_GC_MASK(static_cast<UChar32>(first));
  return (mask & (U_GC_P_MASK | U_GC_Z_MASK | U_GC_C_MASK)) == 0;
}

// The node's cac:AdditionalDocumentReference children whose ID is `id`: the single
// cbc:ID normalised (MultipleValues for two or more), or any cbc:ID taken as it is.
RuleResult<std::vector<ElementIndex>> references(const XmlView& view, ElementIndex node, std::string_view id,
                                                 bool normalized) {
  std::vector<ElementIndex> out;
  // Only direct children of `node` are examined, in document order.
  for (ElementIndex reference : view.children(node, qname(ns::kCac, "AdditionalDocumentReference"))) {
    const std::span<const ElementIndex> ids = view.children(reference, qname(ns::kCbc, "ID"));
    bool match = false;
    if (normalized) {
      // A reference with two or more cbc:ID children ends the whole search with the error from
      // text_or_empty, even if another reference would have matched.
      ZQ_ASSIGN_OR_RETURN(std::string_view text, fields::text_or_empty(view, ids));
      match = xml::normalized_equals(text, id);
    } else {
      // Exact byte comparison, so an ID with surrounding spaces matches here only in the
      // normalised branch.
      for (ElementIndex i : ids) match = match || view.element(i).text == id;
    }
    if (match) out.push_back(reference);
  }
  return out;
}

// Gathers the Attachment/EmbeddedDocumentBinaryObject nodes of each reference, reference by
// reference, into one list.
std::vector<ElementIndex> binaries(const XmlView& view, std::span<const ElementIndex> references) {
  std::vector<ElementIndex> out;
  for (ElementIndex reference : references) {
    const ElementList some = view.path(reference, kBinaryObject);
    out.insert(out.end(), some.begin(), some.end());
  }
  return out;
}

// A missing mimeCode counts as empty and never matches; one node whose mimeCode normalises to
// text/plain is enough for the whole list.
bool has_plain_mime(const XmlView& view, std::span<const ElementIndex> nodes) {
  for (ElementIndex node : nodes) {
    if (xml::normalized_equals(view.attribute(node, "mimeCode").value_or(""), kPlainMime)) return true;
  }
  return false;
}

// Exact, unnormalised text comparison; one matching node is enough, and an empty list gives false.
bool equals(const XmlView& view, std::span<const ElementIndex> nodes, std::string_view value) {
  for (ElementIndex node : nodes) {
    if (view.element(node).text == value) return true;
  }
  return false;
}

// A B2G transaction: a name of 9 characters, "0", "1" or "2", ..., "1".
bool is_b2g(const XmlView& view) {
  // Every cbc:InvoiceTypeCode in the document is examined, not only the root's; the first whose
  // name fits makes the whole document B2G.
  for (ElementIndex code : view.all(qname(ns::kCbc, "InvoiceTypeCode"))) {
    const std::string_view name = view.attribute(code, "name").value_or("");
    // Example: the name '010000001' has 9 characters, starts with '01' and ends with '1', so it is
    // B2G; '010000000' is not.
    if (text::characters(name) == 9 && name[0] == '0' && (name[1] == '1' || name[1] == '2') &&
        name.back() == '1') {
      return true;
    }
  }
  return false;
}

RuleResult<bool> short_reference_id(const XmlView& view, ElementIndex root, QNamePath path) {
  // An absent ID passes; a present one fails only when longer than kMaxReferenceId, and any
  // failure of singleton_text is passed up unchanged.
  ZQ_ASSIGN_OR_RETURN(std::optional<std::string_view> id, view.singleton_text(view.path(root, path)));
  return !id.has_value() || text::characters(*id) <= kMaxReferenceId;
}

RuleResult<bool> qr_present(Facts& facts, ElementIndex root) {
  const XmlView& view = facts.view();
  // Only transactions for which has_transaction("02") holds need a QR; all others pass.
  if (!facts.has_transaction("02")) return true;
  ZQ_ASSIGN_OR_RETURN(std::vector<ElementIndex> refs, references(view, root, kQr, true));
  if (refs.empty() || binaries(view, refs).empty()) return false;
  // Existence was checked with normalised IDs, but the object text is read only from references
  // whose cbc:ID equals kQr byte for byte.
  ZQ_ASSIGN_OR_RETURN(std::vector<ElementIndex> raw_refs, references(view, root, kQr, false));
  const std::vector<ElementIndex> objects = binaries(view, raw_refs);
  ZQ_ASSIGN_OR_RETURN(std::string_view text, fields::text_or_empty(view, objects));
  if (xml::is_blank(text)) return false;
  return has_plain_mime(view, objects);
}

RuleResult<bool> seller_vat_scheme(const XmlView& view, ElementIndex root) {
  // Without a non-empty seller company ID the check fails before any tax scheme is read.
  if (!fields::some_non_empty(view, view.path(root, fields::kSellerCompanyId))) return false;
  for (ElementIndex scheme : view.path(root, fields::kSellerTaxScheme)) {
    // The single cbc:ID of each seller tax scheme is normalised, so 'VAT' with surrounding spaces
    // matches; one matching scheme is enough.
    ZQ_ASSIGN_OR_RETURN(std::string_view id, fields::text_or_empty(view, view.children(scheme, qname(ns::kCbc, "ID"))));
    if (xml::normalized_equals(id, "VAT")) return true;
  }
  return false;
}

RuleResult<bool> document_passes(Facts& facts, std::uint8_t sub, ElementIndex root) {
  const XmlView& view = facts.view();
  switch (sub) {
    case 0: return short_reference_id(view, root, kOrderId);
    case 1: return short_reference_id(view, root, kContractId);
    case 2: {
      const std::span<const ElementIndex> uuids = view.children(root, qname(ns::kCbc, "UUID"));
      // A missing or empty UUID fails; otherwise only its first character is judged, by
      // starts_with_word.
      if (!fields::some_non_empty(view, uuids)) return false;
      ZQ_ASSIGN_OR_RETURN(std::string_view uuid, fields::text_or_empty(view, uuids));
      return starts_with_word(uuid);
    }
    case 3: return qr_present(facts, root);
    case 4: {
      ZQ_ASSIGN_OR_RETURN(std::vector<ElementIndex> refs, references(view, root, kQr, true));
      // The QR objects found through normalised IDs must satisfy fields::optional_length with
      // bounds 1 and kMaxQr.
      return fields::optional_length(view, binaries(view, refs), 1, kMaxQr);
    }
    case 5: {
      ZQ_ASSIGN_OR_RETURN(std::vector<ElementIndex> refs, references(view, root, kCounter, true));
      // The counter reference must exist, and some AdditionalDocumentReference/UUID under the root
      // must have text; that UUID need not belong to the counter reference.
      return !refs.empty() && fields::some_non_empty(view, view.path(root, kReferenceUuid));
    }
    case 6: {
      // Outside B2G the contract ID is optional; inside it, it must be non-blank.
      if (!is_b2g(view)) return true;
      ZQ_ASSIGN_OR_RETURN(std::string_view id, fields::text_or_empty(view, view.path(root, kContractId)));
      return !xml::is_blank(id);
    }
    case 7: {
      ZQ_ASSIGN_OR_RETURN(std::string_view counter, fields::text_or_empty(view, view.path(root, kReferenceUuid)));
      // Only ASCII digits are accepted: '42' passes and '4a' fails, while an empty text passes
      // because the loop finds no character to reject.
      for (char c : counter) {
        if (!fields::is_ascii_digit(c)) return false;
      }
      return true;
    }
    case 8: {
      const ElementList seller = view.path(root, fields::kSellerCompanyId);
      const ElementList buyer = view.path(root, fields::kBuyerCompanyId);
      // If either side has no non-empty VAT ID, there is nothing to compare and the check passes.
      if (!fields::some_non_empty(view, seller) || !fields::some_non_empty(view, buyer)) return true;
      // A set of the buyer's texts: the seller's are looked up, not compared with each.
      std::unordered_set<std::string_view> buyer_texts;
      for (ElementIndex b : buyer) buyer_texts.insert(view.element(b).text);
      for (ElementIndex s : seller) {
        // Exact text only: seller '123' against buyer '123' fails, but '123' against ' 123'
        // passes.
        if (buyer_texts.contains(view.element(s).text)) return false;
      }
      return true;
    }
    case 9: return seller_vat_scheme(view, root);
    case 10: {
      const ElementList ids = view.path(root, kSellerIds);
      // No seller identification fails; two or more is an error, not a failure.
      if (ids.empty()) return false;
      if (ids.size() > 1) return Err(FailureKind::MultipleValues{});
      const std::string scheme = xml::normalize_space(view.attribute(ids[0], "schemeID").value_or(""));
      // The scheme must have at least 3 characters as well as occur in kSellerSchemeText, so a
      // two-character scheme is rejected even when it occurs in that text.
      return text::characters(scheme) >= 3 && kSellerSchemeText.find(scheme) != std::string_view::npos;
    }
    case 11: {
      ZQ_ASSIGN_OR_RETURN(std::vector<ElementIndex> refs, references(view, root, kPreviousHash, true));
      const std::vector<ElementIndex> objects = binaries(view, refs);
      // The previous-hash reference must exist and at least one of its objects must have text;
      // after that, any object with mimeCode text/plain passes the check.
      if (refs.empty() || !fields::some_non_empty(view, objects)) return false;
      return has_plain_mime(view, objects);
    }
    case 12: return fields::some_non_empty(view, view.children(root, qname(ns::kCbc, "TaxCurrencyCode")));
    default: return true;
  }
}

ElementIndex parent_of(const XmlView& view, ElementIndex element, const char* what) {
  const std::optional<ElementIndex> parent = view.element(element).parent;
  // A context selected by path is expected to have a parent; if it has none, that is an internal
  // error carrying `what`, not a rule outcome.
  if (!parent) throw std::logic_error(what);
  return *parent;
}

// Subs 15 to 18, at an attachment of a document reference.
RuleResult<bool> attachment_passes(Facts& facts, std::uint8_t sub, ElementIndex attachment) {
  const XmlView& view = facts.view();
  // kAttachment selects AdditionalDocumentReference/Attachment, so the parent is the document
  // reference whose ID decides which subs apply.
  const ElementIndex reference = parent_of(view, attachment, "selected attachment has a parent");
  ZQ_ASSIGN_OR_RETURN(const bool pih, kept_in(facts.memo<KsaCommonMemo>().previous_hash_reference, reference,
                                              [&]() -> RuleResult<bool> {
                                                ZQ_ASSIGN_OR_RETURN(std::string_view id,
                                                                    fields::text_or_empty(view, view.children(
                                                                        reference, qname(ns::kCbc, "ID"))));
                                                return xml::normalized_equals(id, kPreviousHash);
                                              }));
  const std::span<const ElementIndex> objects = view.children(attachment, qname(ns::kCbc, "EmbeddedDocumentBinaryObject"));
  const bool filled = fields::some_non_empty(view, objects);
  if (sub == 15) {
    // Sub 15 concerns only previous-hash references: their attachment needs a non-empty object
    // with mimeCode text/plain.
    if (!pih) return true;
    return filled && has_plain_mime(view, objects);
  }
  // Subs 16 to 18 concern the other references, and only in transactions for which
  // has_transaction("02") holds.
  if (pih || !facts.has_transaction("02")) return true;
  KsaCommonMemo& memo = facts.memo<KsaCommonMemo>();
  switch (sub) {
    case 16:
      // An empty attachment fails without the signature being read, so the memo is filled by the
      // first attachment that has content.
      if (!filled) return false;
      if (!memo.signature_information) {
        memo.signature_information = equals(view, view.all_path(kSignatureInformation), kSignatureInformationId);
      }
      return *memo.signature_information;
    case 17:
      // Sub 17 ignores `filled`. It fails unless some cac:Signature/cbc:ID equals kSignatureId
      // exactly and the single ReferencedSignatureID equals it after normalising.
      return memo.signature_ids.get([&]() -> RuleResult<bool> {
        if (!equals(view, view.all_path(kSignatureCbcId), kSignatureId)) return false;
        ZQ_ASSIGN_OR_RETURN(std::string_view referenced,
                            fields::text_or_empty(view, view.all_path(kReferencedSignatureId)));
        return xml::normalized_equals(referenced, kSignatureId);
      });
    default:
      // Sub 18 needs an attachment with content and some cac:Signature/cbc:SignatureMethod exactly
      // equal to kSignatureMethod.
      if (!filled) return false;
      if (!memo.signature_method) {
        memo.signature_method = equals(view, view.all_path(kSignatureMethodPath), kSignatureMethod);
      }
      return *memo.signature_method;
  }
}

RuleResult<ContextList> contexts(Facts& facts, const RuleCheck& check) {
  const XmlView& view = facts.view();
  if (check.sub <= 12) return document_root(view);
  switch (check.sub) {
    case 13: {
      // Without a document root there are no charge contexts; otherwise every cac:AllowanceCharge
      // in the document, at any depth, is one.
      if (document_root(view).empty()) return ContextList{};
      std::span<const ElementIndex> all = view.all(qname(ns::kCac, "AllowanceCharge"));
      return ContextList(all);
    }
    case 14: {
      ContextList out;
      for (ElementIndex category : view.all_path(kTaxCategory)) {
        for (ElementIndex code : view.children(category, qname(ns::kCbc, "TaxExemptionReasonCode"))) {
          const std::string_view text = view.element(code).text;
          // Exact codes only; the break adds a category once even when several of its exemption
          // codes match.
          if (text == "VATEX-SA-EDU" || text == "VATEX-SA-HEA") {
            out.push_back(category);
            break;
          }
        }
      }
      return out;
    }
    case 15:
    case 16:
    case 17:
    // Each attachment is a context for subs 15 to 18; attachment_passes separates previous-hash
    // references from the others by the reference's ID.
    case 18: return view.all_path(kAttachment);
    case 19: return view.all_path(kLatestDeliveryDate);
    case 20: return view.all_path(kBuyerParty);
    default: return ContextList{};
  }
}

RuleResult<bool> passes(Facts& facts, const RuleCheck& check, std::size_t context) {
  const XmlView& view = facts.view();
  if (check.sub <= 12) return document_passes(facts, check.sub, context);
  switch (check.sub) {
    case 13: {
      const std::optional<ElementIndex> parent = view.element(context).parent;
      // Allowances and charges inside cac:Price pass without further checks, as does any context
      // for which has_indicator(context, true) yields false.
      if (parent && view.is(*parent, qname(ns::kCac, "Price"))) return true;
      ZQ_ASSIGN_OR_RETURN(bool charge, facts.has_indicator(context, true));
      if (!charge) return true;
      ZQ_ASSIGN_OR_RETURN(std::string_view reason,
                          fields::text_or_empty(view, view.children(context, qname(ns::kCbc, "AllowanceChargeReasonCode"))));
      // Substring search: an empty reason code is found at position 0 and passes, as do the codes
      // fused in kChargeReasons.
      return kChargeReasons.find(reason) != std::string_view::npos;
    }
    case 14: {
      KsaCommonMemo& memo = facts.memo<KsaCommonMemo>();
      if (!memo.buyer_national_id) {
        bool found = false;
        for (ElementIndex id : view.all_path(fields::kBuyerIds)) {
          // schemeID must be exactly 'NAT', without normalising, and a missing attribute compares
          // unequal; the answer ignores the tax category and is the same at every context.
          found = found || view.attribute(id, "schemeID") == std::optional<std::string_view>("NAT");
        }
        memo.buyer_national_id = found;
      }
      return *memo.buyer_national_id;
    }
    case 15:
    case 16:
    case 17:
    case 18: return attachment_passes(facts, check.sub, context);
    case 19: {
      // The result is keyed by the cac:Delivery, so each delivery's ActualDeliveryDate is read
      // once, however many LatestDeliveryDate contexts it has.
      const ElementIndex delivery = parent_of(view, context, "selected delivery date has a parent");
      return kept_in(facts.memo<KsaCommonMemo>().delivery_dated, delivery, [&]() -> RuleResult<bool> {
        ZQ_ASSIGN_OR_RETURN(std::string_view date, fields::text_or_empty(view, view.children(
                                                       delivery, qname(ns::kCbc, "ActualDeliveryDate"))));
        return !xml::is_blank(date);
      });
    }
    case 20:
      // Only transactions for which has_transaction("01") holds need a non-empty buyer
      // RegistrationName; all others pass.
      return !facts.has_transaction("01") || fields::some_non_empty(view, view.path(context, kBuyerName));
    default: return true;
  }
}

}  // namespace

// Binds this file's context selector and predicate into the family.
const Family kKsaCommon{&contexts, &passes};

}  // namespace zerqana::rules::families
