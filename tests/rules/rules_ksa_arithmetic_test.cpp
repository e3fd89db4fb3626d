// The KSA arithmetic checks (family 20) over small invoices: each rule at the edges of its
// double or exact arithmetic, its contexts, and the failures that end the run.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rules/rules_cases.h"
#include "rules/rules_test_support.h"

namespace zerqana::rules {
namespace {

using namespace testing;

// Builds small invoice and credit-note bodies with string helpers, runs one KSA arithmetic row
// over them through expect_cases, and compares the exact list of finding sites. For fatal cases it
// uses run_row and failure_of to check which failure kind stops evaluation. Each test builds its
// expected Site, a row id plus a path made from kRoot and step(), and reuses it for every failing
// case. The cases probe the cent edges where doubles fall just under or over a half, missing
// elements, the credit-note root, and repeated or unparsable values.
const std::string kRoot(kInvoiceRootPath);

// Builds one InvoiceLine whose TaxTotal holds the tax. An empty rounding omits RoundingAmount
// entirely, so the "no rounding amount" case tests absence rather than an empty element. Net and
// tax are always written, even when empty.
std::string line_tax(std::string_view net, std::string_view tax, std::string_view rounding) {
  std::string out = "<cac:InvoiceLine><cbc:LineExtensionAmount>" + std::string(net) +
                    "</cbc:LineExtensionAmount><cac:TaxTotal><cbc:TaxAmount>" + std::string(tax) +
                    "</cbc:TaxAmount>";
  if (!rounding.empty()) out += "<cbc:RoundingAmount>" + std::string(rounding) + "</cbc:RoundingAmount>";
  return out + "</cac:TaxTotal></cac:InvoiceLine>";
}

// BR-KSA-51 compares RoundingAmount with net plus tax rounded to cents: 100.00 + 15.00 must give
// exactly 115.00, and 115.01 fails. The 1.005 and 10.005 pairs pin the rounding to the double
// results in their comments, not to decimal halves.
TEST(KsaArithmetic, LineAmountWithVat) {
  // The finding is reported on the line's TaxTotal, not on the RoundingAmount element, and the
  // credit-note case expects the same shape under the credit-note root.
  const std::string at = kRoot + step("cac", "InvoiceLine") + step("cac", "TaxTotal");
  const Site f{"ksa:060:BR-KSA-51", at};
  expect_cases("ksa:060:BR-KSA-51", {
      {"115.00 passes", invoice(line_tax("100.00", "15.00", "115.00")), {}},
      {"115.01 fails", invoice(line_tax("100.00", "15.00", "115.01")), {f}},
      // 1.005 x 100 = 100.49999999999999 in doubles: the expected value is 1.00.
      {"1.005 gives 1.00", invoice(line_tax("1.005", "0", "1.00")), {}},
      {"1.005 is not 1.01", invoice(line_tax("1.005", "0", "1.01")), {f}},
      // 10.005 x 100 = 1000.5000000000001: the expected value is 10.01.
      {"10.005 gives 10.01", invoice(line_tax("10.005", "0", "10.01")), {}},
      {"10.005 is not 10.00", invoice(line_tax("10.005", "0", "10.00")), {f}},
      {"no rounding amount fails", invoice(line_tax("100.00", "15.00", "")), {f}},
      {"a line under any root", credit_note(line_tax("1", "1", "5")),
       {{"ksa:060:BR-KSA-51", std::string(kCreditNoteRootPath) + step("cac", "InvoiceLine") + step("cac", "TaxTotal")}}},
  });
  // A non-numeric net amount gives no finding: the row aborts with InvalidDouble, so an unparsable
  // value is neither skipped nor read as zero.
  EXPECT_EQ(failure_of(run_row("ksa:060:BR-KSA-51", invoice(line_tax("abc", "0", "1")))).kind,
            FailureKind(FailureKind::InvalidDouble{}));
}

// Writes the currency, then a TaxTotal with a TaxSubtotal child, then one without. An empty
// without omits only that TaxAmount, and the empty second TaxTotal is still written.
std::string two_totals(std::string_view currency, std::string_view with_subtotals, std::string_view without) {
  std::string out = "<cbc:DocumentCurrencyCode>" + std::string(currency) + "</cbc:DocumentCurrencyCode>";
  out += "<cac:TaxTotal><cbc:TaxAmount>" + std::string(with_subtotals) +
         "</cbc:TaxAmount><cac:TaxSubtotal/></cac:TaxTotal>";
  out += "<cac:TaxTotal>";
  if (!without.empty()) out += "<cbc:TaxAmount>" + std::string(without) + "</cbc:TaxAmount>";
  return out + "</cac:TaxTotal>";
}

// BR-KSA-97 reports at the root when the total with subtotals equals the one without in a non-SAR
// currency. 15.001 against 15.00 fails, so both are compared after rounding. SAR passes with "abc"
// amounts, so they are not parsed then. A missing second amount, zero totals, no currency and a
// credit note all pass.
TEST(KsaArithmetic, VatTotalsInTwoCurrencies) {
  const Site f{"ksa:135:BR-KSA-97", kRoot};
  expect_cases("ksa:135:BR-KSA-97", {
      {"SAR passes unread", invoice(two_totals("SAR", "abc", "abc")), {}},
      {"USD with different totals passes", invoice(two_totals("USD", "15.00", "56.25")), {}},
      {"USD with equal totals fails", invoice(two_totals("USD", "15.00", "15.00")), {f}},
      {"equal after rounding fails", invoice(two_totals("USD", "15.001", "15.00")), {f}},
      {"second amount missing passes", invoice(two_totals("USD", "15.00", "")), {}},
      {"zero totals pass", invoice(two_totals("USD", "0", "0")), {}},
      {"no currency passes", invoice("<cac:TaxTotal><cbc:TaxAmount>1</cbc:TaxAmount></cac:TaxTotal>"), {}},
      {"a credit note is no context", credit_note(two_totals("USD", "15.00", "15.00")), {}},
  });
  // A second TaxTotal with subtotals gives the "with subtotals" amount two values. The run aborts
  // with MultipleValues instead of picking one.
  const std::string three = two_totals("USD", "15.00", "56.25") +
                            "<cac:TaxTotal><cbc:TaxAmount>2</cbc:TaxAmount><cac:TaxSubtotal/></cac:TaxTotal>";
  EXPECT_EQ(failure_of(run_row("ksa:135:BR-KSA-97", invoice(three))).kind,
            FailureKind(FailureKind::MultipleValues{}));
}

// Builds an allowance (ChargeIndicator false). An empty pct or base omits that element, but only
// "-" omits the amount: "" writes an empty Amount element, and that changes which charges are
// selected.
std::string allowance(std::string_view amount, std::string_view base, std::string_view pct) {
  std::string out = "<cac:AllowanceCharge><cbc:ChargeIndicator>false</cbc:ChargeIndicator>";
  if (!pct.empty()) out += "<cbc:MultiplierFactorNumeric>" + std::string(pct) + "</cbc:MultiplierFactorNumeric>";
  if (amount != "-") out += "<cbc:Amount>" + std::string(amount) + "</cbc:Amount>";
  if (!base.empty()) out += "<cbc:BaseAmount>" + std::string(base) + "</cbc:BaseAmount>";
  return out + "</cac:AllowanceCharge>";
}

TEST(KsaArithmetic, AllowancePercentage) {
  const std::string ac1 = kRoot + step("cac", "AllowanceCharge");
  // step's third argument picks a later sibling, so ac2 is the second document-level
  // AllowanceCharge. It is the one expected to fail when the first has no Amount.
  const std::string ac2 = kRoot + step("cac", "AllowanceCharge", 2);
  const std::string line_ac = kRoot + step("cac", "InvoiceLine") + step("cac", "AllowanceCharge");
  const std::string id = "ksa:138:BR-KSA-EN16931-03";
  // A missing percentage fails, while an empty Amount or an empty BaseAmount passes. Charges are
  // only checked when some charge in the document has an Amount. Then each charge with a
  // BaseAmount is a context, and one without an Amount still passes.
  expect_cases(id, {
      {"20.00 passes", invoice(allowance("20.00", "200", "10")), {}},
      {"20.01 fails", invoice(allowance("20.01", "200", "10")), {{id, ac1}}},
      {"no percentage fails", invoice(allowance("20.00", "200", "")), {{id, ac1}}},
      {"empty amount passes", invoice(allowance("", "200", "10")), {}},
      {"empty base passes", invoice(allowance("20", "", "10") ), {}},
      // floor(v + 0.5): 200 x 2.5 / 100 x 100 = 500 exactly, 5.00.
      {"floor of v + 0.5", invoice(allowance("5.00", "200", "2.5")), {}},
      // 0.125 x 100 + 0.5 = 13, so 0.13: halves go up.
      {"half goes up", invoice(allowance("0.13", "1.25", "10")), {}},
      {"no amount anywhere: no contexts", invoice(allowance("-", "200", "") + allowance("-", "100", "")), {}},
      {"one amount selects every based charge; one without amount passes",
       invoice(allowance("-", "200", "10") + allowance("1", "100", "10")), {{id, ac2}}},
      {"line charges", invoice("<cac:InvoiceLine>" + allowance("3", "200", "10") + "</cac:InvoiceLine>"),
       {{id, line_ac}}},
      {"a credit note has none", credit_note(allowance("20.01", "200", "10")), {}},
  });
  // The first charge is valid, yet the second has two Amount elements, which aborts the whole row
  // with MultipleValues rather than reporting a finding.
  EXPECT_EQ(failure_of(run_row(id, invoice(allowance("20", "200", "10") + "<cac:AllowanceCharge><cbc:Amount>1</cbc:Amount>"
                                             "<cbc:Amount>1</cbc:Amount><cbc:BaseAmount>1</cbc:BaseAmount></cac:AllowanceCharge>")))
                .kind,
            FailureKind(FailureKind::MultipleValues{}));
}

// Builds one invoice line. Quantity and price are omitted when empty, and the base quantity is
// written only inside a present Price. charges is inserted raw between LineExtensionAmount and
// Price.
std::string net_line(std::string_view net, std::string_view qty, std::string_view price, std::string_view base,
                     std::string_view charges = "") {
  std::string out = "<cac:InvoiceLine>";
  if (!qty.empty()) out += "<cbc:InvoicedQuantity>" + std::string(qty) + "</cbc:InvoicedQuantity>";
  out += "<cbc:LineExtensionAmount>" + std::string(net) + "</cbc:LineExtensionAmount>";
  out += charges;
  if (!price.empty()) {
    out += "<cac:Price><cbc:PriceAmount>" + std::string(price) + "</cbc:PriceAmount>";
    if (!base.empty()) out += "<cbc:BaseQuantity>" + std::string(base) + "</cbc:BaseQuantity>";
    out += "</cac:Price>";
  }
  return out + "</cac:InvoiceLine>";
}

// BR-KSA-EN16931-11 compares LineExtensionAmount with quantity × price / base quantity, plus line
// charges minus allowances, within one cent. For 3 × 10 = 30, the values 29.99 and 30.01 pass and
// 30.02 fails. With charge 5 and allowance 2 the target is 33. A missing base quantity behaves
// like 1 here, while a missing quantity or price fails.
TEST(KsaArithmetic, LineNet) {
  const std::string id = "ksa:142:BR-KSA-EN16931-11";
  // Every failing case reports on the InvoiceLine itself, not on the amount that is off.
  const Site f{id, kRoot + step("cac", "InvoiceLine")};
  // A line-level charge of 5 (indicator true) and an allowance of 2 (indicator false), added raw
  // before the Price.
  const std::string charge5 = "<cac:AllowanceCharge><cbc:ChargeIndicator>true</cbc:ChargeIndicator>"
                              "<cbc:Amount>5</cbc:Amount></cac:AllowanceCharge>";
  const std::string allowance2 = "<cac:AllowanceCharge><cbc:ChargeIndicator>false</cbc:ChargeIndicator>"
                                 "<cbc:Amount>2</cbc:Amount></cac:AllowanceCharge>";
  expect_cases(id, {
      {"30.00", invoice(net_line("30.00", "3", "10", "")), {}},
      {"30.01 one cent over", invoice(net_line("30.01", "3", "10", "")), {}},
      {"29.99 one cent under", invoice(net_line("29.99", "3", "10", "")), {}},
      {"30.02 fails", invoice(net_line("30.02", "3", "10", "")), {f}},
      // 1/3 = 0.333333333333333333, k = 0.3330000000001, e = 0.33.
      {"1/3 unit price 0.33", invoice(net_line("0.33", "1", "1", "3")), {}},
      {"1/3 unit price 0.34", invoice(net_line("0.34", "1", "1", "3")), {}},
      {"1/3 unit price 0.32", invoice(net_line("0.32", "1", "1", "3")), {}},
      {"1/3 unit price 0.35", invoice(net_line("0.35", "1", "1", "3")), {f}},
      {"charge 5 and allowance 2", invoice(net_line("33.00", "3", "10", "", charge5 + allowance2)), {}},
      {"charge 5 and allowance 2, 30.00 fails", invoice(net_line("30.00", "3", "10", "", charge5 + allowance2)), {f}},
      {"no quantity fails", invoice(net_line("30.00", "", "10", "")), {f}},
      {"no price fails", invoice(net_line("30.00", "3", "", "")), {f}},
  });
  // A zero BaseQuantity makes the decimal division fail, so the run aborts with DivisionByZero.
  // The failure carries the row id, and its exact message text is checked as well.
  const EvaluationFailure zero = failure_of(run_row(id, invoice(net_line("30.00", "3", "10", "0"))));
  EXPECT_EQ(zero.kind, FailureKind(FailureKind::DivisionByZero{}));
  EXPECT_EQ(zero.rule, std::optional<std::string_view>(id));
  EXPECT_EQ(zero.kind.to_string(), "decimal division by zero");
}

}  // namespace
}  // namespace zerqana::rules
