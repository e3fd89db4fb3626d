// The VAT checks (family 14): categories of lines, allowances and charges against the VAT
// breakdown, the breakdown's taxable and tax amounts, and the rates per category.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "rules_failure_cases.h"
#include "rules_test_support.h"

namespace zerqana::rules::testing {
namespace {

// A VAT tax category element named by element (TaxCategory for breakdowns, allowances and charges,
// ClassifiedTaxCategory for line items), holding its ID, an optional Percent, any extra children
// and a VAT tax scheme.
std::string category(std::string_view element, std::string_view id, std::string_view percent,
                     std::string_view extra = "") {
  std::string out = "<cac:" + std::string(element) + "><cbc:ID>" + std::string(id) + "</cbc:ID>";
  // An empty percent leaves Percent out, which is how the rate-absent cases are built; the ID is
  // written unchanged, padding included.
  if (!percent.empty()) out += "<cbc:Percent>" + std::string(percent) + "</cbc:Percent>";
  // Extra children sit between Percent and TaxScheme; the cases use this for a
  // TaxExemptionReasonCode.
  return out + std::string(extra) + "<cac:TaxScheme><cbc:ID>VAT</cbc:ID></cac:TaxScheme></cac:" +
         std::string(element) + ">";
}

// A VAT breakdown: its taxable amount, the tax amount unless tax is empty, and its category.
std::string subtotal(std::string_view taxable, std::string_view tax, std::string_view id, std::string_view percent,
                     std::string_view extra = "") {
  std::string out = "<cac:TaxSubtotal><cbc:TaxableAmount>" + std::string(taxable) + "</cbc:TaxableAmount>";
  if (!tax.empty()) out += "<cbc:TaxAmount>" + std::string(tax) + "</cbc:TaxAmount>";
  return out + category("TaxCategory", id, percent, extra) + "</cac:TaxSubtotal>";
}

// The TaxTotal's own TaxAmount is fixed at 0; these cases vary only the subtotals inside it.
std::string tax_total(std::string_view subtotals) {
  return "<cac:TaxTotal><cbc:TaxAmount>0</cbc:TaxAmount>" + std::string(subtotals) + "</cac:TaxTotal>";
}

// A line with its amount and its item's classified category; element is CreditNoteLine for credit
// notes, whose lines the cases show are not counted for any category.
std::string line(std::string_view amount, std::string_view id, std::string_view percent,
                 std::string_view element = "InvoiceLine") {
  return "<cac:" + std::string(element) + "><cbc:LineExtensionAmount>" + std::string(amount) +
         "</cbc:LineExtensionAmount><cac:Item>" + category("ClassifiedTaxCategory", id, percent) + "</cac:Item></cac:" +
         std::string(element) + ">";
}

std::string adjustment(bool charge, std::string_view amount, std::string_view id, std::string_view percent) {
  return std::string("<cac:AllowanceCharge><cbc:ChargeIndicator>") + (charge ? "true" : "false") +
         "</cbc:ChargeIndicator><cbc:Amount>" + std::string(amount) + "</cbc:Amount>" +
         category("TaxCategory", id, percent) + "</cac:AllowanceCharge>";
}

const std::string kRoot(kInvoiceRootPath);
// Location of the nth TaxSubtotal in the first TaxTotal, where BR-CO-17 reports.
std::string subtotal_path(int n = 1) { return kRoot + step("cac", "TaxTotal") + step("cac", "TaxSubtotal", n); }
// That subtotal's TaxCategory, where the breakdown rows BR-S-08, BR-S-09, BR-S-10, BR-E-08 and
// BR-E-09 report.
std::string breakdown_category(int n = 1) { return subtotal_path(n) + step("cac", "TaxCategory"); }
std::string credit_breakdown_category() {
  return std::string(kCreditNoteRootPath) + step("cac", "TaxTotal") + step("cac", "TaxSubtotal") + step("cac", "TaxCategory");
}
// The item category of the nth InvoiceLine, where the line rate rows BR-S-05 and BR-E-05 report.
std::string line_category(int n = 1) {
  return kRoot + step("cac", "InvoiceLine", n) + step("cac", "Item") + step("cac", "ClassifiedTaxCategory");
}
// The TaxCategory of the nth AllowanceCharge, the site of BR-S-06 and BR-S-07.
std::string adjustment_category(int n = 1) { return kRoot + step("cac", "AllowanceCharge", n) + step("cac", "TaxCategory"); }

// As in the totals tests: a named document and its expected (id, location) pairs in report order.
struct Case {
  const char* name;
  std::string text;
  Sites expected;
};

// Runs all rows of family 14 on each case and compares the ordered sites, with the case name
// traced into any failure.
void expect_family(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(finding_sites(findings_of_family(tag::kVat, c.text)), c.expected);
  }
}

// The gap allowed between stated and computed tax grows with the number of lines, as the cases
// bear out. At 15 %, 100.00 gives 15.00. A stated 15.02 fails with one line and passes with two,
// and 15.03 fails with two. Each failing case reports BR-CO-17 on the subtotal and BR-S-09 on its
// category.
TEST(RulesVat, BreakdownAmounts) {
  const std::string one_line = line("100.00", "S", "15");
  // The second line adds nothing to the taxable sum, only to the count of lines.
  const std::string two_lines = one_line + line("0.00", "S", "15");
  expect_family({
      {"base passes", invoice(tax_total(subtotal("100.00", "15.00", "S", "15")) + one_line), {}},
      {"15.02 fails with one line", invoice(tax_total(subtotal("100.00", "15.02", "S", "15")) + one_line),
       {{"cen:078:BR-CO-17", subtotal_path()}, {"cen:088:BR-S-09", breakdown_category()}}},
      {"15.02 passes with two lines", invoice(tax_total(subtotal("100.00", "15.02", "S", "15")) + two_lines), {}},
      {"15.03 fails with two lines", invoice(tax_total(subtotal("100.00", "15.03", "S", "15")) + two_lines),
       {{"cen:078:BR-CO-17", subtotal_path()}, {"cen:088:BR-S-09", breakdown_category()}}},
      {"tax absent", invoice(tax_total(subtotal("100.00", "", "S", "15")) + one_line),
       {{"cen:078:BR-CO-17", subtotal_path()}, {"cen:088:BR-S-09", breakdown_category()}}},
      {"rate absent", invoice(tax_total(subtotal("100.00", "15.00", "S", "")) + one_line),
       {{"cen:078:BR-CO-17", subtotal_path()}, {"cen:088:BR-S-09", breakdown_category()}}},
      // 0.125 x 100 / 100 is exactly 0.125: half-even on its text gives 0.12.
      {"halves of the product go to even", invoice(tax_total(subtotal("0.125", "0.12", "S", "100")) +
                                                   line("0.125", "S", "100")),
       {}},
      // Credit-note lines are neither a use of the category nor part of its taxable sum.
      {"a credit note's standard breakdown",
       credit_note(tax_total(subtotal("100.00", "99", "S", "15")) + line("100.00", "S", "15", "CreditNoteLine")),
       {{"cen:087:BR-S-08", credit_breakdown_category()}, {"cen:088:BR-S-09", credit_breakdown_category()}}},
      // BR-S-08 groups the standard-rate breakdowns whatever their rate.
      {"two standard breakdowns of 5 and 15",
       invoice(tax_total(subtotal("100.00", "15.00", "S", "15") + subtotal("50.00", "2.50", "S", "5")) + one_line +
               line("50.00", "S", "5")),
       {}},
      {"two standard breakdowns against the lines",
       invoice(tax_total(subtotal("100.00", "15.00", "S", "15") + subtotal("49.00", "2.45", "S", "5")) + one_line +
               line("50.00", "S", "5")),
       {{"cen:087:BR-S-08", breakdown_category(1)}, {"cen:087:BR-S-08", breakdown_category(2)}}},
      {"allowances and charges of the category count",
       invoice(adjustment(false, "10.00", "S", "15") + adjustment(true, "5.00", "S", "15") +
               tax_total(subtotal("95.00", "14.25", "S", "15")) + one_line),
       {}},
      {"an exempt breakdown that nothing carries",
       invoice(tax_total(subtotal("100.00", "15.00", "S", "15") + subtotal("0", "0", "E", "0")) + one_line),
       {{"cen:081:BR-E-08", breakdown_category(2)}}},
      {"an exempt line and its breakdown",
       invoice(tax_total(subtotal("100.00", "15.00", "S", "15") + subtotal("10", "0", "E", "0")) + one_line +
               line("10", "E", "0.00")),
       {}},
      {"exempt tax amount not zero",
       invoice(tax_total(subtotal("100.00", "15.00", "S", "15") + subtotal("10", "0.01", "E", "0")) + one_line +
               line("10", "E", "0.00")),
       {{"cen:082:BR-E-09", breakdown_category(2)}}},
      {"exempt taxable amount off",
       invoice(tax_total(subtotal("100.00", "15.00", "S", "15") + subtotal("10.01", "0", "E", "0")) + one_line +
               line("10", "E", "0.00")),
       {{"cen:081:BR-E-08", breakdown_category(2)}}},
  });
}

// The authority's standard invoice (one line, so a tolerance of one cent) with its VAT
// breakdown's taxable and tax amounts replaced.
std::string standard_invoice_with_breakdown(std::string_view taxable, std::string_view tax) {
  // The sample is read and edited as text, not parsed, so the search strings below must match its
  // bytes exactly.
  std::string text = read_file(std::filesystem::path(ZQ_FIXTURES_DIR) / "samples" / "Standard" / "Invoice" /
                               "Standard_Invoice.xml");
  // Replaces the first old_text found at or after from and returns where it was, so a later search
  // can start there; on a miss it records a test failure and returns from unchanged.
  const auto replace_after = [&](std::size_t from, std::string_view old_text, std::string_view new_text) {
    const std::size_t at = text.find(old_text, from);
    if (at == std::string::npos) {
      ADD_FAILURE() << "not in the sample: " << old_text;
      return from;
    }
    text.replace(at, old_text.size(), new_text);
    return at;
  };
  // The taxable amount is replaced first, and the tax amount is searched for only from that
  // position, so the TaxAmount edited is the one after the breakdown's TaxableAmount, not any
  // earlier 0.60 in the sample.
  const std::size_t subtotal =
      replace_after(0, ">4.00</cbc:TaxableAmount>", ">" + std::string(taxable) + "</cbc:TaxableAmount>");
  replace_after(subtotal, ">0.60</cbc:TaxAmount>", ">" + std::string(tax) + "</cbc:TaxAmount>");
  return text;
}

// Products at 15 % whose third decimal is a 5: the expected tax is rounded half to even
// (0.045 -> 0.04, 0.015 -> 0.02, -0.015 -> -0.02), then allowed one cent either way.
// The verdicts are those of the authority's rule files on the same documents.
TEST(RulesVat, BreakdownTaxOfAHalfCent) {
  // Both rows report in the sample's second TaxTotal: BR-CO-17 on the subtotal and BR-S-09 on its
  // category.
  const Sites failing = {{"cen:078:BR-CO-17", kRoot + step("cac", "TaxTotal", 2) + step("cac", "TaxSubtotal")},
                         {"cen:088:BR-S-09", kRoot + step("cac", "TaxTotal", 2) + step("cac", "TaxSubtotal") +
                                                 step("cac", "TaxCategory")}};
  // A taxable amount at 15 %, a stated tax, and whether that pair must give no finding.
  struct HalfCent {
    const char* taxable;
    const char* tax;
    bool passes;
  };
  // Each group takes one product, rounds it half to even, then accepts a stated tax within one
  // cent and rejects one two cents off. For example, 0.30 × 0.15 = 0.045 rounds to 0.04, so 0.03
  // and 0.05 pass while 0.02 and 0.06 fail.
  const HalfCent cases[] = {
      // 0.045, an even digit before the 5: 0.04.
      {"0.30", "0.02", false}, {"0.30", "0.03", true}, {"0.30", "0.05", true}, {"0.30", "0.06", false},
      // 0.345: 0.34.
      {"2.30", "0.32", false}, {"2.30", "0.33", true}, {"2.30", "0.35", true}, {"2.30", "0.36", false},
      // 0.105: 0.10.
      {"0.70", "0.08", false}, {"0.70", "0.09", true}, {"0.70", "0.11", true}, {"0.70", "0.12", false},
      // 0.015, an odd digit before the 5: 0.02.
      {"0.10", "0.00", false}, {"0.10", "0.01", true}, {"0.10", "0.03", true}, {"0.10", "0.04", false},
      // 2.355: 2.36.
      {"15.70", "2.34", false}, {"15.70", "2.35", true}, {"15.70", "2.37", true}, {"15.70", "2.38", false},
      // -0.045: -0.04.
      {"-0.30", "-0.06", false}, {"-0.30", "-0.05", true}, {"-0.30", "-0.03", true}, {"-0.30", "-0.02", false},
      // -0.015: -0.02, not -0.01 as rounding halves up would give.
      {"-0.10", "-0.04", false}, {"-0.10", "-0.03", true}, {"-0.10", "-0.01", true}, {"-0.10", "0.00", false},
  };
  // Only the two rows under test run, so findings from other VAT rows on the sample stay out of
  // the comparison.
  const std::vector<RuleDefinition> rows = rows_with_ids({"cen:078:BR-CO-17", "cen:088:BR-S-09"});
  for (const HalfCent& c : cases) {
    SCOPED_TRACE(std::string("taxable ") + c.taxable + ", tax " + c.tax);
    // A passing pair must give no finding at all, and a failing one exactly the two sites, in that
    // order.
    EXPECT_EQ(finding_sites(findings_of(rows, standard_invoice_with_breakdown(c.taxable, c.tax))),
              c.passes ? Sites{} : failing);
  }
}

// The padded ID " S " with an exemption reason gives no finding, so a breakdown counts as
// standard-rated only when its ID is exactly S.
TEST(RulesVat, CategoriesAndRates) {
  // A breakdown matching one_line (100.00 at 15 % with 15.00 tax), so each case fires only the row
  // it targets.
  const std::string breakdown = tax_total(subtotal("100.00", "15.00", "S", "15"));
  const std::string one_line = line("100.00", "S", "15");
  expect_family({
      {"a zero-rated line without a zero-rated breakdown",
       invoice(breakdown + one_line + line("0", "Z", "0")),
       {{"cen:055:BR-Z-01", kRoot}}},
      {"an exempt line without rate",
       invoice(tax_total(subtotal("100.00", "15.00", "S", "15") + subtotal("10", "0", "E", "0")) + one_line +
               line("10", "E", "")),
       {{"cen:084:BR-E-05", line_category(2)}}},
      {"a standard line at rate 0", invoice(breakdown + line("100.00", "S", "0")), {{"cen:105:BR-S-05", line_category()}}},
      {"a standard allowance at rate 0",
       invoice(adjustment(false, "0", "S", "0") + breakdown + one_line), {{"cen:090:BR-S-06", adjustment_category()}}},
      {"a standard charge at rate 0",
       invoice(adjustment(true, "0", "S", "0") + breakdown + one_line), {{"cen:091:BR-S-07", adjustment_category()}}},
      {"an exemption reason on a standard breakdown",
       invoice(tax_total(subtotal("100.00", "15.00", "S", "15", "<cbc:TaxExemptionReasonCode>X</cbc:TaxExemptionReasonCode>")) +
               one_line),
       {{"cen:089:BR-S-10", breakdown_category()}}},
      {"no breakdown ID is exactly S",
       invoice(tax_total(subtotal("100.00", "15.00", " S ", "15", "<cbc:TaxExemptionReasonCode>X</cbc:TaxExemptionReasonCode>")) +
               one_line),
       {}},
  });
}

// BR-Z-07 and BR-E-07 look at the rates of document-level allowances and charges. A single rate of
// 0 among them satisfies the rule, even an allowance's beside a charge at 5. A credit note fails
// even with a charge at 0, and BR-S-08 also fires there because its lines are not counted.
TEST(RulesVat, DocumentChargeRates) {
  // Standard and zero-rated breakdowns, so the zero-rated documents carry a Z breakdown beside the
  // standard one.
  const std::string breakdowns = tax_total(subtotal("100.00", "15.00", "S", "15") + subtotal("0", "0", "Z", "0"));
  const std::string one_line = line("100.00", "S", "15");
  // A zero-rated charge at rate 5, the value BR-Z-07 objects to unless some document-level rate is
  // 0.
  const std::string z_charge_5 = adjustment(true, "0", "Z", "5");
  expect_family({
      {"a zero-rated charge at 5",
       invoice(z_charge_5 + breakdowns + one_line),
       {{"cen:053:BR-Z-07", kRoot}}},
      // Any document-level rate equal to 0 satisfies the rule, the allowance's as well.
      {"a zero-rated charge at 5 and an allowance at 0",
       invoice(z_charge_5 + adjustment(false, "0", "Z", "0") + breakdowns + one_line),
       {}},
      {"a zero-rated charge at 0 on a credit note fails: it has no rates to look at",
       credit_note(adjustment(true, "0", "Z", "0") + breakdowns + line("100.00", "S", "15", "CreditNoteLine")),
       {{"cen:053:BR-Z-07", std::string(kCreditNoteRootPath)}, {"cen:087:BR-S-08", credit_breakdown_category()}}},
      {"an exempt charge at 0 on a credit note fails as well",
       credit_note(adjustment(true, "0", "E", "0") +
                   tax_total(subtotal("100.00", "15.00", "S", "15") + subtotal("0", "0", "E", "0")) +
                   line("100.00", "S", "15", "CreditNoteLine")),
       {{"cen:054:BR-E-07", std::string(kCreditNoteRootPath)}, {"cen:087:BR-S-08", credit_breakdown_category()}}},
  });
}

// Documents on which a VAT run must fail, each with the failure kind and the row where it is
// expected. In the last case an indicator after a matching zero-rated charge is still read: maybe
// is no boolean, so the run fails at BR-Z-07.
TEST(RulesVat, Failures) {
  const std::vector<FailureCase> cases = {
      {"a line rate that is no double",
       invoice(tax_total(subtotal("100.00", "15.00", "S", "15")) + line("100.00", "S", "abc")),
       FailureKind::InvalidDouble{}, "cen:105:BR-S-05"},
      {"two VAT categories with rates in one breakdown",
       invoice(tax_total("<cac:TaxSubtotal><cbc:TaxableAmount>1</cbc:TaxableAmount>" + category("TaxCategory", "S", "15") +
                         category("TaxCategory", "S", "15") + "</cac:TaxSubtotal>")),
       FailureKind::MultipleValues{}, "cen:078:BR-CO-17"},
      {"an indicator after the matching charge is still read",
       invoice(adjustment(true, "0", "Z", "0") +
               "<cac:AllowanceCharge><cbc:ChargeIndicator>maybe</cbc:ChargeIndicator></cac:AllowanceCharge>"),
       FailureKind::InvalidBoolean{}, "cen:053:BR-Z-07"},
  };
  // The whole VAT family runs on each case, as in the finding tests above.
  expect_failures(rows_of_family(tag::kVat), cases);

}

}  // namespace
}  // namespace zerqana::rules::testing
