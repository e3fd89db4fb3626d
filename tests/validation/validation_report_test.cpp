// The staged validation report: its verdicts, and its two JSON forms written byte for byte
// (the text form keeps the member order, the value form of error details sorts every key).
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "invoice/validation/report.h"

namespace zerqana::validation {
namespace {

// Nanosecond and offset keep their defaults. The first EvaluationTime case shows this time written
// as "2024-03-05T12:07:09Z", with no fraction.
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

// The baseline for the verdicts: all six stages are completed and have no finding.
ZatcaValidationReport all_completed() {
  ZatcaValidationReport r = ZatcaValidationReport::initial(noon());
  for (ZatcaStageReport& s : r.stages) s.status = ZatcaStageStatus::Completed;
  return r;
}

// An XSD-layer finding of the given severity. Its location is absent unless one is passed.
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

  // A warning does not count as an error.
  r.stages[0].findings.push_back(finding(FindingSeverity::Warning));
  EXPECT_FALSE(r.has_errors());
  // Stages 3 and 4 (signature and qr) may be not applicable and the report still counts as valid.
  r.stages[3].status = ZatcaStageStatus::NotApplicable;
  r.stages[4].status = ZatcaStageStatus::NotApplicable;
  EXPECT_TRUE(r.is_valid());

  // An error finding in any stage makes has_errors true without touching completeness. is_valid
  // then fails, so validity needs both completeness and no error.
  r.stages[2].findings.push_back(finding(FindingSeverity::Error));
  EXPECT_TRUE(r.has_errors());
  EXPECT_TRUE(r.is_complete());
  EXPECT_FALSE(r.is_valid());

  // A previous_invoice_hash stage still waiting for context makes the report incomplete, and so
  // also invalid.
  ZatcaValidationReport pih = all_completed();
  pih.stages[5].status = ZatcaStageStatus::ContextRequired;
  EXPECT_FALSE(pih.is_complete());
  EXPECT_FALSE(pih.is_valid());

  // Unlike signature and qr, the cen stage being not applicable makes the report incomplete.
  ZatcaValidationReport cen_na = all_completed();
  cen_na.stages[1].status = ZatcaStageStatus::NotApplicable;
  EXPECT_FALSE(cen_na.is_complete());

  // A seventh stage, though completed, breaks completeness, so exactly six stages are needed.
  ZatcaValidationReport seven = all_completed();
  seven.stages.push_back(seven.stages[0]);
  EXPECT_FALSE(seven.is_complete());

  // Six stages, but qr appears twice and previous_invoice_hash not at all. Completeness checks
  // which stages are present, not just how many.
  ZatcaValidationReport twice = all_completed();
  twice.stages[5].stage = ZatcaStage::Qr;
  EXPECT_FALSE(twice.is_complete());

