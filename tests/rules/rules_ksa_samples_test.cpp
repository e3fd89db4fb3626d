// Families 17 to 20 (currency, dates, prepayment, arithmetic) over the 25 authority
// samples: each sample must give exactly the findings of these rows that the authority's
// rule stylesheets give (tests/fixtures/conformance/samples.verdicts, made by Saxon at the
// instant the file names).
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "rules/rules_test_support.h"

namespace zerqana::rules {
namespace {

using namespace testing;

// 2025-01-01T00:00:00Z, offset 0: the instant of the committed verdicts.
constexpr EvaluationInstant kVerdictInstant{1735689600, 0, 0};

using Counts = std::map<std::string, std::size_t>;

std::vector<RuleDefinition> family_rows() {
  std::vector<RuleDefinition> out;
  for (const RuleDefinition& row : RULES) {
    if (row.check.tag >= tag::kKsaCurrency && row.check.tag <= tag::kKsaArithmetic) out.push_back(row);
  }
  return out;
}

// document path -> (row id -> count), restricted to `ids`.
std::map<std::string, Counts> oracle_verdicts(const std::set<std::string>& ids) {
  std::istringstream in(read_file(std::filesystem::path(ZQ_FIXTURES_DIR) / "conformance" / "samples.verdicts"));
  std::map<std::string, Counts> out;
  std::string line;
  std::string document;
  while (std::getline(in, line)) {
    if (line.rfind("document ", 0) == 0) {
      document = line.substr(9);
      out[document];
    } else if (line.rfind("finding ", 0) == 0) {
      std::istringstream fields(line.substr(8));
      std::string row, severity;
      std::size_t count = 0;
      fields >> row >> severity >> count;
      if (ids.count(row)) out[document][row] = count;
    } else if (line.rfind("failure ", 0) == 0) {
      ADD_FAILURE() << "the oracle failed on " << document << ": " << line;
    }
  }
  return out;
}

TEST(KsaFamiliesOnSamples, MatchTheAuthority) {
  const std::vector<RuleDefinition> rows = family_rows();
  ASSERT_EQ(rows.size(), 33u);
  std::set<std::string> ids;
  for (const RuleDefinition& r : rows) ids.emplace(r.id);
  const std::map<std::string, Counts> expected = oracle_verdicts(ids);
  ASSERT_EQ(expected.size(), 25u);
  for (const auto& [document, counts] : expected) {
    SCOPED_TRACE(document);
    Counts got;
    for (const RuleFinding& f : findings_of(rows, read_file(std::filesystem::path(ZQ_FIXTURES_DIR) / document), kVerdictInstant)) ++got[std::string(f.id)];
    EXPECT_EQ(got, counts);
  }
}

}  // namespace
}  // namespace zerqana::rules
