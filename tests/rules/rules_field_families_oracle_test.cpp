// The identity, KSA field, code-list and KSA common families against the authority's own
// rules: on the authority's samples, and on the fixed mutations of them, every row of
// these families must fail at exactly as many elements as the authority's stylesheets
// report (tests/fixtures/conformance/*.verdicts, made by Saxon at 2025-01-01T00:00:00Z).
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "oracle_verdicts.h"

namespace zerqana::rules::testing {
namespace {

std::vector<RuleDefinition> field_family_rows() {
  return rows_where([](std::uint8_t t) {
    return t == tag::kIdentity || t == tag::kKsaFields || t == tag::kCodeLists || t == tag::kKsaCommon;
  });
}

// Compares one document with its verdict.
void compare(const std::string& name, const std::string& text, const Verdict& oracle,
             const std::vector<RuleDefinition>& rows) {
  std::set<std::string> mine;
  for (const RuleDefinition& row : rows) mine.insert(std::string(row.id));
  RuleRunResult result = run_rules(rows, text, kVerdictInstant, EvaluationLimits::standard());
  const BusinessRuleReport& report = result ? *result : result.error()->report;
  std::map<std::string, std::size_t> got;
  for (const StageReport& stage : report.stages) {
    for (const RuleFinding& f : stage.findings) ++got[std::string(f.id)];
  }
  // Rows of a stage after the place where the authority's stylesheet stopped are not
  // comparable; a stop at one of these rows must be a stop of the library at that row.
  const auto compared = [&](const std::string& row) {
    const std::string stage = row.substr(0, 3);
    const auto stop = oracle.failures.find(stage);
    return stop == oracle.failures.end() || row < stop->second;
  };
  for (const auto& [stage, row] : oracle.failures) {
    if (!mine.count(row)) continue;
    EXPECT_TRUE(!result && result.error()->rule && *result.error()->rule == row)
        << name << ": the authority's rules stop at " << row;
  }
  if (!result && !(result.error()->rule && oracle.failures.count(std::string(*result.error()->rule).substr(0, 3)) &&
                   oracle.failures.at(std::string(*result.error()->rule).substr(0, 3)) == *result.error()->rule)) {
    ADD_FAILURE() << name << ": the run stopped with " << result.error()->kind.to_string() << " at "
                  << result.error()->rule.value_or("-");
    return;
  }
  for (const std::string& row : mine) {
    if (!compared(row)) continue;
    const auto o = oracle.findings.find(row);
    const auto g = got.find(row);
    const std::size_t expected = o == oracle.findings.end() ? 0 : o->second;
    const std::size_t actual = g == got.end() ? 0 : g->second;
    EXPECT_EQ(actual, expected) << name << ": " << row;
  }
}

TEST(FieldFamiliesOracle, AuthoritySamples) {
  const std::filesystem::path fixtures(ZQ_FIXTURES_DIR);
  const std::map<std::string, Verdict> verdicts = read_verdicts("samples.verdicts");
  ASSERT_EQ(verdicts.size(), 25u);
  const std::vector<RuleDefinition> rows = field_family_rows();
  ASSERT_EQ(rows.size(), 58u);
  for (const auto& [path, verdict] : verdicts) {
    const std::string text = read_file(fixtures / path);
    ASSERT_FALSE(text.empty()) << path;
    compare(path, text, verdict, rows);
  }
}

#ifdef ZQ_RULE_MUTATIONS_DIR
TEST(FieldFamiliesOracle, Mutations) {
  const std::map<std::string, Verdict> verdicts = read_verdicts("mutations.verdicts");
  ASSERT_GT(verdicts.size(), 700u);
  const std::vector<RuleDefinition> rows = field_family_rows();
  const std::filesystem::path dir(ZQ_RULE_MUTATIONS_DIR);
  for (const auto& [path, verdict] : verdicts) {
    // Paths are "mutations/NAME.xml".
    const std::string text = read_file(dir / std::filesystem::path(path).filename());
    ASSERT_FALSE(text.empty()) << path;
    compare(path, text, verdict, rows);
  }
}
#endif

}  // namespace
}  // namespace zerqana::rules::testing
