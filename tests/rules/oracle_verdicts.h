// The verdicts of the authority's own rule stylesheets (run by Saxon at kVerdictInstant,
// committed in tests/fixtures/conformance/*.verdicts) and the comparison of rows with them.
#pragma once

#include <fnmatch.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <map>
#include <span>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "rules_test_support.h"

namespace zerqana::rules::testing {

// 2025-01-01T00:00:00Z, offset 0: the instant of the committed verdicts.
inline constexpr EvaluationInstant kVerdictInstant{1735689600, 0, 0};

using FindingCounts = std::map<std::string, std::size_t>;  // row id -> failed elements

struct Verdict {
  FindingCounts findings;
  std::map<std::string, std::string> failures;  // stage -> row where the stylesheet stopped
};

// Document path as the file names it ("samples/...", "mutations/NAME.xml") -> its verdict.
inline std::map<std::string, Verdict> read_verdicts(std::string_view file) {
  std::istringstream in(read_file(std::filesystem::path(ZQ_FIXTURES_DIR) / "conformance" / file));
  std::map<std::string, Verdict> out;
  std::string line;
  Verdict* current = nullptr;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string kind;
    words >> kind;
    if (kind == "document") {
      // The path is the rest of the line: sample names hold spaces.
      current = &out[line.substr(std::string_view("document ").size())];
    } else if (kind == "finding" && current != nullptr) {
      std::string row, severity;
      std::size_t count = 0;
      words >> row >> severity >> count;
      current->findings[row] = count;
    } else if (kind == "failure" && current != nullptr) {
      std::string stage, row;
      words >> stage >> row;
      current->failures[stage] = row;
    }
  }
  return out;
}

// One line of tests/fixtures/conformance/known_differences.txt: a difference the library
// keeps on purpose, for a row (full id, code or "*") over the documents a glob names.
struct KnownDifference {
  std::string rule;
  std::string documents;
};

inline std::vector<KnownDifference> read_known_differences() {
  std::istringstream in(read_file(std::filesystem::path(ZQ_FIXTURES_DIR) / "conformance" / "known_differences.txt"));
  std::vector<KnownDifference> out;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    KnownDifference known;
    std::string kind;
    if (!(words >> kind) || kind.starts_with('#')) continue;
    words >> known.rule >> known.documents;
    out.push_back(std::move(known));
  }
  return out;
}

// Whether the row's findings on the document differ from the stylesheets' on purpose.
inline bool known_difference(const std::vector<KnownDifference>& known, std::string_view row_id,
                             const std::string& document) {
  const std::string_view code = row_id.substr(row_id.rfind(':') + 1);
  for (const KnownDifference& k : known) {
    const bool row = k.rule == "*" || k.rule == row_id || k.rule == code;
    if (row && fnmatch(k.documents.c_str(), document.c_str(), 0) == 0) return true;
  }
  return false;
}

// The rows of the table, in table order, whose family tag `pick` takes.
template <class Pick>
std::vector<RuleDefinition> rows_where(Pick pick) {
  std::vector<RuleDefinition> out;
  for (const RuleDefinition& row : RULES) {
    if (pick(row.check.tag)) out.push_back(row);
  }
  return out;
}

// The findings of `rows` over `text`, counted per row, equal the verdict's counts of those
// rows, leaving out the rows `skip` names.
template <class Skip>
void expect_verdict_counts(std::span<const RuleDefinition> rows, const Verdict& verdict, std::string_view text,
                           Skip skip) {
  FindingCounts expected;
  for (const RuleDefinition& row : rows) {
    if (skip(row.id)) continue;
    const auto found = verdict.findings.find(std::string(row.id));
    if (found != verdict.findings.end()) expected[std::string(row.id)] = found->second;
  }
  FindingCounts actual;
  for (const RuleFinding& f : findings_of(rows, text, kVerdictInstant)) {
    if (!skip(f.id)) ++actual[std::string(f.id)];
  }
  EXPECT_EQ(actual, expected);
}

inline void expect_verdict_counts(std::span<const RuleDefinition> rows, const Verdict& verdict,
                                  std::string_view text) {
  expect_verdict_counts(rows, verdict, text, [](std::string_view) { return false; });
}

// Every authority sample gives the sample verdicts' counts of `rows`.
inline void expect_samples_agree(std::span<const RuleDefinition> rows) {
  ASSERT_FALSE(rows.empty());
  const std::map<std::string, Verdict> oracle = read_verdicts("samples.verdicts");
  const auto samples = sample_files();
  ASSERT_EQ(samples.size(), 25u);
  for (const auto& sample : samples) {
    const std::string key = std::filesystem::relative(sample, ZQ_FIXTURES_DIR).generic_string();
    SCOPED_TRACE(key);
    const auto at = oracle.find(key);
    ASSERT_NE(at, oracle.end()) << "no verdict for the sample";
    EXPECT_TRUE(at->second.failures.empty()) << "the authority's rules stopped on the sample";
    expect_verdict_counts(rows, at->second, read_file(sample));
  }
}

// Every mutation (written into `dir` by tools/mutate_samples.py) gives the mutation
// verdicts' counts of `rows`, but for the known differences.
inline void expect_mutations_agree(std::span<const RuleDefinition> rows, const std::filesystem::path& dir) {
  const std::map<std::string, Verdict> oracle = read_verdicts("mutations.verdicts");
  const std::vector<KnownDifference> known = read_known_differences();
  ASSERT_GT(oracle.size(), 100u);
  for (const auto& [key, verdict] : oracle) {
    SCOPED_TRACE(key);
    const std::filesystem::path file = dir / std::filesystem::path(key).filename();
    ASSERT_TRUE(std::filesystem::exists(file));
    expect_verdict_counts(rows, verdict, read_file(file),
                          [&](std::string_view row) { return known_difference(known, row, key); });
  }
}

}  // namespace zerqana::rules::testing
