// Facts: the shared operations, the values computed once per run, the typed memo, and
// the context helpers (the bounded repeated list among them).
#include "invoice/validation/business_rules/facts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "invoice/validation/business_rules/code_lists.h"
#include "invoice/validation/business_rules/rule_text.h"
#include "invoice/validation/business_rules/contexts.h"
#include "invoice/validation/business_rules/xpath_number.h"
#include "rules/rules_test_support.h"

namespace zerqana::rules {
namespace {

using namespace testing;
namespace ns = zerqana::xml::ns;

// Builds a parsed view and its Facts for one test document. `view` must be declared before
// `facts`, because members are initialised in declaration order and `facts` is built from `view`.
// `.value()` means every test text must parse under the standard limits.
struct Doc {
  explicit Doc(const std::string& text)
      : view(XmlView::parse(text, EvaluationLimits::standard()).value()),
        facts(view, kTestInstant, kMaxDecimalDigits) {}
  // Takes the first match in document order. Callers ask only for elements their text contains,
  // since `front()` needs a non-empty result.
  ElementIndex first(std::string_view prefix_ns, std::string_view local) const {
    return view.all(prefix_ns, local).front();
  }
  // Copies the matches into a vector so tests can index them and pass them where Facts takes a
  // vector of element indices.
  std::vector<ElementIndex> all(std::string_view prefix_ns, std::string_view local) const {
    const auto a = view.all(prefix_ns, local);
    return {a.begin(), a.end()};
  }
  XmlView view;
  Facts facts;
};

// Parses with a 4096-digit limit. `.value()` requires well-formed decimal text, so only valid
// literals belong here.
ExactDecimal dec(std::string_view text) { return ExactDecimal::parse(text, 4096).value(); }

// `has_indicator(element, expected)` reads the ChargeIndicator children in order and stops at the
// first one whose trimmed boolean equals `expected`. An unreadable value met before any match
// fails the call. No children gives false. Spelling is case-sensitive ("True" fails), and "1"/"0"
// read as true/false.
TEST(Facts, ChargeIndicatorReadsEachChildInOrder) {
  struct Case {
    std::string body;
    bool expected;
    RuleResult<bool> want;
  };
  // Wraps the given children in one AllowanceCharge inside an invoice.
  const auto ac = [](std::string_view children) {
    return invoice("<cac:AllowanceCharge>" + std::string(children) + "</cac:AllowanceCharge>");
  };
  const auto ind = [](std::string_view v) { return "<cbc:ChargeIndicator>" + std::string(v) + "</cbc:ChargeIndicator>"; };
  const std::vector<Case> cases = {
      {ac(ind("false") + ind(" true ")), true, true},
      {ac(ind("false") + ind("true")), false, true},
      {ac(ind("1")), true, true},
      {ac(ind("0")), true, false},
      {ac(""), false, false},
      {ac(ind("yes") + ind("true")), true, Err(FailureKind::InvalidBoolean{})},
      {ac(ind("true") + ind("yes")), true, true},  // the match comes first
      {ac(ind("True")), false, Err(FailureKind::InvalidBoolean{})},
  };
  // Each case gets a fresh Doc, so no cached fact carries over between cases.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    Doc d(c.body);
    RuleResult<bool> got = d.facts.has_indicator(d.first(ns::kCac, "AllowanceCharge"), c.expected);
    // Success must agree first; only then is the value or the error compared.
    ASSERT_EQ(got.ok(), c.want.ok());
    if (got) EXPECT_EQ(*got, *c.want);
    else EXPECT_EQ(got.error(), c.want.error());
  }
}

// `scale` passes when at most two characters follow the first full stop. "1.2.3" fails because
// "2.3" is three characters, and "10.12 " fails because the trailing space counts. Text with no
// full stop, such as "abc", passes. An empty list passes, and two nodes fail with MultipleValues.
TEST(Facts, ScaleCountsCharactersAfterTheFirstFullStop) {
  const struct {
    std::string_view text;
    bool expected;
  } cases[] = {{"10.5", true}, {"10", true}, {"10.12", true}, {"10.123", false}, {"10.12 ", false},
               {".\xD9\xA1\xD9\xA2", true}, {"abc", true}, {"1.2.3", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Doc d(invoice("<cbc:Note>" + std::string(c.text) + "</cbc:Note>"));
    EXPECT_EQ(*d.facts.scale(d.all(ns::kCbc, "Note")), c.expected);
  }
  Doc none(invoice(""));
  EXPECT_TRUE(*none.facts.scale({}));
  Doc two(invoice("<cbc:Note>1</cbc:Note><cbc:Note>2</cbc:Note>"));
  EXPECT_EQ(two.facts.scale(two.all(ns::kCbc, "Note")).error(), FailureKind(FailureKind::MultipleValues{}));
}

// `amount` trims and parses the single named child: " 1.50 " becomes 1.5, and a missing child
// gives nullopt. `sum` skips lines without the child, so an all-missing list gives a default
// ExactDecimal. A line with two children fails both calls with MultipleValues.
TEST(Facts, AmountsAndSums) {
  Doc d(invoice("<cac:InvoiceLine><cbc:LineExtensionAmount> 1.50 </cbc:LineExtensionAmount></cac:InvoiceLine>"
                "<cac:InvoiceLine/>"
                "<cac:InvoiceLine><cbc:LineExtensionAmount>2</cbc:LineExtensionAmount>"
                "<cbc:LineExtensionAmount>3</cbc:LineExtensionAmount></cac:InvoiceLine>"));
  const std::vector<ElementIndex> lines = d.all(ns::kCac, "InvoiceLine");
  EXPECT_EQ(*d.facts.amount(lines[0], "LineExtensionAmount"), dec("1.5"));
  EXPECT_EQ(*d.facts.amount(lines[1], "LineExtensionAmount"), std::nullopt);
  EXPECT_EQ(d.facts.amount(lines[2], "LineExtensionAmount").error(), FailureKind(FailureKind::MultipleValues{}));
  EXPECT_EQ(*d.facts.sum(std::vector<ElementIndex>{lines[0], lines[1]}, "LineExtensionAmount"), dec("1.5"));
  EXPECT_EQ(*d.facts.sum(std::vector<ElementIndex>{lines[1]}, "LineExtensionAmount"), ExactDecimal());
  EXPECT_EQ(d.facts.sum(lines, "LineExtensionAmount").error(), FailureKind(FailureKind::MultipleValues{}));
}

// `line_net_total` returns a reference to a stored result. The "1.x" line makes it InvalidDecimal,
// and the same address on the second call shows the failure is kept, not recomputed.
TEST(Facts, LazyTotalsAreComputedOnceAndKeepTheirFailure) {
  Doc d(invoice("<cac:InvoiceLine><cbc:LineExtensionAmount>1.x</cbc:LineExtensionAmount></cac:InvoiceLine>"
                "<cac:TaxTotal><cac:TaxSubtotal><cbc:TaxAmount>7.504</cbc:TaxAmount></cac:TaxSubtotal>"
                "<cac:TaxSubtotal><cbc:TaxAmount>7.496</cbc:TaxAmount></cac:TaxSubtotal></cac:TaxTotal>"));
  const RuleResult<ExactDecimal>& first = d.facts.line_net_total();
  EXPECT_EQ(first.error(), FailureKind(FailureKind::InvalidDecimal{}));
  EXPECT_EQ(&d.facts.line_net_total(), &first);  // the same kept failure

  const std::vector<ElementIndex> totals = d.all(ns::kCac, "TaxTotal");
  // 7.504 + 7.496 sums exactly to 15. The argument matters only on the first call.
  EXPECT_EQ(*d.facts.inclusive_total(totals), dec("15"));
  EXPECT_EQ(*d.facts.inclusive_total({}), dec("15"));  // the first call's value stays

  // `Lazy::get` runs its producer once even when the producer fails. Later calls return the stored
  // error, so `computed` stays at 1 after three calls.
  int computed = 0;
  Lazy<ExactDecimal>& cell = d.facts.totals_line_net_sum();
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(cell.get([&]() -> RuleResult<ExactDecimal> {
                ++computed;
                return Err(FailureKind::InvalidDouble{});
              }).error(),
              FailureKind(FailureKind::InvalidDouble{}));
  }
  EXPECT_EQ(computed, 1);
}

// Predicates are read from `name` attributes. Per the cases, "0100000" on the type code sets the
// "01" transaction, a type-code name starting "02" sets simplified, "0200010" on any element sets
// summary, and the four-character "0200" sets none.
TEST(Facts, DocumentWidePredicates) {
  struct Case {
    std::string body;
    bool tax, simplified, summary;
  };
  const std::vector<Case> cases = {
      {"<cbc:InvoiceTypeCode name=\"0100000\">388</cbc:InvoiceTypeCode>", true, false, false},
      {"<cbc:InvoiceTypeCode name=\"0200000\">388</cbc:InvoiceTypeCode>", false, true, false},
      {"<cbc:InvoiceTypeCode name=\"0200010\">388</cbc:InvoiceTypeCode>", false, true, true},
      // Only a type code makes an invoice simplified; any element may make it a summary.
      {"<cbc:Note name=\"0200010\"/>", false, false, true},
      // Each code is found on its own element, whichever comes first.
      {"<cbc:Note name=\"0200010\"/><cbc:Note name=\"x\"/><cbc:InvoiceTypeCode name=\"0100000\">388</cbc:InvoiceTypeCode>",
       true, false, true},
      {"<cbc:InvoiceTypeCode name=\"0200\">388</cbc:InvoiceTypeCode>", false, false, false},
      {"", false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    Doc d(invoice(c.body));
    // Asking twice checks that repeated calls return the same answers.
    for (int repeat = 0; repeat < 2; ++repeat) {
      EXPECT_EQ(d.facts.has_transaction("01"), c.tax);
      EXPECT_EQ(d.facts.is_simplified(), c.simplified);
      EXPECT_EQ(d.facts.has_summary(), c.summary);
    }
    // The "02" transaction holds exactly when the invoice is simplified or has a summary.
    EXPECT_EQ(d.facts.has_transaction("02"), c.simplified || c.summary);
  }
  // `count` includes nested matches: the InvoiceLine under Note is counted too, giving 2.
  Doc lines(invoice("<cac:InvoiceLine/><cbc:Note><cac:InvoiceLine/></cbc:Note>"));
  EXPECT_EQ(lines.facts.count(ns::kCac, "InvoiceLine"), 2u);
  EXPECT_EQ(lines.facts.count(ns::kCac, "CreditNoteLine"), 0u);
}

// The currency lists collect matches at any depth, so the DocumentCurrencyCode nested under cac:X
// makes two. The instant and digit limit are the values passed to the Facts constructor.
TEST(Facts, CurrencyListsAndTheInstant) {
  Doc d(invoice("<cbc:DocumentCurrencyCode>SAR</cbc:DocumentCurrencyCode><cac:X>"
                "<cbc:DocumentCurrencyCode>USD</cbc:DocumentCurrencyCode></cac:X>"
                "<cbc:TaxCurrencyCode>SAR</cbc:TaxCurrencyCode>"));
  EXPECT_EQ(d.facts.document_currency_nodes().size(), 2u);
  EXPECT_EQ(d.facts.tax_currency_nodes().size(), 1u);
  EXPECT_EQ(d.facts.evaluated_at(), kTestInstant);
  EXPECT_EQ(d.facts.max_decimal_digits(), kMaxDecimalDigits);
  // The run's match cache starts empty and answers XPath matches.
  EXPECT_EQ(d.facts.match_cache().size(), 0u);
  // XPath matches is unanchored, so pattern "SA" is found inside "SAR". A malformed pattern such
  // as "[" yields InvalidRegex rather than false.
  EXPECT_TRUE(*d.facts.match_cache().matches("SAR", "SA"));
  EXPECT_EQ(d.facts.match_cache().matches("SAR", "[").error(), FailureKind(FailureKind::InvalidRegex{}));
}

struct CounterMemo {
  int made = 0;
  int value = 0;
};
struct OtherMemo {
  std::string text;
};

// `memo<T>` keeps one value per type for the Facts object. The first factory builds it, a later
// factory is ignored, and both calls return the same reference. Without a factory the value is
// default-constructed, and separate types do not interfere.
TEST(Facts, TheMemoHoldsOneValuePerTypeForTheRun) {
  Doc d(invoice(""));
  int makes = 0;
  CounterMemo& a = d.facts.memo<CounterMemo>([&] {
    ++makes;
    return CounterMemo{1, 42};
  });
  CounterMemo& b = d.facts.memo<CounterMemo>([&] {
    ++makes;
    return CounterMemo{};
  });
  EXPECT_EQ(&a, &b);
  EXPECT_EQ(b.value, 42);
  EXPECT_EQ(makes, 1);
  d.facts.memo<OtherMemo>().text = "kept";
  EXPECT_EQ(d.facts.memo<OtherMemo>().text, "kept");
  EXPECT_EQ(d.facts.memo<CounterMemo>().value, 42);

  // A new Doc has its own Facts, so its memo holds only default values.
  Doc fresh(invoice(""));  // a new run starts empty
  EXPECT_EQ(fresh.facts.memo<OtherMemo>().text, "");
}

// Under a CreditNote root, `is_invoice_root` is false, yet `document_root` still selects element 0
// and `lines` finds the CreditNoteLine.
TEST(Contexts, ACreditNoteHasNoInvoiceOnlySelections) {
  Doc cn(credit_note("<cac:TaxTotal><cac:TaxSubtotal/></cac:TaxTotal><cac:CreditNoteLine/>"));
  EXPECT_FALSE(is_invoice_root(cn.view));
  EXPECT_EQ(document_root(cn.view), ContextList{0});
  EXPECT_EQ(lines(cn.view).size(), 1u);
  // The invoice-path kind selects nothing under a CreditNote root.
  for (const RuleDefinition& row : rows_of_family(static_cast<std::uint8_t>(StructuralContext::kInvoicePath))) {
    SCOPED_TRACE(row.id);
    EXPECT_TRUE(cn.facts.contexts(row.check)->empty());
  }
  Doc inv(invoice("<cac:TaxTotal><cac:TaxSubtotal/></cac:TaxTotal>"));
  // The same kind of row selects the one TaxSubtotal under an Invoice root.
  EXPECT_EQ(inv.facts.contexts(row_with_id("cen:074:BR-45")[0].check)->size(), 1u);

  // An Invoice element in another namespace is not an invoice root, and `document_root` is empty
  // for it.
  Doc foreign(R"(<Invoice xmlns="urn:example"><cac:InvoiceLine xmlns:cac=")" + std::string(ns::kCac) +
              R"("/></Invoice>)");
  EXPECT_FALSE(is_invoice_root(foreign.view));
  EXPECT_TRUE(document_root(foreign.view).empty());
}

TEST(Contexts, JoinedListsAreInDocumentOrderWithoutDuplicates) {
  const std::vector<ElementIndex> a = {5, 1, 9}, b = {9, 2};
  // `joined` sorts by element index and drops the repeated 9: {5,1,9} and {9,2} give {1,2,5,9}.
  EXPECT_EQ(joined(a, b), (ContextList{1, 2, 5, 9}));
}

TEST(SharedHelpers, UpperCasedNormalisedComparison) {
  // Expected values written by hand: upper-case (full Unicode), then XML normalize-space.
  const struct {
    std::string_view text, expected;
    bool equal;
  } cases[] = {
      {"vat", "VAT", true},         {" \tVaT\r\n", "VAT", true}, {"v at", "V AT", true},
      {"v \n at", "V AT", true},    {"vat", "VA", false},          {"va", "VAT", false},
      {"v at", "VAT", false},       {"vat x", "VAT", false},       {"", "", true},
      {" \t ", "", true},           {"x", "", false},              {"\xc2\xa0vat", "VAT", false},
      {"stra\xc3\x9f" "e", "STRASSE", true},  // non-ASCII: the full mapping
      {" v\xc3\xa4t ", "V\xc3\x84T", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(text::upper_normalized_equals(c.text, c.expected), c.equal) << c.text << " | " << c.expected;
  }
  // Upper-casing itself, ASCII and not.
  EXPECT_EQ(text::upper("crn 7-az\t{}"), "CRN 7-AZ\t{}");
  EXPECT_EQ(text::upper("i"), "I");  // the root locale, never a Turkish dotted capital
  EXPECT_EQ(text::upper("stra\xc3\x9f" "e"), "STRASSE");
  EXPECT_EQ(text::upper("\xc7\x86x"), "\xc7\x84X");  // dz digraph
}

TEST(SharedHelpers, CodeListMembershipAndXPathRound) {
  // `listed` trims the value and is case-sensitive. A value containing a space or tab never
  // matches a single code.
  EXPECT_TRUE(code_lists::listed(code_lists::kIso4217, "SAR"));
  EXPECT_TRUE(code_lists::listed(code_lists::kIso4217, " SAR\t"));
  EXPECT_TRUE(code_lists::listed(code_lists::kIso4217, "AED"));  // first
  EXPECT_TRUE(code_lists::listed(code_lists::kIso4217, "ZWL"));  // last
  EXPECT_FALSE(code_lists::listed(code_lists::kIso4217, "sar"));
  EXPECT_FALSE(code_lists::listed(code_lists::kIso4217, "MRU"));
  EXPECT_FALSE(code_lists::listed(code_lists::kIso4217, "SA"));
  EXPECT_FALSE(code_lists::listed(code_lists::kIso4217, "SAR SBD"));
  EXPECT_FALSE(code_lists::listed(code_lists::kIso4217, ""));
  // An empty value matches only a list holding two adjacent spaces, so the ISO list rejects "".
  EXPECT_TRUE(code_lists::listed(" a  b ", ""));  // only a list with two adjacent spaces
  EXPECT_FALSE(code_lists::listed(code_lists::kIso4217, "SAR\tSBD"));
  // Whole codes only, wherever the value also occurs inside another code.
  const struct {
    std::string_view list, value;
    bool listed;
  } fused[] = {
      {" XAB AB ", "AB", true}, {" XAB ", "AB", false}, {" ABX ", "AB", false},
      {"AB CD ", "AB", false},  {" AB CD", "CD", false}, {" AB CD", "AB", true},
  };
  for (const auto& c : fused) EXPECT_EQ(code_lists::listed(c.list, c.value), c.listed) << c.list << c.value;

  // `xpath_round` rounds halves toward positive infinity: 2.5 becomes 3 and -2.5 becomes -2.
  // Negative results that reach zero keep their sign as -0.0. Values too large to have a fraction
  // are returned unchanged.
  const struct {
    double in, out;
  } rounds[] = {{2.5, 3.0},
                {-2.5, -2.0},
                {2.4999, 2.0},
                {-0.5, -0.0},
                {-0.2, -0.0},
                {0.5, 1.0},
                {1e300, 1e300},
                // Where adding a half before the floor would round in the double: the
                // largest double below a half, and whole numbers of 2^52 and above.
                {0.49999999999999994, 0.0},
                {4503599627370497.0, 4503599627370497.0},
                {5.899481404348636e20, 5.899481404348636e20},
                {-4503599627370497.0, -4503599627370497.0}};
  for (const auto& r : rounds) {
    SCOPED_TRACE(r.in);
    EXPECT_EQ(xpath_round(r.in), r.out);
    // `EXPECT_EQ` treats 0.0 and -0.0 as equal, so the sign bit is checked separately.
    EXPECT_EQ(std::signbit(xpath_round(r.in)), std::signbit(r.out));
  }
  // NaN stays NaN, and -0.0 keeps its sign.
  EXPECT_TRUE(std::isnan(xpath_round(std::nan(""))));
  EXPECT_TRUE(std::signbit(xpath_round(-0.0)));
}

}  // namespace
}  // namespace zerqana::rules