  // The stages of a fresh report are not completed, so it is never complete before stages run.
  EXPECT_FALSE(ZatcaValidationReport::initial(noon()).is_complete());
}

// ---- JSON forms: the one place the report's JSON is written out --------------------------

// One report with every kind of member: each stage status, provenance and assertions, each
// location form (a column absent), an escaped message, findings of each layer and severity.
ZatcaValidationReport fixed_report() {
  OffsetDateTime at;
  at.year = 2025;
  at.month = 1;
  at.day = 31;
  at.hour = 9;
  at.minute = 15;
  at.second = 0;
  at.nanosecond = 123'400'000;
  at.offset_seconds = 3 * 3600;
  ZatcaValidationReport r = ZatcaValidationReport::initial(at);
  r.stages[0].status = ZatcaStageStatus::Completed;
  ZatcaFinding xsd;
  xsd.finding = {"XSD_INVALID", "bad \"x\"", ValidationLocation{ValidationLocation::Xml{12, 7}}, FindingSeverity::Error,
                 FindingLayer::Xsd};
  r.stages[0].findings.push_back(xsd);
  r.stages[0].findings.push_back(finding(FindingSeverity::Error, ValidationLocation{ValidationLocation::Xml{3, std::nullopt}}));
  r.stages[1].status = ZatcaStageStatus::Completed;
  r.stages[1].provenance = StageProvenance{"CEN-EN16931-UBL.xsl", std::string(64, 'e')};
  r.stages[1].evaluated_assertions = {"cen:001:BR-52", "cen:002:BR-53"};
  ZatcaFinding rule;
  rule.finding = {"BR-53", "q\"\\\n\x01/é", ValidationLocation{ValidationLocation::XPath{"/Invoice/cbc:ID"}},
                  FindingSeverity::Warning, FindingLayer::BusinessRules};
  rule.assertion_site = "cen:002:BR-53";
  r.stages[1].findings.push_back(rule);
  r.stages[2].status = ZatcaStageStatus::Completed;
  r.stages[2].provenance = StageProvenance{"ZATCA_Rules.xsl", std::string(64, 'f')};
  // Gives the fixture a not_applicable status alongside completed and context_required.
  r.stages[3].status = ZatcaStageStatus::NotApplicable;
  r.stages[4].status = ZatcaStageStatus::Completed;
  ZatcaFinding qr;
  // No location, written as "location":null.
  qr.finding = {"QR_VALUE", "QR tag 4 does not match the invoice or signing certificate", std::nullopt,
                FindingSeverity::Error, FindingLayer::Qr};
  r.stages[4].findings.push_back(qr);
  r.stages[5].status = ZatcaStageStatus::ContextRequired;
  // Field location and field-checks layer, written as {"field":"f"} and "field_checks".
  ZatcaFinding field = finding(FindingSeverity::Error, ValidationLocation{ValidationLocation::Field{"f"}});
  field.finding.layer = FindingLayer::FieldChecks;
  r.stages[5].findings.push_back(field);
  return r;
}

TEST(ValidationReportJson, TextFormKeepsMemberOrder) {
  // Here to_json_text gives a result; .value() is taken because this report is valid UTF-8.
  EXPECT_EQ(to_json_text(fixed_report()).value(),
            R"({"schema_version":1,"profile":"zatca-sdk-238-R3.4.8","evaluated_at":"2025-01-31T09:15:00.123400+03:00","stages":[)"
            R"({"stage":"xsd","status":"completed","provenance":null,"evaluated_assertions":[],"findings":[)"
            R"({"assertion_site":null,"layer":"xsd","code":"XSD_INVALID","severity":"error","message":"bad \"x\"","location":{"xml":{"line":12,"column":7}}},)"
            R"({"assertion_site":null,"layer":"xsd","code":"XSD_INVALID","severity":"error","message":"m","location":{"xml":{"line":3,"column":null}}}]},)"
            R"({"stage":"cen","status":"completed","provenance":{"stylesheet":"CEN-EN16931-UBL.xsl","sha256":"eeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeee"},"evaluated_assertions":["cen:001:BR-52","cen:002:BR-53"],"findings":[)"
            R"({"assertion_site":"cen:002:BR-53","layer":"business_rules","code":"BR-53","severity":"warning","message":"q\"\\\n\u0001/é","location":{"x_path":"/Invoice/cbc:ID"}}]},)"
            R"({"stage":"ksa","status":"completed","provenance":{"stylesheet":"ZATCA_Rules.xsl","sha256":"ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff"},"evaluated_assertions":[],"findings":[]},)"
            R"({"stage":"signature","status":"not_applicable","provenance":null,"evaluated_assertions":[],"findings":[]},)"
            R"({"stage":"qr","status":"completed","provenance":null,"evaluated_assertions":[],"findings":[{"assertion_site":null,"layer":"qr","code":"QR_VALUE","severity":"error","message":"QR tag 4 does not match the invoice or signing certificate","location":null}]},)"
            R"({"stage":"previous_invoice_hash","status":"context_required","provenance":null,"evaluated_assertions":[],"findings":[)"
            R"({"assertion_site":null,"layer":"field_checks","code":"XSD_INVALID","severity":"error","message":"m","location":{"field":"f"}}]}],)"
            R"("is_complete":false,"has_errors":true,"is_valid":false})");
}

