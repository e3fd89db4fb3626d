// The KSA buyer (12), allowance and charge (15) and exemption (16) checks over the
// authority's samples and their mutations, against the verdicts of the authority's own
// rule stylesheets (run by Saxon, committed in tests/fixtures/conformance/): for every
// document, the number of findings of each of these rows must be the stylesheets' number.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "rules_test_support.h"

namespace zerqana::rules::testing {
namespace {

bool is_own_tag(std::uint8_t t) {
  return t == tag::kKsaBuyer || t == tag::kKsaAdjustments || t == tag::kKsaExemptions;
}

std::vector<RuleDefinition> own_rows() {
  std::vector<RuleDefinition> out;
  for (const RuleDefinition& row : RULES) {
    if (is_own_tag(row.check.tag) && family_of(row.check.tag).built()) out.push_back(row);
  }
  return out;
}

using Counts = std::map<std::string, int>;

// document path (as the verdict file names it) -> rule id -> finding count.
std::map<std::string, Counts> oracle_verdicts(std::string_view file) {
  std::istringstream in(read_file(std::filesystem::path(ZQ_FIXTURES_DIR) / "conformance" / file));
  std::map<std::string, Counts> out;
  std::string line;
  Counts* current = nullptr;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string kind;
    words >> kind;
    if (kind == "document") {
      current = &out[line.substr(std::string_view("document ").size())];
    } else if (kind == "finding" && current != nullptr) {
      std::string id, severity;
      int count = 0;
      words >> id >> severity >> count;
      (*current)[id] = count;
    }
  }
  return out;
}

void expect_verdicts(const std::vector<RuleDefinition>& rows, const Counts& verdicts, std::string_view text) {
  Counts expected;
  for (const RuleDefinition& row : rows) {
    const auto found = verdicts.find(std::string(row.id));
    if (found != verdicts.end()) expected[std::string(row.id)] = found->second;
  }
  Counts actual;
  for (const RuleFinding& f : findings_of(rows, text)) ++actual[std::string(f.id)];
  EXPECT_EQ(actual, expected);
}

TEST(RulesKsaBuyerAdjustmentsExemptionsOracle, EverySampleGivesTheStylesheetsFindings) {
  const std::vector<RuleDefinition> rows = own_rows();
  ASSERT_FALSE(rows.empty());
  const std::map<std::string, Counts> oracle = oracle_verdicts("samples.verdicts");
  const auto samples = sample_files();
  ASSERT_EQ(samples.size(), 25u);
  for (const auto& sample : samples) {
    const std::string key = std::filesystem::relative(sample, ZQ_FIXTURES_DIR).generic_string();
    SCOPED_TRACE(key);
    const auto at = oracle.find(key);
    ASSERT_NE(at, oracle.end()) << "no verdict for the sample";
    expect_verdicts(rows, at->second, read_file(sample));
  }
}

#ifdef ZQ_RULE_MUTATIONS_DIR
TEST(RulesKsaBuyerAdjustmentsExemptionsOracle, EveryMutationGivesTheStylesheetsFindings) {
  const std::vector<RuleDefinition> rows = own_rows();
  const std::map<std::string, Counts> oracle = oracle_verdicts("mutations.verdicts");
  ASSERT_GT(oracle.size(), 100u);
  for (const auto& [key, verdicts] : oracle) {
    SCOPED_TRACE(key);
    const std::filesystem::path file =
        std::filesystem::path(ZQ_RULE_MUTATIONS_DIR) / std::filesystem::path(key).filename();
    ASSERT_TRUE(std::filesystem::exists(file));
    expect_verdicts(rows, verdicts, read_file(file));
  }
}
#endif

}  // namespace
}  // namespace zerqana::rules::testing
