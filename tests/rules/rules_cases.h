// A table of documents for one rule row, each with the exact findings it must give.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "rules/rules_test_support.h"

namespace zerqana::rules::testing {

struct Case {
  const char* name;
  std::string text;
  Sites expected;
};

inline void expect_cases(std::string_view id, const std::vector<Case>& cases, EvaluationInstant at = kTestInstant) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(finding_sites(findings_of_row(id, c.text, at)), c.expected);
  }
}

}  // namespace zerqana::rules::testing
