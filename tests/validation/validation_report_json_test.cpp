// A fixed staged report written in both JSON forms, byte for byte: the text form keeps the
// member order, the value form (error details) sorts every key; the evaluation time keeps
// its offset and its fraction in 3, 6 or 9 digits.
#include <gtest/gtest.h>

#include "invoice/validation/integrity.h"
#include "invoice/validation/report.h"

namespace zerqana::validation {
namespace {

ZatcaValidationReport fixed_report() {
  OffsetDateTime at;
  at.year = 2025;
  at.month = 1;
  at.day = 31;
  at.hour = 9;
  at.minute = 15;
  at.second = 0;
  // A nanosecond value of 123'400'000 needs more than three fraction digits but fits in six, so
  // the expected texts below write it as ".123400".
  at.nanosecond = 123'400'000;
  // 10800 seconds east of UTC, written as "+03:00" after the fraction.
  at.offset_seconds = 3 * 3600;
  // Stages keep the status initial() gives them until set here. Index 0 to 5 are written as xsd,
  // cen, ksa, signature, qr and previous_invoice_hash, in that order.
  ZatcaValidationReport r = ZatcaValidationReport::initial(at);
  r.stages[0].status = ZatcaStageStatus::Completed;
  ZatcaFinding xsd;
  // The aggregate order is code, message, location, severity, layer. Xml{12, 7} comes out as
  // {"line":12,"column":7}, and the quotes in the message come out escaped.
  xsd.finding = {"XSD_INVALID", "bad \"x\"", ValidationLocation{ValidationLocation::Xml{12, 7}}, FindingSeverity::Error,
                 FindingLayer::Xsd};
  r.stages[0].findings.push_back(xsd);
  r.stages[1].status = ZatcaStageStatus::Completed;
  // Written as {"stylesheet", "sha256"}, with a 64-character digest.
  r.stages[1].provenance = StageProvenance{"CEN-EN16931-UBL.xsl", std::string(64, 'e')};
  // Written as a JSON array in the order given, before the stage's findings.
  r.stages[1].evaluated_assertions = {"cen:001:BR-52", "cen:002:BR-53"};
  ZatcaFinding rule;
  rule.finding = {"BR-53", "warn", ValidationLocation{ValidationLocation::XPath{"/Invoice/cbc:ID"}},
                  FindingSeverity::Warning, FindingLayer::BusinessRules};
  // Names the evaluated assertion that raised the finding. When unset it is written as null, as in
  // the xsd and qr findings.
  rule.assertion_site = "cen:002:BR-53";
  r.stages[1].findings.push_back(rule);
  r.stages[2].status = ZatcaStageStatus::Completed;
  r.stages[2].provenance = StageProvenance{"ZATCA_Rules.xsl", std::string(64, 'f')};
  // A reference, so integrity::record writes into r's own stages.
  std::vector<ZatcaStageReport>& stages = r.stages;
  // A default Result. The expected JSON shows record turning it into a completed signature stage
  // with no finding. The test expects record to return false for both this and the failing QR
  // check.
  Result<void, integrity::CheckError> ok;
  EXPECT_FALSE(integrity::record(stages, ZatcaStage::Signature, ok));
  // integrity::bad supplies the code and message. The output shows the finding written with layer
  // "qr", severity "error" and a null location.
  Result<void, integrity::CheckError> qr = Err(integrity::bad("QR_VALUE", "QR tag 4 does not match the invoice or signing certificate"));
  EXPECT_FALSE(integrity::record(stages, ZatcaStage::Qr, qr));
  // Set by hand. This alone keeps is_complete false, while the two error findings make has_errors
  // true.
  r.stages[5].status = ZatcaStageStatus::ContextRequired;
  return r;
}

// Byte for byte in member order. The report's three verdicts come after "stages", and inside a
// finding "assertion_site" and "layer" come before "code".
TEST(ValidationReportJson, TextForm) {
  EXPECT_EQ(to_json_text(fixed_report()),
            R"({"schema_version":1,"profile":"zatca-sdk-238-R3.4.8","evaluated_at":"2025-01-31T09:15:00.123400+03:00","stages":[)"
            R"({"stage":"xsd","status":"completed","provenance":null,"evaluated_assertions":[],"findings":[{"assertion_site":null,"layer":"xsd","code":"XSD_INVALID","severity":"error","message":"bad \"x\"","location":{"xml":{"line":12,"column":7}}}]},)"
            R"({"stage":"cen","status":"completed","provenance":{"stylesheet":"CEN-EN16931-UBL.xsl","sha256":"eeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeee"},"evaluated_assertions":["cen:001:BR-52","cen:002:BR-53"],"findings":[{"assertion_site":"cen:002:BR-53","layer":"business_rules","code":"BR-53","severity":"warning","message":"warn","location":{"x_path":"/Invoice/cbc:ID"}}]},)"
            R"({"stage":"ksa","status":"completed","provenance":{"stylesheet":"ZATCA_Rules.xsl","sha256":"ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff"},"evaluated_assertions":[],"findings":[]},)"
            R"({"stage":"signature","status":"completed","provenance":null,"evaluated_assertions":[],"findings":[]},)"
            R"({"stage":"qr","status":"completed","provenance":null,"evaluated_assertions":[],"findings":[{"assertion_site":null,"layer":"qr","code":"QR_VALUE","severity":"error","message":"QR tag 4 does not match the invoice or signing certificate","location":null}]},)"
            R"({"stage":"previous_invoice_hash","status":"context_required","provenance":null,"evaluated_assertions":[],"findings":[]}],)"
            R"("is_complete":false,"has_errors":true,"is_valid":false})");
}

