// The EN 16931 document checks (tags 21 to 29): totals against lines and breakdowns, the
// number of decimals of amounts, item names and the tax currency.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rules_failure_cases.h"
#include "rules_test_support.h"

namespace zerqana::rules::testing {
namespace {

// Collects, in table order, the rows of RULES whose check tag lies in the inclusive range from
// tag::kLineNetTotal to tag::kTaxCurrencyTotal. Every test in this file runs this same set, and
// the size assertion in the mutation test pins it at 18 rows.
std::vector<RuleDefinition> document_rows() {
  std::vector<RuleDefinition> out;
  for (const RuleDefinition& row : RULES) {
    if (row.check.tag >= tag::kLineNetTotal && row.check.tag <= tag::kTaxCurrencyTotal) out.push_back(row);
  }
  return out;
}

// Replaces only the first occurrence of from. Text is taken by value, so the caller's string is
// untouched. When from is absent, a non-fatal failure is recorded and the text comes back
// unchanged, so a mutation that no longer matches the base fails instead of quietly testing the
// unmodified base.
std::string replaced(std::string text, std::string_view from, std::string_view to) {
  const std::size_t at = text.find(from);
  if (at == std::string::npos) {
    ADD_FAILURE() << "not in the base: " << from;
    return text;
  }
  return text.replace(at, from.size(), to);
}

// A tax invoice in SAR with one line of 100.00 at 15 %, the tax total in the document
// currency with its breakdown, and the tax total in the tax currency without one.
constexpr std::string_view kBase =
    "<cbc:DocumentCurrencyCode>SAR</cbc:DocumentCurrencyCode>"
    "<cbc:TaxCurrencyCode>SAR</cbc:TaxCurrencyCode>"
    "<cac:TaxTotal><cbc:TaxAmount currencyID=\"SAR\">15.00</cbc:TaxAmount>"
    "<cac:TaxSubtotal><cbc:TaxableAmount currencyID=\"SAR\">100.00</cbc:TaxableAmount>"
    "<cbc:TaxAmount currencyID=\"SAR\">15.00</cbc:TaxAmount></cac:TaxSubtotal></cac:TaxTotal>"
    "<cac:TaxTotal><cbc:TaxAmount currencyID=\"SAR\">15.00</cbc:TaxAmount></cac:TaxTotal>"
    "<cac:LegalMonetaryTotal>"
    "<cbc:LineExtensionAmount currencyID=\"SAR\">100.00</cbc:LineExtensionAmount>"
    "<cbc:TaxExclusiveAmount currencyID=\"SAR\">100.00</cbc:TaxExclusiveAmount>"
    "<cbc:TaxInclusiveAmount currencyID=\"SAR\">115.00</cbc:TaxInclusiveAmount>"
    "<cbc:PayableAmount currencyID=\"SAR\">115.00</cbc:PayableAmount>"
    "</cac:LegalMonetaryTotal>"
    "<cac:InvoiceLine><cbc:ID>1</cbc:ID>"
    "<cbc:LineExtensionAmount currencyID=\"SAR\">100.00</cbc:LineExtensionAmount>"
    "<cac:AllowanceCharge><cbc:ChargeIndicator>false</cbc:ChargeIndicator>"
    "<cbc:Amount currencyID=\"SAR\">1.00</cbc:Amount></cac:AllowanceCharge>"
    "<cac:Item><cbc:Name>Pen</cbc:Name></cac:Item></cac:InvoiceLine>";

// The context paths that findings are expected at, each built from the invoice root by appending
// step() segments.
const std::string kRoot(kInvoiceRootPath);
const std::string kTotal = kRoot + step("cac", "LegalMonetaryTotal");
const std::string kLine = kRoot + step("cac", "InvoiceLine");
// The numbered steps pick the first and second cac:TaxTotal under the root. In kBase the first
// carries the breakdown and the second has none.
const std::string kTaxTotal1 = kRoot + step("cac", "TaxTotal", 1);
const std::string kTaxTotal2 = kRoot + step("cac", "TaxTotal", 2);
const std::string kTaxCurrency = kRoot + step("cbc", "TaxCurrencyCode");

// One mutation: a label for SCOPED_TRACE, the complete document text, and the rule id and context
// path of each expected finding. An empty Sites means the rows must report nothing.
struct Case {
  const char* name;
  std::string text;
  Sites expected;
};

// Applies a single first-match replacement to kBase and wraps the result with invoice(), so each
// case differs from the passing base in one place only.
std::string with(std::string_view from, std::string_view to) { return invoice(replaced(std::string(kBase), from, to)); }

TEST(RulesCenDocument, MutationsOfTheBaseInvoice) {
  // Three invoice lines without currencyID. Their net amounts 33.333 + 33.333 + 33.334 sum to
  // exactly 100.000, matching the base's line net total of 100.00.
  const std::string lines3 = [] {
    std::string out;
    for (const char* v : {"33.333", "33.333", "33.334"}) {
      out += std::string("<cac:InvoiceLine><cbc:LineExtensionAmount>") + v +
             "</cbc:LineExtensionAmount><cac:Item><cbc:Name>x</cbc:Name></cac:Item></cac:InvoiceLine>";
    }
    return out;
  }();
  // Everything in kBase before its first invoice line. The currency codes, both tax totals and the
  // monetary totals stay as in the base while the lines are swapped out.
  const std::string head = std::string(kBase.substr(0, kBase.find("<cac:InvoiceLine>")));
  std::string lines_33 = lines3;
  // Each replaced call changes only the first match. The two 33.333 calls therefore hit the first
  // and then the second line, and the third call hits 33.334. The lines become 3 x 33.33 = 99.99
  // against the total of 100.00.
  lines_33 = replaced(replaced(replaced(lines_33, "33.333", "33.33"), "33.333", "33.33"), "33.334", "33.33");
  // A case name speaks of the rule under its heading, but a mutation can break a sum as well.
  // Changing the exclusive amount to 100.5 or 100.505 makes exclusive plus tax differ from the
  // inclusive 115.00, so BR-CO-15 is also expected at the root, while 100 keeps the sum. In the
  // 7.504 + 7.496 case the subtotal amounts carry no currencyID, and no three-decimal finding is
  // expected for them.
  const std::vector<Case> cases = {
      {"base passes", invoice(kBase), {}},
      // BR-CO-10
      {"lines 33.333 + 33.333 + 33.334 make 100.00", invoice(head + lines3), {}},
      {"lines 3 x 33.33 do not make 100.00", invoice(head + lines_33),
       {{"cen:016:BR-CO-10", kTotal}}},
      {"no line net sum in the total",
       with("<cbc:LineExtensionAmount currencyID=\"SAR\">100.00</cbc:LineExtensionAmount><cbc:TaxEx", "<cbc:TaxEx"),
       {{"cen:016:BR-CO-10", kTotal}}},
      // BR-DEC-09 to 18
      {"100.5 passes", with("100.00</cbc:TaxExclusiveAmount>", "100.5</cbc:TaxExclusiveAmount>"),
       {{"cen:048:BR-CO-15", kRoot}}},
      {"100 passes", with("100.00</cbc:TaxExclusiveAmount>", "100</cbc:TaxExclusiveAmount>"), {}},
      {"100.505 fails", with("100.00</cbc:TaxExclusiveAmount>", "100.505</cbc:TaxExclusiveAmount>"),
       {{"cen:026:BR-DEC-12", kTotal}, {"cen:048:BR-CO-15", kRoot}}},
      {"100.50 and a space fails", with("100.00</cbc:TaxExclusiveAmount>", "100.50 </cbc:TaxExclusiveAmount>"),
       {{"cen:026:BR-DEC-12", kTotal}, {"cen:048:BR-CO-15", kRoot}}},
      {"payable 115.001 fails", with("115.00</cbc:PayableAmount>", "115.001</cbc:PayableAmount>"),
       {{"cen:030:BR-DEC-18", kTotal}}},
      // BR-CO-15
      {"inclusive 115.01 fails", with("115.00</cbc:TaxInclusiveAmount>", "115.01</cbc:TaxInclusiveAmount>"),
       {{"cen:048:BR-CO-15", kRoot}}},
      {"no document currency passes",
       with("<cbc:DocumentCurrencyCode>SAR</cbc:DocumentCurrencyCode>", ""), {}},
      {"no tax amount in the document currency fails",
       with("<cbc:DocumentCurrencyCode>SAR", "<cbc:DocumentCurrencyCode>USD"),
       {{"cen:048:BR-CO-15", kRoot}}},
      {"a second total with subtotals counts in the inclusive amount",
       with("</cac:TaxTotal><cac:TaxTotal>", "</cac:TaxTotal><cac:TaxTotal><cac:TaxSubtotal>"
            "<cbc:TaxAmount currencyID=\"USD\">1.00</cbc:TaxAmount></cac:TaxSubtotal>"),
       {{"cen:048:BR-CO-15", kRoot}, {"cen:073:BR-CO-14", kTaxTotal2}, {"ksa:137:BR-KSA-EN16931-09", kTaxCurrency}}},
      // BR-25
      {"an empty name and a second name pass",
       with("<cbc:Name>Pen</cbc:Name>", "<cbc:Name></cbc:Name><cbc:Name>Pen</cbc:Name>"), {}},
      {"a white-space name passes", with("<cbc:Name>Pen</cbc:Name>", "<cbc:Name> </cbc:Name>"), {}},
      {"an empty name fails", with("<cbc:Name>Pen</cbc:Name>", "<cbc:Name/>"), {{"cen:062:BR-25", kLine}}},
      {"no item fails", with("<cac:Item><cbc:Name>Pen</cbc:Name></cac:Item>", ""), {{"cen:062:BR-25", kLine}}},
      // BR-DEC-24/25: the allowance of an invoice line under the root is never examined.
      {"line allowance 1.005 under the root passes",
       with("1.00</cbc:Amount>", "1.005</cbc:Amount><cbc:BaseAmount>1.005</cbc:BaseAmount>"), {}},
      // BR-CO-14
      {"7.504 + 7.496 make 15.00",
       with("<cbc:TaxAmount currencyID=\"SAR\">15.00</cbc:TaxAmount></cac:TaxSubtotal>",
            "<cbc:TaxAmount>7.504</cbc:TaxAmount></cac:TaxSubtotal><cac:TaxSubtotal>"
            "<cbc:TaxAmount>7.496</cbc:TaxAmount></cac:TaxSubtotal>"),
       {}},
      {"tax total with subtotals but no tax amount",
       with("<cac:TaxTotal><cbc:TaxAmount currencyID=\"SAR\">15.00</cbc:TaxAmount><cac:TaxSubtotal>",
            "<cac:TaxTotal><cac:TaxSubtotal>"),
       {{"cen:073:BR-CO-14", kTaxTotal1}}},
      {"tax total without subtotals passes whatever its amount",
       with("15.00</cbc:TaxAmount></cac:TaxTotal><cac:Legal", "99.99</cbc:TaxAmount></cac:TaxTotal><cac:Legal"), {}},
      {"breakdown 15.01 against 15.00",
       with("15.00</cbc:TaxAmount></cac:TaxSubtotal>", "15.01</cbc:TaxAmount></cac:TaxSubtotal>"),
       {{"cen:048:BR-CO-15", kRoot}, {"cen:073:BR-CO-14", kTaxTotal1}}},
      // BR-DEC-13/15: tax amounts in a listed currency.
      {"tax amount 15.001 in SAR fails both",
       with("15.00</cbc:TaxAmount></cac:TaxTotal><cac:Legal", "15.001</cbc:TaxAmount></cac:TaxTotal><cac:Legal"),
       {{"cen:096:BR-DEC-13", kTaxTotal2 + step("cbc", "TaxAmount")},
        {"cen:097:BR-DEC-15", kTaxTotal2 + step("cbc", "TaxAmount")}}},
      // BR-KSA-EN16931-02
      {"sar passes", with("<cbc:TaxCurrencyCode>SAR", "<cbc:TaxCurrencyCode>sar"), {}},
      {" SAR  passes", with("<cbc:TaxCurrencyCode>SAR", "<cbc:TaxCurrencyCode> SAR "), {}},
      {"SAR1 fails", with("<cbc:TaxCurrencyCode>SAR<", "<cbc:TaxCurrencyCode>SAR1<"),
       {{"ksa:136:BR-KSA-EN16931-02", kTaxCurrency}}},
      // BR-KSA-EN16931-09
      {"no total without subtotals",
       with("<cac:TaxTotal><cbc:TaxAmount currencyID=\"SAR\">15.00</cbc:TaxAmount></cac:TaxTotal>", ""),
       {{"ksa:137:BR-KSA-EN16931-09", kTaxCurrency}}},
      {"two totals without subtotals",
       with("<cac:LegalMonetaryTotal>", "<cac:TaxTotal><cbc:TaxAmount>15.00</cbc:TaxAmount></cac:TaxTotal>"
            "<cac:LegalMonetaryTotal>"),
       {{"ksa:137:BR-KSA-EN16931-09", kTaxCurrency}}},
  };
  // Guards the tag range. A row added to or removed from it changes what every case expects, so
  // the count must match before any case runs.
  const std::vector<RuleDefinition> rows = document_rows();
  ASSERT_EQ(rows.size(), 18u);
  // SCOPED_TRACE tags every failing expectation with the case name. The sites are compared as a
  // whole, so any missing or extra finding fails the case.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(finding_sites(findings_of(rows, c.text)), c.expected);
  }
}

// In the invoice case, an invoice line's allowance under the root is never examined; a credit note
// line's allowance is. Its Amount 1.005 draws BR-DEC-24 at the AllowanceCharge, while the base
// amount 2.5 and the repeated ChargeIndicator are expected to draw nothing further.
TEST(RulesCenDocument, CreditNoteLineAllowancesAreExamined) {
  const std::string text = credit_note(
      "<cac:CreditNoteLine><cbc:LineExtensionAmount>1</cbc:LineExtensionAmount>"
      "<cac:AllowanceCharge><cbc:ChargeIndicator>false</cbc:ChargeIndicator>"
      "<cbc:ChargeIndicator>true</cbc:ChargeIndicator>"
      "<cbc:Amount>1.005</cbc:Amount><cbc:BaseAmount>2.5</cbc:BaseAmount></cac:AllowanceCharge>"
      "<cac:Item><cbc:Name>x</cbc:Name></cac:Item></cac:CreditNoteLine>");
  // The expected context is the AllowanceCharge element itself, not its Amount child.
  const std::string ac = std::string(kCreditNoteRootPath) + step("cac", "CreditNoteLine") + step("cac", "AllowanceCharge");
  EXPECT_EQ(finding_sites(findings_of(document_rows(), text)), (Sites{{"cen:067:BR-DEC-24", ac}}));
}

// Each FailureCase pairs a document with the failure kind the run must stop with and the id of the
// row expected to raise it, in place of a list of findings.
TEST(RulesCenDocument, Failures) {
  // In the second case, the search text matches only the invoice line's LineExtensionAmount,
  // because only there is it followed by an AllowanceCharge. The third case puts a second SAR tax
  // amount in front of the first total's subtotal.
  const std::vector<FailureCase> cases = {
      {"two exclusive amounts",
       with("<cbc:TaxInclusiveAmount", "<cbc:TaxExclusiveAmount>1</cbc:TaxExclusiveAmount><cbc:TaxInclusiveAmount"),
       FailureKind::MultipleValues{}, "cen:026:BR-DEC-12"},
      {"an invalid line amount fails at the first row that sums the lines",
       with("100.00</cbc:LineExtensionAmount><cac:AllowanceCharge>", "1x</cbc:LineExtensionAmount><cac:AllowanceCharge>"),
       FailureKind::InvalidDecimal{}, "cen:016:BR-CO-10"},
      {"two tax amounts in the document currency in one total",
       with("<cac:TaxSubtotal>", "<cbc:TaxAmount currencyID=\"SAR\">15.00</cbc:TaxAmount><cac:TaxSubtotal>"),
       FailureKind::MultipleValues{}, "cen:048:BR-CO-15"},
  };
  // Runs the same document rows as the mutation test, so the row named in each case must be one of
  // them.
  expect_failures(document_rows(), cases);
}

// BR-CO-15 with several document currencies (schema-invalid, but the rule stages read them
// all): each currency's steps 2.1 to 2.3 over the root's tax totals, in document order.
TEST(RulesCenDocument, InclusiveTotalWithSeveralCurrencies) {
  // Only BR-CO-15 runs here, so no other document rule adds findings or failures to these checks.
  const std::vector<RuleDefinition> rows = row_with_id("cen:048:BR-CO-15");
  const std::string sar_code = "<cbc:DocumentCurrencyCode>SAR</cbc:DocumentCurrencyCode>";
  // Two DocumentCurrencyCode elements, SAR then USD, while the base's totals name only SAR.
  const std::string two_codes = sar_code + "<cbc:DocumentCurrencyCode>USD</cbc:DocumentCurrencyCode>";
  // A third tax total naming USD. It is inserted before the monetary total, so it follows the
  // base's two totals in document order.
  const std::string usd_total = "<cac:TaxTotal><cbc:TaxAmount currencyID=\"USD\">4.00</cbc:TaxAmount></cac:TaxTotal>";
  // Passing: USD named by a later total.
  EXPECT_TRUE(findings_of(rows, invoice(replaced(replaced(std::string(kBase), sar_code, two_codes),
                                                 "<cac:LegalMonetaryTotal>", usd_total + "<cac:LegalMonetaryTotal>")))
                  .empty());
  // Failing: USD named by no total.
  EXPECT_EQ(finding_sites(findings_of(rows, invoice(replaced(std::string(kBase), sar_code, two_codes)))),
            (Sites{{"cen:048:BR-CO-15", kRoot}}));
  // A failure in a later total comes after a match in an earlier one.
  const std::string bad_later = "<cac:TaxTotal><cbc:TaxAmount currencyID=\"SAR\">x</cbc:TaxAmount></cac:TaxTotal>";
  // The bad total is inserted after both base totals, whose SAR amounts already match, and the run
  // still fails with InvalidDecimal.
  const RuleRunResult r =
      run_rows(rows, invoice(replaced(std::string(kBase), "<cac:LegalMonetaryTotal>", bad_later + "<cac:LegalMonetaryTotal>")));
  // ASSERT_FALSE ends the test before error() could be read on a successful result.
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error()->kind, FailureKind(FailureKind::InvalidDecimal{}));
  // Two amounts of the currency in a later total; a bad amount in a currency no
  // DocumentCurrencyCode names is never looked at.
  const std::string twice_later = "<cac:TaxTotal><cbc:TaxAmount currencyID=\"SAR\">1</cbc:TaxAmount>"
                                  "<cbc:TaxAmount currencyID=\"SAR\">2</cbc:TaxAmount></cac:TaxTotal>";
  // The total with two SAR amounts also comes after the base's totals. The run fails with
  // MultipleValues rather than taking either amount.
  const RuleRunResult twice =
      run_rows(rows, invoice(replaced(std::string(kBase), "<cac:LegalMonetaryTotal>", twice_later + "<cac:LegalMonetaryTotal>")));
  ASSERT_FALSE(twice);
  EXPECT_EQ(twice.error()->kind, FailureKind(FailureKind::MultipleValues{}));
  const std::string other_bad = "<cac:TaxTotal><cbc:TaxAmount currencyID=\"EUR\">x</cbc:TaxAmount></cac:TaxTotal>";
  EXPECT_TRUE(findings_of(rows, invoice(replaced(std::string(kBase), "<cac:LegalMonetaryTotal>",
                                                 other_bad + "<cac:LegalMonetaryTotal>")))
                  .empty());
}

}  // namespace
}  // namespace zerqana::rules::testing
