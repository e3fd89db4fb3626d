// The authority's signed samples verify. Every signature verifies. The QR codes of the
// simplified samples (transaction code 02) verify under the validation profile; those of
// the standard samples (01) carry tags 1 to 8 only, fail the QR check's tag requirement,
// and are never QR-checked by the staged validation (signature and QR are not applicable
// to a standard invoice).
#include <gtest/gtest.h>

#include "invoice/validation/integrity.h"
#include "support/xml_samples.h"

namespace zerqana::validation::integrity {
namespace {

using xml::testing::read_file;
using xml::testing::sample_files;

TEST(IntegritySamples, EverySampleVerifies) {
  const auto files = sample_files();
  ASSERT_EQ(files.size(), 25u);
  int simplified_count = 0;
  for (const auto& path : files) {
    SCOPED_TRACE(path.string());
    const std::string text = read_file(path);
    auto doc = Xml::parse(text);
    ASSERT_TRUE(doc) << doc.error();

    std::vector<ZatcaStageReport> stages = ZatcaValidationReport::initial({}).stages;
    auto verified = signature(*doc, text);
    EXPECT_FALSE(record(stages, ZatcaStage::Signature, verified));
    ASSERT_TRUE(verified) << verified.error().debug();
    EXPECT_EQ(verified->invoice_hash.size(), 44u);
    auto qr = qr_for_profile(*doc, *verified, QrProfile::Validation);
    EXPECT_FALSE(record(stages, ZatcaStage::Qr, qr));

    const bool simplified = text.find("<cbc:InvoiceTypeCode name=\"02") != std::string::npos;
    if (simplified) {
      ++simplified_count;
      EXPECT_TRUE(qr) << qr.error().debug();
      EXPECT_TRUE(stages[static_cast<std::size_t>(ZatcaStage::Qr)].findings.empty());
    } else {
      ASSERT_FALSE(qr);
      EXPECT_EQ(qr.error(), bad(code::kQrTlv, "Simplified invoice QR requires tags 1 through 9"));
    }
    for (ZatcaStage s : {ZatcaStage::Signature, ZatcaStage::Qr}) {
      EXPECT_EQ(stages[static_cast<std::size_t>(s)].status, ZatcaStageStatus::Completed);
    }
    EXPECT_TRUE(stages[static_cast<std::size_t>(ZatcaStage::Signature)].findings.empty());
  }
  EXPECT_EQ(simplified_count, 8);
}

}  // namespace
}  // namespace zerqana::validation::integrity
