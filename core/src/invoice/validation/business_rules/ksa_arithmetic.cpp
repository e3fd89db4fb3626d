// Family 20, KSA arithmetic checks: 4 rows of stage ksa that recompute an amount and
// compare it with the one the invoice states.
//
//   sub 0  BR-KSA-51          line amount with VAT = round2(line VAT + line net), doubles
//   sub 1  BR-KSA-97          a non-SAR invoice's two VAT totals must differ, doubles
//   sub 2  BR-KSA-EN16931-03  allowance or charge amount = base x percentage / 100, doubles
//   sub 3  BR-KSA-EN16931-11  line net = quantity x unit price + charges - allowances,
//                             exact decimals, one cent either way accepted
//
// The double checks reproduce the authority's arithmetic step by step (each product and
// quotient rounded as an IEEE double, in the same order), since that rounding decides
// cases such as 1.005 x 100 = 100.49999999999999. They compare two-decimal text forms.
#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <stdexcept>
#include <vector>

#include "invoice/validation/business_rules/contexts.h"
#include "invoice/validation/business_rules/decimal.h"
#include "invoice/validation/business_rules/facts.h"
#include "invoice/validation/business_rules/family.h"
#include "invoice/validation/business_rules/ksa_numbers.h"
#include "invoice/validation/business_rules/structural.h"
#include "invoice/validation/business_rules/xpath_number.h"

