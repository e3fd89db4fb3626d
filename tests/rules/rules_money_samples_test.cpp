// The document, totals and VAT checks over the authority's samples and their mutations, against the verdicts of the
// authority's own rule stylesheets: for every document, the number of findings of each of
// these rows must be the stylesheets' number.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "oracle_verdicts.h"

namespace zerqana::rules::testing {
namespace {

std::vector<RuleDefinition> money_rows() {
  return rows_where([](std::uint8_t t) {
    return t == tag::kTotals || t == tag::kVat || (t >= tag::kLineNetTotal && t <= tag::kTaxCurrencyTotal);
  });
}

TEST(RulesMoneySamples, EverySampleGivesTheStylesheetsFindings) { expect_samples_agree(money_rows()); }

#ifdef ZQ_RULE_MUTATIONS_DIR
TEST(RulesMoneySamples, EveryMutationGivesTheStylesheetsFindings) {
  expect_mutations_agree(money_rows(), ZQ_RULE_MUTATIONS_DIR);
}
#endif

}  // namespace
}  // namespace zerqana::rules::testing
