/*
 * Runs the rule table over one parsed document and builds the business-rule report. `run_rules`
 * parses the text or takes a view, and refuses a view whose element 0 is not a document root. A
 * `Run` then walks the stages in order, each over its own rows, and asks the family of each row's
 * tag for the contexts, the repeat count and the verdict at each context. The finding count and
 * byte limits are shared by both stages. The first failure ends the run and returns the report
 * built so far, with the current stage marked failed.
 */
#include "invoice/validation/business_rules/rule_run.h"

#include <string>
#include <utility>

#include "invoice/validation/business_rules/family.h"
#include "invoice/validation/business_rules/rule_table.h"

namespace zerqana::rules {
namespace {

// The order must match the stage slots `empty_report` lays out: report stage s collects only the
// rows whose stage equals kStages[s].
constexpr std::array<Stage, kStageCount> kStages = {Stage::kCen, Stage::kKsa};
constexpr std::string_view kCurrencyAttributeStep = "/@currencyID";

BusinessRuleReport empty_report(EvaluationInstant evaluated_at) {
  BusinessRuleReport report{{StageReport{{}, {}, Stage::kCen}, StageReport{{}, {}, Stage::kKsa}},
                            kRuleSetVersion, evaluated_at};
  return report;
}

std::unique_ptr<EvaluationFailure> failure(FailureKind kind, BusinessRuleReport report,
                                           std::optional<std::string> location = std::nullopt,
                                           std::optional<std::string_view> rule = std::nullopt,
                                           std::optional<Stage> stage = std::nullopt) {
  return std::make_unique<EvaluationFailure>(EvaluationFailure{
      std::move(kind), std::move(report), std::move(location), rule, stage});
}

// The currency attribute rule reports the attribute rather than its element.
bool located_at_currency_attribute(const RuleCheck& check) {
  // Only tag 17, sub-index 0, is located at the attribute.
  return check.tag == tag::kKsaCurrency && check.sub == 0;
}

std::string location_of(const XmlView& view, const RuleCheck& check, ElementIndex context) {
  std::string location = view.location(context);
  // Unless the context is the DocumentCurrencyCode element itself, a location L is reported as L
  // followed by "/@currencyID".
  if (located_at_currency_attribute(check) &&
      !view.is(context, qname(zerqana::xml::ns::kCbc, "DocumentCurrencyCode"))) {
    location.append(kCurrencyAttributeStep);
  }
  return location;
}

// One run: the report, the shared finding counters and the Facts.
class Run {
 public:
  Run(const XmlView& view, EvaluationInstant evaluated_at, const EvaluationLimits& limits,
      FamilyLookup family)
      : view_(view),
        limits_(limits),
        family_(family),
        facts_(view, evaluated_at, limits.max_decimal_digits),
        report_(empty_report(evaluated_at)) {}

  RuleRunResult run(std::span<const RuleDefinition> rows) {
    for (std::size_t s = 0; s < kStageCount; ++s) {
      StageReport& stage = report_.stages[s];
      stage.evaluated.reserve(rows.size());  // no regrowth while the rows are run
      std::size_t rows_of_stage = 0;
      for (const RuleDefinition& row : rows) {
        if (row.stage != kStages[s]) continue;
        ++rows_of_stage;
        const Family& family = family_(row.check.tag);
        if (!family.built()) continue;  // skipped, not evaluated
        if (std::unique_ptr<EvaluationFailure> failed = evaluate(family, row, stage)) {
          return Err(std::move(failed));
        }
      }
      // A row skipped for an unbuilt family leaves the stage incomplete. A failure returns before
      // this point, so the status stays kFailed.
      stage.status = stage.evaluated.size() == rows_of_stage ? StageStatus::kComplete
                                                              : StageStatus::kIncomplete;
    }
    return std::move(report_);
  }