// JSON text is UTF-8: a text that is not cannot be written, wherever it sits, and the error
// names the first bad byte by its index in the JSON text.
TEST(ValidationReportJson, TextThatIsNotUtf8CannotBeWritten) {
  // A report with a default time. The profile is the first text written, so a byte of it sits at
  // prefix.size() plus its index in the profile.
  const ZatcaValidationReport clean = ZatcaValidationReport::initial(OffsetDateTime{});
  const std::string prefix = R"({"schema_version":1,"profile":")";
  struct Case {
    std::string profile;
    std::string expected;
  };
  // In "a\xff" the 0xFF follows 'a', hence index prefix.size() + 1. A lead byte with no
  // continuation (0xC3), and the encoded surrogate, are both reported at their first byte.
  const Case cases[] = {
      {"a\xff", "invalid UTF-8 byte at index " + std::to_string(prefix.size() + 1) + ": 0xFF"},
      {"\xc3", "invalid UTF-8 byte at index " + std::to_string(prefix.size()) + ": 0xC3"},          // cut short
      {"\xed\xa0\x80", "invalid UTF-8 byte at index " + std::to_string(prefix.size()) + ": 0xED"},  // surrogate
  };
  for (const Case& c : cases) {
    ZatcaValidationReport r = clean;
    r.profile = c.profile;
    auto text = to_json_text(r);
    ASSERT_FALSE(text.ok()) << c.expected;
    EXPECT_EQ(text.error(), c.expected);
  }
  // A lone continuation byte deep in a finding message is refused just as one in the profile.
  ZatcaValidationReport in_finding = fixed_report();
  in_finding.stages[1].findings[0].finding.message += "\x80";
  EXPECT_FALSE(to_json_text(in_finding).ok());
  // The initial report itself writes without error.
  EXPECT_TRUE(to_json_text(clean).ok());
}

// Every ASCII character in a text, at its start, in its middle and at its end, is written as
// a JSON writer of record writes it (short escapes, \u00xx for other control characters).
TEST(ValidationReportJson, TextEscapesAgreeWithJsonWriter) {
  // All 128 ASCII codes, each alone, first, last, and doubled before a two-byte é. The é shows
  // that escaping leaves the following multibyte character intact.
  for (int c = 0; c < 0x80; ++c) {
    const std::string ch(1, static_cast<char>(c));
    for (const std::string& text : {ch, ch + "ab", "ab" + ch, "a" + ch + ch + "\xc3\xa9"}) {
      ZatcaValidationReport r = ZatcaValidationReport::initial(OffsetDateTime{});
      r.profile = text;
      const std::string written = to_json_text(r).value();
      // The expected prefix ends at the comma after the profile, so a match also shows the string
      // closed exactly where nlohmann::json would close it.
      const std::string expected = R"({"schema_version":1,"profile":)" + nlohmann::json(text).dump() + ",";
      EXPECT_EQ(written.substr(0, expected.size()), expected) << "character " << c;
    }
  }
}

