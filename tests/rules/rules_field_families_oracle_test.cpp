// The identity, KSA field, code-list and KSA common families against the authority's own
// rules: on the authority's samples, and on the fixed mutations of them, every row of
// these families must fail at exactly as many elements as the authority's stylesheets
// report (tests/fixtures/conformance/*.verdicts, made by Saxon at 2025-01-01T00:00:00Z).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "rules_test_support.h"

namespace zerqana::rules::testing {
namespace {

// 2025-01-01T00:00:00Z, the instant of the verdict files.
constexpr EvaluationInstant kVerdictInstant{1735689600, 0, 0};

struct Verdict {
  std::map<std::string, std::size_t> findings;  // row id -> failed elements
  std::map<std::string, std::string> failures;  // stage -> row where the stylesheet stopped
};

std::map<std::string, Verdict> read_verdicts(const std::filesystem::path& file) {
  std::map<std::string, Verdict> out;
  std::ifstream in(file);
  std::string line;
  Verdict* current = nullptr;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream words(line);
    std::string kind;
    words >> kind;
    if (kind == "document") {
      current = &out[line.substr(9)];
    } else if (kind == "finding" && current) {
      std::string row, severity;
      std::size_t count = 0;
      words >> row >> severity >> count;
      current->findings[row] = count;
    } else if (kind == "failure" && current) {
      std::string stage, row;
      words >> stage >> row;
      current->failures[stage] = row;
    }
  }
  return out;
}

std::vector<RuleDefinition> field_family_rows() {
  std::vector<RuleDefinition> out;
  for (const RuleDefinition& row : RULES) {
    const std::uint8_t t = row.check.tag;
    if (t == tag::kIdentity || t == tag::kKsaFields || t == tag::kCodeLists || t == tag::kKsaCommon) {
      out.push_back(row);
    }
  }
  return out;
}

// Compares one document; returns the number of documents compared (0 or 1).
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
  const std::map<std::string, Verdict> verdicts = read_verdicts(fixtures / "conformance" / "samples.verdicts");
  ASSERT_EQ(verdicts.size(), 25u);
  const std::vector<RuleDefinition> rows = field_family_rows();
  ASSERT_EQ(rows.size(), 58u);
  for (const auto& [path, verdict] : verdicts) {
    const std::string text = read_file(fixtures / path);
    ASSERT_FALSE(text.empty()) << path;
    compare(path, text, verdict, rows);
  }
}

#ifdef ZQ_MUTATIONS_DIR
TEST(FieldFamiliesOracle, Mutations) {
  const std::filesystem::path fixtures(ZQ_FIXTURES_DIR);
  const std::map<std::string, Verdict> verdicts = read_verdicts(fixtures / "conformance" / "mutations.verdicts");
  ASSERT_GT(verdicts.size(), 700u);
  const std::vector<RuleDefinition> rows = field_family_rows();
  const std::filesystem::path dir(ZQ_MUTATIONS_DIR);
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
