// The authority's verdicts on its own samples, which the six stages must give as well: the
// valid samples valid in every stage, the error samples invalid in the rule stages with
// exactly the authority's errors and warnings.
//
// Every run passes the previous invoice hash of pih.txt (the one all samples name). Two
// evaluation times matter: 2025-01-01 is more than a day after every issue date, so the
// simplified documents (valid or not) also get the warning BR-KSA-98 (reported more than a
// day after issue); the end of the issue day is within the day, where they do not.
#include "invoice/validation/pipeline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/xml_samples.h"

namespace zerqana::validation::zatca {
namespace {

using zerqana::xml::testing::read_file;
using zerqana::xml::testing::samples_dir;

// Rows of the authority's two stylesheets: active assertions of each.
constexpr std::size_t kCenAssertions = 105;
constexpr std::size_t kKsaAssertions = 152;

// Zero in both trailing fields, like end_of below. The tests compare with == against kLate to tell
// the late run from the issue-day run, and that choice alone decides whether BR-KSA-98 is
// expected.
constexpr OffsetDateTime kLate{2025, 1, 1, 0, 0, 0, 0, 0};

// 23:59:59 UTC of an issue day.
constexpr OffsetDateTime end_of(std::int32_t year, std::uint8_t month, std::uint8_t day) {
  // For example, end_of(2022, 9, 5) is 23:59:59 on 5 September 2022, the last second still within
  // that issue day.
  return OffsetDateTime{year, month, day, 23, 59, 59, 0, 0};
}

// The tests read the file once and pass the same text to every run, so each sample is checked
// against the one predecessor hash the samples name.
std::string pih() { return read_file(samples_dir() / "pih.txt"); }

const ZatcaStageReport& stage(const ZatcaValidationReport& r, ZatcaStage s) {
  // The cast takes the enum value as the index into stages. at() throws std::out_of_range instead
  // of reading past the end when a stage has no slot.
  return r.stages.at(static_cast<std::size_t>(s));
}

using Codes = std::multiset<std::pair<std::string, FindingSeverity>>;

// The distinct (code, severity) pairs of the two rule stages.
std::set<std::pair<std::string, FindingSeverity>> rule_codes(const ZatcaValidationReport& r) {
  // A set rather than the Codes multiset: a rule failing at several locations counts once, so the
  // comparison checks which codes and severities appear, not how often.
  std::set<std::pair<std::string, FindingSeverity>> out;
  // Only the two rule stages are gathered. Findings of the Xsd, Signature, Qr and
  // PreviousInvoiceHash stages never enter this comparison.
  for (ZatcaStage s : {ZatcaStage::Cen, ZatcaStage::Ksa}) {
    for (const ZatcaFinding& f : stage(r, s).findings) out.emplace(f.finding.code, f.finding.severity);
  }
  return out;
}

// Comparing the evaluated_assertions counts with the stylesheet row counts catches a stage that
// stops early or skips rows, even when its findings match.
void expect_rule_stages_ran_every_row(const ZatcaValidationReport& r) {
  EXPECT_EQ(stage(r, ZatcaStage::Cen).status, ZatcaStageStatus::Completed);
  EXPECT_EQ(stage(r, ZatcaStage::Ksa).status, ZatcaStageStatus::Completed);
  EXPECT_EQ(stage(r, ZatcaStage::Cen).evaluated_assertions.size(), kCenAssertions);
  EXPECT_EQ(stage(r, ZatcaStage::Ksa).evaluated_assertions.size(), kKsaAssertions);
}

// simplified selects the two expectations that differ by type: BR-KSA-98 in the late run, and
// Completed rather than NotApplicable for the signature and QR stages. Standard rows give kLate as
// issue_day_end, so both of their runs use the same instant.
struct ValidSample {
  std::string_view path;
  bool simplified;
  OffsetDateTime issue_day_end;
};

const ValidSample kValid[] = {
    {"Standard/Credit/Standard_Credit_Note.xml", false, kLate},
    {"Standard/Debit/Standard_Debit_Note.xml", false, kLate},
    {"Standard/Invoice/Advance Payment adjustments with foreign currency invoice.xml", false, kLate},
    {"Standard/Invoice/Advance Payment adjustments with rate change scenarios.xml", false, kLate},
    {"Standard/Invoice/Advance Payment adjustments.xml", false, kLate},
    {"Standard/Invoice/Exempt Tax Invoice.xml", false, kLate},
    {"Standard/Invoice/Export invoice.xml", false, kLate},
    {"Standard/Invoice/Out of Scope Standard Tax Invoice.xml", false, kLate},
    {"Standard/Invoice/Self-billing invoice.xml", false, kLate},
    {"Standard/Invoice/Standard Invoice with Document Level Charge.xml", false, kLate},
    {"Standard/Invoice/Standard Invoice with Payable Rounding Adjustment.xml", false, kLate},
    {"Standard/Invoice/Standard_Invoice.xml", false, kLate},
    {"Standard/Invoice/Summary Invoice.xml", false, kLate},
    {"Standard/Invoice/Third party billing.xml", false, kLate},
    {"Simplified/Credit/Simplified_Credit_Note.xml", true, end_of(2022, 9, 5)},
    {"Simplified/Debit/Simplified_Debit_Note.xml", true, end_of(2022, 9, 5)},
    {"Simplified/Invoice/Nominal supply invoice.xml", true, end_of(2022, 9, 7)},
    {"Simplified/Invoice/Simplified Tax Invoice with Zero Rated Item.xml", true, end_of(2022, 9, 7)},
    {"Simplified/Invoice/Simplified_Invoice.xml", true, end_of(2022, 8, 17)},
};

TEST(PipelineSamples, ValidSamplesAreValidInSixStages) {
  // Pinning the table length makes a row dropped or added by accident fail here rather than pass
  // silently.
  ASSERT_EQ(std::size(kValid), 19u);
  const std::string hash = pih();
  for (const ValidSample& s : kValid) {
    const std::string doc = read_file(samples_dir() / std::string(s.path));
    ASSERT_FALSE(doc.empty()) << s.path;
    // Each document runs at both instants. Expectations branch only on simplified and on whether
    // the instant equals kLate.
    for (const OffsetDateTime& at : {kLate, s.issue_day_end}) {
      SCOPED_TRACE(std::string(s.path) + " at " + format_rfc3339(at));
      auto run = validate_zatca_invoice_from_str(doc, ZatcaValidationOptions{at, hash});
      ASSERT_TRUE(run.ok()) << run.error().message;
      const ZatcaValidationReport& r = *run;
      EXPECT_TRUE(r.is_valid());
      EXPECT_TRUE(r.is_complete());
      EXPECT_FALSE(r.has_errors());
      EXPECT_EQ(stage(r, ZatcaStage::Xsd).status, ZatcaStageStatus::Completed);
      EXPECT_TRUE(stage(r, ZatcaStage::Xsd).findings.empty());
      expect_rule_stages_ran_every_row(r);
      EXPECT_TRUE(stage(r, ZatcaStage::Cen).findings.empty());
      const auto& ksa = stage(r, ZatcaStage::Ksa).findings;
      // Only a simplified run at kLate gets the single warning, and its assertion_site joins the
      // stage name and the rule id. Because a warning is not an error, is_valid and has_errors
      // above hold in both runs.
      if (s.simplified && at == kLate) {
        ASSERT_EQ(ksa.size(), 1u);
        EXPECT_EQ(ksa[0].finding.code, "BR-KSA-98");
        EXPECT_EQ(ksa[0].finding.severity, FindingSeverity::Warning);
        EXPECT_EQ(ksa[0].assertion_site, "ksa:002:BR-KSA-98");
      } else {
        EXPECT_TRUE(ksa.empty());
      }
      // A standard invoice carries no signature to check; a simplified one's verifies.
      const ZatcaStageStatus integrity = s.simplified ? ZatcaStageStatus::Completed : ZatcaStageStatus::NotApplicable;
      EXPECT_EQ(stage(r, ZatcaStage::Signature).status, integrity);
      EXPECT_EQ(stage(r, ZatcaStage::Qr).status, integrity);
      EXPECT_TRUE(stage(r, ZatcaStage::Signature).findings.empty());
      EXPECT_TRUE(stage(r, ZatcaStage::Qr).findings.empty());
      EXPECT_EQ(stage(r, ZatcaStage::PreviousInvoiceHash).status, ZatcaStageStatus::Completed);
      EXPECT_TRUE(stage(r, ZatcaStage::PreviousInvoiceHash).findings.empty());
    }
  }
}

struct ErrorSample {
  std::string_view path;
  OffsetDateTime issue_day_end;
  std::vector<std::string_view> errors;
  // The late run needs no entry of its own: for a simplified path the test adds BR-KSA-98 to the
  // expected set.
  std::vector<std::string_view> warnings;  // within the issue day
};

TEST(PipelineSamples, ErrorSamplesGetTheAuthoritysFindings) {
  const ErrorSample cases[] = {
      {"R3.3.3-error-samples/Simplified_Credit_Note_Error.xml", end_of(2021, 1, 5), {"BR-CO-04"}, {"BR-Z-08"}},
      {"R3.3.3-error-samples/Simplified_Debit_Note_Error.xml", end_of(2021, 1, 5), {"BR-CO-04"}, {"BR-Z-08"}},
      {"R3.3.3-error-samples/Simplified_Invoice_Error.xml", end_of(2022, 8, 17),
       {"BR-CO-04", "BR-KSA-EN16931-06"}, {}},
      {"R3.3.3-error-samples/Standard_Credit_Note_Error.xml", end_of(2022, 9, 5),
       {"BR-KSA-84", "BR-KSA-EN16931-06"}, {"BR-S-05"}},
      {"R3.3.3-error-samples/Standard_Debit_Note_Error.xml", end_of(2022, 9, 5),
       {"BR-KSA-84", "BR-KSA-EN16931-06"}, {"BR-S-05"}},
      {"R3.3.3-error-samples/Standard_Invoice_Error.xml", end_of(2022, 9, 7),
       {"BR-KSA-84", "BR-KSA-EN16931-06"}, {"BR-S-05"}},
  };
  const std::string hash = pih();
  for (const ErrorSample& c : cases) {
    const std::string doc = read_file(samples_dir() / std::string(c.path));
    ASSERT_FALSE(doc.empty()) << c.path;
    // The type comes from the path. Each simplified error file has "Simplified" in its name, and
    // no standard one does.
    const bool simplified = c.path.find("Simplified") != std::string_view::npos;
    for (const OffsetDateTime& at : {c.issue_day_end, kLate}) {
      SCOPED_TRACE(std::string(c.path) + " at " + format_rfc3339(at));
      // The expected set is rebuilt for each instant, because only the late run of a simplified
      // file adds BR-KSA-98.
      std::set<std::pair<std::string, FindingSeverity>> expected;
      for (std::string_view e : c.errors) expected.emplace(std::string(e), FindingSeverity::Error);
      for (std::string_view w : c.warnings) expected.emplace(std::string(w), FindingSeverity::Warning);
      if (simplified && at == kLate) expected.emplace("BR-KSA-98", FindingSeverity::Warning);

      auto run = validate_zatca_invoice_from_str(doc, ZatcaValidationOptions{at, hash});
      ASSERT_TRUE(run.ok()) << run.error().message;
      const ZatcaValidationReport& r = *run;
      // The error samples are schema-valid, so their faults must come from the rule stages, and
      // both rule stages must still run every row. The signature, QR and hash stages are not
      // checked here.
      EXPECT_EQ(stage(r, ZatcaStage::Xsd).status, ZatcaStageStatus::Completed);
      EXPECT_TRUE(stage(r, ZatcaStage::Xsd).findings.empty());
      expect_rule_stages_ran_every_row(r);
      // Set equality fails on any extra code, missing code or wrong severity. For example,
      // Simplified_Invoice_Error at kLate must give exactly BR-CO-04 and BR-KSA-EN16931-06 as
      // errors plus BR-KSA-98 as a warning.
      EXPECT_EQ(rule_codes(r), expected);
      // Warnings alone would not make the report invalid. Every case lists at least one error, so
      // has_errors and !is_valid hold at both instants.
      EXPECT_TRUE(r.has_errors());
      EXPECT_FALSE(r.is_valid());
    }
  }
}

}  // namespace
}  // namespace zerqana::validation::zatca
