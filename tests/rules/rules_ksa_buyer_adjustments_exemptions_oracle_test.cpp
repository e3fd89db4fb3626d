// The KSA buyer (12), allowance and charge (15) and exemption (16) checks over the authority's samples and their mutations, against the verdicts of the
// authority's own rule stylesheets: for every document, the number of findings of each of
// these rows must be the stylesheets' number.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "oracle_verdicts.h"

namespace zerqana::rules::testing {
namespace {

std::vector<RuleDefinition> own_rows() {
  return rows_where([](std::uint8_t t) {
    return t == tag::kKsaBuyer || t == tag::kKsaAdjustments || t == tag::kKsaExemptions;
  });
}

TEST(RulesKsaBuyerAdjustmentsExemptionsOracle, EverySampleGivesTheStylesheetsFindings) { expect_samples_agree(own_rows()); }

#ifdef ZQ_RULE_MUTATIONS_DIR
TEST(RulesKsaBuyerAdjustmentsExemptionsOracle, EveryMutationGivesTheStylesheetsFindings) {
  expect_mutations_agree(own_rows(), ZQ_RULE_MUTATIONS_DIR);
}
#endif

}  // namespace
}  // namespace zerqana::rules::testing
