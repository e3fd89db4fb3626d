/*
 * Maps each family tag to the Family object that evaluates its rows, and lists the tags the rule
 * table uses whose family is not built yet. family_of checks the tag against the table's size and
 * falls back to an empty Family. unbuilt_family_tags first marks every tag some RULES row carries,
 * then keeps the marked tags whose Family lacks contexts or passes.
 */
#include "invoice/validation/business_rules/family.h"

#include <array>

#include "invoice/validation/business_rules/rule_table.h"

namespace zerqana::rules {
namespace {

// Default-constructed, so every function pointer is null and built() is false; it fills slot 9 and
// answers every tag past the table.
constexpr Family kNone{};

// Indexed by family tag.
constexpr std::array<const Family*, tag::kCount> kFamilies = {
    &families::kStructural,     &families::kStructural,    &families::kStructural,
    &families::kStructural,     &families::kStructural,    &families::kStructural,
    &families::kStructural,     &families::kIdentity,      &families::kKsaFields,
    &kNone,                     &families::kCodeLists,     &families::kTotals,
    &families::kKsaBuyer,       &families::kKsaCommon,     &families::kVat,
    &families::kKsaAdjustments, &families::kKsaExemptions, &families::kKsaCurrency,
    &families::kKsaDates,       &families::kKsaPrepayment, &families::kKsaArithmetic,
    &families::kCenDocument,    &families::kCenDocument,   &families::kCenDocument,
    &families::kCenDocument,    &families::kCenDocument,   &families::kCenDocument,
    &families::kCenDocument,    &families::kCenDocument,   &families::kCenDocument};

}  // namespace

const Family& family_of(std::uint8_t tag) noexcept {
  return tag < kFamilies.size() ? *kFamilies[tag] : kNone;
}

std::vector<std::uint8_t> unbuilt_family_tags() {
  std::array<bool, tag::kCount> used{};
  // Flags instead of a list, so a tag shared by many rows is reported once.
  for (const RuleDefinition& row : RULES) used[row.check.tag] = true;
  std::vector<std::uint8_t> out;
  // Walking t upward gives the ascending order the header promises.
  for (std::uint8_t t = 0; t < tag::kCount; ++t) {
    if (used[t] && !family_of(t).built()) out.push_back(t);
  }
  return out;
}

}  // namespace zerqana::rules
