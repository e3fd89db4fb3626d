// Family 11, totals checks: 6 rows of stage cen on the document totals of
// cac:LegalMonetaryTotal (BR-CO-11, BR-CO-12, BR-CO-13, BR-CO-16).
//
// Arithmetic is exact (ExactDecimal) except the line net sum of BR-CO-13, which the
// authority's validator adds up in doubles over the root's invoice lines; that double is
// then taken at its exact binary value, so 0.1 + 0.1 + 0.1 is 0.3000000000000000444...
// and rounds to 0.30. The line net sum and the allowance and charge sums per parent are
// computed once per run: a document may hold any number of monetary totals.
#include <cmath>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "invoice/validation/business_rules/contexts.h"
#include "invoice/validation/business_rules/facts.h"
#include "invoice/validation/business_rules/family.h"
#include "invoice/validation/business_rules/structural.h"

namespace zerqana::rules {
namespace {

enum Sub : std::uint8_t {
  kAllowanceTotal = 0,     // BR-CO-11
  kChargeTotalBlank = 1,   // BR-CO-12, first row
  kChargeTotal = 2,        // BR-CO-12, second row
  kExclusiveBlank = 3,     // BR-CO-13, first row
  kExclusiveTotal = 4,     // BR-CO-13, second row
  kPayableAmount = 5,      // BR-CO-16
};

BigInt power(BigInt base, std::uint64_t exponent) {
  BigInt out(1);
  while (exponent != 0) {
    if (exponent & 1U) out = out * base;
    exponent >>= 1U;
    if (exponent != 0) base = base * base;
  }
  return out;
}

// The exact value of a finite double as a decimal: m x 2^e is m x 5^-e at scale -e for a
// negative e, the integer m x 2^e otherwise.
RuleResult<ExactDecimal> exact_decimal_of(double x, std::size_t max_digits) {
  int exponent = 0;
  const double fraction = std::frexp(std::fabs(x), &exponent);
  constexpr int kMantissaBits = 53;
  BigInt mantissa(static_cast<std::int64_t>(std::ldexp(fraction, kMantissaBits)));
  if (std::signbit(x)) mantissa = mantissa.negated();
  const int binary_exponent = exponent - kMantissaBits;
  if (binary_exponent >= 0) {
    return ExactDecimal::bounded(
        ExactDecimal::normalized(mantissa * power(BigInt(2), static_cast<std::uint64_t>(binary_exponent)), 0),
        max_digits);
  }
  const auto scale = static_cast<std::uint32_t>(-binary_exponent);
  return ExactDecimal::bounded(ExactDecimal::normalized(mantissa * power(BigInt(5), scale), scale), max_digits);
}

// The sum, in doubles, of the LineExtensionAmount of the root's invoice lines (0 for a
// credit note), at its exact value.
RuleResult<ExactDecimal> line_net_sum(Facts& facts) {
  const XmlView& view = facts.view();
  double sum = +0.0;
  if (is_invoice_root(view)) {
    for (ElementIndex line : view.children(0, qname(ns::kCac, "InvoiceLine"))) {
      for (ElementIndex amount : view.children(line, qname(ns::kCbc, "LineExtensionAmount"))) {
        ZQ_ASSIGN_OR_RETURN(double value, decimal::parse_double(view.element(amount).text));
        sum += value;
      }
    }
  }
  if (!std::isfinite(sum)) return Err(FailureKind::InvalidDecimal{});
  return exact_decimal_of(sum, facts.max_decimal_digits());
}

struct Adjustments {
  ExactDecimal sum;
  std::size_t count = 0;
};

// Per run: S(charge) of every parent of a monetary total.
struct TotalsMemo {
  std::map<std::pair<ElementIndex, bool>, RuleResult<Adjustments>> sums;
};

RuleResult<Adjustments> document_adjustments(Facts& facts, ElementIndex parent, bool charge) {
  const XmlView& view = facts.view();
  Adjustments out;
  for (ElementIndex node : view.children(parent, qname(ns::kCac, "AllowanceCharge"))) {
    ZQ_ASSIGN_OR_RETURN(bool matches, facts.has_indicator(node, charge));
    if (!matches) continue;
    ++out.count;
    ZQ_ASSIGN_OR_RETURN(std::optional<ExactDecimal> amount, facts.amount(node, "Amount"));
    if (!amount) continue;
    ZQ_ASSIGN_OR_RETURN(ExactDecimal sum, ExactDecimal::add(out.sum, *amount, facts.max_decimal_digits()));
    out.sum = std::move(sum);
  }
  return out;
}

// BR-CO-11 and the second BR-CO-12: the declared total against the rounded sum of the
// allowances (or charges) of the total's parent; without a declared total, none may exist.
RuleResult<bool> total_matches_adjustments(Facts& facts, ElementIndex ctx, bool charge,
                                           std::string_view total_name) {
  Adjustments none;
  const Adjustments* adjustments = &none;
  if (const std::optional<ElementIndex> parent = facts.view().element(ctx).parent) {
    auto& sums = facts.memo<TotalsMemo>().sums;
    auto at = sums.find({*parent, charge});
    if (at == sums.end()) at = sums.emplace(std::pair{*parent, charge}, document_adjustments(facts, *parent, charge)).first;
    if (!at->second) return Err(at->second.error());
    adjustments = &*at->second;
  }
  ZQ_ASSIGN_OR_RETURN(std::optional<ExactDecimal> declared, facts.amount(ctx, total_name));
  if (declared) return *declared == ExactDecimal::round(adjustments->sum);
  return adjustments->count == 0;
}

RuleResult<bool> charge_total_blank(Facts& facts, ElementIndex ctx) {
  const XmlView& view = facts.view();
  ZQ_ASSIGN_OR_RETURN(std::optional<std::string_view> text,
                      view.singleton_text(view.children(ctx, qname(ns::kCbc, "ChargeTotalAmount"))));
  return text.has_value() && xml::is_blank(*text);
}

RuleResult<bool> exclusive_total_matches(Facts& facts, ElementIndex ctx) {
  const std::size_t limit = facts.max_decimal_digits();
  ZQ_ASSIGN_OR_RETURN(std::optional<ExactDecimal> x, facts.amount(ctx, "TaxExclusiveAmount"));
  ZQ_ASSIGN_OR_RETURN(std::optional<ExactDecimal> c, facts.amount(ctx, "ChargeTotalAmount"));
  ZQ_ASSIGN_OR_RETURN(std::optional<ExactDecimal> a, facts.amount(ctx, "AllowanceTotalAmount"));
  if (!c && !a) {
    ZQ_ASSIGN_OR_RETURN(std::optional<ExactDecimal> l, facts.amount(ctx, "LineExtensionAmount"));
    return x && l && *x == *l;
  }
  const RuleResult<ExactDecimal>& lines = facts.totals_line_net_sum().get([&] { return line_net_sum(facts); });
  if (!lines) return Err(lines.error());
  ExactDecimal v = *lines;
  if (c) {
    ZQ_ASSIGN_OR_RETURN(ExactDecimal sum, ExactDecimal::add(v, *c, limit));
    v = std::move(sum);
  }
  if (a) {
    ZQ_ASSIGN_OR_RETURN(ExactDecimal difference, ExactDecimal::subtract(v, *a, limit));
    v = std::move(difference);
  }
  return x && *x == ExactDecimal::round(v);
}

RuleResult<ExactDecimal> rounded_difference(const ExactDecimal& a, const ExactDecimal& b, std::size_t limit) {
  ZQ_ASSIGN_OR_RETURN(ExactDecimal difference, ExactDecimal::subtract(a, b, limit));
  return ExactDecimal::round(difference);
}

RuleResult<bool> payable_amount_matches(Facts& facts, ElementIndex ctx) {
  const std::size_t limit = facts.max_decimal_digits();
  std::optional<ExactDecimal> read[4];
  const std::string_view names[4] = {"PayableAmount", "TaxInclusiveAmount", "PrepaidAmount",
                                     "PayableRoundingAmount"};
  for (std::size_t i = 0; i < 4; ++i) {
    ZQ_ASSIGN_OR_RETURN(std::optional<ExactDecimal> value, facts.amount(ctx, names[i]));
    read[i] = std::move(value);
  }
  const auto& [payable, inclusive, prepaid, rounding] = read;
  if (!payable || !inclusive) return false;
  if (!prepaid && !rounding) return *payable == *inclusive;
  std::optional<ExactDecimal> left;   // the payable amount, less the rounding amount
  std::optional<ExactDecimal> right;  // the inclusive amount, less the prepaid amount
  if (rounding) {
    ZQ_ASSIGN_OR_RETURN(ExactDecimal r, rounded_difference(*payable, *rounding, limit));
    left = std::move(r);
  } else {
    left = *payable;
  }
  if (prepaid) {
    ZQ_ASSIGN_OR_RETURN(ExactDecimal r, rounded_difference(*inclusive, *prepaid, limit));
    right = std::move(r);
  } else {
    right = *inclusive;
  }
  return *left == *right;
}

RuleResult<ContextList> totals_contexts(Facts& facts, const RuleCheck&) {
  const auto all = facts.view().all(qname(ns::kCac, "LegalMonetaryTotal"));
  return ContextList(all);
}

RuleResult<bool> totals_passes(Facts& facts, const RuleCheck& check, ElementIndex ctx) {
  switch (check.sub) {
    case kAllowanceTotal:
      return total_matches_adjustments(facts, ctx, false, "AllowanceTotalAmount");
    case kChargeTotalBlank:
    case kExclusiveBlank: {
      ZQ_ASSIGN_OR_RETURN(bool blank, charge_total_blank(facts, ctx));
      return !blank;
    }
    case kChargeTotal:
    case kExclusiveTotal: {
      ZQ_ASSIGN_OR_RETURN(bool blank, charge_total_blank(facts, ctx));
      if (blank) return true;
      return check.sub == kChargeTotal ? total_matches_adjustments(facts, ctx, true, "ChargeTotalAmount")
                                       : exclusive_total_matches(facts, ctx);
    }
    case kPayableAmount:
      return payable_amount_matches(facts, ctx);
    default:
      break;
  }
  throw std::logic_error("totals: not a rule of this family");
}

}  // namespace

namespace families {
const Family kTotals{&totals_contexts, &totals_passes};
}  // namespace families

}  // namespace zerqana::rules