TEST(ValidationReportJson, ValueFormSortsKeys) {
  EXPECT_EQ(to_json_value(fixed_report()).dump(),
            R"({"evaluated_at":"2025-01-31T09:15:00.123400+03:00","has_errors":true,"is_complete":false,"is_valid":false,"profile":"zatca-sdk-238-R3.4.8","schema_version":1,"stages":[)"
            R"({"evaluated_assertions":[],"findings":[)"
            R"({"assertion_site":null,"code":"XSD_INVALID","layer":"xsd","location":{"xml":{"column":7,"line":12}},"message":"bad \"x\"","severity":"error"},)"
            R"({"assertion_site":null,"code":"XSD_INVALID","layer":"xsd","location":{"xml":{"column":null,"line":3}},"message":"m","severity":"error"}],"provenance":null,"stage":"xsd","status":"completed"},)"
            R"({"evaluated_assertions":["cen:001:BR-52","cen:002:BR-53"],"findings":[{"assertion_site":"cen:002:BR-53","code":"BR-53","layer":"business_rules","location":{"x_path":"/Invoice/cbc:ID"},"message":"q\"\\\n\u0001/é","severity":"warning"}],"provenance":{"sha256":"eeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeee","stylesheet":"CEN-EN16931-UBL.xsl"},"stage":"cen","status":"completed"},)"
            R"({"evaluated_assertions":[],"findings":[],"provenance":{"sha256":"ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff","stylesheet":"ZATCA_Rules.xsl"},"stage":"ksa","status":"completed"},)"
            R"({"evaluated_assertions":[],"findings":[],"provenance":null,"stage":"signature","status":"not_applicable"},)"
            R"({"evaluated_assertions":[],"findings":[{"assertion_site":null,"code":"QR_VALUE","layer":"qr","location":null,"message":"QR tag 4 does not match the invoice or signing certificate","severity":"error"}],"provenance":null,"stage":"qr","status":"completed"},)"
            R"({"evaluated_assertions":[],"findings":[{"assertion_site":null,"code":"XSD_INVALID","layer":"field_checks","location":{"field":"f"},"message":"m","severity":"error"}],"provenance":null,"stage":"previous_invoice_hash","status":"context_required"}]})");
  // A stage alone is written as the bare string of its name.
  EXPECT_EQ(to_json_value(ZatcaStage::PreviousInvoiceHash).dump(), R"("previous_invoice_hash")");
  // An empty location alone is written as JSON null.
  EXPECT_EQ(to_json_value(std::optional<ValidationLocation>{}).dump(), "null");
}

// The evaluation time keeps its offset and its fraction in 3, 6 or 9 digits, alike in the
// formatter and in both JSON forms.
TEST(ValidationReportJson, EvaluationTime) {
  struct Case {
    std::uint32_t nanos;
    std::int32_t offset;
    const char* expected;
  };
  // Examples: 0 ns gives no fraction; 123'000'000 gives three digits and 123'400'000 gives six; 1
  // ns gives ".000000001". Offset 0 is written "Z", and -(3*3600 + 30*60) is written "-03:30".
  for (const Case& c : {Case{0, 0, "2024-03-05T12:07:09Z"}, Case{123'000'000, 0, "2024-03-05T12:07:09.123Z"},
                        Case{123'400'000, 0, "2024-03-05T12:07:09.123400Z"},
                        Case{123'400'000, 3 * 3600, "2024-03-05T12:07:09.123400+03:00"},
                        Case{1, 0, "2024-03-05T12:07:09.000000001Z"},
                        Case{1, -(3 * 3600 + 30 * 60), "2024-03-05T12:07:09.000000001-03:30"},
                        Case{999'999'999, 0, "2024-03-05T12:07:09.999999999Z"},
                        Case{0, 3 * 3600, "2024-03-05T12:07:09+03:00"},
                        Case{0, 5 * 3600 + 45 * 60, "2024-03-05T12:07:09+05:45"},
                        Case{0, -(5 * 3600 + 30 * 60), "2024-03-05T12:07:09-05:30"}}) {
    SCOPED_TRACE(c.expected);
    OffsetDateTime t = noon();
    t.nanosecond = c.nanos;
    t.offset_seconds = c.offset;
    // format_rfc3339 alone must give the same text that both JSON forms carry.
    EXPECT_EQ(format_rfc3339(t), c.expected);
    ZatcaValidationReport r = ZatcaValidationReport::initial(t);
    const std::string member = std::string(R"("evaluated_at":")") + c.expected + "\"";
    EXPECT_NE(to_json_text(r).value().find(member), std::string::npos);
    EXPECT_NE(to_json_value(r).dump().find(member), std::string::npos);
  }
}

}  // namespace
}  // namespace zerqana::validation
