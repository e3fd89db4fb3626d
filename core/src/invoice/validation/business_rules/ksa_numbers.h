// Number reads shared by the KSA families that recompute amounts (prepayment and
// arithmetic checks): a node list read as one xs:double, as one exact decimal, or tested
// for a positive value.
//
// Thread safety: pure functions over an immutable view.
#pragma once

#include <cmath>
#include <cstddef>
#include <optional>
#include <span>

#include "invoice/validation/business_rules/decimal.h"
#include "invoice/validation/business_rules/failure.h"
#include "invoice/validation/business_rules/xml.h"

namespace zerqana::rules::ksa_numbers {

// No node: NaN. One node: its text as xs:double. Two or more: MultipleValues.
inline RuleResult<double> single_double(const XmlView& view, std::span<const ElementIndex> nodes) {
  if (nodes.empty()) return std::nan("");
  if (nodes.size() > 1) return Err(FailureKind::MultipleValues{});
  return decimal::parse_double(view.element(nodes.front()).text);
}

// No node: no value. One node: its text as an exact decimal. Two or more: MultipleValues.
inline RuleResult<std::optional<ExactDecimal>> single_decimal(const XmlView& view,
                                                              std::span<const ElementIndex> nodes,
                                                              std::size_t max_digits) {
  if (nodes.empty()) return std::optional<ExactDecimal>{};
  if (nodes.size() > 1) return Err(FailureKind::MultipleValues{});
  ZQ_ASSIGN_OR_RETURN(ExactDecimal value, ExactDecimal::parse(view.element(nodes.front()).text, max_digits));
  return std::optional<ExactDecimal>(std::move(value));
}

// Whether some node reads as an xs:double above 0; nodes are read in order up to the
// first such one, and a text that is no xs:double before it is the failure.
inline RuleResult<bool> any_positive(const XmlView& view, std::span<const ElementIndex> nodes) {
  for (ElementIndex node : nodes) {
    ZQ_ASSIGN_OR_RETURN(double v, decimal::parse_double(view.element(node).text));
    if (v > 0) return true;
  }
  return false;
}

// Whether some node reads as an xs:double equal to 0 (read up to the first such one).
inline RuleResult<bool> any_zero(const XmlView& view, std::span<const ElementIndex> nodes) {
  for (ElementIndex node : nodes) {
    ZQ_ASSIGN_OR_RETURN(double v, decimal::parse_double(view.element(node).text));
    if (v == 0) return true;
  }
  return false;
}

}  // namespace zerqana::rules::ksa_numbers
