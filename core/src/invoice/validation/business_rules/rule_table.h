// RULES: the 257 business rules of the validation profile, in evaluation order.
//
// Rows 1 to 105 are the EN 16931 rules (stage cen), rows 106 to 257 the Saudi rules
// (stage ksa). Table order is evaluation order: the rule run walks the rows stage by
// stage and evaluates each at its context elements. The table is constant data, built
// and checked at compile time (unique ids, each id's stage word and number matching the
// row's position, the number of rows, errors and warnings per stage, the rows and
// sub-indices of every family); see rule_table.cpp.
//
// Thread safety: immutable; shared by every evaluation.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "invoice/validation/business_rules/rule.h"

namespace zerqana::rules {

inline constexpr std::size_t kRuleCount = 257;
inline constexpr std::size_t kCenRuleCount = 105;
inline constexpr std::size_t kKsaRuleCount = 152;

// The rule-set profile a report names.
inline constexpr std::string_view kRuleSetVersion = "zatca-sdk-238-R3.4.8";

extern const std::array<RuleDefinition, kRuleCount> RULES;

// The number of rows of `stage` in the full table.
constexpr std::size_t stage_rule_count(Stage stage) {
  return stage == Stage::kCen ? kCenRuleCount : kKsaRuleCount;
}

}  // namespace zerqana::rules