// The same report with keys in byte order at every depth. For example, "xml" writes "column"
// before "line", and "provenance" writes "sha256" before "stylesheet". The verdicts are kept and
// sorted in with the other members.
TEST(ValidationReportJson, ValueForm) {
  EXPECT_EQ(to_json_value(fixed_report()).dump(),
            R"({"evaluated_at":"2025-01-31T09:15:00.123400+03:00","has_errors":true,"is_complete":false,"is_valid":false,"profile":"zatca-sdk-238-R3.4.8","schema_version":1,"stages":[)"
            R"({"evaluated_assertions":[],"findings":[{"assertion_site":null,"code":"XSD_INVALID","layer":"xsd","location":{"xml":{"column":7,"line":12}},"message":"bad \"x\"","severity":"error"}],"provenance":null,"stage":"xsd","status":"completed"},)"
            R"({"evaluated_assertions":["cen:001:BR-52","cen:002:BR-53"],"findings":[{"assertion_site":"cen:002:BR-53","code":"BR-53","layer":"business_rules","location":{"x_path":"/Invoice/cbc:ID"},"message":"warn","severity":"warning"}],"provenance":{"sha256":"eeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeee","stylesheet":"CEN-EN16931-UBL.xsl"},"stage":"cen","status":"completed"},)"
            R"({"evaluated_assertions":[],"findings":[],"provenance":{"sha256":"ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff","stylesheet":"ZATCA_Rules.xsl"},"stage":"ksa","status":"completed"},)"
            R"({"evaluated_assertions":[],"findings":[],"provenance":null,"stage":"signature","status":"completed"},)"
            R"({"evaluated_assertions":[],"findings":[{"assertion_site":null,"code":"QR_VALUE","layer":"qr","location":null,"message":"QR tag 4 does not match the invoice or signing certificate","severity":"error"}],"provenance":null,"stage":"qr","status":"completed"},)"
            R"({"evaluated_assertions":[],"findings":[],"provenance":null,"stage":"previous_invoice_hash","status":"context_required"}]})");
}

// Each case changes only the fraction and offset of the fixed report's time. The expected text
// shows when three, six or nine digits are used, when there is no fraction, and when "Z" replaces
// a zero offset.
TEST(ValidationReportJson, EvaluationTimeInBothForms) {
  struct Case {
    std::uint32_t nanos;
    std::int32_t offset;
    const char* text;
  };
  for (const Case& c : {Case{123'000'000, 0, "2025-01-31T09:15:00.123Z"},
                        Case{123'400'000, 3 * 3600, "2025-01-31T09:15:00.123400+03:00"},
                        Case{1, -(3 * 3600 + 30 * 60), "2025-01-31T09:15:00.000000001-03:30"},
                        Case{0, 5 * 3600 + 45 * 60, "2025-01-31T09:15:00+05:45"},
                        Case{999'999'999, 0, "2025-01-31T09:15:00.999999999Z"}}) {
    ZatcaValidationReport r = fixed_report();
    r.evaluated_at.nanosecond = c.nanos;
    r.evaluated_at.offset_seconds = c.offset;
    // The search text includes the closing quote, so a longer fraction that merely starts with the
    // expected text cannot match.
    const std::string member = std::string(R"("evaluated_at":")") + c.text + "\"";
    EXPECT_NE(to_json_text(r).find(member), std::string::npos) << c.text;
    EXPECT_NE(to_json_value(r).dump().find(member), std::string::npos) << c.text;
  }
}

}  // namespace
}  // namespace zerqana::validation
