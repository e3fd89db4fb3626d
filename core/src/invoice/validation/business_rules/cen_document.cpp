// Tags 21 to 29, the EN 16931 document checks: 18 rows (BR-CO-10, BR-DEC-09 to BR-DEC-18,
// BR-CO-15, BR-25, BR-DEC-24/25, BR-CO-14, BR-DEC-13/15, BR-KSA-EN16931-02/09). One
// Family object serves the nine tags and dispatches on check.tag. Tags 22, 25 and 27 read
// check.parameter: an element local name, or the name of the currency list whose texts
// select the tax amounts.
//
// Document-wide values (the line net total, the inclusive total, the tax-total counts per
// parent of BR-KSA-EN16931-09, BR-CO-15's answer per currency text) are computed once per
// run: a document may repeat any of these elements many times.
#include <algorithm>
#include <map>
#include <stdexcept>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "invoice/validation/business_rules/contexts.h"
#include "invoice/validation/business_rules/facts.h"
#include "invoice/validation/business_rules/family.h"
#include "invoice/validation/business_rules/rule_text.h"
#include "invoice/validation/business_rules/structural.h"

namespace zerqana::rules {
namespace {

// A tax-amount check whose parameter equals this name selects the tax currency codes; any other
// parameter selects the document currency codes.
constexpr std::string_view kTaxCurrencyList = "TaxCurrencyCode";
constexpr std::string_view kSar = "SAR";

bool has_child(const XmlView& view, ElementIndex element, std::string_view namespace_uri,
               std::string_view local_name) {
  for (ElementIndex child : view.element(element).children) {
    if (view.is(child, namespace_uri, local_name)) return true;
  }
  return false;
}

// Only an element in the cac namespace counts as the named parent.
bool parent_is(const XmlView& view, ElementIndex element, std::string_view local_name) {
  const std::optional<ElementIndex> parent = view.element(element).parent;
  return parent && view.is(*parent, ns::kCac, local_name);
}

// Per run: BR-CO-15's answer per document currency text (the answer depends on the text
// only), and the count of tax totals without subtotals per parent (BR-KSA-EN16931-09).
struct CenDocumentMemo {
  std::optional<std::map<std::string_view, RuleResult<bool>, std::less<>>> currency_answers;
  // Computed at most once per run, and only after some currency has passed steps 2.1 to 2.3.
  std::optional<RuleResult<bool>> exclusive_plus_tax;  // steps 4 to 7 of BR-CO-15
  // Keyed by the parent element; each parent's tax totals are counted on its first context and
  // reused for the rest.
  std::unordered_map<ElementIndex, std::size_t> bare_tax_totals;
};

// ---- Contexts.

ContextList tax_amounts_in_listed_currency(Facts& facts, std::string_view list) {
  const XmlView& view = facts.view();
  const std::span<const ElementIndex> currencies =
      list == kTaxCurrencyList ? facts.tax_currency_nodes() : facts.document_currency_nodes();
  std::vector<std::string_view> texts;
  texts.reserve(currencies.size());
  for (ElementIndex c : currencies) texts.push_back(view.element(c).text);
  // The texts are sorted once so each amount's currencyID is a binary search; repeated currency
  // texts are harmless.
  std::sort(texts.begin(), texts.end());
  ContextList out;
  for (ElementIndex amount : view.all(qname(ns::kCbc, "TaxAmount"))) {
    const std::optional<ElementIndex> total = view.element(amount).parent;
    // Only TaxAmount elements whose parent is a cac:TaxTotal directly under an Invoice root are
    // contexts. Subtotal amounts, credit-note totals and amounts without a currencyID are skipped.
    if (!total || !view.is(*total, qname(ns::kCac, "TaxTotal"))) continue;
    const std::optional<ElementIndex> owner = view.element(*total).parent;
    if (!owner || !view.is(*owner, qname(kInvoiceNamespace, "Invoice"))) continue;
    const std::optional<std::string_view> id = view.attribute(amount, "currencyID");
    if (id && std::binary_search(texts.begin(), texts.end(), *id)) out.push_back(amount);
  }
  return out;
}

RuleResult<ContextList> cen_contexts(Facts& facts, const RuleCheck& check) {
  const XmlView& view = facts.view();
  switch (check.tag) {
    case tag::kLineNetTotal:
    case tag::kTotalsDecimals: {
      const auto all = view.all(qname(ns::kCac, "LegalMonetaryTotal"));
      return ContextList(all);
    }
    case tag::kTaxInclusiveTotal:
      // One context, element 0 (the index that the root lookups in this file use), since the check
      // reads the whole document.
      return ContextList{0};
    case tag::kItemName:
      return lines(view);
    case tag::kLineAllowanceDecimals: {
      ContextList out;
      for (ElementIndex ac : view.all(qname(ns::kCac, "AllowanceCharge"))) {
        if (parent_is(view, ac, "InvoiceLine") || parent_is(view, ac, "CreditNoteLine")) out.push_back(ac);
      }
      return out;
    }
    case tag::kTaxTotalSum: {
      const std::span<const ElementIndex> totals = view.children(0, qname(ns::kCac, "TaxTotal"));
      return ContextList(totals);
    }
    case tag::kTaxAmountDecimals:
      return tax_amounts_in_listed_currency(facts, check.parameter);
    case tag::kTaxCurrencySar:
    case tag::kTaxCurrencyTotal: {
      const auto nodes = facts.tax_currency_nodes();
      return ContextList(nodes.begin(), nodes.end());
    }
    default:
      break;
  }
  // Reached only when a tag outside the nine that the switch handles is dispatched here.
  throw std::logic_error("cen_document: not a tag of this family");
}

// ---- Checks.

RuleResult<bool> line_net_total_matches(Facts& facts, ElementIndex ctx) {
  ZQ_ASSIGN_OR_RETURN(std::optional<ExactDecimal> declared, facts.amount(ctx, "LineExtensionAmount"));
  const RuleResult<ExactDecimal>& total = facts.line_net_total();
  // A failure of the document-wide line net total is returned for every context. An absent
  // declared amount fails the check instead of erroring.
  if (!total) return Err(total.error());
  return declared.has_value() && *declared == ExactDecimal::round(*total);
}

// Steps 4 to 7 of BR-CO-15: the same for every currency.
RuleResult<bool> exclusive_plus_tax_matches(Facts& facts) {
  const XmlView& view = facts.view();
  const std::span<const ElementIndex> totals = view.children(0, qname(ns::kCac, "LegalMonetaryTotal"));
  // Every exclusive amount is read before any inclusive one: that decides which failure
  // comes first.
  std::vector<ExactDecimal> values[2];
  const std::string_view names[2] = {"TaxExclusiveAmount", "TaxInclusiveAmount"};
  for (std::size_t i = 0; i < 2; ++i) {
    for (ElementIndex m : totals) {
      ZQ_ASSIGN_OR_RETURN(std::optional<ExactDecimal> value, facts.amount(m, names[i]));
      if (value) values[i].push_back(std::move(*value));
    }
  }
  const std::vector<ExactDecimal>& exclusive = values[0];
  const std::vector<ExactDecimal>& inclusive = values[1];
  // With no exclusive amount the check fails, and with more than one it is an error rather than a
  // failure. Otherwise it passes when any inclusive amount equals the rounded exclusive-plus-tax,
  // so having no inclusive amount fails.
  if (exclusive.empty()) return false;
  if (exclusive.size() > 1) return Err(FailureKind::MultipleValues{});
  const RuleResult<ExactDecimal>& tax = facts.inclusive_total(view.children(0, qname(ns::kCac, "TaxTotal")));
  if (!tax) return Err(tax.error());
  // The addition is bounded by the run's digit limit and can fail; that failure is returned as the
  // rule's error.
  ZQ_ASSIGN_OR_RETURN(ExactDecimal sum, ExactDecimal::add(exclusive[0], *tax, facts.max_decimal_digits()));
  const ExactDecimal expected = ExactDecimal::round(sum);
  for (const ExactDecimal& y : inclusive) {
    if (y == expected) return true;
  }
  return false;
}

// Steps 2.1 to 2.3 of BR-CO-15 for every currencyID text at once: one pass over the root's
// tax totals in document order. A text's answer is its first failure (two amounts of that
// currency in one total, or an unparsable amount), else true (some total has one amount of
// it). A text that no total names is absent: no matched total.
using CurrencyAnswers = std::map<std::string_view, RuleResult<bool>, std::less<>>;

CurrencyAnswers currency_answers(Facts& facts) {
  const XmlView& view = facts.view();
  CurrencyAnswers answers;
  std::map<std::string_view, std::pair<std::size_t, ElementIndex>> in_total;
  for (ElementIndex t : view.children(0, qname(ns::kCac, "TaxTotal"))) {
    in_total.clear();
    for (ElementIndex amount : view.children(t, qname(ns::kCbc, "TaxAmount"))) {
      const std::optional<std::string_view> id = view.attribute(amount, "currencyID");
      if (!id) continue;
      // try_emplace keeps the first amount seen for each currency, and that amount is the one
      // parsed when it proves to be the only one.
      auto at = in_total.try_emplace(*id, 0, amount).first;
      ++at->second.first;
    }
    for (const auto& [id, seen] : in_total) {
      auto at = answers.find(id);
      // A failure sticks; otherwise a later total's answer replaces an earlier true. Example: a
      // first total with one SAR amount gives true, then a second with two SAR amounts turns SAR
      // into MultipleValues for good.
      if (at != answers.end() && !at->second) continue;  // failed in an earlier total
      RuleResult<bool> answer = true;
      if (seen.first > 1) {
        answer = Err(FailureKind::MultipleValues{});
      } else if (auto parsed = ExactDecimal::parse(view.element(seen.second).text, facts.max_decimal_digits()); !parsed) {
        answer = Err(parsed.error());
      }
      if (at == answers.end()) answers.emplace(id, std::move(answer));
      else at->second = std::move(answer);
    }
  }
  return answers;
}

RuleResult<bool> inclusive_total_matches(Facts& facts) {
  const XmlView& view = facts.view();
  CenDocumentMemo& memo = facts.memo<CenDocumentMemo>();
  const std::span<const ElementIndex> currencies = view.children(0, qname(ns::kCbc, "DocumentCurrencyCode"));
  // Without a DocumentCurrencyCode the rule has nothing to test and passes; with one but no root
  // TaxTotal it fails.
  if (currencies.empty()) return true;
  if (view.children(0, qname(ns::kCac, "TaxTotal")).empty()) return false;
  if (!memo.currency_answers) memo.currency_answers = currency_answers(facts);
  for (ElementIndex c : currencies) {
    const auto at = memo.currency_answers->find(view.element(c).text);
    // Each currency must be named by some root tax total. The first unnamed currency fails the
    // check, and the first currency with a failed answer returns that error, both before steps 4
    // to 7 run.
    if (at == memo.currency_answers->end()) return false;
    if (!at->second) return Err(at->second.error());
    // Computed on the first currency that passes steps 2.1 to 2.3, then reused for the other
    // currencies and for later calls in the run.
    if (!memo.exclusive_plus_tax) memo.exclusive_plus_tax = exclusive_plus_tax_matches(facts);
    if (!*memo.exclusive_plus_tax) return Err(memo.exclusive_plus_tax->error());
    if (!**memo.exclusive_plus_tax) return false;
  }
  return true;
}

bool has_item_name(const XmlView& view, ElementIndex line) {
  for (ElementIndex item : view.children(line, qname(ns::kCac, "Item"))) {
    for (ElementIndex name : view.children(item, qname(ns::kCbc, "Name"))) {
      // Any Name with non-empty text under any Item passes.
      if (!view.element(name).text.empty()) return true;
    }
  }
  return false;
}

RuleResult<bool> line_allowance_decimals(Facts& facts, const RuleCheck& check, ElementIndex ctx) {
  const XmlView& view = facts.view();
  // Contexts for which has_indicator(ctx, false) answers false pass at once.
  ZQ_ASSIGN_OR_RETURN(bool allowance, facts.has_indicator(ctx, false));
  if (!allowance) return true;
  // The parent exists because the contexts were chosen by parent_is.
  const ElementIndex line = *view.element(ctx).parent;
  if (view.is(line, qname(ns::kCac, "InvoiceLine"))) {
    const std::optional<ElementIndex> owner = view.element(line).parent;
    // An InvoiceLine directly under the document root is exempt, as is one whose allowance also
    // answers has_indicator(ctx, true). A CreditNoteLine gets neither exemption.
    if (owner && view.is_document_root(*owner)) return true;
    ZQ_ASSIGN_OR_RETURN(bool also_charge, facts.has_indicator(ctx, true));
    if (also_charge) return true;
  }
  // The parameter names the cbc child whose decimals facts.scale checks.
  return facts.scale(view.children(ctx, ns::kCbc, check.parameter));
}

RuleResult<bool> tax_total_matches_subtotals(Facts& facts, ElementIndex ctx) {
  const XmlView& view = facts.view();
  const std::span<const ElementIndex> subtotals = view.children(ctx, qname(ns::kCac, "TaxSubtotal"));
  // A tax total with no subtotals passes. With subtotals, a missing declared TaxAmount fails, and
  // the subtotals' sum is rounded before the comparison.
  if (subtotals.empty()) return true;
  ZQ_ASSIGN_OR_RETURN(std::optional<ExactDecimal> declared, facts.amount(ctx, "TaxAmount"));
  ZQ_ASSIGN_OR_RETURN(ExactDecimal sum, facts.sum(subtotals, "TaxAmount"));
  return declared.has_value() && *declared == ExactDecimal::round(sum);
}

bool one_tax_total_without_subtotals(Facts& facts, ElementIndex ctx) {
  const XmlView& view = facts.view();
  const std::optional<ElementIndex> parent = view.element(ctx).parent;
  // A context without a parent fails.
  if (!parent) return false;
  auto& counts = facts.memo<CenDocumentMemo>().bare_tax_totals;
  auto at = counts.find(*parent);
  if (at == counts.end()) {
    std::size_t n = 0;
    for (ElementIndex total : view.children(*parent, qname(ns::kCac, "TaxTotal"))) {
      // Example: a parent with one bare TaxTotal and one with subtotals counts 1 and passes; a
      // parent with two bare totals counts 2 and fails.
      n += !has_child(view, total, ns::kCac, "TaxSubtotal");
    }
    at = counts.emplace(*parent, n).first;
  }
  return at->second == 1;
}

RuleResult<bool> cen_passes(Facts& facts, const RuleCheck& check, ElementIndex ctx) {
  const XmlView& view = facts.view();
  switch (check.tag) {
    case tag::kLineNetTotal:
      return line_net_total_matches(facts, ctx);
    case tag::kTotalsDecimals:
      return facts.scale(view.children(ctx, ns::kCbc, check.parameter));
    case tag::kTaxInclusiveTotal:
      return inclusive_total_matches(facts);
    case tag::kItemName:
      return has_item_name(view, ctx);
    case tag::kLineAllowanceDecimals:
      return line_allowance_decimals(facts, check, ctx);
    case tag::kTaxTotalSum:
      return tax_total_matches_subtotals(facts, ctx);
    case tag::kTaxAmountDecimals: {
      // The context is the TaxAmount itself, so its own decimals are checked through a one-element
      // span.
      const ElementIndex self[] = {ctx};
      return facts.scale(self);
    }
    case tag::kTaxCurrencySar:
      // Compared with text::upper_normalized_equals, not with exact equality.
      return text::upper_normalized_equals(view.element(ctx).text, kSar);
    case tag::kTaxCurrencyTotal:
      return one_tax_total_without_subtotals(facts, ctx);
    default:
      break;
  }
  throw std::logic_error("cen_document: not a tag of this family");
}

}  // namespace

namespace families {
// Registers this family's context and check functions. A tag routed here must be handled by both
// switches, or they throw logic_error.
const Family kCenDocument{&cen_contexts, &cen_passes};
}  // namespace families

}  // namespace zerqana::rules
