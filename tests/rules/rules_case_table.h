// Case tables of rule tests: one row run over an invoice body, with the locations of its
// exact findings (none: the row passes).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "rules_test_support.h"

namespace zerqana::rules::testing {

inline std::string repeat(std::string_view s, std::size_t n) {
  std::string out;
  out.reserve(s.size() * n);
  for (std::size_t i = 0; i < n; ++i) out.append(s);
  return out;
}

struct RowCase {
  std::string rule;
  std::string body;                    // between the Invoice root tags
  std::vector<std::string> locations;  // empty: passes
};

inline void expect_cases(const std::vector<RowCase>& cases) {
  for (const RowCase& c : cases) {
    SCOPED_TRACE(c.rule + " " + c.body.substr(0, 200));
    Sites expected;
    for (const std::string& at : c.locations) expected.emplace_back(c.rule, at);
    EXPECT_EQ(finding_sites(findings_of_row(c.rule, invoice(c.body))), expected);
  }
}

}  // namespace zerqana::rules::testing