namespace zerqana::rules::families {
namespace {

using ksa_numbers::any_positive;
using ksa_numbers::single_decimal;
using ksa_numbers::single_double;

constexpr QName kLineTaxTotal[] = {{ns::kCac, "InvoiceLine"}, {ns::kCac, "TaxTotal"}};
constexpr QName kRoundingAmount[] = {{ns::kCbc, "RoundingAmount"}};
constexpr QName kTaxAmount[] = {{ns::kCbc, "TaxAmount"}};
constexpr QName kLineExtensionAmount[] = {{ns::kCbc, "LineExtensionAmount"}};
constexpr QName kAmount[] = {{ns::kCbc, "Amount"}};
constexpr QName kBaseAmount[] = {{ns::kCbc, "BaseAmount"}};
constexpr QName kMultiplier[] = {{ns::kCbc, "MultiplierFactorNumeric"}};
constexpr QName kInvoicedQuantity[] = {{ns::kCbc, "InvoicedQuantity"}};
constexpr QName kPriceAmount[] = {{ns::kCac, "Price"}, {ns::kCbc, "PriceAmount"}};
constexpr QName kBaseQuantity[] = {{ns::kCac, "Price"}, {ns::kCbc, "BaseQuantity"}};

// round(v x 100) div 100, each step a double operation.
double round2(double v) { return xpath_round(v * 100) / 100; }

// F(a) = F(b) on two-decimal forms, a formed first.
RuleResult<bool> same_form(double a, double b, std::size_t max_digits) {
  ZQ_ASSIGN_OR_RETURN(FormattedNumber fa, FormattedNumber::from_double(a, max_digits));
  ZQ_ASSIGN_OR_RETURN(FormattedNumber fb, FormattedNumber::from_double(b, max_digits));
  return fa == fb;
}

// A line's net amount, by line: a line may hold any number of tax totals, each a context.
struct LineNetMemo {
  std::map<ElementIndex, RuleResult<double>> net;
};

RuleResult<bool> line_amount_with_vat(Facts& facts, ElementIndex tax_total) {
  const XmlView& view = facts.view();
  const std::optional<ElementIndex> line = view.element(tax_total).parent;
  if (!line) throw std::logic_error("a line tax total without its line");
  ZQ_ASSIGN_OR_RETURN(double ra, single_double(view, view.path(tax_total, kRoundingAmount)));
  ZQ_ASSIGN_OR_RETURN(double ta, single_double(view, view.path(tax_total, kTaxAmount)));
  ZQ_ASSIGN_OR_RETURN(double na, kept_in(facts.memo<LineNetMemo>().net, *line, [&] {
                        return single_double(view, view.path(*line, kLineExtensionAmount));
                      }));
  return same_form(ra, round2(ta + na), facts.max_decimal_digits());
}

RuleResult<bool> vat_totals_differ(const Facts& facts, ElementIndex root) {
  const XmlView& view = facts.view();
  const std::span<const ElementIndex> currencies = view.children(root, qname(ns::kCbc, "DocumentCurrencyCode"));
  bool any_text = false;
  bool all_sar = true;
  for (ElementIndex c : currencies) {
    any_text = any_text || !view.element(c).text.empty();
    all_sar = all_sar && view.element(c).text == "SAR";
  }
  if (!any_text || all_sar) return true;
  std::vector<ElementIndex> with_subtotals;
  std::vector<ElementIndex> without_subtotals;
  for (ElementIndex total : view.children(root, qname(ns::kCac, "TaxTotal"))) {
    const bool has_subtotal = !view.children(total, qname(ns::kCac, "TaxSubtotal")).empty();
    for (ElementIndex amount : view.children(total, qname(ns::kCbc, "TaxAmount"))) {
      (has_subtotal ? with_subtotals : without_subtotals).push_back(amount);
    }
  }
  RuleResult<bool> positive = any_positive(view, with_subtotals);
  if (!positive) return positive;
  if (!*positive) return true;
  positive = any_positive(view, without_subtotals);
  if (!positive) return positive;
  if (!*positive) return true;
  ZQ_ASSIGN_OR_RETURN(double a, single_double(view, with_subtotals));
  ZQ_ASSIGN_OR_RETURN(double b, single_double(view, without_subtotals));
  return round2(a) != round2(b);
}

// Zero nodes or one empty one: true (nothing to check); two or more: MultipleValues.
RuleResult<bool> absent_or_empty(const XmlView& view, std::span<const ElementIndex> nodes) {
  if (nodes.size() > 1) return Err(FailureKind::MultipleValues{});
  return nodes.empty() || view.element(nodes.front()).text.empty();
}

RuleResult<bool> percentage_amount(const Facts& facts, ElementIndex charge) {
  const XmlView& view = facts.view();
  const ElementList amount = view.path(charge, kAmount);
  RuleResult<bool> skip = absent_or_empty(view, amount);
  if (!skip || *skip) return skip;
  const ElementList base_amount = view.path(charge, kBaseAmount);
  skip = absent_or_empty(view, base_amount);
  if (!skip || *skip) return skip;
  ZQ_ASSIGN_OR_RETURN(double base, single_double(view, base_amount));
  ZQ_ASSIGN_OR_RETURN(double pct, single_double(view, view.path(charge, kMultiplier)));
  ZQ_ASSIGN_OR_RETURN(double value, single_double(view, amount));
  // A plain floor of v + 0.5, as the authority writes it (not the XPath round).
  const double expected = std::floor(((base * pct) / 100) * 100 + 0.5) / 100;
  return same_form(value, expected, facts.max_decimal_digits());
}

RuleResult<bool> line_net(Facts& facts, ElementIndex line) {
  const XmlView& view = facts.view();
  const std::size_t digits = facts.max_decimal_digits();
  auto read = [&](QNamePath path) { return single_decimal(view, view.path(line, path), digits); };
  ZQ_ASSIGN_OR_RETURN(std::optional<ExactDecimal> net, read(kLineExtensionAmount));
  if (!net) return false;
  ZQ_ASSIGN_OR_RETURN(std::optional<ExactDecimal> qty, read(kInvoicedQuantity));
  if (!qty) return false;
  ZQ_ASSIGN_OR_RETURN(std::optional<ExactDecimal> price, read(kPriceAmount));
  if (!price) return false;
  ZQ_ASSIGN_OR_RETURN(std::optional<ExactDecimal> base_quantity, read(kBaseQuantity));
  ExactDecimal unit = *price;
  if (base_quantity) {
    ZQ_ASSIGN_OR_RETURN(ExactDecimal q, ExactDecimal::divide_sdk(*price, *base_quantity, digits));
    unit = std::move(q);
  }
  // k = floor(1000 x qty x unit) / 1000 + 0.0000000000001, in that order of operations.
  RuleResult<ExactDecimal> k = ExactDecimal::multiply(*qty, unit, digits);
  if (!k) return Err(std::move(k).error());
  k = ExactDecimal::multiply(*k, ExactDecimal::from_i64(1000), digits);
  if (!k) return Err(std::move(k).error());
  ZQ_ASSIGN_OR_RETURN(ExactDecimal tiny, ExactDecimal::parse("0.00000000001", digits));
  k = ExactDecimal::scale_down(ExactDecimal::floor(*k), 1, digits);
  if (!k) return Err(std::move(k).error());
  k = ExactDecimal::add(*k, tiny, digits);
  if (!k) return Err(std::move(k).error());
  k = ExactDecimal::scale_down(*k, 2, digits);
  if (!k) return Err(std::move(k).error());

  ExactDecimal charges;
  ExactDecimal allowances;
  for (ElementIndex ac : view.children(line, qname(ns::kCac, "AllowanceCharge"))) {
    // The amount is read only for the sum it joins, charges first.
    for (const bool charge : {true, false}) {
      RuleResult<bool> is = facts.has_indicator(ac, charge);
      if (!is) return is;
      if (!*is) continue;
      ZQ_ASSIGN_OR_RETURN(std::optional<ExactDecimal> amount, single_decimal(view, view.path(ac, kAmount), digits));
      if (!amount) continue;
      ExactDecimal& sum = charge ? charges : allowances;
      ZQ_ASSIGN_OR_RETURN(ExactDecimal s, ExactDecimal::add(sum, *amount, digits));
      sum = std::move(s);
    }
  }
  RuleResult<ExactDecimal> total = ExactDecimal::add(*k, charges, digits);
  if (!total) return Err(std::move(total).error());
  total = ExactDecimal::subtract(*total, allowances, digits);
  if (!total) return Err(std::move(total).error());
  const ExactDecimal expected = ExactDecimal::round(*total);
  if (*net == expected) return true;
  ZQ_ASSIGN_OR_RETURN(ExactDecimal cent, ExactDecimal::parse("0.01", digits));
  ZQ_ASSIGN_OR_RETURN(ExactDecimal up, ExactDecimal::add(expected, cent, digits));
  if (*net == up) return true;
  ZQ_ASSIGN_OR_RETURN(ExactDecimal down, ExactDecimal::subtract(expected, cent, digits));
  return *net == down;
}

// Among `charges`, those with a cbc:BaseAmount, provided one of them has a cbc:Amount.
void add_percentage_contexts(const XmlView& view, std::span<const ElementIndex> charges, ContextList& out) {
  bool any_amount = false;
  for (ElementIndex ac : charges) any_amount = any_amount || !view.path(ac, kAmount).empty();
  if (!any_amount) return;
  for (ElementIndex ac : charges) {
    if (!view.path(ac, kBaseAmount).empty()) out.push_back(ac);
  }
}

RuleResult<ContextList> contexts(Facts& facts, const RuleCheck& check) {
  const XmlView& view = facts.view();
  switch (check.sub) {
    case 0:
      return view.all_path(kLineTaxTotal);
    case 1:
      return is_invoice_root(view) ? ContextList{0} : ContextList{};
    case 2: {
      ContextList out;
      if (!is_invoice_root(view)) return out;
      add_percentage_contexts(view, view.children(0, qname(ns::kCac, "AllowanceCharge")), out);
      std::vector<ElementIndex> line_charges;
      for (ElementIndex line : view.children(0, qname(ns::kCac, "InvoiceLine"))) {
        const std::span<const ElementIndex> own = view.children(line, qname(ns::kCac, "AllowanceCharge"));
        line_charges.insert(line_charges.end(), own.begin(), own.end());
      }
      add_percentage_contexts(view, line_charges, out);
      const std::span<ElementIndex> items = out.writable();
      std::sort(items.begin(), items.end());
      return out;
    }
    case 3: {
      const auto all = view.all(qname(ns::kCac, "InvoiceLine"));
      return ContextList(all);
    }
    default:
      throw std::logic_error("KSA arithmetic check: unknown sub-index");
  }
}

RuleResult<bool> passes(Facts& facts, const RuleCheck& check, std::size_t context) {
  switch (check.sub) {
    case 0: return line_amount_with_vat(facts, context);
    case 1: return vat_totals_differ(facts, context);
    case 2: return percentage_amount(facts, context);
    case 3: return line_net(facts, context);
    default: throw std::logic_error("KSA arithmetic check: unknown sub-index");
  }
}

}  // namespace

const Family kKsaArithmetic{&contexts, &passes};

}  // namespace zerqana::rules::families
