// Verdicts and JSON forms of the staged validation report.
#include <gtest/gtest.h>

#include "invoice/validation/report.h"

namespace zerqana::validation {
namespace {

OffsetDateTime noon() {
  OffsetDateTime t;
  t.year = 2024;
  t.month = 3;
  t.day = 5;
  t.hour = 12;
  t.minute = 7;
  t.second = 9;
  return t;
}

ZatcaValidationReport all_completed() {
  ZatcaValidationReport r = ZatcaValidationReport::initial(noon());
  for (ZatcaStageReport& s : r.stages) s.status = ZatcaStageStatus::Completed;
  return r;
}

ZatcaFinding finding(FindingSeverity severity, std::optional<ValidationLocation> location = std::nullopt) {
  ZatcaFinding f;
  f.finding.code = "XSD_INVALID";
  f.finding.message = "m";
  f.finding.severity = severity;
  f.finding.layer = FindingLayer::Xsd;
  f.finding.location = std::move(location);
  return f;
}

TEST(ValidationReport, Verdicts) {
  ZatcaValidationReport r = all_completed();
  EXPECT_TRUE(r.is_complete());
  EXPECT_TRUE(r.is_valid());

  r.stages[0].findings.push_back(finding(FindingSeverity::Warning));
  EXPECT_FALSE(r.has_errors());
  r.stages[3].status = ZatcaStageStatus::NotApplicable;
  r.stages[4].status = ZatcaStageStatus::NotApplicable;
  EXPECT_TRUE(r.is_valid());

  r.stages[2].findings.push_back(finding(FindingSeverity::Error));
  EXPECT_TRUE(r.has_errors());
  EXPECT_TRUE(r.is_complete());
  EXPECT_FALSE(r.is_valid());

  ZatcaValidationReport pih = all_completed();
  pih.stages[5].status = ZatcaStageStatus::ContextRequired;
  EXPECT_FALSE(pih.is_complete());
  EXPECT_FALSE(pih.is_valid());

  ZatcaValidationReport cen_na = all_completed();
  cen_na.stages[1].status = ZatcaStageStatus::NotApplicable;
  EXPECT_FALSE(cen_na.is_complete());

  ZatcaValidationReport seven = all_completed();
  seven.stages.push_back(seven.stages[0]);
  EXPECT_FALSE(seven.is_complete());

  ZatcaValidationReport twice = all_completed();
  twice.stages[5].stage = ZatcaStage::Qr;
  EXPECT_FALSE(twice.is_complete());

  EXPECT_FALSE(ZatcaValidationReport::initial(noon()).is_complete());
}

TEST(ValidationReport, TextFormKeepsMemberOrder) {
  ZatcaValidationReport r = ZatcaValidationReport::initial(noon());
  r.stages[0].status = ZatcaStageStatus::Completed;
  r.stages[0].findings.push_back(finding(FindingSeverity::Error, ValidationLocation{ValidationLocation::Xml{3, std::nullopt}}));
  r.stages[1].provenance = StageProvenance{"cen.xsl", std::string(64, 'a')};
  r.stages[1].evaluated_assertions = {"cen:001:BR-52"};
  ZatcaFinding rule = finding(FindingSeverity::Warning, ValidationLocation{ValidationLocation::XPath{"/Invoice"}});
  rule.finding.code = "BR-52";
  rule.finding.layer = FindingLayer::BusinessRules;
  rule.finding.message = "q\"\\\n\x01/é";
  rule.assertion_site = "cen:001:BR-52";
  r.stages[1].findings.push_back(rule);
  ZatcaFinding field = finding(FindingSeverity::Error, ValidationLocation{ValidationLocation::Field{"f"}});
  field.finding.layer = FindingLayer::FieldChecks;
  r.stages[5].findings.push_back(field);

  EXPECT_EQ(to_json_text(r),
            R"({"schema_version":1,"profile":"zatca-sdk-238-R3.4.8","evaluated_at":"2024-03-05T12:07:09Z","stages":[)"
            R"({"stage":"xsd","status":"completed","provenance":null,"evaluated_assertions":[],"findings":[)"
            R"({"assertion_site":null,"layer":"xsd","code":"XSD_INVALID","severity":"error","message":"m","location":{"xml":{"line":3,"column":null}}}]},)"
            R"({"stage":"cen","status":"not_run","provenance":{"stylesheet":"cen.xsl","sha256":")" + std::string(64, 'a') +
                R"("},"evaluated_assertions":["cen:001:BR-52"],"findings":[)"
                R"({"assertion_site":"cen:001:BR-52","layer":"business_rules","code":"BR-52","severity":"warning","message":"q\"\\\n\u0001/é","location":{"x_path":"/Invoice"}}]},)"
                R"({"stage":"ksa","status":"not_run","provenance":null,"evaluated_assertions":[],"findings":[]},)"
                R"({"stage":"signature","status":"not_run","provenance":null,"evaluated_assertions":[],"findings":[]},)"
                R"({"stage":"qr","status":"not_run","provenance":null,"evaluated_assertions":[],"findings":[]},)"
                R"({"stage":"previous_invoice_hash","status":"not_run","provenance":null,"evaluated_assertions":[],"findings":[)"
                R"({"assertion_site":null,"layer":"field_checks","code":"XSD_INVALID","severity":"error","message":"m","location":{"field":"f"}}]}],)"
                R"("is_complete":false,"has_errors":true,"is_valid":false})");
}

TEST(ValidationReport, ValueFormSortsKeys) {
  ZatcaValidationReport r = all_completed();
  r.stages[0].findings.push_back(finding(FindingSeverity::Error, ValidationLocation{ValidationLocation::Xml{3, 9}}));
  std::string dumped = to_json_value(r).dump();
  EXPECT_TRUE(dumped.starts_with(
      R"({"evaluated_at":"2024-03-05T12:07:09Z","has_errors":true,"is_complete":true,"is_valid":false,"profile":"zatca-sdk-238-R3.4.8","schema_version":1,"stages":[)"
      R"({"evaluated_assertions":[],"findings":[{"assertion_site":null,"code":"XSD_INVALID","layer":"xsd","location":{"xml":{"column":9,"line":3}},"message":"m","severity":"error"}],"provenance":null,"stage":"xsd","status":"completed"},)"))
      << dumped;
  EXPECT_EQ(to_json_value(ZatcaStage::PreviousInvoiceHash).dump(), R"("previous_invoice_hash")");
  EXPECT_EQ(to_json_value(std::optional<ValidationLocation>{}).dump(), "null");
}

TEST(ValidationReport, EvaluationTimeFormat) {
  struct Case {
    std::uint32_t nanos;
    std::int32_t offset;
    const char* expected;
  };
  for (const Case& c : {Case{0, 0, "2024-03-05T12:07:09Z"}, Case{123'000'000, 0, "2024-03-05T12:07:09.123Z"},
                        Case{123'400'000, 0, "2024-03-05T12:07:09.123400Z"},
                        Case{1, 0, "2024-03-05T12:07:09.000000001Z"},
                        Case{0, 3 * 3600, "2024-03-05T12:07:09+03:00"},
                        Case{0, -(5 * 3600 + 30 * 60), "2024-03-05T12:07:09-05:30"}}) {
    OffsetDateTime t = noon();
    t.nanosecond = c.nanos;
    t.offset_seconds = c.offset;
    EXPECT_EQ(format_rfc3339(t), c.expected);
  }
}

}  // namespace
}  // namespace zerqana::validation
