// The last step of the C method validate_zatca: a report that cannot be written as JSON is an
// internal failure (code 9) that names the writer's error, and the caller's buffer gets none
// of the text. No validation run makes such a report, so the step is called directly.
#include "xml_report.h"

#include <gtest/gtest.h>

#include <string>

namespace zerqana::ffi {
namespace {

using validation::OffsetDateTime;
using validation::ZatcaValidationReport;

struct Written {
  common::Status status;
  std::string text;
};

Written written(const ZatcaValidationReport& report) {
  zerqana_WriteBuffer* out = zerqana_write_buffer_create(16);
  Written w{write_validation_report(report, *out), std::string(out->buf, out->len)};
  zerqana_write_buffer_destroy(out);
  return w;
}

TEST(XmlReportWrite, AReportThatIsNoJsonIsAnInternalFailure) {
  ZatcaValidationReport report = ZatcaValidationReport::initial(OffsetDateTime{2025, 1, 1, 0, 0, 0, 0, 0});
  const Written good = written(report);
  ASSERT_TRUE(good.status.ok());
  EXPECT_EQ(good.text.rfind(R"({"schema_version":1,"profile":"zatca-sdk-238-R3.4.8","evaluated_at":"2025-01-01T00:00:00Z",)", 0),
            0u);

  report.stages[0].findings.emplace_back();
  report.stages[0].findings[0].finding.message = "bad \xff";
  const Written bad = written(report);
  ASSERT_FALSE(bad.status.ok());
  const BindingError& error = *bad.status.error();
  EXPECT_EQ(error.code, 9u);
  EXPECT_EQ(error.message.rfind("Could not serialize validation report: invalid UTF-8 byte at index ", 0), 0u)
      << error.message;
  EXPECT_NE(error.message.find(": 0xFF"), std::string::npos) << error.message;
  EXPECT_TRUE(bad.text.empty());
}

}  // namespace
}  // namespace zerqana::ffi
