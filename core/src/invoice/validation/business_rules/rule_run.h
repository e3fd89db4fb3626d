// The rule run: a table of rules evaluated over one invoice document.
//
// The run walks the rows of stage cen, then those of stage ksa, in table order. For each
// row it asks the row's family for the context elements, then evaluates the row at each
// of them; every context where the row does not hold becomes a `RuleFinding` (location,
// id, code, message, severity), in context order. Each stage keeps the ids of the rows it
// evaluated and ends with a status:
//
//   0 kNotRun       the run did not come to this stage
//   1 kIncomplete   fewer rows evaluated than the stage has (rows of families not built
//                   yet are skipped, never counted as evaluated)
//   2 kComplete     every row of the stage evaluated
//   3 kFailed       the run ended inside this stage
//
// A run that cannot finish ends with an `EvaluationFailure`: the FailureKind (an invalid
// value, an exhausted capacity, a document that is not an invoice), the report as far as
// it got (findings recorded before stay), and where it stopped: the context's location
// (none when the failure came from selecting the contexts), the row's id and the stage.
//
// Failures, in the order the run meets them:
//   1. the element view cannot be built (`run_rules` from text): its FailureKind, both
//      stages 0, no location, rule or stage;
//   2. element 0 is not UBL Invoice or CreditNote: UnsupportedXml "expected UBL Invoice
//      or CreditNote", both stages 0, located at the root's path;
//   3. a row's contexts fail: the stage 3, no location;
//   4. a row fails at a context, or a finding would exceed `max_findings` (CapacityExceeded
//      "findings") or `max_finding_bytes` of location and message text together
//      (CapacityExceeded "finding bytes"): the stage 3, at that context's location.
//
// The row of tag 17, sub-index 0 (the currency attribute rule) is located at
// "{path}/@currencyID", except at a cbc:DocumentCurrencyCode, which keeps its path.
//
// The rows are a span, so the run serves the full table (`RULES`) and any other table of
// rows alike; a stage is complete when every row of that stage in the span is evaluated.
//
// Thread safety: a run belongs to one thread; runs on different threads share nothing but
// the constant table.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "invoice/validation/business_rules/evaluation_limits.h"
#include "invoice/validation/business_rules/facts.h"
#include "invoice/validation/business_rules/family.h"
#include "invoice/validation/business_rules/failure.h"
#include "invoice/validation/business_rules/rule.h"
#include "invoice/validation/business_rules/xml.h"
#include "result.h"

namespace zerqana::rules {

struct RuleFinding {
  std::string location;      // the context element's location path
  std::string_view id;       // the row's id, code and message (static texts of the table)
  std::string_view code;
  std::string_view message;
  Severity severity;

  friend bool operator==(const RuleFinding&, const RuleFinding&) = default;
};

enum class StageStatus : std::uint8_t { kNotRun = 0, kIncomplete = 1, kComplete = 2, kFailed = 3 };

struct StageReport {
  std::vector<std::string_view> evaluated;  // ids of the rows evaluated, in table order
  std::vector<RuleFinding> findings;        // in the order found
  Stage stage;
  StageStatus status = StageStatus::kNotRun;
};

struct BusinessRuleReport {
  std::array<StageReport, kStageCount> stages;  // cen, then ksa
  std::string_view version;                     // the rule set's profile
  EvaluationInstant evaluated_at;
};

struct EvaluationFailure {
  FailureKind kind;
  BusinessRuleReport report;            // as far as the run got
  std::optional<std::string> location;  // the context's location, when there was one
  std::optional<std::string_view> rule; // the id of the row being evaluated
  std::optional<Stage> stage;
};

using RuleRunResult = Result<BusinessRuleReport, std::unique_ptr<EvaluationFailure>>;

// The failure text when element 0 is no UBL invoice root.
inline constexpr std::string_view kNotAnInvoiceMessage = "expected UBL Invoice or CreditNote";

// Builds the element view of `text` under `limits`, then runs `rows` over it.
RuleRunResult run_rules(std::span<const RuleDefinition> rows, std::string_view text,
                        EvaluationInstant evaluated_at, const EvaluationLimits& limits);

// Runs `rows` over a view already built (the pipeline builds it from its one load).
// `family` finds the family of a tag: the library's (family_of) unless a test puts
// families of its own under the runner.
using FamilyLookup = const Family& (*)(std::uint8_t tag);
RuleRunResult run_rules(std::span<const RuleDefinition> rows, const XmlView& view,
                        EvaluationInstant evaluated_at, const EvaluationLimits& limits,
                        FamilyLookup family = &family_of);

}  // namespace zerqana::rules
