// The staged validation run over the authority's samples and small changes of them.
#include "invoice/validation/pipeline.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "support/xml_samples.h"

namespace zerqana::validation::zatca {
namespace {

using zerqana::xml::testing::read_file;
using zerqana::xml::testing::samples_dir;

// 2025-01-01T00:00:00Z.
constexpr OffsetDateTime kInstant{2025, 1, 1, 0, 0, 0, 0, 0};
// The PIH of the samples: base64 of the hexadecimal SHA-256 of "0" (pih.txt) ...
constexpr std::string_view kSamplePihHex =
    "NWZlY2ViNjZmZmM4NmYzOGQ5NTI3ODZjNmQ2OTZjNzljMmRiYzIzOWRkNGU5MWI0NjcyOWQ3M2EyN2ZiNTdlOQ==";
// ... and the same digest as base64 of its 32 bytes (python3 base64).
constexpr std::string_view kSamplePihRaw = "X+zrZv/IbzjZUnhsbWlsecLbwjndTpG0ZynXOif7V+k=";

std::string sample(std::string_view relative) { return read_file(samples_dir() / std::string(relative)); }

std::string replaced(std::string text, std::string_view from, std::string_view to) {
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

ZatcaValidationOptions options(std::optional<std::string> pih) { return ZatcaValidationOptions{kInstant, std::move(pih)}; }

const ZatcaStageReport& stage(const ZatcaValidationReport& r, ZatcaStage s) {
  return r.stages.at(static_cast<std::size_t>(s));
}

TEST(PipelineTest, PreviousHashOptionIsCheckedBeforeAnyStage) {
  const std::string doc = sample("Standard/Invoice/Standard_Invoice.xml");
  // 64 bytes whose last one is 'g' (not hexadecimal), base64: 88 characters.
  const std::string not_hex = "NWZlY2ViNjZmZmM4NmYzOGQ5NTI3ODZjNmQ2OTZjNzljMmRiYzIzOWRkNGU5MWI0NjcyOWQ3M2EyN2ZiNTdlZw==";
  struct Case {
    std::string value;
    bool accepted;
  };
  const Case cases[] = {
      {std::string(kSamplePihRaw), true},                  // 44 characters, 32 bytes
      {std::string(kSamplePihHex), true},                  // 88 characters, 64 hexadecimal digits
      {not_hex, false},                                    // 64 bytes, one not a hexadecimal digit
      {std::string(kSamplePihHex) + "A", false},           // 89 characters
      {std::string(kSamplePihRaw) + "\n", false},          // trailing line feed
      {"AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHg==", false},  // 31 bytes
      {"AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8g", false},  // 33 bytes
      {"x+zrZv/IbzjZUnhsbWlsecLbwjndTpG0ZynXOif7V+k", false},   // no padding
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    auto run = validate_zatca_invoice_from_str(doc, options(c.value));
    if (c.accepted) {
      EXPECT_TRUE(run.ok()) << (run ? "" : run.error().message);
      continue;
    }
    ASSERT_FALSE(run.ok());
    const ZatcaValidationError& e = run.error();
    EXPECT_EQ(e.kind, ZatcaValidationErrorKind::InvalidContext);
    EXPECT_EQ(e.message, kInvalidPreviousHashOption);
    EXPECT_FALSE(e.stage.has_value());
    EXPECT_FALSE(e.assertion_site.has_value());
    for (const auto& s : e.report.get().at("stages")) EXPECT_EQ(s.at("status"), "not_run");
  }
}

TEST(PipelineTest, SchemaErrorEndsTheRunWithAReport) {
  const std::string doc = replaced(sample("Standard/Invoice/Standard_Invoice.xml"), "<cbc:ProfileID>",
                                   "<cbc:Unexpected>x</cbc:Unexpected><cbc:ProfileID>");
  auto run = validate_zatca_invoice_from_str(doc, options(std::string(kSamplePihHex)));
  ASSERT_TRUE(run.ok()) << run.error().message;
  EXPECT_EQ(stage(*run, ZatcaStage::Xsd).status, ZatcaStageStatus::Completed);
  EXPECT_FALSE(stage(*run, ZatcaStage::Xsd).findings.empty());
  for (ZatcaStage s : {ZatcaStage::Cen, ZatcaStage::Ksa, ZatcaStage::Signature, ZatcaStage::Qr,
                       ZatcaStage::PreviousInvoiceHash}) {
    EXPECT_EQ(stage(*run, s).status, ZatcaStageStatus::NotRun);
  }
  EXPECT_TRUE(run->has_errors());
  EXPECT_FALSE(run->is_complete());
}

// Content in the extension past one of the schema stage's bounds (distinct undeclared
// names, declarations, attributes, schema errors): the run ends there, with the report.
TEST(PipelineTest, SchemaStageCapacityEndsTheRun) {
  const std::string sample_text = sample("Standard/Invoice/Standard_Invoice.xml");
  const std::size_t open = sample_text.find("<ext:ExtensionContent>") + std::string_view("<ext:ExtensionContent>").size();
  const std::size_t close = sample_text.find("</ext:ExtensionContent>");
  std::string undeclared = R"(<x:w xmlns:x="urn:x">)";
  for (int i = 0; i < 5'000; ++i) undeclared += "<x:e" + std::to_string(i) + "/>";
  undeclared += "</x:w>";
  std::string declarations = R"(<x:w xmlns:x="urn:x")";
  for (int i = 0; i < 5'000; ++i) declarations += " xmlns:p" + std::to_string(i) + "=\"urn:p\"";
  declarations += "/>";
  std::string attributes = R"(<x:w xmlns:x="urn:x"><x:e)";
  for (int i = 0; i < 5'000; ++i) attributes += " a" + std::to_string(i) + "=\"1\"";
  attributes += "/></x:w>";
  std::string errors;
  for (int i = 0; i < 10'001; ++i) errors += R"(<cbc:Note x="1">n</cbc:Note>)";
  const std::pair<std::string, std::string_view> cases[] = {
      {undeclared, "XML capacity exceeded: element names without declaration"},
      {errors, "XML capacity exceeded: schema errors"},
      {declarations, "XML capacity exceeded: namespace declarations in scope"},
      {attributes, "XML capacity exceeded: attributes on one element"},
  };
  for (const auto& [foreign, message] : cases) {
    const std::string doc = sample_text.substr(0, open) + foreign + sample_text.substr(close);
    auto run = validate_zatca_invoice_from_str(doc, options(std::string(kSamplePihHex)));
    ASSERT_FALSE(run.ok()) << message;
    const ZatcaValidationError& e = run.error();
    EXPECT_EQ(e.kind, ZatcaValidationErrorKind::Schema);
    EXPECT_EQ(e.stage, "xsd");
    EXPECT_EQ(e.message, "XML parse error: " + std::string(message) + ": XmlParse { message: \"" + std::string(message) + "\" }");
    const nlohmann::json& stages = e.report.get().at("stages");
    EXPECT_EQ(stages.at(0).at("status"), "evaluation_failed");
    for (std::size_t i = 1; i < 6; ++i) EXPECT_EQ(stages.at(i).at("status"), "not_run");
  }
}

TEST(PipelineTest, TypeCodeSelectsTheSignatureChecks) {
  const std::string simplified = sample("Simplified/Invoice/Simplified_Invoice.xml");
  struct Case {
    std::string doc;
    ZatcaStageStatus signature;
    ZatcaStageStatus qr;
    std::string_view finding;  // the signature stage's only finding, when there is one
  };
  const Case cases[] = {
      {sample("Standard/Invoice/Standard_Invoice.xml"), ZatcaStageStatus::NotApplicable,
       ZatcaStageStatus::NotApplicable, ""},
      {simplified, ZatcaStageStatus::Completed, ZatcaStageStatus::Completed, ""},
      {replaced(simplified, "name=\"0200000\"", "name=\"0300000\""), ZatcaStageStatus::Completed,
       ZatcaStageStatus::NotRun, "SIGNATURE_APPLICABILITY"},
      {replaced(simplified, "name=\"0200000\"", "name=\"0\""), ZatcaStageStatus::Completed,
       ZatcaStageStatus::NotRun, "SIGNATURE_APPLICABILITY"},
      // A broken signature: the signed invoice changed after signing.
      {replaced(simplified, "<cbc:ProfileID>reporting:1.0", "<cbc:ProfileID>reporting:1.1"),
       ZatcaStageStatus::Completed, ZatcaStageStatus::NotRun, "SIGNATURE_DIGEST"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.finding);
    auto run = validate_zatca_invoice_from_str(c.doc, options(std::string(kSamplePihHex)));
    ASSERT_TRUE(run.ok()) << run.error().message;
    const ZatcaStageReport& sig = stage(*run, ZatcaStage::Signature);
    EXPECT_EQ(sig.status, c.signature);
    EXPECT_EQ(stage(*run, ZatcaStage::Qr).status, c.qr);
    if (c.finding.empty()) {
      EXPECT_TRUE(sig.findings.empty());
      EXPECT_TRUE(stage(*run, ZatcaStage::Qr).findings.empty());
    } else {
      ASSERT_EQ(sig.findings.size(), 1u);
      EXPECT_EQ(sig.findings[0].finding.code, c.finding);
      EXPECT_EQ(sig.findings[0].finding.severity, FindingSeverity::Error);
      EXPECT_EQ(sig.findings[0].finding.layer, FindingLayer::Signature);
      EXPECT_FALSE(run->is_complete());
    }
  }
}

// A thread keeps what it loaded into from one run to the next: whatever ran before on the
// thread (a valid document, a text above the size whose tree is not kept, a schema-invalid
// one, an unreadable one), each run gives what it gives on a thread of its own.
TEST(PipelineTest, RunsOnOneThreadDoNotDependOnEachOther) {
  const std::string simplified = sample("Simplified/Invoice/Simplified_Invoice.xml");
  const std::string standard = sample("Standard/Invoice/Standard_Invoice.xml");
  const std::string documents[] = {
      simplified,
      simplified + std::string(1'100'000, ' '),
      replaced(standard, "<cbc:ProfileID>", "<cbc:Unexpected>x</cbc:Unexpected><cbc:ProfileID>"),
      standard.substr(0, standard.size() / 2),
      standard,
      simplified,
  };
  using Outcome = Result<ZatcaValidationReport, ZatcaValidationError>;
  for (const std::string& doc : documents) {
    const Outcome here = validate_zatca_invoice_from_str(doc, options(std::string(kSamplePihHex)));
    std::optional<Outcome> fresh;
    std::thread([&] { fresh.emplace(validate_zatca_invoice_from_str(doc, options(std::string(kSamplePihHex)))); })
        .join();
    ASSERT_EQ(here.ok(), fresh->ok()) << doc.size();
    if (here.ok()) {
      EXPECT_EQ(*here, **fresh) << doc.size();
    } else {
      EXPECT_EQ(here.error(), fresh->error()) << doc.size();
    }
  }
}

// Servers validate on several worker threads at once: the threads share the compiled schema
// set and the rule table, and each keeps its own loaded tree. Eight threads running through
// every authority sample and a few failing documents at the same time, each from another
// starting point, give every document the outcome one thread gives it.
TEST(PipelineTest, ThreadsAtOnceGiveTheOutcomesOfOneThread) {
  using Outcome = Result<ZatcaValidationReport, ZatcaValidationError>;
  const std::string standard = sample("Standard/Invoice/Standard_Invoice.xml");
  const std::string simplified = sample("Simplified/Invoice/Simplified_Invoice.xml");
  std::vector<std::string> documents;
  for (const auto& path : zerqana::xml::testing::sample_files()) documents.push_back(read_file(path));
  documents.push_back(replaced(standard, "<cbc:ProfileID>", "<cbc:Unexpected>x</cbc:Unexpected><cbc:ProfileID>"));
  documents.push_back(replaced(simplified, "<cbc:ProfileID>reporting:1.0", "<cbc:ProfileID>reporting:1.1"));
  documents.push_back(standard.substr(0, standard.size() / 2));
  ASSERT_GT(documents.size(), 20u);

  std::vector<Outcome> expected;
  for (const std::string& doc : documents) {
    expected.push_back(validate_zatca_invoice_from_str(doc, options(std::string(kSamplePihHex))));
  }

  constexpr std::size_t kThreads = 8;
  constexpr std::size_t kRounds = 3;
  std::vector<std::vector<std::size_t>> differing(kThreads);
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (std::size_t i = 0; i < kRounds * documents.size(); ++i) {
        const std::size_t at = (t * 5 + i) % documents.size();
        const Outcome got = validate_zatca_invoice_from_str(documents[at], options(std::string(kSamplePihHex)));
        const bool same = got.ok() == expected[at].ok() &&
                          (got.ok() ? *got == *expected[at] : got.error() == expected[at].error());
        if (!same) differing[t].push_back(at);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (std::size_t t = 0; t < kThreads; ++t) EXPECT_TRUE(differing[t].empty()) << "thread " << t;
}

TEST(PipelineTest, PreviousHashOutcomes) {
  const std::string doc = sample("Simplified/Invoice/Simplified_Invoice.xml");
  {  // no option: context required, the warning last
    auto run = validate_zatca_invoice_from_str(doc, options(std::nullopt));
    ASSERT_TRUE(run.ok());
    const ZatcaStageReport& pih = stage(*run, ZatcaStage::PreviousInvoiceHash);
    EXPECT_EQ(pih.status, ZatcaStageStatus::ContextRequired);
    ASSERT_EQ(pih.findings.size(), 1u);
    EXPECT_EQ(pih.findings[0].finding.code, "PIH_CONTEXT_REQUIRED");
    EXPECT_EQ(pih.findings[0].finding.message, "Supply previous_invoice_hash to verify predecessor continuity");
    EXPECT_EQ(pih.findings[0].finding.severity, FindingSeverity::Warning);
    EXPECT_FALSE(pih.findings[0].finding.location.has_value());
    EXPECT_FALSE(run->is_complete());
  }
  {  // the document's own value
    auto run = validate_zatca_invoice_from_str(doc, options(std::string(kSamplePihHex)));
    ASSERT_TRUE(run.ok());
    EXPECT_EQ(stage(*run, ZatcaStage::PreviousInvoiceHash).status, ZatcaStageStatus::Completed);
    EXPECT_TRUE(stage(*run, ZatcaStage::PreviousInvoiceHash).findings.empty());
  }
  {  // the same digest in the other encoding
    auto run = validate_zatca_invoice_from_str(doc, options(std::string(kSamplePihRaw)));
    ASSERT_TRUE(run.ok());
    const ZatcaStageReport& pih = stage(*run, ZatcaStage::PreviousInvoiceHash);
    EXPECT_EQ(pih.status, ZatcaStageStatus::Completed);
    ASSERT_EQ(pih.findings.size(), 1u);
    EXPECT_EQ(pih.findings[0].finding.code, "PIH_MISMATCH");
    EXPECT_EQ(pih.findings[0].finding.message, "Previous invoice hash differs from the supplied predecessor");
  }
  {  // a document value that is no digest, without the option: the format finding, then the warning
    const std::string bad = replaced(doc, kSamplePihHex, "bm90IGEgZGlnZXN0");
    auto run = validate_zatca_invoice_from_str(bad, options(std::nullopt));
    ASSERT_TRUE(run.ok());
    const ZatcaStageReport& pih = stage(*run, ZatcaStage::PreviousInvoiceHash);
    EXPECT_EQ(pih.status, ZatcaStageStatus::ContextRequired);
    ASSERT_EQ(pih.findings.size(), 2u);
    EXPECT_EQ(pih.findings[0].finding.code, "PIH_FORMAT");
    EXPECT_EQ(pih.findings[1].finding.code, "PIH_CONTEXT_REQUIRED");
  }
}

TEST(PipelineTest, ReportCarriesTheRunSettings) {
  OffsetDateTime riyadh = kInstant;
  riyadh.hour = 3;
  riyadh.offset_seconds = 3 * 3600;
  auto run = validate_zatca_invoice_from_str(sample("Standard/Invoice/Standard_Invoice.xml"),
                                             ZatcaValidationOptions{riyadh, std::nullopt});
  ASSERT_TRUE(run.ok());
  EXPECT_EQ(run->evaluated_at, riyadh);
  EXPECT_EQ(run->profile, "zatca-sdk-238-R3.4.8");
  const nlohmann::json json = nlohmann::json::parse(to_json_text(*run).value());
  EXPECT_EQ(json.at("evaluated_at"), "2025-01-01T03:00:00+03:00");
  EXPECT_EQ(json.at("stages").at(1).at("provenance").at("sha256"),
            "378a7a4d697aa96e05edb4649ab4536b33546b8e288453324a5668c3e15735b0");
  EXPECT_EQ(json.at("stages").at(2).at("provenance").at("stylesheet"),
            "20210819_ZATCA_E-invoice_Validation_Rules.xsl");

  auto clock = validate_zatca_invoice_from_str(sample("Standard/Invoice/Standard_Invoice.xml"), {});
  ASSERT_TRUE(clock.ok());
  const std::string text = nlohmann::json::parse(to_json_text(*clock).value()).at("evaluated_at");
  EXPECT_EQ(text.back(), 'Z');
}

// Every invoice line below lacks its quantity, price and tax category: some rows of the
// cen stage fail once per line, so 3,334 lines make more than 10,000 findings.
TEST(PipelineTest, TheTenThousandAndFirstFindingEndsTheRun) {
  constexpr std::string_view kLine =
      "<cac:InvoiceLine><cbc:ID>9</cbc:ID><cbc:LineExtensionAmount currencyID=\"SAR\">1</cbc:LineExtensionAmount>"
      "<cac:Item><cbc:Name>x</cbc:Name></cac:Item></cac:InvoiceLine>";
  std::string lines;
  for (int i = 0; i < 3'334; ++i) lines += kLine;
  const std::string doc = replaced(sample("Standard/Invoice/Standard_Invoice.xml"), "</Invoice>", lines + "</Invoice>");
  auto run = validate_zatca_invoice_from_str(doc, options(std::string(kSamplePihHex)));
  ASSERT_FALSE(run.ok());
  const ZatcaValidationError& e = run.error();
  EXPECT_EQ(e.kind, ZatcaValidationErrorKind::CapacityExceeded);
  EXPECT_EQ(e.message, "evaluation capacity exceeded: findings");
  EXPECT_EQ(e.stage, "cen");
  ASSERT_TRUE(e.assertion_site.has_value());
  ASSERT_TRUE(e.location.has_value());
  EXPECT_NE(e.location->get().at("x_path").get<std::string>().find("local-name()='InvoiceLine'"), std::string::npos);
  const nlohmann::json& stages = e.report.get().at("stages");
  EXPECT_EQ(stages.at(0).at("status"), "completed");
  EXPECT_EQ(stages.at(1).at("status"), "evaluation_failed");
  for (std::size_t i = 2; i < 6; ++i) EXPECT_EQ(stages.at(i).at("status"), "not_run");
  EXPECT_EQ(stages.at(1).at("findings").size() + stages.at(2).at("findings").size(), 10'000u);
  // The ids evaluated end before the failing rule.
  const nlohmann::json& evaluated = stages.at(1).at("evaluated_assertions");
  ASSERT_FALSE(evaluated.empty());
  EXPECT_LT(evaluated.back().get<std::string>(), *e.assertion_site);
  EXPECT_FALSE(e.details().at("report").at("is_complete").get<bool>());
}

// An amount of 5,000 digits is a valid xs:decimal, so the schema stage passes it; the rules
// cannot read it within their 4,096 decimal digits. The run ends at the first rule that reads
// it, and the error shows where: the rule, its stage and the element, with the report so far.
TEST(PipelineTest, ARuleThatCannotBeEvaluatedEndsTheRunWhereItStopped) {
  const std::string digits(5'000, '7');
  const std::string doc = replaced(sample("Standard/Invoice/Standard_Invoice.xml"),
                                   "<cbc:PayableAmount currencyID=\"SAR\">4.60</cbc:PayableAmount>",
                                   "<cbc:PayableAmount currencyID=\"SAR\">" + digits + "</cbc:PayableAmount>");
  auto run = validate_zatca_invoice_from_str(doc, options(std::string(kSamplePihHex)));
  ASSERT_FALSE(run.ok());
  const ZatcaValidationError& e = run.error();
  EXPECT_EQ(e.kind, ZatcaValidationErrorKind::CapacityExceeded);
  EXPECT_EQ(e.message, "evaluation capacity exceeded: decimal digits");
  ASSERT_TRUE(e.stage.has_value());
  ASSERT_TRUE(e.assertion_site.has_value());
  EXPECT_EQ(e.assertion_site->substr(0, 4), *e.stage + ":");
  ASSERT_TRUE(e.location.has_value());
  const nlohmann::json details = e.details();
  EXPECT_EQ(details.at("assertion_site"), *e.assertion_site);
  EXPECT_EQ(details.at("stage"), *e.stage);
  EXPECT_EQ(details.at("kind"), "capacity_exceeded");
  // The rules that read the payable amount sit at the monetary totals.
  EXPECT_NE(details.at("location").at("x_path").get<std::string>().find("'LegalMonetaryTotal'"), std::string::npos);
  EXPECT_EQ(details.at("diagnostics"), nlohmann::json::parse(R"([{"message":"evaluation capacity exceeded: decimal digits"}])"));
  const nlohmann::json& stages = details.at("report").at("stages");
  EXPECT_EQ(stages.at(0).at("status"), "completed");
  const std::size_t failed = *e.stage == "cen" ? 1 : 2;
  EXPECT_EQ(stages.at(failed).at("status"), "evaluation_failed");
  if (failed == 2) {
    EXPECT_EQ(stages.at(1).at("status"), "completed");
  }
  for (std::size_t i = failed + 1; i < 6; ++i) EXPECT_EQ(stages.at(i).at("status"), "not_run");
  // The rules before the failing one were evaluated; the failing one was not.
  const nlohmann::json& evaluated = stages.at(failed).at("evaluated_assertions");
  for (const nlohmann::json& id : evaluated) EXPECT_NE(id, *e.assertion_site);
  EXPECT_FALSE(details.at("report").at("is_valid").get<bool>());
}

TEST(PipelineTest, UnreadableDocumentsFailBeforeAnyStage) {
  auto broken = validate_zatca_invoice_from_str("<Invoice", options(std::nullopt));
  ASSERT_FALSE(broken.ok());
  EXPECT_EQ(broken.error().kind, ZatcaValidationErrorKind::InvalidXml);
  EXPECT_FALSE(broken.error().stage.has_value());

  auto doctype = validate_zatca_invoice_from_str("<!DOCTYPE a><a/>", options(std::nullopt));
  ASSERT_FALSE(doctype.ok());
  EXPECT_EQ(doctype.error().kind, ZatcaValidationErrorKind::UnsupportedXml);
}

}  // namespace
}  // namespace zerqana::validation::zatca
