// Family 17, KSA currency checks: 8 rows of stage ksa.
//
//   sub 0  BR-KSA-CL-01  currency codes are ISO 4217 (found at "{path}/@currencyID")
//   sub 1  BR-KSA-CL-02  amounts carry the document currency in currencyID
//   sub 2  BR-KSA-F-02   charge indicators are xs:boolean (anything else ends the run)
//   sub 3  BR-KSA-F-04   amounts and quantities are not negative
//   sub 4  BR-KSA-87     a tax exchange rate is complete
//   sub 5  BR-KSA-88     its source currency is the document currency
//   sub 6  BR-KSA-89     its target currency is the tax currency
//   sub 7  BR-KSA-90     its rate has at most 14 characters
//
// The authority's rules compare currencies with matches(): the currencyID or the exchange
// rate's code is the pattern. That pattern is document text, so it goes through the run's
// pattern matcher with its limits and refusals ("[" is an invalid expression, not a
// mismatch). Subs 4 to 7 read only the document, never the context node: their outcome
// is computed once per run and repeated at every context.
#include <algorithm>
#include <array>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "invoice/validation/business_rules/code_lists.h"
#include "invoice/validation/business_rules/contexts.h"
#include "invoice/validation/business_rules/decimal.h"
#include "invoice/validation/business_rules/facts.h"
#include "invoice/validation/business_rules/family.h"
#include "invoice/validation/business_rules/rule_text.h"
#include "invoice/validation/business_rules/whitespace.h"

