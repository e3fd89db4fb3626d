// The rule run over small synthetic tables, with families of the test's own: findings in
// context order, the finding and finding-byte limits, failures in each place, skipped
// rows of families not built, and the currency attribute location.
#include "invoice/validation/business_rules/rule_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "invoice/validation/business_rules/contexts.h"
#include "rules/rules_test_support.h"

namespace zerqana::rules {
namespace {

using namespace testing;
namespace ns = zerqana::xml::ns;

// ---- Families of the test. Each reads the cbc element name it works on from the row's
// parameter. An element whose text is "bad" fails the rule; "boom" ends the run.

RuleResult<bool> fail_bad_boom(Facts& facts, const RuleCheck&, ElementIndex context) {
  // The passes step of the test's families: true means the rule holds at this context and false
  // records a finding there. The text "boom" returns an Err, which ends the whole run;
  // InvalidDecimal is the kind the failure tests compare against.
  const std::string_view text = facts.view().element(context).text;
  if (text == "boom") return Err(FailureKind::InvalidDecimal{});
  return text != "bad";
}
RuleResult<ContextList> named(Facts& facts, const RuleCheck& check) {
  // Every cbc element whose local name is the row's parameter ("Note" by default), in the order
  // the view returns them, becomes one context.
  const auto all = facts.view().all(ns::kCbc, check.parameter);
  return ContextList(all.begin(), all.end());
}
RuleResult<ContextList> named_reversed(Facts& facts, const RuleCheck& check) {
  // named never returns an Err, so its list is taken directly. The list is then reversed in place
  // through its writable span, so findings come last element first: with notes bad, ok, bad this
  // row reports note 3 before note 1.
  ContextList list = *named(facts, check);
  const std::span<ElementIndex> items = list.writable();
  std::reverse(items.begin(), items.end());
  return list;
}
RuleResult<ContextList> contexts_fail(Facts&, const RuleCheck&) {
  // Fails while building the contexts, before any element is chosen, so the failure can carry no
  // location (see AContextsFailureHasNoLocation).
  return Err(FailureKind::MultipleValues{});
}
RuleResult<ContextList> no_contexts(Facts&, const RuleCheck&) { return ContextList{}; }
// Paired only with contexts steps that yield no context or fail. If the run ever calls it, the
// test is marked failed, while false keeps the run going.
RuleResult<bool> never_called(Facts&, const RuleCheck&, ElementIndex) {
  ADD_FAILURE() << "passes called without a context";
  return false;
}
// The named list standing for its contexts as many times as the row's sub-index says;
// counts its evaluations.
int g_counted_passes = 0;
// Counts each evaluation in a global, which tests reset before each run. This lets them tell one
// evaluation per context apart from one per repetition.
RuleResult<bool> counted_fail_bad_boom(Facts& facts, const RuleCheck& check, ElementIndex context) {
  ++g_counted_passes;
  return fail_bad_boom(facts, check, context);
}
// The third member of a Family gives how many times the list stands for its contexts. Here it is
// the row's sub-index, so sub 0 means nothing is evaluated.
RuleResult<std::size_t> sub_times(Facts&, const RuleCheck& check) { return std::size_t{check.sub}; }
RuleResult<ContextList> currencies_and_amounts(Facts& facts, const RuleCheck&) {
  // The currency code elements come before the tax amounts. The currency attribute test expects
  // findings in exactly this order.
  return joined(facts.view().all(ns::kCbc, "DocumentCurrencyCode"), facts.view().all(ns::kCbc, "TaxAmount"));
}

constexpr std::uint8_t kNamedTag = 1;
constexpr std::uint8_t kReversedTag = 2;
constexpr std::uint8_t kContextsFailTag = 3;
constexpr std::uint8_t kNoContextsTag = 4;
constexpr std::uint8_t kRepeatedTag = 5;
// No case of test_families maps this tag, so it falls to the empty Family and its rows count as a
// family not built.
constexpr std::uint8_t kUnbuiltTag = 9;

// The families are function-local statics, so the references returned stay valid for the whole
// run. Any tag without a case gets the default-constructed Family.
const Family& test_families(std::uint8_t t) noexcept {
  static const Family kNamed{&named, &fail_bad_boom};
  static const Family kReversed{&named_reversed, &fail_bad_boom};
  static const Family kContextsFail{&contexts_fail, &never_called};
  static const Family kNoContexts{&no_contexts, &never_called};
  static const Family kCurrency{&currencies_and_amounts, &fail_bad_boom};
  static const Family kRepeated{&named, &counted_fail_bad_boom, &sub_times};
  static const Family kNone{};
  switch (t) {
    case kNamedTag: return kNamed;
    case kReversedTag: return kReversed;
    case kContextsFailTag: return kContextsFail;
    case kNoContextsTag: return kNoContexts;
    case kRepeatedTag: return kRepeated;
    case tag::kKsaCurrency: return kCurrency;
    default: return kNone;
  }
}

RuleDefinition row(std::string_view id, std::uint8_t t, std::string_view parameter = "Note",
                   std::uint8_t sub = 0) {
  // The stage is decided by the id's prefix: "cen" goes to the first stage and anything else to
  // ksa.
  const Stage stage = id.substr(0, 3) == "cen" ? Stage::kCen : Stage::kKsa;
  // substr(8) drops the "xxx:nnn:" prefix, so "cen:001:R-1" gives the code "R-1". Ids therefore
  // need a three-letter stage and a three-digit number.
  return RuleDefinition{id, id.substr(8), "[R] a synthetic rule does not hold.",
                        RuleCheck{t, sub, {}, {}, parameter}, stage, Severity::kError};
}

RuleRunResult run(std::span<const RuleDefinition> rows, std::string_view text,
                  const EvaluationLimits& limits = EvaluationLimits::standard()) {
  // The document is parsed with the same limits the run gets. A load failure marks the test failed
  // and is wrapped as an EvaluationFailure with only its kind, so callers still receive an Err.
  RuleResult<XmlView> view = XmlView::parse(text, limits);
  if (!view) {
    ADD_FAILURE() << "document does not load: " << view.error().to_string();
    return Err(std::make_unique<EvaluationFailure>(EvaluationFailure{view.error(), {}, {}, {}, {}}));
  }
  // Passing &test_families makes each row's tag resolve to this file's families instead of the
  // rule table's own.
  return run_rules(rows, *view, kTestInstant, limits, &test_families);
}

std::string notes(std::initializer_list<std::string_view> texts) {
  std::string body;
  // Each text becomes one cbc:Note in the invoice body, in order, so the nth text sits at
  // note_path(n).
  for (std::string_view t : texts) body.append("<cbc:Note>").append(t).append("</cbc:Note>");
  return invoice(body);
}

// n is the 1-based position among the Note siblings, as in an XPath predicate.
std::string note_path(int n) { return std::string(kInvoiceRootPath) + step("cbc", "Note", n); }

std::vector<std::string_view> ids(const std::vector<RuleFinding>& findings) {
  std::vector<std::string_view> out;
  for (const RuleFinding& f : findings) out.push_back(f.id);
  return out;
}

TEST(RuleRun, FindingsComeInContextOrderWithTheRowsFields) {
  const RuleDefinition rows[] = {row("cen:001:R-1", kReversedTag), row("cen:002:R-2", kNamedTag)};
  // R-1 (reversed) gives note 3 then note 1, and R-2 gives note 1 then note 3. Findings are
  // grouped by row in table order and, within a row, come in the order its context list gives.
  RuleRunResult result = run(rows, notes({"bad", "ok", "bad"}));
  ASSERT_TRUE(result);
  const StageReport& cen = result->stages[0];
  EXPECT_EQ(finding_sites(cen.findings),
            (Sites{{"cen:001:R-1", note_path(3)}, {"cen:001:R-1", note_path(1)},
                   {"cen:002:R-2", note_path(1)}, {"cen:002:R-2", note_path(3)}}));
  EXPECT_EQ(cen.findings[0].code, "R-1");
  EXPECT_EQ(cen.findings[0].message, rows[0].message);
  EXPECT_EQ(cen.findings[0].severity, Severity::kError);
  EXPECT_EQ(cen.evaluated, (std::vector<std::string_view>{"cen:001:R-1", "cen:002:R-2"}));
  EXPECT_EQ(cen.status, StageStatus::kComplete);
  // The ksa stage has no rows at all, so there is nothing left unevaluated and it counts as
  // complete.
  EXPECT_EQ(result->stages[1].status, StageStatus::kComplete);  // no ksa rows: all evaluated
  EXPECT_EQ(result->version, kRuleSetVersion);
  EXPECT_EQ(result->evaluated_at, kTestInstant);
}

TEST(RuleRun, TheTenThousandthFindingIsRecordedAndTheNextEndsTheRun) {
  std::string body;
  // Each bad note yields one finding, so 10,001 notes give one more than the standard limit of
  // 10,000 that this test shows. The overflowing finding names the failure's location.
  for (int i = 0; i < 10'001; ++i) body.append("<cbc:Note>bad</cbc:Note>");
  const RuleDefinition rows[] = {row("cen:001:R-1", kNamedTag)};
  EvaluationFailure f = failure_of(run(rows, invoice(body)));
  EXPECT_EQ(f.kind.to_string(), "evaluation capacity exceeded: findings");
  EXPECT_EQ(f.location, note_path(10'001));
  EXPECT_EQ(f.rule, "cen:001:R-1");
  EXPECT_EQ(f.stage, Stage::kCen);
  EXPECT_EQ(f.report.stages[0].findings.size(), 10'000u);
  EXPECT_EQ(f.report.stages[0].findings.back().location, note_path(10'000));
  EXPECT_EQ(f.report.stages[0].status, StageStatus::kFailed);
  // The row did not finish, so it is not listed as evaluated. The next stage never starts.
  EXPECT_TRUE(f.report.stages[0].evaluated.empty());
  EXPECT_EQ(f.report.stages[1].status, StageStatus::kNotRun);

  // Dropping the last note leaves exactly 10,000 findings, which still succeeds: the limit
  // includes its bound.
  body.resize(body.size() - std::string("<cbc:Note>bad</cbc:Note>").size());
  EXPECT_TRUE(run(rows, invoice(body)));  // 10,000 findings exactly
}

// A list that stands for its contexts several times in a row is evaluated once and its
// findings come once for each time, in order; standing no time, nothing is evaluated; a
// failure inside the list ends the run before any repetition; the finding limit counts
// every repetition.
TEST(RuleRun, ARepeatedListIsEvaluatedOnceAndReportedEachTime) {
  const std::string text = notes({"bad", "ok", "bad"});
  const RuleDefinition three[] = {row("cen:001:R-1", kRepeatedTag, "Note", 3)};
  g_counted_passes = 0;
  RuleRunResult result = run(three, text);
  ASSERT_TRUE(result);
  // Three notes are evaluated once each, so there are 3 calls. The two findings (notes 1 and 3)
  // are then reported once per repetition, 2 × 3 = 6.
  EXPECT_EQ(g_counted_passes, 3);
  EXPECT_EQ(finding_sites(result->stages[0].findings),
            (Sites{{"cen:001:R-1", note_path(1)}, {"cen:001:R-1", note_path(3)},
                   {"cen:001:R-1", note_path(1)}, {"cen:001:R-1", note_path(3)},
                   {"cen:001:R-1", note_path(1)}, {"cen:001:R-1", note_path(3)}}));
  EXPECT_EQ(result->stages[0].evaluated, (std::vector<std::string_view>{"cen:001:R-1"}));

  const RuleDefinition none[] = {row("cen:001:R-1", kRepeatedTag, "Note", 0)};
  g_counted_passes = 0;
  RuleRunResult nothing = run(none, text);
  ASSERT_TRUE(nothing);
  // With zero repetitions the list is never evaluated, yet the row still appears as evaluated.
  EXPECT_EQ(g_counted_passes, 0);
  EXPECT_TRUE(nothing->stages[0].findings.empty());
  EXPECT_EQ(nothing->stages[0].evaluated, (std::vector<std::string_view>{"cen:001:R-1"}));

  // The first note's finding is kept. The failure at note 2 comes while the list is built, so no
  // repetition adds the finding again.
  EvaluationFailure boom = failure_of(run(three, notes({"bad", "boom"})));
  EXPECT_EQ(boom.location, note_path(2));
  EXPECT_EQ(boom.report.stages[0].findings.size(), 1u);

  // 2 findings x 200 times = 400: the 301st ends a run limited to 300, at the first note.
  EvaluationLimits limits;
  // Each repetition adds 2 findings. Repetition 150 reaches exactly 300, ending at note 3, and the
  // first finding of repetition 151, at note 1, is the 301st that ends the run.
  limits.max_findings = 300;
  const RuleDefinition many[] = {row("cen:001:R-1", kRepeatedTag, "Note", 200)};
  EvaluationFailure full = failure_of(run(many, text, limits));
  EXPECT_EQ(full.kind.to_string(), "evaluation capacity exceeded: findings");
  EXPECT_EQ(full.location, note_path(1));
  EXPECT_EQ(full.report.stages[0].findings.size(), 300u);
  EXPECT_EQ(full.report.stages[0].findings.back().location, note_path(3));
}

TEST(RuleRun, FindingBytesCountLocationAndMessageUpToTheLimit) {
  const RuleDefinition rows[] = {row("cen:001:R-1", kNamedTag)};
  const std::string text = notes({"bad", "bad"});
  // Each finding costs the byte length of its location path plus its message. Two findings at
  // notes 1 and 2 cost first + second.
  const std::uint64_t first = note_path(1).size() + rows[0].message.size();
  const std::uint64_t second = note_path(2).size() + rows[0].message.size();

  EvaluationLimits limits;
  limits.max_finding_bytes = first + second;  // both fit exactly
  RuleRunResult fits = run(rows, text, limits);
  ASSERT_TRUE(fits);
  EXPECT_EQ(fits->stages[0].findings.size(), 2u);

  // One byte short, the second finding overflows. The failure is located at note 2 and only the
  // first finding is kept.
  limits.max_finding_bytes = first + second - 1;
  EvaluationFailure f = failure_of(run(rows, text, limits));
  EXPECT_EQ(f.kind.to_string(), "evaluation capacity exceeded: finding bytes");
  EXPECT_EQ(f.location, note_path(2));
  EXPECT_EQ(f.report.stages[0].findings.size(), 1u);
}

TEST(RuleRun, AFailureInStageKsaKeepsStageCenComplete) {
  // K-1 reads ID, K-2 reads UUID and K-3 reads Note. K-2 fails on the second UUID ("boom"), so K-3
  // never runs and K-2 is not listed as evaluated. The cen stage had already finished with its one
  // finding.
  const RuleDefinition rows[] = {row("cen:001:R-1", kNamedTag), row("ksa:001:K-1", kNamedTag, "ID"),
                                 row("ksa:002:K-2", kNamedTag, "UUID"),
                                 row("ksa:003:K-3", kNamedTag)};
  EvaluationFailure f = failure_of(run(
      rows, invoice("<cbc:ID>ok</cbc:ID><cbc:UUID>ok</cbc:UUID><cbc:UUID>boom</cbc:UUID><cbc:Note>bad</cbc:Note>")));
  EXPECT_EQ(f.kind, FailureKind(FailureKind::InvalidDecimal{}));
  EXPECT_EQ(f.rule, "ksa:002:K-2");
  EXPECT_EQ(f.stage, Stage::kKsa);
  EXPECT_EQ(f.location, std::string(kInvoiceRootPath) + step("cbc", "UUID", 2));
  const StageReport& cen = f.report.stages[0];
  EXPECT_EQ(cen.status, StageStatus::kComplete);
  EXPECT_EQ(cen.evaluated, (std::vector<std::string_view>{"cen:001:R-1"}));
  EXPECT_EQ(ids(cen.findings), (std::vector<std::string_view>{"cen:001:R-1"}));
  const StageReport& ksa = f.report.stages[1];
  EXPECT_EQ(ksa.status, StageStatus::kFailed);
  EXPECT_EQ(ksa.evaluated, (std::vector<std::string_view>{"ksa:001:K-1"}));
  EXPECT_TRUE(ksa.findings.empty());
}

TEST(RuleRun, AContextsFailureHasNoLocation) {
  const RuleDefinition rows[] = {row("cen:001:R-1", kNamedTag), row("cen:002:R-2", kContextsFailTag)};
  // R-1 records its finding before R-2's contexts fail. The stage is marked failed but keeps R-1's
  // finding and its evaluated entry.
  EvaluationFailure f = failure_of(run(rows, notes({"bad"})));
  EXPECT_EQ(f.kind, FailureKind(FailureKind::MultipleValues{}));
  EXPECT_EQ(f.location, std::nullopt);
  EXPECT_EQ(f.rule, "cen:002:R-2");
  EXPECT_EQ(f.report.stages[0].status, StageStatus::kFailed);
  EXPECT_EQ(f.report.stages[0].evaluated, (std::vector<std::string_view>{"cen:001:R-1"}));
  EXPECT_EQ(f.report.stages[0].findings.size(), 1u);
}

TEST(RuleRun, ARuleWithoutContextsIsEvaluated) {
  // An empty context list gives no findings and no passes call, and the row is still listed as
  // evaluated.
  const RuleDefinition rows[] = {row("ksa:001:K-1", kNoContextsTag)};
  RuleRunResult result = run(rows, notes({"bad"}));
  ASSERT_TRUE(result);
  EXPECT_EQ(result->stages[1].evaluated, (std::vector<std::string_view>{"ksa:001:K-1"}));
  EXPECT_TRUE(result->stages[1].findings.empty());
  EXPECT_EQ(result->stages[1].status, StageStatus::kComplete);
}

TEST(RuleRun, RowsOfAnUnbuiltFamilyAreSkippedAndLeaveTheStageIncomplete) {
  // The row with the unbuilt tag is left out of evaluated and makes only its own stage incomplete.
  // The ksa stage stays complete.
  const RuleDefinition rows[] = {row("cen:001:R-1", kNamedTag), row("cen:002:R-2", kUnbuiltTag),
                                 row("ksa:001:K-1", kNamedTag)};
  RuleRunResult result = run(rows, notes({"ok"}));
  ASSERT_TRUE(result);
  EXPECT_EQ(result->stages[0].evaluated, (std::vector<std::string_view>{"cen:001:R-1"}));
  EXPECT_EQ(result->stages[0].status, StageStatus::kIncomplete);
  EXPECT_EQ(result->stages[1].status, StageStatus::kComplete);
}

TEST(RuleRun, TheCurrencyAttributeRuleIsLocatedAtTheAttribute) {
  // Both rows share the currency family. Only the row coded BR-KSA-CL-01 reports a tax amount at
  // its currencyID attribute; the other row reports it at the element.
  const RuleDefinition rows[] = {row("ksa:001:BR-KSA-CL-01", tag::kKsaCurrency, "", 0),
                                 row("ksa:002:OTHER", tag::kKsaCurrency, "", 1)};
  RuleRunResult result = run(rows, invoice("<cbc:DocumentCurrencyCode>bad</cbc:DocumentCurrencyCode>"
                                           "<cac:TaxTotal><cbc:TaxAmount currencyID=\"X\">bad</cbc:TaxAmount>"
                                           "</cac:TaxTotal>"));
  ASSERT_TRUE(result);
  const std::string currency = std::string(kInvoiceRootPath) + step("cbc", "DocumentCurrencyCode");
  const std::string amount =
      std::string(kInvoiceRootPath) + step("cac", "TaxTotal") + step("cbc", "TaxAmount");
  EXPECT_EQ(finding_sites(result->stages[1].findings),
            (Sites{{"ksa:001:BR-KSA-CL-01", currency},
                   {"ksa:001:BR-KSA-CL-01", amount + "/@currencyID"},
                   {"ksa:002:OTHER", currency},
                   {"ksa:002:OTHER", amount}}));
}

TEST(RuleRun, ADocumentThatIsNoUblInvoiceFailsBeforeAnyStage) {
  const RuleDefinition rows[] = {row("cen:001:R-1", kNamedTag)};
  struct Case {
    std::string_view text;
    std::string_view failure;
    std::optional<std::string> location;
  };
  // These are an unprefixed Invoice in no namespace (its UBL child does not help), an Order in a
  // UBL namespace, and truncated text. Only the first case's failure-text prefix is compared,
  // since the parse error continues with details.
  const Case cases[] = {
      {"<Invoice><cbc:Note xmlns:cbc=\"urn:oasis:names:specification:ubl:schema:xsd:CommonBasicComponents-2\"/>"
       "</Invoice>",
       "unsupported XML: expected UBL Invoice or CreditNote",
       "/*[local-name()='Invoice' and namespace-uri()=''][1]"},
      {"<a:Order xmlns:a=\"urn:oasis:names:specification:ubl:schema:xsd:Order-2\"/>",
       "unsupported XML: expected UBL Invoice or CreditNote",
       "/*[local-name()='Order' and namespace-uri()='urn:oasis:names:specification:ubl:schema:xsd:Order-2'][1]"},
      {"<Invoice", "invalid XML: ", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // This overload takes raw text and no family table. The failures come from loading, so no rule
    // or stage is named and every stage stays not run with nothing evaluated.
    EvaluationFailure f = failure_of(run_rules(rows, c.text, kTestInstant, EvaluationLimits::standard()));
    EXPECT_EQ(f.kind.to_string().substr(0, c.failure.size()), c.failure);
    EXPECT_EQ(f.location, c.location);
    EXPECT_EQ(f.rule, std::nullopt);
    EXPECT_EQ(f.stage, std::nullopt);
    for (const StageReport& stage : f.report.stages) {
      EXPECT_EQ(stage.status, StageStatus::kNotRun);
      EXPECT_TRUE(stage.evaluated.empty());
    }
  }
}

TEST(RuleRun, ACreditNoteRunsBothStages) {
  const RuleDefinition rows[] = {row("cen:001:R-1", kNamedTag), row("ksa:001:K-1", kNamedTag)};
  // The same Note rule runs on a CreditNote root. Its finding is located under the credit note's
  // root path instead of the invoice's.
  RuleResult<XmlView> view = XmlView::parse(credit_note("<cbc:Note>bad</cbc:Note>"), EvaluationLimits::standard());
  ASSERT_TRUE(view);
  RuleRunResult result = run_rules(rows, *view, kTestInstant, EvaluationLimits::standard(), &test_families);
  ASSERT_TRUE(result);
  EXPECT_EQ(result->stages[0].findings.size(), 1u);
  EXPECT_EQ(result->stages[1].findings.size(), 1u);
  EXPECT_EQ(result->stages[1].findings[0].location, std::string(kCreditNoteRootPath) + step("cbc", "Note"));
}

// The full table over every authority sample: each stage evaluates exactly the rows whose
// family is built, in table order, and is complete once every family is.
TEST(RuleRun, TheFullTableOverTheAuthoritySamples) {
  // Every sample is run through the production table with its own families, since no family
  // function is passed.
  const auto samples = sample_files();
  ASSERT_GE(samples.size(), 10u);
  for (const auto& sample : samples) {
    SCOPED_TRACE(sample.filename().string());
    RuleRunResult result = run_rules(RULES, read_file(sample), kTestInstant, EvaluationLimits::standard());
    ASSERT_TRUE(result) << ::testing::PrintToString(*result.error());
    for (std::size_t s = 0; s < kStageCount; ++s) {
      std::vector<std::string_view> built;
      for (const RuleDefinition& row : RULES) {
        // The expected list is built per stage from the table in its own order, keeping only rows
        // whose family reports built().
        if (row.stage == result->stages[s].stage && family_of(row.check.tag).built()) built.push_back(row.id);
      }
      EXPECT_EQ(result->stages[s].evaluated, built);
      // A stage is complete only when the number of built rows equals the stage's total rule
      // count.
      EXPECT_EQ(result->stages[s].status, built.size() == stage_rule_count(result->stages[s].stage)
                                              ? StageStatus::kComplete
                                              : StageStatus::kIncomplete);
    }
  }
}

}  // namespace
}  // namespace zerqana::rules
