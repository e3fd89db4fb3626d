// Family 12, KSA buyer checks: 31 rows of stage ksa on the buyer party and address, field
// lengths, simplified and summary invoice restrictions, line amounts of tax invoices and
// the references of credit and debit notes.
//
// Most rows are evaluated at every qualifying invoice type code (or at the buyer's SA
// country) while their check reads only document-wide paths: the answer is the same at
// every context. Those answers are kept once per run (memo below), so a document with
// many type codes costs one evaluation per row, not one per type code. Only the rows
// that read their context (payment means codes, payment means notes, billing references
// and the `name` attribute tests) are evaluated per context.
#include <algorithm>
#include <array>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "invoice/validation/business_rules/code_lists.h"
#include "invoice/validation/business_rules/contexts.h"
#include "invoice/validation/business_rules/facts.h"
#include "invoice/validation/business_rules/family.h"
#include "invoice/validation/business_rules/rule_text.h"
#include "invoice/xml/nav.h"

namespace zerqana::rules {
namespace {

namespace ns = zerqana::xml::ns;

// Runs the 31 KSA buyer checks over the invoice XML: contexts picks, per sub-index, the elements a
// row is evaluated at, and passes evaluates one context. Sub-indices 15, 19, 21, 22, 23, 26 and 29
// read their own context element; every other sub goes to document_check. That answer is stored in
// the per-run DocumentChecks memo and reused at every later context. guarded_out lets a row pass
// without reading anything when the invoice is not of the kind the row covers, and repeats counts
// sub 15 once per qualifying type code. kUnbounded serves as the "no upper limit" maximum of
// length.
constexpr std::size_t kUnbounded = std::numeric_limits<std::size_t>::max();
// Sizes the DocumentChecks answer array, which passes indexes directly by check.sub, so every
// sub-index must stay below 31.
constexpr std::size_t kSubs = 31;

using code_lists::kKsaPaymentMeansCodes;
using code_lists::kNamedBuyerReasons;

constexpr QName kBuyerParty[] = {{ns::kCac, "AccountingCustomerParty"}, {ns::kCac, "Party"}};
constexpr QName kBuyerName[] = {{ns::kCac, "AccountingCustomerParty"},
                                {ns::kCac, "Party"},
                                {ns::kCac, "PartyLegalEntity"},
                                {ns::kCbc, "RegistrationName"}};
constexpr QName kBuyerCountry[] = {{ns::kCac, "AccountingCustomerParty"},
                                   {ns::kCac, "Party"},
                                   {ns::kCac, "PostalAddress"},
                                   {ns::kCac, "Country"}};
constexpr QName kBuyerCountryCode[] = {{ns::kCac, "AccountingCustomerParty"},
                                       {ns::kCac, "Party"},
                                       {ns::kCac, "PostalAddress"},
                                       {ns::kCac, "Country"},
                                       {ns::kCbc, "IdentificationCode"}};
constexpr QName kBuyerVatNumber[] = {{ns::kCac, "AccountingCustomerParty"},
                                     {ns::kCac, "Party"},
                                     {ns::kCac, "PartyTaxScheme"},
                                     {ns::kCbc, "CompanyID"}};
constexpr QName kSellerDistrict[] = {{ns::kCac, "AccountingSupplierParty"},
                                     {ns::kCac, "Party"},
                                     {ns::kCac, "PostalAddress"},
                                     {ns::kCbc, "CitySubdivisionName"}};
constexpr QName kPaymentMeansCode[] = {{ns::kCac, "PaymentMeans"}, {ns::kCbc, "PaymentMeansCode"}};
constexpr QName kPaymentNote[] = {
    {ns::kCac, "PaymentMeans"}, {ns::kCac, "PayeeFinancialAccount"}, {ns::kCbc, "PaymentNote"}};
constexpr QName kPaymentAccount[] = {
    {ns::kCac, "PaymentMeans"}, {ns::kCac, "PayeeFinancialAccount"}, {ns::kCbc, "ID"}};
constexpr QName kInstructionNote[] = {{ns::kCac, "PaymentMeans"}, {ns::kCbc, "InstructionNote"}};
constexpr QName kActualDeliveryDate[] = {{ns::kCac, "Delivery"}, {ns::kCbc, "ActualDeliveryDate"}};
constexpr QName kLineTaxAmount[] = {{ns::kCac, "TaxTotal"}, {ns::kCbc, "TaxAmount"}};
constexpr QName kLineRoundingAmount[] = {{ns::kCac, "TaxTotal"}, {ns::kCbc, "RoundingAmount"}};
constexpr QName kReferenceId[] = {{ns::kCac, "InvoiceDocumentReference"}, {ns::kCbc, "ID"}};
constexpr QName kReasonCode[] = {{ns::kCac, "TaxTotal"},
                                 {ns::kCac, "TaxSubtotal"},
                                 {ns::kCac, "TaxCategory"},
                                 {ns::kCbc, "TaxExemptionReasonCode"}};
constexpr QName kRegistrationName[] = {{ns::kCac, "PartyLegalEntity"}, {ns::kCbc, "RegistrationName"}};

// The buyer's postal address field of that local name.
std::array<QName, 4> buyer_address(std::string_view local_name) {
  return {QName{ns::kCac, "AccountingCustomerParty"}, QName{ns::kCac, "Party"},
          QName{ns::kCac, "PostalAddress"}, QName{ns::kCbc, local_name}};
}

// ---- Shared reads.

// The single node's text has min to max characters; no node passes unless required.
RuleResult<bool> length(const XmlView& view, QNamePath path, std::size_t min, std::size_t max, bool required) {
  const ElementList nodes = view.all_path(path);
  // With no node, a required field fails and an optional one passes, so optional rows only
  // constrain a field that is present.
  if (nodes.empty()) return !required;
  // Two or more nodes give an error instead of true or false. For example, two RegistrationName
  // nodes make length fail with MultipleValues.
  if (nodes.size() > 1) return Err(FailureKind::MultipleValues{});
  const std::size_t n = text::characters(view.element(nodes[0]).text);
  // Both bounds are inclusive: with min 1 and max 127, a text of 127 characters passes and one of
  // 128 fails.
  return min <= n && n <= max;
}

RuleResult<bool> nonempty_normalized(const XmlView& view, std::span<const ElementIndex> nodes) {
  // Unlike length, an absent node fails here, and a whitespace-only text also fails because of
  // is_blank.
  if (nodes.empty()) return false;
  if (nodes.size() > 1) return Err(FailureKind::MultipleValues{});
  return !xml::is_blank(view.element(nodes[0]).text);
}

bool has_nonempty_text(const XmlView& view, std::span<const ElementIndex> nodes) {
  // Tests raw text, so whitespace counts as content here, unlike nonempty_normalized. An empty
  // span gives false.
  return std::any_of(nodes.begin(), nodes.end(), [&](ElementIndex n) { return !view.element(n).text.empty(); });
}

std::string_view name_of(const XmlView& view, ElementIndex element) {
  // A missing name attribute reads as empty, so every prefix or position test on it fails.
  return view.attribute(element, "name").value_or("");
}

// The characters (code points) of a text, for tests by position.
std::u32string characters_of(std::string_view value) {
  std::u32string out;
  // next_code_point advances at itself, which is what lets this loop end.
  for (std::size_t at = 0; at < value.size();) out.push_back(text::next_code_point(value, at));
  return out;
}

// ---- Contexts.

ContextList type_codes_where(const XmlView& view, bool (*qualifies)(std::string_view name)) {
  ContextList out;
  // Type codes are found anywhere in the document, in document order, and filtered by their name
  // attribute, not by their text.
  for (ElementIndex code : view.all(qname(ns::kCbc, "InvoiceTypeCode"))) {
    if (qualifies(name_of(view, code))) out.push_back(code);
  }
  return out;
}

bool tax_or_simplified(std::string_view name) { return name.starts_with("01") || name.starts_with("02"); }
bool tax(std::string_view name) { return name.starts_with("01"); }
bool simplified(std::string_view name) { return name.starts_with("02"); }
bool export_invoice(std::string_view name) {
  const std::u32string c = characters_of(name);
  // Tests the fifth character (index 4). For example, "0100100" has '1' there and qualifies; a
  // name shorter than five characters never does.
  return c.size() >= 5 && c[4] == U'1';
}

// Element 0 is an invoice whose type code child reads one of the codes.
bool invoice_of_type(const XmlView& view, std::initializer_list<std::string_view> codes) {
  // A non-invoice root qualifies for nothing, so rows 18 to 24 get no contexts on such a document.
  if (!is_invoice_root(view)) return false;
  for (ElementIndex code : view.children(0, qname(ns::kCbc, "InvoiceTypeCode"))) {
    const std::string_view text = view.element(code).text;
    // Matches the element text exactly, with no trimming, so " 388" does not count.
    if (std::find(codes.begin(), codes.end(), text) != codes.end()) return true;
  }
  return false;
}

ContextList every(const XmlView& view, std::string_view local_name) {
  // Every cac element of that local name at any depth, not only the root's children.
  const std::span<const ElementIndex> all = view.all(ns::kCac, local_name);
  return ContextList(all);
}

RuleResult<ContextList> contexts(Facts& facts, const RuleCheck& check) {
  const XmlView& view = facts.view();
  const std::uint8_t sub = check.sub;
  if (sub <= 5) {
    ContextList out;
    for (ElementIndex country : view.all_path(kBuyerCountry)) {
      for (ElementIndex code : view.children(country, qname(ns::kCbc, "IdentificationCode"))) {
        // Only a buyer country with an IdentificationCode reading exactly "SA" is a context. The
        // break keeps a country with two such codes from being added twice.
        if (view.element(code).text == "SA") {
          out.push_back(country);
          break;
        }
      }
    }
    return out;
  }
  // Listed once here; repeats multiplies this list by the number of tax or simplified type codes.
  if (sub == 15) return view.all_path(kPaymentMeansCode);  // once per type code (repeats)
  if (sub == 18) {
    // Row 18 needs the root type code text 388, and is then evaluated at each type code whose name
    // starts with 01.
    return invoice_of_type(view, {"388"}) ? type_codes_where(view, tax) : ContextList{};
  }
  if (sub >= 19 && sub <= 24) {
    if (!invoice_of_type(view, {"381", "383"})) return ContextList{};
    switch (sub) {
      case 19: return every(view, "PaymentMeans");
      // Sub 20 yields the root only when there is no PaymentMeans at all. document_check returns
      // false for it, so the mere presence of this context is the failure. Sub 24 works the same
      // way for BillingReference.
      case 20: return view.all(qname(ns::kCac, "PaymentMeans")).empty() ? ContextList{0} : ContextList{};
      case 21: return view.all_path(kInstructionNote);
      case 22: case 23: return every(view, "BillingReference");
      default: return view.all(qname(ns::kCac, "BillingReference")).empty() ? ContextList{0} : ContextList{};
    }
  }
  if (sub >= 25 && sub <= 28) return type_codes_where(view, simplified);
  if (sub == 29) return type_codes_where(view, export_invoice);
  if (sub == 30) return view.all_path(kBuyerVatNumber);
  // Falls through for subs 6 to 14, 16 and 17, which are evaluated at each type code of a tax or
  // simplified invoice.
  return type_codes_where(view, tax_or_simplified);  // 6 to 14, 16, 17
}

// ---- Checks that read only the document.

RuleResult<bool> sa_address_complete(const XmlView& view) {
  for (std::string_view field : {"StreetName", "BuildingNumber", "PostalZone", "CityName", "CitySubdivisionName"}) {
    // Stops at the first blank or missing field, in this order, before the country code is looked
    // at.
    ZQ_ASSIGN_OR_RETURN(std::optional<std::string_view> text, view.singleton_text(view.all_path(buyer_address(field))));
    if (xml::is_blank(text.value_or(""))) return false;
  }
  return nonempty_normalized(view, view.all_path(kBuyerCountryCode));
}

RuleResult<bool> postal_zone_five_digits(const XmlView& view) {
  ZQ_ASSIGN_OR_RETURN(std::optional<std::string_view> zone,
                      view.singleton_text(view.all_path(buyer_address("PostalZone"))));
  // Size is counted in bytes, so only exactly five ASCII digits pass. "12345" passes; "1234" and
  // "1234 " fail.
  if (!zone || (zone)->size() != 5) return false;
  return std::all_of((zone)->begin(), (zone)->end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Every line carries a non-empty amount at that path below it.
bool every_line_has(const XmlView& view, QNamePath amount) {
  // A document without lines passes; each line needs at least one non-empty amount at the path.
  for (ElementIndex line : view.all(qname(ns::kCac, "InvoiceLine"))) {
    if (!has_nonempty_text(view, view.path(line, amount))) return false;
  }
  return true;
}

RuleResult<bool> foreign_address_complete(const XmlView& view) {
  const auto street = buyer_address("StreetName");
  const auto city = buyer_address("CityName");
  for (QNamePath path : {QNamePath(street), QNamePath(city), QNamePath(kBuyerCountryCode)}) {
    // Each of street, city and country code must be a single node with at least one character. The
    // first failure or error is returned unchanged.
    RuleResult<bool> given = length(view, path, 1, kUnbounded, true);
    if (!given || !*given) return given;
  }
  return true;
}

RuleResult<bool> buyer_named_for_reason(const XmlView& view) {
  const ElementList codes = view.all_path(kReasonCode);
  // No exemption reason code means no requirement. A single code outside kNamedBuyerReasons also
  // lifts the requirement, so the buyer name is demanded only when every code is in that list.
  if (codes.empty()) return true;
  for (ElementIndex code : codes) {
    if (kNamedBuyerReasons.find(view.element(code).text) == std::string_view::npos) return true;
  }
  return has_nonempty_text(view, view.all_path(kBuyerName));
}

RuleResult<bool> summary_buyer_named(const XmlView& view) {
  const ElementList parties = view.all_path(kBuyerParty);
  std::vector<ElementIndex> kept;
  for (ElementIndex name : view.all_path(kRegistrationName)) {
    for (std::optional<ElementIndex> up = view.element(name).parent; up; up = view.element(*up).parent) {
      // binary_search assumes the buyer parties come in ascending index order. A RegistrationName
      // is kept when any ancestor is a buyer Party, whatever the depth.
      if (std::binary_search(parties.begin(), parties.end(), *up)) {
        kept.push_back(name);
        break;
      }
    }
  }
  return nonempty_normalized(view, kept);
}

// Whether the row's guard lets its check be skipped: the tax invoice rows look only at tax
// invoices, the simplified ones only at simplified invoices, the summary ones only at
// summary invoices.
bool guarded_out(Facts& facts, std::uint8_t sub) {
  switch (sub) {
    case 0: case 1: case 2: case 4: case 6: case 7: case 8: case 10: case 11: case 16: case 30:
      // Returning true from guarded_out makes document_check pass the row without reading the
      // document.
      return !facts.has_transaction("01");
    case 9: case 13:
      return !facts.is_simplified();
    case 5: case 28:
      return !facts.has_summary();
    default:
      return false;
  }
}

RuleResult<bool> document_check(Facts& facts, std::uint8_t sub) {
  if (guarded_out(facts, sub)) return true;
  const XmlView& view = facts.view();
  const auto district = buyer_address("CitySubdivisionName");
  const auto street = buyer_address("StreetName");
  const auto city = buyer_address("CityName");
  switch (sub) {
    case 0: return sa_address_complete(view);
    case 1: return length(view, district, 1, kUnbounded, true);
    case 2: return length(view, district, 0, 127, false);
    // Row 3 reads the seller's district and has no guard, so it applies to every type code it is
    // evaluated at.
    case 3: return length(view, kSellerDistrict, 1, 127, false);
    case 4: return postal_zone_five_digits(view);
    case 5:
      // Counts delivery dates anywhere in the document; both kinds must appear at least once.
      return facts.count(ns::kCbc, "ActualDeliveryDate") > 0 && facts.count(ns::kCbc, "LatestDeliveryDate") > 0;
    case 6: return every_line_has(view, kLineTaxAmount);
    case 7: return length(view, street, 1, 1000, true);
    case 8: return length(view, city, 1, kUnbounded, true);
    case 9: return length(view, kBuyerName, 0, 1000, false);
    case 10: return length(view, kBuyerName, 1, 1000, false);
    case 11: return every_line_has(view, kLineRoundingAmount);
    case 12: return length(view, kPaymentNote, 1, 1000, false);
    case 13: return length(view, street, 0, 1000, false);
    case 14: return length(view, city, 0, 127, false);
    case 16: return foreign_address_complete(view);
    case 17: return length(view, kPaymentAccount, 0, 127, false);
    case 18: {
      ZQ_ASSIGN_OR_RETURN(std::optional<std::string_view> date,
                          view.singleton_text(view.all_path(kActualDeliveryDate)));
      return !xml::is_blank(date.value_or(""));
    }
    // Contexts yield these rows only when PaymentMeans or BillingReference is missing, so reaching
    // here is always a failure.
    case 20: case 24: return false;
    case 25: return buyer_named_for_reason(view);
    case 27: {
      const std::span<const ElementIndex> signatures = view.all(qname(ns::kCac, "Signature"));
      return has_nonempty_text(view, signatures);
    }
    case 28: return summary_buyer_named(view);
    default:  // 30
      return nonempty_normalized(view, view.all_path(kBuyerVatNumber));
  }
}

struct DocumentChecks {
  // Empty until a sub's first evaluation; errors are stored and replayed like any other answer.
  std::array<std::optional<RuleResult<bool>>, kSubs> answers;
};

// ---- Checks that read their context.

RuleResult<bool> simplified_without_self_billing(const XmlView& view, ElementIndex code) {
  const std::u32string c = characters_of(name_of(view, code));
  // Needs at least seven characters: positions 2 to 5 must each be '0' or '1', and position 6 must
  // be '0'. For example, "0200000" passes and "0200001" fails.
  if (c.size() < 7) return false;
  for (std::size_t i = 2; i < 6; ++i) {
    if (c[i] != U'0' && c[i] != U'1') return false;
  }
  return c[6] == U'0';
}

RuleResult<bool> reference_length(const XmlView& view, ElementIndex reference) {
  const ElementList ids = view.path(reference, kReferenceId);
  if (ids.empty()) return true;
  if (ids.size() > 1) return Err(FailureKind::MultipleValues{});
  const std::size_t n = text::characters(view.element(ids[0]).text);
  // The reference ID is optional, but when present it needs 1 to 5000 characters.
  return 1 <= n && n <= 5000;
}

RuleResult<bool> passes(Facts& facts, const RuleCheck& check, std::size_t context) {
  const XmlView& view = facts.view();
  switch (check.sub) {
    case 15:
      return code_lists::listed(kKsaPaymentMeansCodes, view.element(context).text);
    case 19:
      // Only the presence of an InstructionNote is checked, so an empty one passes.
      return !view.children(context, qname(ns::kCbc, "InstructionNote")).empty();
    case 21: {
      const std::size_t n = text::characters(view.element(context).text);
      return 1 <= n && n <= 1000;
    }
    case 22:
      return has_nonempty_text(view, view.path(context, kReferenceId));
    case 23:
      return reference_length(view, context);
    case 26:
      return simplified_without_self_billing(view, context);
    case 29: {
      const std::u32string c = characters_of(name_of(view, context));
      // Fails only when a seventh character exists and is '1'; shorter names pass.
      return !(c.size() >= 7 && c[6] == U'1');
    }
    default: {
      // The answer is shared by every context of the sub. This holds because document_check reads
      // only the document, never the context.
      std::optional<RuleResult<bool>>& answer = facts.memo<DocumentChecks>().answers[check.sub];
      if (!answer) answer.emplace(document_check(facts, check.sub));
      return *answer;
    }
  }
}

// Sub-index 15 stands for the payment means codes once for each type code of a tax or
// simplified invoice.
RuleResult<std::size_t> repeats(Facts& facts, const RuleCheck& check) {
  if (check.sub != 15) return std::size_t{1};
  // For example, two type codes named 0100000 and 0200000 make sub 15 count twice; a document
  // without such codes counts it zero times.
  return type_codes_where(facts.view(), tax_or_simplified).size();
}

}  // namespace

// Registers contexts, passes and repeats as this family's three entry points.
const Family families::kKsaBuyer{&contexts, &passes, &repeats};

}  // namespace zerqana::rules
