// The VAT checks (family 14): categories of lines, allowances and charges against the VAT
// breakdown, the breakdown's taxable and tax amounts, and the rates per category.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rules_failure_cases.h"
#include "rules_test_support.h"

namespace zerqana::rules::testing {
namespace {

std::string category(std::string_view element, std::string_view id, std::string_view percent,
                     std::string_view extra = "") {
  std::string out = "<cac:" + std::string(element) + "><cbc:ID>" + std::string(id) + "</cbc:ID>";
  if (!percent.empty()) out += "<cbc:Percent>" + std::string(percent) + "</cbc:Percent>";
  return out + std::string(extra) + "<cac:TaxScheme><cbc:ID>VAT</cbc:ID></cac:TaxScheme></cac:" +
         std::string(element) + ">";
}

std::string subtotal(std::string_view taxable, std::string_view tax, std::string_view id, std::string_view percent,
                     std::string_view extra = "") {
  std::string out = "<cac:TaxSubtotal><cbc:TaxableAmount>" + std::string(taxable) + "</cbc:TaxableAmount>";
  if (!tax.empty()) out += "<cbc:TaxAmount>" + std::string(tax) + "</cbc:TaxAmount>";
  return out + category("TaxCategory", id, percent, extra) + "</cac:TaxSubtotal>";
}

std::string tax_total(std::string_view subtotals) {
  return "<cac:TaxTotal><cbc:TaxAmount>0</cbc:TaxAmount>" + std::string(subtotals) + "</cac:TaxTotal>";
}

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
std::string subtotal_path(int n = 1) { return kRoot + step("cac", "TaxTotal") + step("cac", "TaxSubtotal", n); }
std::string breakdown_category(int n = 1) { return subtotal_path(n) + step("cac", "TaxCategory"); }
std::string credit_breakdown_category() {
  return std::string(kCreditNoteRootPath) + step("cac", "TaxTotal") + step("cac", "TaxSubtotal") + step("cac", "TaxCategory");
}
std::string line_category(int n = 1) {
  return kRoot + step("cac", "InvoiceLine", n) + step("cac", "Item") + step("cac", "ClassifiedTaxCategory");
}
std::string adjustment_category(int n = 1) { return kRoot + step("cac", "AllowanceCharge", n) + step("cac", "TaxCategory"); }

struct Case {
  const char* name;
  std::string text;
  Sites expected;
};

void expect_family(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(finding_sites(findings_of_family(tag::kVat, c.text)), c.expected);
  }
}

TEST(RulesVat, BreakdownAmounts) {
  const std::string one_line = line("100.00", "S", "15");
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

TEST(RulesVat, CategoriesAndRates) {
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

TEST(RulesVat, DocumentChargeRates) {
  const std::string breakdowns = tax_total(subtotal("100.00", "15.00", "S", "15") + subtotal("0", "0", "Z", "0"));
  const std::string one_line = line("100.00", "S", "15");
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
  expect_failures(rows_of_family(tag::kVat), cases);

}

}  // namespace
}  // namespace zerqana::rules::testing
