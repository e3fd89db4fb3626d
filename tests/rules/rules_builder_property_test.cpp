// Random builder-made invoices (fixed seeds) through the business rules. The generator's
// texts, codes and rates break many rules on purpose (see support/random_invoices.h); what
// must never fire on an invoice the builder wrote is a rule about its own arithmetic: the
// document sums, the VAT breakdown of each category, the line amounts and the number of
// decimals. Users send what the builder writes; a row here means the authority would reject
// totals the library computed.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <string_view>

#include "invoice/validation/business_rules/evaluation_limits.h"
#include "invoice/validation/business_rules/rule_run.h"
#include "invoice/validation/business_rules/rule_table.h"
#include "invoice/xml/invoice_xml.h"
#include "support/random_invoices.h"

namespace zerqana::rules {
namespace {

constexpr int kInvoicesPerSeed = 300;
// 2025-01-01T00:00:00Z
constexpr EvaluationInstant kAt{1735689600, 0, 0};

// The rules about the builder's arithmetic, by code (a code may have several rows), besides
// every BR-DEC row.
constexpr std::string_view kArithmeticCodes[] = {
    "BR-CO-10", "BR-CO-11", "BR-CO-12", "BR-CO-13", "BR-CO-14", "BR-CO-15", "BR-CO-16",
    "BR-CO-17", "BR-CO-18", "BR-S-08",  "BR-S-09",  "BR-Z-08",  "BR-E-08",  "BR-O-08",
    "BR-KSA-51", "BR-KSA-80", "BR-KSA-EN16931-11"};

bool about_arithmetic(std::string_view row_id) {
  const std::string_view code = row_id.substr(row_id.rfind(':') + 1);
  return code.starts_with("BR-DEC-") || std::ranges::find(kArithmeticCodes, code) != std::end(kArithmeticCodes);
}

TEST(BuilderRulesProperty, BuiltInvoicesBreakNoRuleAboutTheirOwnArithmetic) {
  // A code missing from the table would make its check pass unseen.
  for (std::string_view code : kArithmeticCodes) {
    EXPECT_TRUE(std::ranges::any_of(RULES, [&](const RuleDefinition& r) { return r.code == code; })) << code;
  }
  int built = 0, with_adjustment = 0, several_lines = 0, findings = 0;
  for (unsigned seed : {31u, 32u}) {
    zqtest::Generator g(seed);
    for (int made = 0, attempt = 0; made < kInvoicesPerSeed && attempt < 4 * kInvoicesPerSeed; ++attempt) {
      auto invoice = zqtest::random_builder(g).build();
      if (!invoice) continue;  // the builder refused it
      ++made;
      ++built;
      const auto& data = invoice->data();
      with_adjustment += !data.invoice_level_discount.is_zero() || !data.invoice_level_charge.is_zero();
      several_lines += data.line_items.size() > 1;
      auto text = zerqana::xml::to_xml(*invoice);
      ASSERT_TRUE(text) << text.error().to_string();

      RuleRunResult run = run_rules(RULES, *text, kAt, EvaluationLimits::standard());
      ASSERT_TRUE(run) << "seed " << seed << ", invoice " << made << ": " << run.error()->kind.to_string();
      for (const StageReport& stage : run->stages) {
        for (const RuleFinding& f : stage.findings) {
          ++findings;
          EXPECT_FALSE(about_arithmetic(f.id)) << "seed " << seed << ", invoice " << made << ": " << f.id << "\n"
                                               << *text;
        }
      }
    }
  }
  EXPECT_EQ(built, 2 * kInvoicesPerSeed);
  // The runs judged something, and the invoices have what the sums are about.
  EXPECT_GT(findings, built);
  EXPECT_GT(with_adjustment, built / 4);
  EXPECT_GT(several_lines, built / 2);
}

}  // namespace
}  // namespace zerqana::rules