 private:
  // Evaluates one row at all its contexts; a failure ends the run. A list that stands for
  // its contexts several times in a row is evaluated once: each later pass finds what the
  // first found, in the same order.
  std::unique_ptr<EvaluationFailure> evaluate(const Family& family, const RuleDefinition& row,
                                              StageReport& stage) {
    RuleResult<ContextList> contexts = family.contexts(facts_, row.check);
    if (!contexts) return fail(std::move(contexts).error(), std::nullopt, row, stage);
    // The repeat count is asked for only when there are contexts. With a count of 0, no context is
    // tested, but the row still counts as evaluated.
    std::size_t times = 1;
    if (family.repeats != nullptr && !contexts->empty()) {
      RuleResult<std::size_t> repeats = family.repeats(facts_, row.check);
      if (!repeats) return fail(std::move(repeats).error(), std::nullopt, row, stage);
      times = *repeats;
    }
    if (times != 0) {
      const std::size_t first = stage.findings.size();
      for (ElementIndex context : std::as_const(*contexts)) {
        RuleResult<bool> holds = family.passes(facts_, row.check, context);
        if (holds && *holds) continue;
        // Only a finding or a failure needs the location; most contexts pass.
        std::string location = location_of(view_, row.check, context);
        if (!holds) return fail(std::move(holds).error(), std::move(location), row, stage);
        if (auto failed = record(row, stage, std::move(location))) return failed;
      }
      const std::size_t last = stage.findings.size();
      // With times 3 and two findings on the first pass, the two are recorded twice more, six in
      // all. Each copy goes through `record`, so the limits apply to copies too. When the first
      // pass found nothing, there is nothing to repeat.
      for (std::size_t pass = 1; pass < times && first != last; ++pass) {
        for (std::size_t i = first; i < last; ++i) {
          // The location is copied before the call because pushing a finding may reallocate
          // `stage.findings` and invalidate the element it was read from.
          if (auto failed = record(row, stage, std::string(stage.findings[i].location))) return failed;
        }
      }
    }
    stage.evaluated.push_back(row.id);
    return nullptr;
  }

  // Records a finding of `row` at `location`, or fails the run when it does not fit.
  std::unique_ptr<EvaluationFailure> record(const RuleDefinition& row, StageReport& stage, std::string location) {
    // The count runs across both stages, so the limit bounds the whole report, not one stage.
    if (findings_ >= limits_.max_findings) {
      return fail(FailureKind::CapacityExceeded{capacity::kFindings}, std::move(location), row, stage);
    }
    // The run never counts more than the limit, so the subtraction cannot wrap.
    const std::uint64_t bytes = std::uint64_t{location.size()} + row.message.size();
    // For example, with a limit of 100 bytes, 90 already used and a finding of 11 bytes, 11 > 10
    // fails the run.
    if (bytes > limits_.max_finding_bytes - finding_bytes_) {
      return fail(FailureKind::CapacityExceeded{capacity::kFindingBytes}, std::move(location), row, stage);
    }
    stage.findings.push_back(RuleFinding{std::move(location), row.id, row.code, row.message, row.severity});
    ++findings_;
    finding_bytes_ += bytes;
    return nullptr;
  }

  std::unique_ptr<EvaluationFailure> fail(FailureKind kind, std::optional<std::string> location,
                                          const RuleDefinition& row, StageReport& stage) {
    // The report moves into the failure, so the run must not go on: every caller returns this
    // result at once.
    stage.status = StageStatus::kFailed;
    return failure(std::move(kind), std::move(report_), std::move(location), row.id, row.stage);
  }

  const XmlView& view_;
  const EvaluationLimits& limits_;
  FamilyLookup family_;
  Facts facts_;
  BusinessRuleReport report_;
  std::uint64_t findings_ = 0;
  std::uint64_t finding_bytes_ = 0;
};

}  // namespace

RuleRunResult run_rules(std::span<const RuleDefinition> rows, std::string_view text,
                        EvaluationInstant evaluated_at, const EvaluationLimits& limits) {
  RuleResult<XmlView> view = XmlView::parse(text, limits);
  if (!view) return Err(failure(std::move(view).error(), empty_report(evaluated_at)));
  return run_rules(rows, *view, evaluated_at, limits);
}

RuleRunResult run_rules(std::span<const RuleDefinition> rows, const XmlView& view,
                        EvaluationInstant evaluated_at, const EvaluationLimits& limits,
                        FamilyLookup family) {
  // An empty view, or one whose element 0 is not a document root, is refused as not an invoice.
  // The location of element 0 is given only when that element exists.
  if (view.size() == 0 || !view.is_document_root(0)) {
    std::optional<std::string> location;
    if (view.size() > 0) location = view.location(0);
    return Err(failure(FailureKind::UnsupportedXml{std::string(kNotAnInvoiceMessage)},
                       empty_report(evaluated_at), std::move(location)));
  }
  Run run(view, evaluated_at, limits, family);
  return run.run(rows);
}

}  // namespace zerqana::rules
