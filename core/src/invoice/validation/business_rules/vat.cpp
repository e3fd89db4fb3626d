// Family 14, VAT checks: 23 rows of stage cen on the VAT categories of lines, document-level
// allowances and charges and the VAT breakdown (BR-E-*, BR-O-*, BR-S-*, BR-Z-*, BR-CO-17).
//
// Each row is one VAT category code and one kind of check. The sums are exact decimals; the
// tax computation of a breakdown (BR-CO-17, BR-S-09) is done in doubles as the authority's
// validator does it, with its one exact step (half-even rounding of the product's shortest
// text) and its tolerance of one cent per invoice line, taken in single precision.
//
// Document-wide values are computed once per run and kept in VatMemo: whether a category
// is used by a line or document-level allowance or charge, the per-category sums of the
// taxable-amount checks, the sibling sums of the standard-rate breakdowns, and whether
// some breakdown's category ID is exactly "S".
#include <cmath>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "invoice/validation/business_rules/contexts.h"
#include "invoice/validation/business_rules/facts.h"
#include "invoice/validation/business_rules/family.h"
#include "invoice/validation/business_rules/number_text.h"
#include "invoice/validation/business_rules/structural.h"
#include "invoice/validation/business_rules/xpath_number.h"

namespace zerqana::rules {
namespace {

constexpr std::uint8_t kSubCount = 23;

// The VAT category code of each row, by sub-index; empty for BR-CO-17.
constexpr std::string_view kCodeOfSub[kSubCount] = {
    "E", "O", "S", "Z", "E", "Z", "",  "E", "E", "E", "E", "O",
    "O", "S", "S", "S", "S", "S", "Z", "Z", "Z", "Z", "S"};
static_assert(sizeof(kCodeOfSub) / sizeof(kCodeOfSub[0]) == 23);

enum class Check : std::uint8_t {
  kBreakdownPresent,   // BR-E-01, BR-O-01, BR-S-01, BR-Z-01
  kDocumentChargeRate, // BR-Z-07, BR-E-07
  kTaxAmount,          // BR-CO-17
  kTaxableAmount,      // BR-E-08, BR-O-08, BR-S-08, BR-Z-08
  kZeroTax,            // BR-E-09, BR-O-09, BR-Z-09
  kAdjustmentRate,     // BR-E-06, BR-S-06, BR-S-07, BR-Z-06
  kLineRate,           // BR-E-05, BR-Z-05, BR-S-05
  kStandardRateTax,    // BR-S-09
  kNoExemptionReason,  // BR-S-10
};
constexpr Check kCheckOfSub[kSubCount] = {
    Check::kBreakdownPresent,   Check::kBreakdownPresent, Check::kBreakdownPresent,
    Check::kDocumentChargeRate, Check::kDocumentChargeRate, Check::kBreakdownPresent,
    Check::kTaxAmount,          Check::kTaxableAmount,    Check::kZeroTax,
    Check::kAdjustmentRate,     Check::kLineRate,         Check::kTaxableAmount,
    Check::kZeroTax,            Check::kTaxableAmount,    Check::kStandardRateTax,
    Check::kNoExemptionReason,  Check::kAdjustmentRate,   Check::kAdjustmentRate,
    Check::kTaxableAmount,      Check::kZeroTax,          Check::kAdjustmentRate,
    Check::kLineRate,           Check::kLineRate};
constexpr std::uint8_t kSubStandardAllowanceRate = 16;  // BR-S-06: charges pass
constexpr std::uint8_t kSubStandardChargeRate = 17;     // BR-S-07: charges only

constexpr QName kTaxSubtotals[] = {{ns::kCac, "TaxTotal"}, {ns::kCac, "TaxSubtotal"}};
constexpr QName kBreakdownCategories[] = {
    {ns::kCac, "TaxTotal"}, {ns::kCac, "TaxSubtotal"}, {ns::kCac, "TaxCategory"}};
constexpr QName kBreakdownCategoryIds[] = {
    {ns::kCac, "TaxTotal"}, {ns::kCac, "TaxSubtotal"}, {ns::kCac, "TaxCategory"}, {ns::kCbc, "ID"}};
constexpr QName kAdjustmentCategories[] = {{ns::kCac, "AllowanceCharge"}, {ns::kCac, "TaxCategory"}};
constexpr QName kAdjustmentRates[] = {
    {ns::kCac, "AllowanceCharge"}, {ns::kCac, "TaxCategory"}, {ns::kCbc, "Percent"}};
constexpr QName kInvoiceLineCategories[] = {
    {ns::kCac, "InvoiceLine"}, {ns::kCac, "Item"}, {ns::kCac, "ClassifiedTaxCategory"}};
constexpr QName kCreditNoteLineCategories[] = {
    {ns::kCac, "CreditNoteLine"}, {ns::kCac, "Item"}, {ns::kCac, "ClassifiedTaxCategory"}};
constexpr QName kLineItemCategories[] = {{ns::kCac, "Item"}, {ns::kCac, "ClassifiedTaxCategory"}};

// ---- The operations of the checks.

RuleResult<bool> code_matches(const XmlView& view, ElementIndex node, std::string_view code) {
  ZQ_ASSIGN_OR_RETURN(std::optional<std::string_view> id, view.singleton_text(view.children(node, qname(ns::kCbc, "ID"))));
  return xml::normalized_equals(id.value_or(std::string_view()), code);
}

RuleResult<bool> category_matches(const XmlView& view, ElementIndex node, std::string_view code) {
  RuleResult<bool> matches = code_matches(view, node, code);
  if (!matches || !*matches) return matches;
  return structural::is_vat(view, node);
}

RuleResult<bool> has_code(const XmlView& view, std::span<const ElementIndex> nodes, std::string_view code) {
  for (ElementIndex node : nodes) {
    RuleResult<bool> matches = code_matches(view, node, code);
    if (!matches || *matches) return matches;
  }
  return false;
}

RuleResult<bool> has_vat_id(const XmlView& view, std::span<const ElementIndex> nodes, std::string_view code) {
  for (ElementIndex node : nodes) {
    RuleResult<bool> vat = structural::is_vat(view, node);
    if (!vat) return vat;
    if (!*vat) continue;
    for (ElementIndex id : view.children(node, qname(ns::kCbc, "ID"))) {
      if (xml::normalized_equals(view.element(id).text, code)) return true;
    }
  }
  return false;
}

RuleResult<bool> any_double_zero(const XmlView& view, std::span<const ElementIndex> nodes) {
  for (ElementIndex node : nodes) {
    ZQ_ASSIGN_OR_RETURN(double value, decimal::parse_double(view.element(node).text));
    if (value == 0.0) return true;
  }
  return false;
}

RuleResult<bool> rate_passes(Facts& facts, ElementIndex category, std::string_view code) {
  const XmlView& view = facts.view();
  if (code.starts_with("S")) {
    for (ElementIndex percent : view.children(category, qname(ns::kCbc, "Percent"))) {
      ZQ_ASSIGN_OR_RETURN(double value, decimal::parse_double(view.element(percent).text));
      if (value > 0.0) return true;
    }
    return false;
  }
  ZQ_ASSIGN_OR_RETURN(std::optional<ExactDecimal> rate, facts.amount(category, "Percent"));
  return rate.has_value() && (rate)->is_zero();
}

// The single child read as a double; none without one.
RuleResult<std::optional<double>> single_double(const XmlView& view, ElementIndex node, std::string_view name) {
  ZQ_ASSIGN_OR_RETURN(std::optional<std::string_view> text, view.singleton_text(view.children(node, ns::kCbc, name)));
  if (!text) return std::optional<double>();
  ZQ_ASSIGN_OR_RETURN(double value, decimal::parse_double(*text));
  return std::optional<double>(value);
}

// The breakdown's tax amount against taxable x rate / 100, rounded to cents, within one
// cent per invoice line of the document.
RuleResult<bool> tax_computation(Facts& facts, ElementIndex subtotal) {
  const XmlView& view = facts.view();
  ZQ_ASSIGN_OR_RETURN(std::optional<double> tax, single_double(view, subtotal, "TaxAmount"));
  ZQ_ASSIGN_OR_RETURN(std::optional<double> taxable, single_double(view, subtotal, "TaxableAmount"));
  ElementList rates;
  for (ElementIndex category : view.children(subtotal, qname(ns::kCac, "TaxCategory"))) {
    ZQ_ASSIGN_OR_RETURN(bool vat, structural::is_vat(view, category));
    if (vat) rates.append(view.children(category, qname(ns::kCbc, "Percent")));
  }
  if (rates.size() > 1) return Err(FailureKind::MultipleValues{});
  std::optional<double> rate;
  if (rates.size() == 1) {
    ZQ_ASSIGN_OR_RETURN(double value, decimal::parse_double(view.element(rates[0]).text));
    rate = value;
  }
  double c = std::nan("");
  if (taxable && rate) c = *taxable * (*rate / 100.0);
  if (std::isinf(c)) return Err(FailureKind::InvalidDouble{});
  if (!std::isnan(c)) {
    ZQ_ASSIGN_OR_RETURN(ExactDecimal exact,
                        ExactDecimal::parse(number_text::shortest_fixed(c), facts.max_decimal_digits()));
    c = ExactDecimal::to_double(ExactDecimal::round_half_even(exact)) * 100.0;
  }
  const double r = xpath_round(c) / 100.0;
  const std::size_t lines = facts.count(ns::kCac, "InvoiceLine");
  const double tolerance = static_cast<double>(static_cast<float>(lines) / 100.0F);
  const double upper = xpath_round((r + tolerance) * 100.0) / 100.0;
  const double lower = xpath_round((r - tolerance) * 100.0) / 100.0;
  if (!tax) return false;
  if (lower <= *tax && *tax <= upper) return true;
  return *tax == r;
}

// ---- Values computed once per run.

struct VatMemo {
  // Whether a line, allowance or charge anywhere uses the category (BR-x-01), by code.
  std::map<std::string_view, RuleResult<bool>> used_anywhere;
  // Lines less allowances plus charges of the root for the category, none when no line or
  // document-level allowance or charge carries it (BR-x-08), by code.
  std::map<std::string_view, RuleResult<std::optional<ExactDecimal>>> computed_taxable;
  // The taxable amounts of a tax total's standard-rate breakdowns (BR-S-08), by total.
  std::map<ElementIndex, RuleResult<ExactDecimal>> standard_taxable;
  std::optional<RuleResult<bool>> breakdown_id_exactly_s;
  // A breakdown's single TaxAmount (false) or TaxableAmount (true), by breakdown: a
  // breakdown may hold any number of categories, each a context that reads them.
  std::map<std::pair<ElementIndex, bool>, RuleResult<std::optional<ExactDecimal>>> subtotal_amounts;
};

const RuleResult<std::optional<ExactDecimal>>& subtotal_amount(Facts& facts, ElementIndex subtotal, bool taxable) {
  return kept_in(facts.memo<VatMemo>().subtotal_amounts, std::pair{subtotal, taxable},
                 [&] { return facts.amount(subtotal, taxable ? "TaxableAmount" : "TaxAmount"); });
}

RuleResult<bool> used_anywhere(Facts& facts, std::string_view code) {
  auto& cells = facts.memo<VatMemo>().used_anywhere;
  auto at = cells.find(code);
  if (at == cells.end()) {
    const XmlView& view = facts.view();
    const auto anywhere = view.all(qname(ns::kCac, "ClassifiedTaxCategory"));
    ElementList used = view.all_path(kAdjustmentCategories);
    used.append(anywhere);
    at = cells.emplace(code, has_vat_id(view, used, code)).first;
  }
  return at->second;
}

RuleResult<ExactDecimal> added(const ExactDecimal& a, const ExactDecimal& b, bool subtract, std::size_t limit) {
  return subtract ? ExactDecimal::subtract(a, b, limit) : ExactDecimal::add(a, b, limit);
}

RuleResult<std::optional<ExactDecimal>> compute_taxable(Facts& facts, ElementIndex root, std::string_view code) {
  const XmlView& view = facts.view();
  const std::size_t limit = facts.max_decimal_digits();
  const std::span<const ElementIndex> adjustments = view.children(root, qname(ns::kCac, "AllowanceCharge"));
  ElementList used;
  for (ElementIndex ac : adjustments) used.append(view.children(ac, qname(ns::kCac, "TaxCategory")));
  const std::span<const ElementIndex> invoice_lines = view.children(root, qname(ns::kCac, "InvoiceLine"));
  for (ElementIndex line : invoice_lines) used.append(view.path(line, kLineItemCategories));
  ZQ_ASSIGN_OR_RETURN(bool is_used, has_vat_id(view, used, code));
  if (!is_used) return std::optional<ExactDecimal>();

  ExactDecimal computed;
  auto add_amount = [&](ElementIndex node, std::string_view name, bool subtract) -> RuleResult<bool> {
    ZQ_ASSIGN_OR_RETURN(std::optional<ExactDecimal> amount, facts.amount(node, name));
    if (!amount) return true;
    ZQ_ASSIGN_OR_RETURN(ExactDecimal sum, added(computed, *amount, subtract, limit));
    computed = std::move(sum);
    return true;
  };
  for (ElementIndex line : invoice_lines) {
    ZQ_ASSIGN_OR_RETURN(bool carries, has_code(view, view.path(line, kLineItemCategories), code));
    if (!carries) continue;
    ZQ_TRY(add_amount(line, "LineExtensionAmount", false));
  }
  // Allowances are subtracted as one sum, then charges added as one sum.
  for (bool charge : {false, true}) {
    const ExactDecimal before = computed;
    computed = ExactDecimal();
    for (ElementIndex ac : adjustments) {
      ZQ_ASSIGN_OR_RETURN(bool kind, facts.has_indicator(ac, charge));
      if (!kind) continue;
      ZQ_ASSIGN_OR_RETURN(bool carries, has_code(view, view.children(ac, qname(ns::kCac, "TaxCategory")), code));
      if (!carries) continue;
      ZQ_TRY(add_amount(ac, "Amount", false));
    }
    ZQ_ASSIGN_OR_RETURN(ExactDecimal total, added(before, computed, !charge, limit));
    computed = std::move(total);
  }
  return std::optional<ExactDecimal>(std::move(computed));
}

RuleResult<ExactDecimal> standard_taxable(Facts& facts, ElementIndex total) {
  const XmlView& view = facts.view();
  ExactDecimal sum;
  for (ElementIndex subtotal : view.children(total, qname(ns::kCac, "TaxSubtotal"))) {
    ZQ_ASSIGN_OR_RETURN(bool standard, has_code(view, view.children(subtotal, qname(ns::kCac, "TaxCategory")), "S"));
    if (!standard) continue;
    ZQ_ASSIGN_OR_RETURN(std::optional<ExactDecimal> amount, facts.amount(subtotal, "TaxableAmount"));
    if (!amount) continue;
    ZQ_ASSIGN_OR_RETURN(ExactDecimal next, ExactDecimal::add(sum, *amount, facts.max_decimal_digits()));
    sum = std::move(next);
  }
  return sum;
}

ElementIndex parent_of(const XmlView& view, ElementIndex node) {
  const std::optional<ElementIndex> parent = view.element(node).parent;
  // The contexts of these checks are found below their breakdown, total and root.
  if (!parent) throw std::logic_error("vat: a breakdown category without its ancestors");
  return *parent;
}

RuleResult<bool> taxable_amount_matches(Facts& facts, ElementIndex ctx, std::string_view code) {
  const XmlView& view = facts.view();
  const ElementIndex subtotal = parent_of(view, ctx);
  const ElementIndex total = parent_of(view, subtotal);
  const ElementIndex root = parent_of(view, total);
  VatMemo& memo = facts.memo<VatMemo>();
  const auto& taxable = kept_in(memo.computed_taxable, code, [&] { return compute_taxable(facts, root, code); });
  if (!taxable) return Err(taxable.error());
  if (!*taxable) return false;
  const ExactDecimal& computed = **taxable;
  if (code != "S") {
    const RuleResult<std::optional<ExactDecimal>>& declared = subtotal_amount(facts, subtotal, true);
    if (!declared) return Err(declared.error());
    return declared->has_value() && **declared == computed;
  }
  auto sum = memo.standard_taxable.find(total);
  if (sum == memo.standard_taxable.end()) sum = memo.standard_taxable.emplace(total, standard_taxable(facts, total)).first;
  if (!sum->second) return Err(sum->second.error());
  return *sum->second == computed;
}

RuleResult<bool> breakdown_id_exactly_s(Facts& facts) {
  VatMemo& memo = facts.memo<VatMemo>();
  if (!memo.breakdown_id_exactly_s) {
    const XmlView& view = facts.view();
    bool found = false;
    for (ElementIndex id : view.path(0, kBreakdownCategoryIds)) {
      for (std::string_view piece : view.element(id).text_pieces) found = found || piece == "S";
    }
    memo.breakdown_id_exactly_s = found;
  }
  return *memo.breakdown_id_exactly_s;
}

// ---- The family.

RuleResult<ContextList> vat_contexts(Facts& facts, const RuleCheck& check) {
  const XmlView& view = facts.view();
  if (check.sub >= kSubCount) throw std::logic_error("vat: not a rule of this family");
  switch (kCheckOfSub[check.sub]) {
    case Check::kBreakdownPresent:
    case Check::kDocumentChargeRate:
      return document_root(view);
    case Check::kTaxAmount:
      return is_invoice_root(view) ? view.path(0, kTaxSubtotals) : ContextList{};
    case Check::kTaxableAmount:
    case Check::kZeroTax:
    case Check::kStandardRateTax:
    case Check::kNoExemptionReason:
      return view.path(0, kBreakdownCategories);
    case Check::kAdjustmentRate:
      return view.all_path(kAdjustmentCategories);
    case Check::kLineRate:
      return joined(view.all_path(kInvoiceLineCategories), view.all_path(kCreditNoteLineCategories));
  }
  throw std::logic_error("vat: not a rule of this family");
}

// The gate of the allowance and charge rate rows: which of allowances and charges a row
// looks at (BR-S-06 passes charges outright).
RuleResult<std::optional<bool>> adjustment_gate(const Facts& facts, std::uint8_t sub, ElementIndex ac) {
  if (sub == kSubStandardAllowanceRate) {
    ZQ_ASSIGN_OR_RETURN(bool charge, facts.has_indicator(ac, true));
    if (charge) return std::optional<bool>(true);
  }
  ZQ_ASSIGN_OR_RETURN(bool applies, facts.has_indicator(ac, sub == kSubStandardChargeRate));
  if (!applies) return std::optional<bool>(true);
  return std::optional<bool>();
}

RuleResult<bool> vat_passes(Facts& facts, const RuleCheck& check, ElementIndex ctx) {
  const XmlView& view = facts.view();
  const std::string_view code = kCodeOfSub[check.sub];
  switch (kCheckOfSub[check.sub]) {
    case Check::kBreakdownPresent: {
      RuleResult<bool> used = used_anywhere(facts, code);
      if (!used || !*used) return used ? RuleResult<bool>(true) : used;
      return has_vat_id(view, view.path(ctx, kBreakdownCategories), code);
    }
    case Check::kDocumentChargeRate: {
      bool applies = false;
      for (ElementIndex ac : view.children(ctx, qname(ns::kCac, "AllowanceCharge"))) {
        RuleResult<bool> charge = facts.has_indicator(ac, true);
        if (!charge) return charge;
        if (!*charge) continue;
        for (ElementIndex category : view.children(ac, qname(ns::kCac, "TaxCategory"))) {
          RuleResult<bool> matches = category_matches(view, category, code);
          if (!matches) return matches;
          if (*matches) {
            applies = true;
            break;
          }
        }
      }
      if (!applies) return true;
      // Every document-level rate counts, of allowances as of charges; a credit note has none.
      return any_double_zero(view, is_invoice_root(view) ? view.path(0, kAdjustmentRates) : ContextList{});
    }
    case Check::kTaxAmount:
      return tax_computation(facts, ctx);
    case Check::kTaxableAmount:
    case Check::kZeroTax: {
      RuleResult<bool> applies = category_matches(view, ctx, code);
      if (!applies || !*applies) return applies ? RuleResult<bool>(true) : applies;
      if (kCheckOfSub[check.sub] == Check::kTaxableAmount) return taxable_amount_matches(facts, ctx, code);
      const RuleResult<std::optional<ExactDecimal>>& tax = subtotal_amount(facts, parent_of(view, ctx), false);
      if (!tax) return Err(tax.error());
      return tax->has_value() && (*tax)->is_zero();
    }
    case Check::kAdjustmentRate: {
      ZQ_ASSIGN_OR_RETURN(std::optional<bool> gate, adjustment_gate(facts, check.sub, parent_of(view, ctx)));
      if (gate) return *gate;
      [[fallthrough]];
    }
    case Check::kLineRate: {
      RuleResult<bool> applies = category_matches(view, ctx, code);
      if (!applies || !*applies) return applies ? RuleResult<bool>(true) : applies;
      return rate_passes(facts, ctx, code);
    }
    case Check::kStandardRateTax: {
      RuleResult<bool> applies = category_matches(view, ctx, code);
      if (!applies || !*applies) return applies ? RuleResult<bool>(true) : applies;
      ZQ_ASSIGN_OR_RETURN(std::optional<std::string_view> percent,
                          view.singleton_text(view.children(ctx, qname(ns::kCbc, "Percent"))));
      if (xml::is_blank(percent.value_or(std::string_view()))) return false;
      return tax_computation(facts, parent_of(view, ctx));
    }
    case Check::kNoExemptionReason: {
      RuleResult<bool> applies = category_matches(view, ctx, code);
      if (!applies || !*applies) return applies ? RuleResult<bool>(true) : applies;
      RuleResult<bool> exactly_s = breakdown_id_exactly_s(facts);
      if (!exactly_s || !*exactly_s) return exactly_s ? RuleResult<bool>(true) : exactly_s;
      return view.children(ctx, qname(ns::kCbc, "TaxExemptionReason")).empty() &&
             view.children(ctx, qname(ns::kCbc, "TaxExemptionReasonCode")).empty();
    }
  }
  throw std::logic_error("vat: not a rule of this family");
}

}  // namespace

namespace families {
const Family kVat{&vat_contexts, &vat_passes};
}  // namespace families

}  // namespace zerqana::rules
