// The structural family (tags 0 to 6) and the shared predicates of structural.h.
#include "invoice/validation/business_rules/structural.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "invoice/validation/business_rules/contexts.h"
#include "invoice/validation/business_rules/facts.h"
#include "invoice/validation/business_rules/rule.h"
#include "invoice/validation/business_rules/rule_text.h"
#include "invoice/validation/business_rules/whitespace.h"

namespace zerqana::rules {
namespace {

namespace ns = zerqana::xml::ns;

// Compared, in is_vat, with a TaxScheme cbc:ID after that ID is upper-cased and its XML white
// space normalised, so " vat " matches.
constexpr std::string_view kVat = "VAT";
// The transaction-code prefix given to Facts::has_transaction by the kPaymentMeansCode
// requirement.
constexpr std::string_view kTaxInvoiceCode = "01";
// Limit on each text piece of a root cbc:Note, counted in characters rather than bytes.
constexpr std::size_t kMaxNoteCharacters = 1000;

// Element paths followed from a context; this one takes the document-level allowances and charges,
// one step below the root.
constexpr QName kAllowanceCharge[] = {{ns::kCac, "AllowanceCharge"}};
constexpr QName kInvoiceLineAllowanceCharge[] = {{ns::kCac, "InvoiceLine"}, {ns::kCac, "AllowanceCharge"}};
constexpr QName kCreditNoteLineAllowanceCharge[] = {{ns::kCac, "CreditNoteLine"},
                                                    {ns::kCac, "AllowanceCharge"}};
// Path from a line context to its item name, read by item_name_not_digits.
constexpr QName kItemName[] = {{ns::kCac, "Item"}, {ns::kCbc, "Name"}};
constexpr QName kItemClassifiedTaxCategory[] = {{ns::kCac, "Item"}, {ns::kCac, "ClassifiedTaxCategory"}};

// Looks at direct children only and stops at the first match; the child's text is not checked, so
// an empty child counts.
bool has_child(const XmlView& view, ElementIndex element, std::string_view namespace_uri,
               std::string_view local_name) {
  for (ElementIndex child : view.element(element).children) {
    if (view.is(child, namespace_uri, local_name)) return true;
  }
  return false;
}

// The text of the single node, the empty text for none, MultipleValues for more.
RuleResult<std::string_view> single_text_or_empty(const XmlView& view,
                                                  std::span<const ElementIndex> nodes) {
  ZQ_ASSIGN_OR_RETURN(std::optional<std::string_view> text, view.singleton_text(nodes));
  return text.value_or(std::string_view());
}

// ---- Requirements with more than a line of logic.

RuleResult<bool> length_within(const XmlView& view, std::span<const ElementIndex> nodes,
                               std::uint64_t min, std::uint64_t max) {
  // An absent node passes and two or more fail with MultipleValues. Length counts characters: "é"
  // is one character and two bytes, so min 1, max 1 passes.
  if (nodes.empty()) return true;
  if (nodes.size() > 1) return Err(FailureKind::MultipleValues{});
  const std::size_t n = text::characters(view.element(nodes[0]).text);
  return min <= n && n <= max;
}

// Nodes without the attribute are skipped. If no node has it, the check passes. If two nodes have
// it, the result is MultipleValues, even when both values are short.
RuleResult<bool> attribute_within(const XmlView& view, std::span<const ElementIndex> nodes,
                                  std::string_view attribute, std::uint64_t max) {
  std::optional<std::string_view> value;
  for (ElementIndex node : nodes) {
    std::optional<std::string_view> v = view.attribute(node, attribute);
    if (!v) continue;
    if (value) return Err(FailureKind::MultipleValues{});
    value = v;
  }
  return !value || text::characters(*value) <= max;
}

// Passes on any InvoiceTypeCode or CreditNoteTypeCode child with non-empty text. The text is not
// trimmed, so white space alone counts.
bool has_type_code(const XmlView& view, ElementIndex context) {
  for (std::string_view name : {std::string_view("InvoiceTypeCode"), std::string_view("CreditNoteTypeCode")}) {
    for (ElementIndex code : view.children(context, ns::kCbc, name)) {
      if (!view.element(code).text.empty()) return true;
    }
  }
  return false;
}

// Ignores the context and reads the invoice root's notes; a credit-note root always passes. Each
// text piece is measured on its own.
bool notes_within_length(const XmlView& view) {
  if (!is_invoice_root(view)) return true;
  for (ElementIndex note : view.children(0, qname(ns::kCbc, "Note"))) {
    for (std::string_view piece : view.element(note).text_pieces) {
      if (text::characters(piece) > kMaxNoteCharacters) return false;
    }
  }
  return true;
}

bool tax_totals_in_tax_currency(const XmlView& view, ElementIndex context) {
  const std::span<const ElementIndex> currencies = view.children(context, qname(ns::kCbc, "TaxCurrencyCode"));
  // Without a tax currency code there is nothing to compare, so the rule passes.
  if (currencies.empty()) return true;
  // Several codes (schema-invalid) are sorted once, so that many codes and many amounts cost
  // their sum, not their product; a document has one.
  const std::string_view first = view.element(currencies.front()).text;
  std::vector<std::string_view> texts;
  if (currencies.size() > 1) {
    texts.reserve(currencies.size());
    for (ElementIndex currency : currencies) texts.push_back(view.element(currency).text);
    std::sort(texts.begin(), texts.end());
  }
  const auto is_tax_currency = [&](std::string_view value) {
    return texts.empty() ? value == first : std::binary_search(texts.begin(), texts.end(), value);
  };
  for (ElementIndex total : view.children(context, qname(ns::kCac, "TaxTotal"))) {
    // A total that has subtotals is not checked here. A total without subtotals must hold at least
    // one TaxAmount. A TaxAmount with no currencyID attribute passes.
    if (has_child(view, total, ns::kCac, "TaxSubtotal")) continue;
    const std::span<const ElementIndex> amounts = view.children(total, qname(ns::kCbc, "TaxAmount"));
    if (amounts.empty()) return false;
    for (ElementIndex amount : amounts) {
      const std::optional<std::string_view> id = view.attribute(amount, "currencyID");
      if (id && !is_tax_currency(*id)) return false;
    }
  }
  return true;
}

// Fails when there is no InvoicedQuantity, or when some text piece is exactly "0". The comparison
// is on the raw bytes, so "0.00" and " 0" pass.
bool has_invoiced_quantity(const XmlView& view, ElementIndex context) {
  const std::span<const ElementIndex> quantities = view.children(context, qname(ns::kCbc, "InvoicedQuantity"));
  if (quantities.empty()) return false;
  for (ElementIndex quantity : quantities) {
    for (std::string_view piece : view.element(quantity).text_pieces) {
      if (piece == "0") return false;
    }
  }
  return true;
}

// A missing name reads as empty, which DIGITS rejects, so the rule passes. "123" fails, as do
// digits of any other script.
RuleResult<bool> item_name_not_digits(const XmlView& view, ElementIndex context) {
  ZQ_ASSIGN_OR_RETURN(std::string_view name, single_text_or_empty(view, view.path(context, kItemName)));
  return !digits::DIGITS.matches(name);
}

// An error from is_vat is returned at once. If id_must_hold_text is false, any cbc:ID child of a
// VAT node is enough, even an empty one.
RuleResult<bool> has_vat_category_id(const XmlView& view, std::span<const ElementIndex> nodes,
                                 bool id_must_hold_text) {
  for (ElementIndex node : nodes) {
    RuleResult<bool> vat = structural::is_vat(view, node);
    if (!vat) return vat;
    if (!*vat) continue;
    for (ElementIndex id : view.children(node, qname(ns::kCbc, "ID"))) {
      if (!id_must_hold_text || !view.element(id).text.empty()) return true;
    }
  }
  return false;
}

// A VAT category passes with a Percent child. Without one, it passes when its single ID is "O"
// after white-space normalisation; two IDs give MultipleValues.
RuleResult<bool> has_vat_rate(const XmlView& view, ElementIndex context) {
  for (ElementIndex category : view.children(context, qname(ns::kCac, "TaxCategory"))) {
    RuleResult<bool> vat = structural::is_vat(view, category);
    if (!vat) return vat;
    if (!*vat) continue;
    if (has_child(view, category, ns::kCbc, "Percent")) return true;
    ZQ_ASSIGN_OR_RETURN(std::string_view id, single_text_or_empty(view, view.children(category, qname(ns::kCbc, "ID"))));
    if (xml::normalized_equals(id, "O")) return true;
  }
  return false;
}

RuleResult<bool> has_line_vat_category(const XmlView& view, ElementIndex context) {
  for (ElementIndex category : view.path(context, kItemClassifiedTaxCategory)) {
    // Two or more TaxScheme children fail with MultipleValues, checked before the VAT test looks
    // at them.
    if (view.children(category, qname(ns::kCac, "TaxScheme")).size() > 1) {
      return Err(FailureKind::MultipleValues{});
    }
    RuleResult<bool> vat = structural::is_vat(view, category);
    if (!vat) return vat;
    if (*vat && has_child(view, category, ns::kCbc, "ID")) return true;
  }
  return false;
}

// ---- The family: contexts by kind, and the allowance and charge gate before the
// requirement.

RuleResult<ContextList> structural_contexts(Facts& facts, const RuleCheck& check) {
  const XmlView& view = facts.view();
  // The rule's tag selects the context kind; a tag outside the enum falls through to an empty list
  // below.
  switch (static_cast<StructuralContext>(check.tag)) {
    case StructuralContext::kRoot:
      // Element 0 is the root, so an empty view yields no context.
      return view.size() > 0 ? ContextList{0} : ContextList{};
    case StructuralContext::kAnyPath:
      return view.all_path(check.context_path);
    case StructuralContext::kInvoicePath:
      return is_invoice_root(view) ? view.path(0, check.context_path) : ContextList{};
    case StructuralContext::kLines:
      return lines(view);
    case StructuralContext::kDocumentAllowanceCharges:
      return view.path(0, kAllowanceCharge);
    case StructuralContext::kInvoiceLineAllowanceCharges:
      return view.all_path(kInvoiceLineAllowanceCharge);
    case StructuralContext::kLineAllowanceCharges:
      // Line allowances and charges of both invoice lines and credit-note lines.
      return joined(view.all_path(kInvoiceLineAllowanceCharge), view.all_path(kCreditNoteLineAllowanceCharge));
  }
  return ContextList{};
}

// Whether a structural rule looks at this context at all (kinds 4 to 6 tell allowances
// from charges by their indicator); a context it does not apply to passes.
RuleResult<bool> applies(Facts& facts, const RuleCheck& check, ElementIndex context) {
  const XmlView& view = facts.view();
  // These are lambdas so that an indicator is read only when a branch needs it.
  const auto charge = [&] { return facts.has_indicator(context, true); };
  const auto allowance = [&] { return facts.has_indicator(context, false); };
  switch (static_cast<StructuralContext>(check.tag)) {
    // Sub 1 is a charge rule and applies exactly when the indicator marks a charge. Any other sub
    // applies to allowances: a charge is skipped, otherwise the false indicator decides. Example:
    // sub 0 with "true" gives false, so the rule is skipped.
    case StructuralContext::kDocumentAllowanceCharges: {
      RuleResult<bool> is_charge = charge();
      if (!is_charge || check.sub == 1) return is_charge;
      if (*is_charge) return false;
      return allowance();
    }
    case StructuralContext::kInvoiceLineAllowanceCharges:
      return charge();
    case StructuralContext::kLineAllowanceCharges: {
      RuleResult<bool> is_allowance = allowance();
      if (!is_allowance || !*is_allowance) return is_allowance;
      // A context reached through a line path always has a line as its parent.
      const ElementIndex line = *view.element(context).parent;
      // Allowances on a credit-note line apply. On an invoice line directly under the document
      // root they do not. Elsewhere they apply unless the charge indicator also matches.
      if (!view.is(line, qname(ns::kCac, "InvoiceLine"))) return true;
      const std::optional<ElementIndex> holder = view.element(line).parent;
      if (holder && view.is_document_root(*holder)) return false;
      RuleResult<bool> is_charge = charge();
      if (!is_charge) return is_charge;
      return !*is_charge;
    }
    default:
      return true;
  }
}

// An error from the gate is passed on. A context the rule does not apply to counts as a pass. Only
// an applying context reaches the requirement.
RuleResult<bool> structural_passes(Facts& facts, const RuleCheck& check, ElementIndex context) {
  RuleResult<bool> gate = applies(facts, check, context);
  if (!gate || !*gate) return gate ? RuleResult<bool>(true) : gate;
  return check.requirement.passes(facts, context);
}

}  // namespace

RuleResult<bool> Requirement::passes(Facts& facts, std::size_t context) const {
  const XmlView& view = facts.view();
  // The path is resolved lazily, only for the kinds that read it.
  const auto nodes = [&] { return view.path(context, path); };
  switch (kind) {
    case Kind::kPresent:
      return !nodes().empty();
    case Kind::kNonEmpty:
      for (ElementIndex node : nodes()) {
        if (!view.element(node).text.empty()) return true;
      }
      return false;
    case Kind::kLength:
      return length_within(view, nodes(), min, max);
    case Kind::kAttributeLength:
      return attribute_within(view, nodes(), attribute, max);
    case Kind::kTwoDecimals:
      return structural::scale(view, nodes());
    case Kind::kTypeCode:
      return has_type_code(view, context);
    case Kind::kNoteLength:
      return notes_within_length(view);
    case Kind::kHasLine:
      return has_child(view, context, ns::kCac, "InvoiceLine") ||
             has_child(view, context, ns::kCac, "CreditNoteLine");
    case Kind::kTaxCurrencyTotal:
      return tax_totals_in_tax_currency(view, context);
    case Kind::kInvoicedQuantity:
      return has_invoiced_quantity(view, context);
    case Kind::kNameNotDigits:
      return item_name_not_digits(view, context);
    case Kind::kVatCategoryId:
      return has_vat_category_id(view, nodes(), non_empty_id != 0);
    case Kind::kVatRate:
      return has_vat_rate(view, context);
    case Kind::kLineVatCategory:
      return has_line_vat_category(view, context);
    case Kind::kNameAndValue:
      return has_child(view, context, ns::kCbc, "Name") && has_child(view, context, ns::kCbc, "Value");
    case Kind::kPaymentMeansCode:
      // Only a document carrying the "01" transaction code needs a PaymentMeansCode child; other
      // documents pass.
      return !facts.has_transaction(kTaxInvoiceCode) ||
             has_child(view, context, ns::kCbc, "PaymentMeansCode");
  }
  // Reached only by a kind outside the enum, which fails.
  return false;
}

namespace digits {
bool Digits::matches(std::string_view text) const {
  // Empty text is not digits. Otherwise each code point is decoded in turn, and the first non-Nd
  // one fails the test.
  if (text.empty()) return false;
  for (std::size_t at = 0; at < text.size();) {
    if (!text::is_decimal_digit(text::next_code_point(text, at))) return false;
  }
  return true;
}
}  // namespace digits

namespace structural {

bool holds_transaction_code(std::string_view value, std::string_view prefix, std::string_view tail) {
  // Searching again from at + 1 tries every occurrence of the prefix, overlapping ones included.
  // Example: "X0112345" with prefix "01" matches at byte 1, and the five digits after it satisfy
  // "ddddd".
  for (std::size_t at = value.find(prefix); at != std::string_view::npos;
       at = value.find(prefix, at + 1)) {
    std::size_t next = at + prefix.size();
    bool matched = true;
    for (char want : tail) {
      if (next >= value.size()) return false;  // later occurrences have even less after them
      const char32_t cp = text::next_code_point(value, next);
      // 'd' in the tail accepts any decimal digit. Any other tail character must equal the code
      // point exactly.
      if (want == 'd' ? !text::is_decimal_digit(cp) : cp != static_cast<unsigned char>(want)) {
        matched = false;
        break;
      }
    }
    if (matched) return true;
  }
  return false;
}

bool has_transaction(const XmlView& view, std::string_view code) {
  // Scans every element in index order for a no-namespace name attribute and stops at the first
  // hit, which is why rules ask Facts for the memoised value.
  for (ElementIndex i = 0; i < view.size(); ++i) {
    const std::optional<std::string_view> name = view.attribute(i, "name");
    if (name && holds_transaction_code(*name, code, "ddddd")) return true;
  }
  return false;
}

RuleResult<bool> scale(const XmlView& view, std::span<const ElementIndex> elements) {
  // The text is not trimmed. "12.345" has three characters after the point and fails, "12.5 " has
  // two ("5 ") and passes, and "12" has no point and passes.
  if (elements.empty()) return true;
  if (elements.size() > 1) return Err(FailureKind::MultipleValues{});
  const std::string_view value = view.element(elements[0]).text;
  const std::size_t point = value.find('.');
  if (point == std::string_view::npos) return true;
  return text::characters(value.substr(point + 1)) <= 2;
}

RuleResult<bool> is_vat(const XmlView& view, ElementIndex element) {
  // The first VAT scheme found ends the search. A scheme with two IDs gives MultipleValues only if
  // it is reached before a VAT one.
  for (ElementIndex scheme : view.children(element, qname(ns::kCac, "TaxScheme"))) {
    ZQ_ASSIGN_OR_RETURN(std::string_view id, single_text_or_empty(view, view.children(scheme, qname(ns::kCbc, "ID"))));
    if (text::upper_normalized_equals(id, kVat)) return true;
  }
  return false;
}

std::optional<bool> indicator_value(std::string_view text) {
  // The four words hold no space, so the normalised text equals one exactly when the
  // trimmed text does.
  const std::string_view value = trim_xml_whitespace(text);
  // The match is case-sensitive: " true " gives true, while "TRUE" gives nothing.
  if (value == "true" || value == "1") return true;
  if (value == "false" || value == "0") return false;
  return std::nullopt;
}

}  // namespace structural

namespace families {
// Pairs the context selector with the gated requirement check for all rows of families 0 to 6.
const Family kStructural{&structural_contexts, &structural_passes};
}  // namespace families

}  // namespace zerqana::rules
