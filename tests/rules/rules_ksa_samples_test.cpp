// Families 17 to 20 (currency, dates, prepayment, arithmetic) over the authority's samples:
// each sample must give exactly the findings of these rows that the authority's rule
// stylesheets give. Their mutations are compared by `make conformance`, which knows where the
// authority's engine stops and the differences kept on purpose.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "oracle_verdicts.h"

namespace zerqana::rules::testing {
namespace {

std::vector<RuleDefinition> family_rows() {
  return rows_where([](std::uint8_t t) { return t >= tag::kKsaCurrency && t <= tag::kKsaArithmetic; });
}

TEST(KsaFamiliesOnSamples, MatchTheAuthority) {
  const std::vector<RuleDefinition> rows = family_rows();
  ASSERT_EQ(rows.size(), 33u);
  expect_samples_agree(rows);
}

}  // namespace
}  // namespace zerqana::rules::testing
