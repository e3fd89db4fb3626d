// Tables of rule runs that must fail: the failure kind and the row at which the run stops,
// for the family tests of tests/rules.
#pragma once

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "rules_test_support.h"

namespace zerqana::rules::testing {

struct FailureCase {
  const char* name;
  std::string text;
  FailureKind kind;
  const char* rule;  // the id of the row being evaluated when the run stopped
};

// Runs the rows over every case's text; each run must fail with the case's kind at its row.
inline void expect_failures(std::span<const RuleDefinition> rows, const std::vector<FailureCase>& cases) {
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    const EvaluationFailure f = failure_of(run_rows(rows, c.text));
    EXPECT_EQ(f.kind, c.kind);
    EXPECT_EQ(f.rule.value_or(""), c.rule);
    // A failure in the first stage ends the run: the second stage is never run.
    if (std::string_view(c.rule).starts_with("cen:")) {
      ASSERT_EQ(f.report.stages.size(), kStageCount);
      EXPECT_EQ(f.report.stages[0].status, StageStatus::kFailed);
      EXPECT_EQ(f.report.stages[1].status, StageStatus::kNotRun);
    }
  }
}

}  // namespace zerqana::rules::testing