namespace zerqana::rules::families {
namespace {

// The Invoice element in kInvoiceNamespace, used as the first step of paths that must start at an
// invoice.
constexpr QName kInvoice{kInvoiceNamespace, "Invoice"};

// Line-level subtotal amounts. Subs 0 and 1 both use them, sub 0 only for nodes that carry
// currencyID.
constexpr QName kLineSubtotalTax[] = {{ns::kCac, "InvoiceLine"}, {ns::kCac, "TaxTotal"}, {ns::kCac, "TaxSubtotal"},
                                      {ns::kCbc, "TaxAmount"}};
constexpr QName kLineSubtotalTaxable[] = {{ns::kCac, "InvoiceLine"}, {ns::kCac, "TaxTotal"},
                                          {ns::kCac, "TaxSubtotal"}, {ns::kCbc, "TaxableAmount"}};
constexpr QName kPayableRounding[] = {{ns::kCac, "LegalMonetaryTotal"}, {ns::kCbc, "PayableRoundingAmount"}};
// Invoice-level counterparts, anchored at the Invoice element and used by sub 1.
constexpr QName kInvoiceSubtotalTaxable[] = {kInvoice, {ns::kCac, "TaxTotal"}, {ns::kCac, "TaxSubtotal"},
                                             {ns::kCbc, "TaxableAmount"}};
constexpr QName kInvoiceSubtotalTax[] = {kInvoice, {ns::kCac, "TaxTotal"}, {ns::kCac, "TaxSubtotal"},
                                         {ns::kCbc, "TaxAmount"}};
constexpr QName kLineTax[] = {{ns::kCac, "InvoiceLine"}, {ns::kCac, "TaxTotal"}, {ns::kCbc, "TaxAmount"}};
constexpr QName kLineRounding[] = {{ns::kCac, "InvoiceLine"}, {ns::kCac, "TaxTotal"}, {ns::kCbc, "RoundingAmount"}};
constexpr QName kChargeIndicator[] = {{ns::kCac, "AllowanceCharge"}, {ns::kCbc, "ChargeIndicator"}};
constexpr QName kInvoiceSubtotals[] = {kInvoice, {ns::kCac, "TaxTotal"}, {ns::kCac, "TaxSubtotal"}};
constexpr QName kCategoryId[] = {{ns::kCac, "TaxCategory"}, {ns::kCbc, "ID"}};
constexpr QName kExchangeRate[] = {{ns::kCac, "TaxExchangeRate"}};
constexpr QName kSourceCurrency[] = {{ns::kCac, "TaxExchangeRate"}, {ns::kCbc, "SourceCurrencyCode"}};
constexpr QName kTargetCurrency[] = {{ns::kCac, "TaxExchangeRate"}, {ns::kCbc, "TargetCurrencyCode"}};
constexpr QName kCalculationRate[] = {{ns::kCac, "TaxExchangeRate"}, {ns::kCbc, "CalculationRate"}};

// The amounts whose currencyID must be the document currency (sub 1), by local name.
constexpr std::array<std::string_view, 11> kAmountNames = {
    "Amount",         "BaseAmount",         "PriceAmount",         "PrepaidAmount",
    "PayableAmount",  "ChargeTotalAmount",  "TaxExclusiveAmount",  "TaxInclusiveAmount",
    "LineExtensionAmount", "AllowanceTotalAmount", "PayableRoundingAmount"};

// The amounts and quantities that must not be negative (sub 3), each below //Invoice.
constexpr QName kA1[] = {kInvoice, {ns::kCac, "AllowanceCharge"}, {ns::kCbc, "Amount"}};
constexpr QName kA2[] = {kInvoice, {ns::kCac, "AllowanceCharge"}, {ns::kCbc, "BaseAmount"}};
constexpr QName kA3[] = {kInvoice, {ns::kCac, "TaxTotal"}, {ns::kCac, "TaxSubtotal"}, {ns::kCbc, "TaxAmount"}};
constexpr QName kA4[] = {kInvoice, {ns::kCac, "LegalMonetaryTotal"}, {ns::kCbc, "LineExtensionAmount"}};
constexpr QName kA5[] = {kInvoice, {ns::kCac, "LegalMonetaryTotal"}, {ns::kCbc, "TaxExclusiveAmount"}};
constexpr QName kA6[] = {kInvoice, {ns::kCac, "LegalMonetaryTotal"}, {ns::kCbc, "TaxInclusiveAmount"}};
constexpr QName kA7[] = {kInvoice, {ns::kCac, "LegalMonetaryTotal"}, {ns::kCbc, "AllowanceTotalAmount"}};
constexpr QName kA8[] = {kInvoice, {ns::kCac, "LegalMonetaryTotal"}, {ns::kCbc, "ChargeTotalAmount"}};
constexpr QName kA9[] = {kInvoice, {ns::kCac, "LegalMonetaryTotal"}, {ns::kCbc, "PrepaidAmount"}};
constexpr QName kA10[] = {kInvoice, {ns::kCac, "TaxTotal"}, {ns::kCbc, "TaxAmount"}};
constexpr QName kA11[] = {kInvoice, {ns::kCac, "InvoiceLine"}, {ns::kCac, "AllowanceCharge"}, {ns::kCbc, "Amount"}};
constexpr QName kA12[] = {kInvoice, {ns::kCac, "InvoiceLine"}, {ns::kCac, "AllowanceCharge"},
                          {ns::kCbc, "BaseAmount"}};
constexpr QName kA13[] = {kInvoice, {ns::kCac, "InvoiceLine"}, {ns::kCac, "TaxTotal"}, {ns::kCbc, "TaxAmount"}};
constexpr QName kA14[] = {kInvoice, {ns::kCac, "InvoiceLine"}, {ns::kCac, "Price"}, {ns::kCbc, "PriceAmount"}};
constexpr QName kA15[] = {kInvoice, {ns::kCac, "InvoiceLine"}, {ns::kCac, "Price"}, {ns::kCac, "AllowanceCharge"},
                          {ns::kCbc, "Amount"}};
constexpr QName kA16[] = {kInvoice, {ns::kCac, "InvoiceLine"}, {ns::kCac, "Price"}, {ns::kCac, "AllowanceCharge"},
                          {ns::kCbc, "BaseAmount"}};
constexpr QName kA17[] = {kInvoice, {ns::kCac, "InvoiceLine"}, {ns::kCbc, "InvoicedQuantity"}};
constexpr QName kA18[] = {kInvoice, {ns::kCac, "InvoiceLine"}, {ns::kCac, "TaxTotal"}, {ns::kCac, "TaxSubtotal"},
                          {ns::kCbc, "TaxableAmount"}};
constexpr QName kA19[] = {kInvoice, {ns::kCac, "InvoiceLine"}, {ns::kCac, "TaxTotal"}, {ns::kCac, "TaxSubtotal"},
                          {ns::kCbc, "TaxAmount"}};
constexpr QName kA20[] = {kInvoice, {ns::kCac, "TaxExchangeRate"}, {ns::kCbc, "CalculationRate"}};
// The invoice-level TaxableAmount is not in this list: non_negative_contexts adds it subtotal by
// subtotal and skips category O.
constexpr std::array<QNamePath, 20> kNonNegativePaths = {kA1,  kA2,  kA3,  kA4,  kA5,  kA6,  kA7,
                                                         kA8,  kA9,  kA10, kA11, kA12, kA13, kA14,
                                                         kA15, kA16, kA17, kA18, kA19, kA20};

// Counted after normalize-space: '3.750000000000' has 14 characters and passes, while
// '3.7500000000000' has 15 and fails.
constexpr std::size_t kMaxRateCharacters = 14;

// The document checks (subs 4 to 7), each computed at its first context and kept.
struct CurrencyMemo {
  // The slot is sub - 4, so sub 4 uses slot 0 and sub 7 slot 3; a kept error is returned again at
  // every context.
  std::array<std::optional<RuleResult<bool>>, 4> document;
  // normalize-space of the single cbc:DocumentCurrencyCode (sub 1), read once per run: the
  // text may be megabytes of white space, and every amount is a context.
  Lazy<std::string> document_currency;
};

// root/<path> when element 0 is an invoice, else nothing.
ElementList invoice_path(const XmlView& view, QNamePath path) {
  // Element 0 is the root; with any other root type every path yields no nodes and the dependent
  // checks pass.
  return is_invoice_root(view) ? view.path(0, path) : ElementList{};
}

bool some_text(const XmlView& view, std::span<const ElementIndex> nodes) {
  // Any node with non-empty raw text counts, white space included.
  return std::any_of(nodes.begin(), nodes.end(), [&](ElementIndex n) { return !view.element(n).text.empty(); });
}

// normalize-space(the single currency node): empty without one, MultipleValues for two.
RuleResult<std::string> currency_text(const Facts& facts, std::span<const ElementIndex> currency) {
  if (currency.size() > 1) return Err(FailureKind::MultipleValues{});
  // A missing currency gives an empty string, which is still matched against the pattern.
  return currency.empty() ? std::string() : xml::normalize_space(facts.view().element(currency[0]).text);
}

// matches(normalize-space(the single currency node), pattern).
RuleResult<bool> currency_matches(Facts& facts, std::span<const ElementIndex> currency, std::string_view pattern) {
  ZQ_ASSIGN_OR_RETURN(std::string value, currency_text(facts, currency));
  // The currency is the value and the caller's text is the pattern; a pattern the matcher refuses
  // comes back as its error, not as false.
  return facts.match_cache().matches(value, pattern);
}

RuleResult<bool> iso_code(const Facts& facts, ElementIndex node) {
  const XmlView& view = facts.view();
  std::string_view value;
  // cbc:DocumentCurrencyCode is judged by its raw text; every other context is judged by its
  // currencyID attribute.
  if (view.is(node, qname(ns::kCbc, "DocumentCurrencyCode"))) {
    value = view.element(node).text;
  } else {
    const std::optional<std::string_view> id = view.attribute(node, "currencyID");
    // For sub 0, contexts() adds other nodes only when they carry currencyID, so a missing
    // attribute is an internal error.
    if (!id) throw std::logic_error("a currency context without currencyID");
    value = *id;
  }
  return code_lists::listed(code_lists::kIso4217, value);
}

RuleResult<bool> document_currency(Facts& facts, ElementIndex node) {
  const std::optional<std::string_view> id = facts.view().attribute(node, "currencyID");
  // An amount without currencyID fails at once.
  if (!id) return false;
  const RuleResult<std::string>& value =
      facts.memo<CurrencyMemo>().document_currency.get([&] { return currency_text(facts, facts.document_currency_nodes()); });
  if (!value) return Err(value.error());
  // The amount's currencyID is the pattern: document currency 'SAR' against currencyID 'SAR'
  // matches, while a currencyID of '[' returns the matcher's error.
  RuleResult<bool> found = facts.match_cache().matches(*value, *id);
  if (!found) return found;
  // An empty currencyID fails even if the matcher accepts it.
  return *found && !id->empty();
}

RuleResult<bool> boolean_form(const XmlView& view, ElementIndex node) {
  // XML white space around the value is allowed, so ' true ' passes, while 'TRUE' or 'yes' returns
  // InvalidBoolean rather than false.
  const std::string_view text = trim_xml_whitespace(view.element(node).text);
  if (text == "0" || text == "1" || text == "true" || text == "false") return true;
  return Err(FailureKind::InvalidBoolean{});
}

RuleResult<bool> not_negative(const XmlView& view, ElementIndex node) {
  const std::string_view text = view.element(node).text;
  // An empty amount passes and unparsable text returns parse_double's error; '-0.01' fails, while
  // '-0' parses to a zero that is >= 0 and passes.
  if (text.empty()) return true;
  ZQ_ASSIGN_OR_RETURN(double v, decimal::parse_double(text));
  return v >= 0;
}

RuleResult<bool> exchange_rate_complete(const XmlView& view) {
  // With no invoice root or no TaxExchangeRate there is nothing to check.
  if (!is_invoice_root(view) || view.path(0, kExchangeRate).empty()) return true;
  // Source currency, target currency and rate must each have some node with text; the first that
  // has none fails the check.
  for (QNamePath path : {QNamePath(kSourceCurrency), QNamePath(kTargetCurrency), QNamePath(kCalculationRate)}) {
    if (!some_text(view, view.path(0, path))) return false;
  }
  return true;
}

RuleResult<bool> exchange_currency(Facts& facts, QNamePath path, std::span<const ElementIndex> currency) {
  const XmlView& view = facts.view();
  const ElementList code = invoice_path(view, path);
  // A missing or empty code passes and two codes are an error; the currency nodes must be single
  // too, as currency_text requires.
  if (!some_text(view, code)) return true;
  if (code.size() > 1) return Err(FailureKind::MultipleValues{});
  return currency_matches(facts, currency, view.element(code.front()).text);
}

RuleResult<bool> rate_length(const XmlView& view) {
  const ElementList rate = invoice_path(view, kCalculationRate);
  // A missing or empty rate passes, and two rates are an error.
  if (!some_text(view, rate)) return true;
  if (rate.size() > 1) return Err(FailureKind::MultipleValues{});
  return text::characters(xml::normalize_space(view.element(rate.front()).text)) <= kMaxRateCharacters;
}

RuleResult<bool> document_check(Facts& facts, std::uint8_t sub) {
  // The memo slot persists between contexts, so the switch runs only at the first context of each
  // sub.
  std::optional<RuleResult<bool>>& kept = facts.memo<CurrencyMemo>().document[sub - 4];
  if (!kept) {
    switch (sub) {
      case 4: kept = exchange_rate_complete(facts.view()); break;
      case 5: kept = exchange_currency(facts, kSourceCurrency, facts.document_currency_nodes()); break;
      case 6: kept = exchange_currency(facts, kTargetCurrency, facts.tax_currency_nodes()); break;
      default: kept = rate_length(facts.view()); break;
    }
  }
  return *kept;
}

void append_with_currency_id(const XmlView& view, ContextList& out, std::span<const ElementIndex> nodes) {
  for (ElementIndex n : nodes) {
    // Amounts without currencyID are left out of sub 0; the document currency nodes are added
    // directly by the caller.
    if (view.attribute(n, "currencyID")) out.push_back(n);
  }
}

RuleResult<ContextList> non_negative_contexts(const XmlView& view) {
  ContextList out;
  // Each of the 20 paths is searched across the whole document.
  for (QNamePath path : kNonNegativePaths) out.append(view.all_path(path));
  for (ElementIndex subtotal : view.all_path(kInvoiceSubtotals)) {
    const ElementList ids = view.path(subtotal, kCategoryId);
    // A subtotal with two category IDs ends the whole context list with MultipleValues.
    if (ids.size() > 1) return Err(FailureKind::MultipleValues{});
    // A category ID that normalises to 'O' exempts the invoice-level TaxableAmount from the sign
    // check; a subtotal without a category ID is still checked.
    if (!ids.empty() && xml::normalized_equals(view.element(ids.front()).text, "O")) continue;
    out.append(view.children(subtotal, qname(ns::kCbc, "TaxableAmount")));
  }
  // Nodes gathered from separate paths are put into document order.
  return in_document_order(std::move(out));
}

RuleResult<ContextList> contexts(Facts& facts, const RuleCheck& check) {
  const XmlView& view = facts.view();
  ContextList out;
  switch (check.sub) {
    case 0:
      out.append(facts.document_currency_nodes());
      append_with_currency_id(view, out, view.all_path(kLineSubtotalTax));
      append_with_currency_id(view, out, view.all_path(kLineSubtotalTaxable));
      append_with_currency_id(view, out, view.all_path(kPayableRounding));
      return in_document_order(std::move(out));
    case 1:
      for (std::string_view name : kAmountNames) out.append(view.all(ns::kCbc, name));
      // TaxableAmount, TaxAmount and RoundingAmount are not in kAmountNames, so they are added by
      // these paths.
      for (QNamePath path : {QNamePath(kInvoiceSubtotalTaxable), QNamePath(kLineSubtotalTaxable),
                             QNamePath(kInvoiceSubtotalTax), QNamePath(kLineSubtotalTax), QNamePath(kLineTax),
                             QNamePath(kLineRounding)}) {
        out.append(view.all_path(path));
      }
      return in_document_order(std::move(out));
    case 2:
      return view.all_path(kChargeIndicator);
    case 3:
      return non_negative_contexts(view);
    case 4: case 5: case 6: case 7:
      // The document and tax currency codes and the exchange rate serve only as places to report
      // subs 4 to 7; when none exists, the list is empty and the check has no context.
      out.append(facts.document_currency_nodes());
      out.append(facts.tax_currency_nodes());
      if (is_invoice_root(view)) out.append(view.path(0, kExchangeRate));
      return in_document_order(std::move(out));
    default:
      // Only subs 0 to 7 exist; any other sub is a programming error.
      throw std::logic_error("KSA currency check: unknown sub-index");
  }
}

RuleResult<bool> passes(Facts& facts, const RuleCheck& check, std::size_t context) {
  switch (check.sub) {
    case 0: return iso_code(facts, context);
    case 1: return document_currency(facts, context);
    case 2: return boolean_form(facts.view(), context);
    case 3: return not_negative(facts.view(), context);
    // The context index is ignored and the kept document-wide result is returned.
    case 4: case 5: case 6: case 7: return document_check(facts, check.sub);
    default: throw std::logic_error("KSA currency check: unknown sub-index");
  }
}

}  // namespace

// Binds this file's context selector and predicate into the family.
const Family kKsaCurrency{&contexts, &passes};

}  // namespace zerqana::rules::families
