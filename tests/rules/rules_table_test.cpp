// The rule table against the authority's own rule files: every row's code, severity and
// message byte for byte (white space at the ends and line breaks inside included) equal
// one assertion of the authority's compiled rules, and every assertion has its row.
#include "invoice/validation/business_rules/rule_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "invoice/validation/business_rules/family.h"
#include "invoice/validation/business_rules/xml.h"
#include "support/xml_samples.h"

namespace zerqana::rules {
namespace {

constexpr std::string_view kSvrl = "http://purl.oclc.org/dsdl/svrl";

using Assertion = std::tuple<std::string, std::string, std::string>;  // code, flag, message

// Every failed-assert and successful-report of a compiled rule file: its id, its flag
// ("fatal" counts as an error, as the validator reports it) and its svrl:text.
void read_assertions(const std::string& file, std::vector<Assertion>& out) {
  const std::string text = zerqana::xml::testing::read_file(std::string(ZQ_FIXTURES_DIR) + "/rules/" + file);
  ASSERT_FALSE(text.empty()) << file;
  RuleResult<XmlView> view = XmlView::parse(text, EvaluationLimits::standard());
  ASSERT_TRUE(view) << file << ": " << view.error().to_string();
  for (std::string_view kind : {"failed-assert", "successful-report"}) {
    for (ElementIndex assertion : view->all(kSvrl, kind)) {
      const std::span<const ElementIndex> texts = view->children(assertion, kSvrl, "text");
      ASSERT_EQ(texts.size(), 1u);
      std::string flag(view->attribute(assertion, "flag").value_or(""));
      if (flag == "fatal") flag = "error";
      out.emplace_back(std::string(view->attribute(assertion, "id").value_or("")), flag,
                       std::string(view->element(texts[0]).text));
    }
  }
}

TEST(RuleTable, MessagesAndSeveritiesAreTheAuthoritys) {
  std::vector<Assertion> authority;
  read_assertions("CEN-EN16931-UBL.xsl", authority);
  read_assertions("20210819_ZATCA_E-invoice_Validation_Rules.xsl", authority);
  std::vector<Assertion> ours;
  for (const RuleDefinition& row : RULES) {
    ours.emplace_back(std::string(row.code), row.severity == Severity::kError ? "error" : "warning",
                      std::string(row.message));
  }
  std::sort(authority.begin(), authority.end());
  std::sort(ours.begin(), ours.end());
  ASSERT_EQ(authority.size(), kRuleCount);
  for (std::size_t i = 0; i < kRuleCount; ++i) {
    EXPECT_EQ(ours[i], authority[i]) << "at " << std::get<0>(ours[i]);
  }
}

TEST(RuleTable, ShapeAndLookups) {
  EXPECT_EQ(RULES.front().id, "cen:001:BR-52");
  EXPECT_EQ(RULES[kCenRuleCount - 1].id, "cen:105:BR-S-05");
  EXPECT_EQ(RULES[kCenRuleCount].id, "ksa:001:BR-KSA-F-06-C3");
  EXPECT_EQ(RULES.back().id, "ksa:152:BR-KSA-90");
  // The currency-code row that the pipeline recognises by its check.
  const RuleDefinition& currency = RULES[kCenRuleCount + 110];
  EXPECT_EQ(currency.id, "ksa:111:BR-KSA-CL-01");
  EXPECT_EQ(currency.check.tag, tag::kKsaCurrency);
  EXPECT_EQ(currency.check.sub, 0);

  EXPECT_TRUE(family_of(0).built());
  EXPECT_TRUE(family_of(6).built());
  EXPECT_FALSE(family_of(tag::kUnused).built());
  EXPECT_FALSE(family_of(tag::kCount).built());
  const std::vector<std::uint8_t> unbuilt = unbuilt_family_tags();
  EXPECT_TRUE(std::is_sorted(unbuilt.begin(), unbuilt.end()));
  for (std::uint8_t t : unbuilt) {
    EXPECT_GE(t, tag::kIdentity);
    EXPECT_NE(t, tag::kUnused);
    EXPECT_FALSE(family_of(t).built());
  }
}

// Every row of the table is evaluated by some family: an unbuilt one would leave its stage
// incomplete on every document.
TEST(RuleTable, EveryRowHasABuiltFamily) {
  EXPECT_TRUE(unbuilt_family_tags().empty());
  for (const RuleDefinition& row : RULES) EXPECT_TRUE(family_of(row.check.tag).built()) << row.id;
}

}  // namespace
}  // namespace zerqana::rules
