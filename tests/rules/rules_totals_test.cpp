// The totals checks (family 11): document-level allowance and charge totals, the total
// without VAT and the amount due.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rules_failure_cases.h"
#include "rules_test_support.h"

namespace zerqana::rules::testing {
namespace {

// Location of the invoice's LegalMonetaryTotal; every totals finding expected in these cases is
// reported there, not at the element whose amount is off.
const std::string kTotal = std::string(kInvoiceRootPath) + step("cac", "LegalMonetaryTotal");
const std::string kCreditTotal = std::string(kCreditNoteRootPath) + step("cac", "LegalMonetaryTotal");

// An AllowanceCharge holding only its indicator (true for a charge, false for an allowance) and
// its Amount.
std::string adjustment(bool charge, std::string_view amount) {
  std::string out = std::string("<cac:AllowanceCharge><cbc:ChargeIndicator>") + (charge ? "true" : "false") +
                    "</cbc:ChargeIndicator>";
  // An empty amount leaves the Amount element out entirely instead of writing it empty; the case
  // where an allowance without an amount is still counted for BR-CO-11 is built this way.
  if (!amount.empty()) out += "<cbc:Amount>" + std::string(amount) + "</cbc:Amount>";
  return out + "</cac:AllowanceCharge>";
}

// An InvoiceLine holding only its LineExtensionAmount, the one line value these totals cases set;
// the amount goes in as written, so text such as abc or INF reaches the rules unchanged.
std::string line(std::string_view amount) {
  return "<cac:InvoiceLine><cbc:LineExtensionAmount>" + std::string(amount) +
         "</cbc:LineExtensionAmount></cac:InvoiceLine>";
}

// The monetary total of the given children (name, value pairs in this order).
std::string total(std::initializer_list<std::pair<const char*, const char*>> amounts) {
  // Children go in exactly as listed, duplicates included (the Failures cases repeat
  // AllowanceTotalAmount), and an empty list gives an empty LegalMonetaryTotal.
  std::string out = "<cac:LegalMonetaryTotal>";
  for (const auto& [name, value] : amounts) {
    // Values are pasted as text without escaping, so a single space gives the blank
    // ChargeTotalAmount of the BR-CO-12 case.
    out += std::string("<cbc:") + name + ">" + value + "</cbc:" + name + ">";
  }
  return out + "</cac:LegalMonetaryTotal>";
}

// One document and the (rule id, location) pairs its run must report, in report order; an empty
// list means no finding, and name labels the case in failure output.
struct Case {
  const char* name;
  std::string text;
  Sites expected;
};

TEST(RulesTotals, MutationsPerRow) {
  // One line of 100.00, the line sum that most cases are built around.
  const std::string lines = line("100.00");
  // A total consistent with that line and no allowances or charges: line sum and total without VAT
  // are 100.00, and total with VAT and amount due are both 115.00, so nothing prepaid is needed.
  const std::string ok = total({{"LineExtensionAmount", "100.00"}, {"TaxExclusiveAmount", "100.00"},
                                {"TaxInclusiveAmount", "115.00"}, {"PayableAmount", "115.00"}});
  // Cases aimed at one row set PayableAmount and TaxInclusiveAmount both to 1, so BR-CO-16 (due
  // equals inclusive less prepaid plus rounding) stays quiet. Worked numbers: allowances of 3.333
  // + 6.667 sum to 10.000, which rounds to the stated 10.00, while 10.01 fires cen:017. Three
  // lines of 0.1 sum, as doubles, just above 0.30, yet less the 0.10 allowance they still match
  // 0.20. For BR-CO-16, 150.00 less 50 prepaid is 100.00, which equals 100.50 less 0.50 rounding,
  // and a due of 100.51 fires cen:022.
  const std::vector<Case> cases = {
      {"base passes", invoice(lines + ok), {}},
      // BR-CO-11
      {"no allowance total and no allowance", invoice(lines + adjustment(true, "") + ok),
       {{"cen:019:BR-CO-12", kTotal}}},
      {"an allowance without amount is counted", invoice(adjustment(false, "") + lines + ok),
       {{"cen:017:BR-CO-11", kTotal}}},
      {"3.333 + 6.667 round to 10.00",
       invoice(adjustment(false, "3.333") + adjustment(false, "6.667") + lines +
               total({{"LineExtensionAmount", "100.00"}, {"TaxExclusiveAmount", "90.00"},
                      {"AllowanceTotalAmount", "10.00"}, {"PayableAmount", "1"}, {"TaxInclusiveAmount", "1"}})),
       {}},
      {"10.01 against 3.333 + 6.667",
       invoice(adjustment(false, "3.333") + adjustment(false, "6.667") + lines +
               total({{"TaxExclusiveAmount", "89.99"}, {"AllowanceTotalAmount", "10.01"},
                      {"PayableAmount", "1"}, {"TaxInclusiveAmount", "1"}})),
       {{"cen:017:BR-CO-11", kTotal}}},
      // BR-CO-12 and BR-CO-13: a blank charge total fires the first rows only.
      {"blank charge total",
       invoice(adjustment(true, "5") + lines +
               total({{"TaxExclusiveAmount", "7"}, {"ChargeTotalAmount", " "}, {"PayableAmount", "1"},
                      {"TaxInclusiveAmount", "1"}})),
       {{"cen:018:BR-CO-12", kTotal}, {"cen:020:BR-CO-13", kTotal}}},
      {"charge total 5.00 against charges 2.50 + 2.50",
       invoice(adjustment(true, "2.50") + adjustment(true, "2.50") + lines +
               total({{"TaxExclusiveAmount", "105.00"}, {"ChargeTotalAmount", "5.00"}, {"PayableAmount", "1"},
                      {"TaxInclusiveAmount", "1"}})),
       {}},
      {"charge total 5.01",
       invoice(adjustment(true, "2.50") + adjustment(true, "2.50") + lines +
               total({{"TaxExclusiveAmount", "105.01"}, {"ChargeTotalAmount", "5.01"}, {"PayableAmount", "1"},
                      {"TaxInclusiveAmount", "1"}})),
       {{"cen:019:BR-CO-12", kTotal}}},
      // BR-CO-13: three lines of 0.1 add up, as doubles, to just above 0.30.
      {"three lines of 0.1 and an allowance",
       invoice(adjustment(false, "0.10") + line("0.1") + line("0.1") + line("0.1") +
               total({{"TaxExclusiveAmount", "0.20"}, {"AllowanceTotalAmount", "0.10"}, {"PayableAmount", "1"},
                      {"TaxInclusiveAmount", "1"}})),
       {}},
      // The double nearest 1.005 lies just below it: its exact value rounds down.
      {"a line of 1.005 is the double below 1.005",
       invoice(line("1.005") + total({{"TaxExclusiveAmount", "1.00"}, {"ChargeTotalAmount", "0"},
                                      {"PayableAmount", "1"}, {"TaxInclusiveAmount", "1"}})),
       {}},
      {"1.01 against a line of 1.005",
       invoice(line("1.005") + total({{"TaxExclusiveAmount", "1.01"}, {"ChargeTotalAmount", "0"},
                                      {"PayableAmount", "1"}, {"TaxInclusiveAmount", "1"}})),
       {{"cen:021:BR-CO-13", kTotal}}},
      {"without charge or allowance total the total's own line sum counts",
       invoice(line("50") + total({{"LineExtensionAmount", "100.00"}, {"TaxExclusiveAmount", "100.00"},
                                   {"PayableAmount", "1"}, {"TaxInclusiveAmount", "1"}})),
       {}},
      {"without charge or allowance total no rounding",
       invoice(lines + total({{"LineExtensionAmount", "100.001"}, {"TaxExclusiveAmount", "100.00"},
                              {"PayableAmount", "1"}, {"TaxInclusiveAmount", "1"}})),
       {{"cen:021:BR-CO-13", kTotal}}},
      {"exclusive amount absent",
       invoice(lines + total({{"LineExtensionAmount", "100.00"}, {"PayableAmount", "1"}, {"TaxInclusiveAmount", "1"}})),
       {{"cen:021:BR-CO-13", kTotal}}},
      {"a credit note's lines count as 0",
       credit_note("<cac:CreditNoteLine><cbc:LineExtensionAmount>100</cbc:LineExtensionAmount></cac:CreditNoteLine>" +
                   adjustment(true, "5") +
                   total({{"TaxExclusiveAmount", "5.00"}, {"ChargeTotalAmount", "5.00"}, {"PayableAmount", "1"},
                          {"TaxInclusiveAmount", "1"}})),
       {}},
      // BR-CO-16
      {"inclusive 100.004 with nothing prepaid is not rounded",
       invoice(total({{"LineExtensionAmount", "1"}, {"TaxExclusiveAmount", "1"}, {"TaxInclusiveAmount", "100.004"}, {"PayableAmount", "100.00"}})),
       {{"cen:022:BR-CO-16", kTotal}}},
      {"inclusive 100.004 less prepaid 0 rounds to 100.00",
       invoice(total({{"LineExtensionAmount", "1"}, {"TaxExclusiveAmount", "1"}, {"TaxInclusiveAmount", "100.004"}, {"PrepaidAmount", "0"}, {"PayableAmount", "100.00"}})),
       {}},
      {"payable less rounding", invoice(total({{"LineExtensionAmount", "1"}, {"TaxExclusiveAmount", "1"}, {"TaxInclusiveAmount", "100.00"}, {"PayableRoundingAmount", "0.004"},
                                               {"PayableAmount", "100.004"}})),
       {}},
      {"payable less rounding against inclusive less prepaid",
       invoice(total({{"LineExtensionAmount", "1"}, {"TaxExclusiveAmount", "1"}, {"TaxInclusiveAmount", "150.00"}, {"PrepaidAmount", "50"},
                      {"PayableRoundingAmount", "0.50"}, {"PayableAmount", "100.50"}})),
       {}},
      {"both present, off by one cent",
       invoice(total({{"LineExtensionAmount", "1"}, {"TaxExclusiveAmount", "1"}, {"TaxInclusiveAmount", "150.00"}, {"PrepaidAmount", "50"},
                      {"PayableRoundingAmount", "0.50"}, {"PayableAmount", "100.51"}})),
       {{"cen:022:BR-CO-16", kTotal}}},
      {"payable absent", invoice(total({{"LineExtensionAmount", "1"}, {"TaxExclusiveAmount", "1"}, {"TaxInclusiveAmount", "1"}})), {{"cen:022:BR-CO-16", kTotal}}},
      {"inclusive absent", invoice(total({{"LineExtensionAmount", "1"}, {"TaxExclusiveAmount", "1"}, {"PayableAmount", "1"}})), {{"cen:022:BR-CO-16", kTotal}}},
  };
  // Each case runs every row of family 11; findings_of_family also records a test failure for an
  // unbuilt family or a failed run, so a case cannot pass by being skipped.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Sites compare as an ordered list, so an extra, missing or reordered finding fails the case.
    EXPECT_EQ(finding_sites(findings_of_family(tag::kTotals, c.text)), c.expected);
  }
}

// Documents on which the run must fail; each case gives the failure kind and the id of the row
// where it is expected.
TEST(RulesTotals, Failures) {
  // The last two cases differ: abc is no double at all, while INF gives InvalidDecimal, because
  // the line sum it produces is infinite.
  const std::vector<FailureCase> cases = {
      {"two allowance totals",
       invoice(total({{"AllowanceTotalAmount", "1"}, {"AllowanceTotalAmount", "1"}})),
       FailureKind::MultipleValues{}, "cen:017:BR-CO-11"},
      {"two charge totals", invoice(total({{"ChargeTotalAmount", "1"}, {"ChargeTotalAmount", "1"}})),
       FailureKind::MultipleValues{}, "cen:018:BR-CO-12"},
      {"an indicator that is no boolean", invoice("<cac:AllowanceCharge><cbc:ChargeIndicator>yes</cbc:ChargeIndicator>"
                                                  "</cac:AllowanceCharge>" + total({})),
       FailureKind::InvalidBoolean{}, "cen:017:BR-CO-11"},
      {"a line amount that is no double",
       invoice(line("abc") + total({{"TaxExclusiveAmount", "1"}, {"ChargeTotalAmount", "1"}})),
       FailureKind::InvalidDouble{}, "cen:021:BR-CO-13"},
      {"an infinite line sum", invoice(line("INF") + total({{"TaxExclusiveAmount", "1"}, {"ChargeTotalAmount", "1"}})),
       FailureKind::InvalidDecimal{}, "cen:021:BR-CO-13"},
  };
  // The rows are the whole totals family, as in MutationsPerRow, so each expected rule id is
  // checked against a run of all of them.
  expect_failures(rows_of_family(tag::kTotals), cases);

}

}  // namespace
}  // namespace zerqana::rules::testing
