// Case tables for the field-level rule families: a row id, a document and the findings
// the row must give there (none when it passes).
//
//   {"cen:103:BR-CL-16", invoice("<cac:PaymentMeans>...</cac:PaymentMeans>"),
//    {"cac:PaymentMeans/cbc:PaymentMeansCode"}}
//
// Expected locations are written as short paths below the root ("cac:Party/cbc:ID[2]"),
// turned into the location paths findings carry by `location`.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "rules_test_support.h"

namespace zerqana::rules::testing {

// "cac:A/cbc:B[2]" below the Invoice root (or `root`) as a finding's location path.
inline std::string location(std::string_view short_path, std::string_view root = kInvoiceRootPath) {
  std::string out(root);
  while (!short_path.empty()) {
    const std::size_t slash = short_path.find('/');
    std::string_view part = short_path.substr(0, slash);
    short_path = slash == std::string_view::npos ? std::string_view() : short_path.substr(slash + 1);
    int n = 1;
    if (const std::size_t bracket = part.find('['); bracket != std::string_view::npos) {
      n = std::stoi(std::string(part.substr(bracket + 1)));
      part = part.substr(0, bracket);
    }
    const std::size_t colon = part.find(':');
    out += step(part.substr(0, colon), part.substr(colon + 1), n);
  }
  return out;
}

struct RowCase {
  std::string_view row;
  std::string document;
  std::vector<std::string> failing;  // short paths below the Invoice root; "" is the root
  bool credit_note = false;          // the locations are below a CreditNote root
};

// Runs each case's row over its document and compares the findings with the expected ones.
inline void expect_cases(const std::vector<RowCase>& cases) {
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const RowCase& c = cases[i];
    Sites expected;
    for (const std::string& path : c.failing) {
      expected.emplace_back(std::string(c.row),
                            location(path, c.credit_note ? kCreditNoteRootPath : kInvoiceRootPath));
    }
    EXPECT_EQ(finding_sites(findings_of_row(c.row, c.document)), expected)
        << "case " << i << " (" << c.row << "): " << c.document;
  }
}

// The failure kind's index and the row where a run of `row` over `document` stopped.
inline std::pair<std::size_t, std::string> failure_at(std::string_view row, const std::string& document) {
  EvaluationFailure f = failure_of(run_row(row, document));
  return {f.kind.index(), std::string(f.rule.value_or(""))};
}

inline constexpr std::size_t kMultipleValues = 6;
inline constexpr std::size_t kInvalidBoolean = 7;

}  // namespace zerqana::rules::testing
