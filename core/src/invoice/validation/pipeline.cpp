// The staged validation run. The steps are a table walked in order; each step updates the
// report and says whether the run goes on, stops with the report, or fails.
#include "invoice/validation/pipeline.h"

#include <array>
#include <chrono>
#include <cstddef>
#include <memory>
#include <stdexcept>
#include <utility>

#include "crypto/base64.h"
#include "invoice/calendar.h"
#include "invoice/validation/business_rules/evaluation_limits.h"
#include "invoice/validation/business_rules/rule_run.h"
#include "invoice/validation/business_rules/rule_table.h"
#include "invoice/validation/business_rules/xml.h"
#include "invoice/integrity/integrity.h"
#include "invoice/validation/schema_stage.h"
#include "invoice/xml/document.h"
#include "invoice/xml/lexical.h"
#include "invoice/xml/limits.h"
#include "invoice/xml/nav.h"

namespace zerqana::validation::zatca {
namespace {

// Codes and messages for the findings these steps record themselves; the integrity checks supply
// their own.
constexpr std::string_view kPihFormatCode = "PIH_FORMAT";
constexpr std::string_view kPihFormatMessage = "Previous invoice hash is not a canonical SHA-256 representation";
constexpr std::string_view kPihMismatchCode = "PIH_MISMATCH";
constexpr std::string_view kPihMismatchMessage = "Previous invoice hash differs from the supplied predecessor";
constexpr std::string_view kPihContextCode = "PIH_CONTEXT_REQUIRED";
constexpr std::string_view kPihContextMessage = "Supply previous_invoice_hash to verify predecessor continuity";
constexpr std::string_view kApplicabilityCode = "SIGNATURE_APPLICABILITY";
constexpr std::string_view kApplicabilityMessage =
    "Invoice transaction code does not identify a supported standard or simplified profile";

// Linear search over the report's stages. The initial report must hold every stage a step names,
// otherwise this throws instead of returning an error.
ZatcaStageReport& stage_of(ZatcaValidationReport& report, ZatcaStage stage) {
  for (ZatcaStageReport& s : report.stages) {
    if (s.stage == stage) return s;
  }
  throw std::logic_error("validation report lacks a stage");
}

// Any kind other than these three, including kinds added later, maps to RuleEvaluation.
ZatcaValidationErrorKind kind_of(const rules::FailureKind& kind) {
  if (kind.is<rules::FailureKind::InvalidXml>()) return ZatcaValidationErrorKind::InvalidXml;
  if (kind.is<rules::FailureKind::UnsupportedXml>()) return ZatcaValidationErrorKind::UnsupportedXml;
  if (kind.is<rules::FailureKind::CapacityExceeded>()) return ZatcaValidationErrorKind::CapacityExceeded;
  return ZatcaValidationErrorKind::RuleEvaluation;
}

// Counts local seconds since the epoch, then subtracts the offset to get UTC. For
// 2025-01-01T03:00:00+03:00, local is days*86400+10800 and the offset is 10800, so the instant is
// midnight UTC with the offset kept alongside.
rules::EvaluationInstant instant_of(const OffsetDateTime& t) {
  const std::int64_t local = calendar::days_from_civil(t.year, t.month, t.day) * 86'400 +
                             t.hour * 3'600 + t.minute * 60 + t.second;
  return rules::EvaluationInstant{local - t.offset_seconds, t.nanosecond, t.offset_seconds};
}

// The schema stage takes the run's tree for the loader's verdict under the standard limits.
static_assert(rules::EvaluationLimits::standard().xml_limits() == xml::XmlLimits::standard());

// Everything one run shares between its steps.
struct Run {
  // text and options are referenced, not owned, and must outlive the run.
  std::string_view text;
  const ZatcaValidationOptions& options;
  ZatcaValidationReport report;
  // One limits object governs both the load and the rule evaluation, so the two stages agree on
  // what fits.
  const rules::EvaluationLimits limits = rules::EvaluationLimits::standard();
  // Kept per thread from one run to the next (see ScratchTree): freed after every run, the
  // arenas would hand the top of the heap back for the next run to fault in again.
  xml::lexical::ScratchTree tree;
  // doc and view are empty until load runs. schema, business_rules and the integrity steps use the
  // tree or dereference these, so load must stay ahead of them in kSteps.
  std::optional<integrity::Xml> doc;
  std::optional<rules::XmlView> view;
};

// Stop ends the run successfully with the report as it stands; later steps keep their initial
// status.
enum class Next : std::uint8_t { Continue, Stop };
using StepResult = Result<Next, ZatcaValidationError>;

// Moves the report out of the run. A step that calls fail must return the error at once, since
// run.report is left moved-from.
ZatcaValidationError fail(Run& run, ZatcaValidationErrorKind kind, std::optional<ZatcaStage> stage,
                          std::string message) {
  return failure(std::move(run.report), kind, stage, std::move(message));
}

StepResult check_options(Run& run) {
  // A malformed supplied hash fails the whole run as InvalidContext with no stage, before any
  // parsing.
  if (run.options.previous_invoice_hash && !is_acceptable_previous_hash(*run.options.previous_invoice_hash)) {
    return Err(fail(run, ZatcaValidationErrorKind::InvalidContext, std::nullopt,
                    std::string(kInvalidPreviousHashOption)));
  }
  return Next::Continue;
}

// The one load of the run; the rule engine's element view refuses what it cannot hold
// before the schema stage spends time on it.
StepResult load(Run& run) {
  // Load errors are classified through the rule engine's mapping, so loader and rule failures
  // share one error vocabulary.
  if (auto loaded = run.tree.load(run.text, run.limits.xml_limits()); !loaded) {
    const rules::FailureKind kind = rules::load_failure(loaded.error());
    return Err(fail(run, kind_of(kind), std::nullopt, kind.to_string()));
  }
  // The element view and the integrity document are both made from run.tree, which therefore must
  // not be reloaded while they are in use.
  auto view = rules::XmlView::from_document(run.tree.tree(), run.limits);
  if (!view) return Err(fail(run, kind_of(view.error()), std::nullopt, view.error().to_string()));
  run.view.emplace(std::move(view).value());
  run.doc.emplace(integrity::Xml::borrow(run.tree.tree()));
  return Next::Continue;
}

StepResult schema(Run& run) {
  // Reuses the loaded tree rather than parsing the text again. A back-end failure joins the short
  // and debug texts and marks Xsd as failed.
  auto outcome = validate_xml_invoice_report_from_loaded(run.text, run.tree.tree());
  if (!outcome) {
    return Err(fail(run, ZatcaValidationErrorKind::Schema, ZatcaStage::Xsd,
                    outcome.error().to_string() + ": " + outcome.error().debug_string()));
  }
  ZatcaStageReport& xsd = stage_of(run.report, ZatcaStage::Xsd);
  xsd.status = ZatcaStageStatus::Completed;
  // Replaces any earlier findings. Any Error-severity finding stops the run after this stage, so
  // business rules and integrity checks are not attempted on a schema-invalid invoice.
  xsd.findings.clear();
  bool has_error = false;
  for (ValidationFinding& f : outcome->findings) {
    has_error = has_error || f.severity == FindingSeverity::Error;
    xsd.findings.push_back(ZatcaFinding{std::move(f), std::nullopt});
  }
  return has_error ? Next::Stop : Next::Continue;
}

// Incomplete and failed rule stages both report as EvaluationFailed.
ZatcaStageStatus status_of(rules::StageStatus status) {
  switch (status) {
    case rules::StageStatus::kNotRun: return ZatcaStageStatus::NotRun;
    case rules::StageStatus::kComplete: return ZatcaStageStatus::Completed;
    case rules::StageStatus::kIncomplete:
    case rules::StageStatus::kFailed: break;
  }
  return ZatcaStageStatus::EvaluationFailed;
}

// Takes the rule report's locations over; its other texts are the rule table's.
void merge(ZatcaValidationReport& report, rules::BusinessRuleReport& rule_report) {
  // kCen maps to Cen; every other rule stage maps to Ksa.
  for (rules::StageReport& from : rule_report.stages) {
    ZatcaStageReport& to = stage_of(report, from.stage == rules::Stage::kCen ? ZatcaStage::Cen : ZatcaStage::Ksa);
    to.status = status_of(from.status);
    to.evaluated_assertions.assign(from.evaluated.begin(), from.evaluated.end());
    to.findings.clear();
    to.findings.reserve(from.findings.size());
    for (rules::RuleFinding& f : from.findings) {
      ZatcaFinding finding;
      finding.finding.code = std::string(f.code);
      finding.finding.message = std::string(f.message);
      // The location is moved out, leaving the rule report's locations empty after the merge.
      finding.finding.location = ValidationLocation{ValidationLocation::XPath{std::move(f.location)}};
      finding.finding.severity =
          f.severity == rules::Severity::kError ? FindingSeverity::Error : FindingSeverity::Warning;
      finding.finding.layer = FindingLayer::BusinessRules;
      finding.assertion_site = std::string(f.id);
      to.findings.push_back(std::move(finding));
    }
  }
}

StepResult business_rules(Run& run) {
  // The instant comes from the report, which holds the caller's time or the clock reading taken at
  // start.
  auto outcome = rules::run_rules(rules::RULES, *run.view, instant_of(run.report.evaluated_at), run.limits);
  if (outcome) {
    merge(run.report, *outcome);
    return Next::Continue;
  }
  // The partial rule report is merged before failing, so the error's report keeps the findings
  // produced before evaluation broke off.
  rules::EvaluationFailure& f = *outcome.error();
  merge(run.report, f.report);
  std::optional<ZatcaStage> stage;
  if (f.stage) stage = *f.stage == rules::Stage::kCen ? ZatcaStage::Cen : ZatcaStage::Ksa;
  ZatcaValidationError error = fail(run, kind_of(f.kind), stage, f.kind.to_string());
  if (f.rule) error.assertion_site = std::string(*f.rule);
  if (f.location) error.location = to_json_value(ValidationLocation{ValidationLocation::XPath{*f.location}});
  return Err(std::move(error));
}

// A back-end failure of an integrity check ends the run at its stage.
std::optional<ZatcaValidationError> recorded(Run& run, std::optional<integrity::StageFailure> outcome) {
  // nullopt when the check's outcome was recorded into the stage without a back-end failure; the
  // run then goes on.
  if (!outcome) return std::nullopt;
  return fail(run, ZatcaValidationErrorKind::Integrity, outcome->stage, std::move(outcome->message));
}

StepResult signature_and_qr(Run& run) {
  const integrity::Xml& doc = *run.doc;
  auto& stages = run.report.stages;
  // The profile is taken from the name attribute of the root's cbc:InvoiceTypeCode.
  const auto name = integrity::Xml::attribute(doc.root().children(xml::ns::kCbc, "InvoiceTypeCode"), "name");
  if (!name) {
    // A missing attribute is recorded as the Signature stage's outcome, and QR keeps its initial
    // status.
    if (auto e = recorded(run, integrity::record(stages, ZatcaStage::Signature, name))) return Err(std::move(*e));
    return Next::Continue;
  }
  const std::string_view code = *name;
  // A name beginning "01" marks both Signature and QR not applicable; one beginning "02" gets the
  // full check.
  if (code.starts_with("01")) {
    stage_of(run.report, ZatcaStage::Signature).status = ZatcaStageStatus::NotApplicable;
    stage_of(run.report, ZatcaStage::Qr).status = ZatcaStageStatus::NotApplicable;
    return Next::Continue;
  }
  // Any other prefix records an applicability violation on Signature and leaves QR untouched.
  if (!code.starts_with("02")) {
    const integrity::CheckError violation = integrity::bad(kApplicabilityCode, kApplicabilityMessage);
    if (auto e = recorded(run, integrity::record(stages, ZatcaStage::Signature, &violation))) return Err(std::move(*e));
    return Next::Continue;
  }
  const auto verified = integrity::signature(doc);
  if (auto e = recorded(run, integrity::record(stages, ZatcaStage::Signature, verified))) return Err(std::move(*e));
  // QR is checked only when the signature check yields a result, and it uses that verified result.
  if (!verified) return Next::Continue;
  const auto qr = integrity::qr_for_profile(doc, *verified, integrity::QrProfile::Validation);
  if (auto e = recorded(run, integrity::record(stages, ZatcaStage::Qr, qr))) return Err(std::move(*e));
  return Next::Continue;
}

StepResult previous_invoice_hash(Run& run) {
  const auto value = integrity::Xml::text(run.doc->document_reference("PIH"));
  std::optional<integrity::CheckError> outcome;
  // Only the first failing check is recorded: a missing value, then format, then mismatch. The
  // mismatch check runs only when a predecessor hash was supplied.
  if (!value) {
    outcome = value.error();
  } else if (!is_acceptable_previous_hash(*value)) {
    outcome = integrity::bad(kPihFormatCode, kPihFormatMessage);
  } else if (run.options.previous_invoice_hash && *run.options.previous_invoice_hash != *value) {
    outcome = integrity::bad(kPihMismatchCode, kPihMismatchMessage);
  }
  if (auto e = recorded(run, integrity::record(run.report.stages, ZatcaStage::PreviousInvoiceHash,
                                               outcome ? &*outcome : nullptr))) {
    return Err(std::move(*e));
  }
  // Without a supplied predecessor, the stage becomes ContextRequired and gains a warning after
  // whatever record set.
  if (!run.options.previous_invoice_hash) {
    ZatcaStageReport& pih = stage_of(run.report, ZatcaStage::PreviousInvoiceHash);
    pih.status = ZatcaStageStatus::ContextRequired;
    ZatcaFinding warning;
    warning.finding.code = std::string(kPihContextCode);
    warning.finding.message = std::string(kPihContextMessage);
    warning.finding.severity = FindingSeverity::Warning;
    warning.finding.layer = FindingLayer::PreviousInvoiceHash;
    pih.findings.push_back(std::move(warning));
  }
  return Next::Continue;
}

// The run, in order.
constexpr std::array<StepResult (*)(Run&), 6> kSteps = {
    &check_options, &load, &schema, &business_rules, &signature_and_qr, &previous_invoice_hash};

// Accepts hex digits in either case.
bool is_hex_digit(std::uint8_t c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

}  // namespace

bool is_acceptable_previous_hash(std::string_view text) {
  // 88 is the base64 length of 64 bytes. Accepted decodings are 32 raw bytes or 64 bytes that are
  // all hex digits, for example a 44-character base64 of a SHA-256 digest.
  if (text.size() > 88) return false;
  const auto bytes = crypto::base64_decode(text);
  if (!bytes) return false;
  if (bytes->size() == 32) return true;
  if (bytes->size() != 64) return false;
  for (std::uint8_t c : *bytes) {
    if (!is_hex_digit(c)) return false;
  }
  return true;
}

OffsetDateTime now_utc() {
  using namespace std::chrono;
  // floor to days gives the civil date; the remainder, split by hh_mm_ss, gives the time of day
  // down to nanoseconds.
  const auto now = time_point_cast<nanoseconds>(system_clock::now());
  const auto days = floor<std::chrono::days>(now);
  const calendar::CivilDate date = calendar::civil_from_days(days.time_since_epoch().count());
  const hh_mm_ss<nanoseconds> clock{now - days};
  OffsetDateTime t;
  t.year = static_cast<int>(date.year);
  t.month = static_cast<std::uint8_t>(date.month);
  t.day = static_cast<std::uint8_t>(date.day);
  t.hour = static_cast<std::uint8_t>(clock.hours().count());
  t.minute = static_cast<std::uint8_t>(clock.minutes().count());
  t.second = static_cast<std::uint8_t>(clock.seconds().count());
  t.nanosecond = static_cast<std::uint32_t>(clock.subseconds().count());
  return t;
}

ZatcaValidationError failure(ZatcaValidationReport report, ZatcaValidationErrorKind kind,
                             std::optional<ZatcaStage> stage, std::string message) {
  // The stage is marked failed before the report is serialised into the error, so the JSON report
  // shows where the run ended.
  if (stage) stage_of(report, *stage).status = ZatcaStageStatus::EvaluationFailed;
  ZatcaValidationError error;
  error.message = std::move(message);
  error.report = to_json_value(report);
  error.kind = kind;
  if (stage) error.stage = std::string(to_string(*stage));
  return error;
}

Result<ZatcaValidationReport, ZatcaValidationError> validate_zatca_invoice_from_str(
    std::string_view text, const ZatcaValidationOptions& options) {
  // The clock is read only when the caller gives no time.
  const OffsetDateTime evaluated_at = options.evaluated_at ? *options.evaluated_at : now_utc();
  // The remaining members (limits, tree, doc, view) are value-initialised.
  Run run{text, options, ZatcaValidationReport::initial(evaluated_at), {}, {}, {}, {}};
  // Provenance is set before any step, so it appears in every report, failed ones included.
  stage_of(run.report, ZatcaStage::Cen).provenance =
      StageProvenance{std::string(kCenStylesheet), std::string(kCenSha256)};
  stage_of(run.report, ZatcaStage::Ksa).provenance =
      StageProvenance{std::string(kKsaStylesheet), std::string(kKsaSha256)};
  // Steps run in table order. An error returns at once with the report inside it, and Stop returns
  // the report as it stands.
  for (auto step : kSteps) {
    ZQ_ASSIGN_OR_RETURN(auto next, step(run));
    if (next == Next::Stop) break;
  }
  return std::move(run.report);
}

}  // namespace zerqana::validation::zatca
