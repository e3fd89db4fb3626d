// The KSA allowance and charge checks (family 15) over small invoices: percentages,
// reasons of charges and allowances, not-subject rates, the other buyer ID, line amount
// decimals and the item net price.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rules_case_table.h"

namespace zerqana::rules {
namespace {

using namespace testing;

// Expected locations start at the invoice root, and step adds one prefixed element after it.
const std::string kRoot(kInvoiceRootPath);

// Puts ChargeIndicator first, then the given children; the indicator is inserted exactly as given,
// so cases can use "1" or "yes" as well as true and false.
std::string adjustment(std::string_view indicator, std::string_view inner) {
  return "<cac:AllowanceCharge><cbc:ChargeIndicator>" + std::string(indicator) + "</cbc:ChargeIndicator>" +
         std::string(inner) + "</cac:AllowanceCharge>";
}
// Location of a document-level AllowanceCharge, where most rows of this file report.
const std::string kDocAdjustment = kRoot + step("cac", "AllowanceCharge");

TEST(RulesKsaAdjustments, AllowancePercentages) {
  // Row 095 checks only document-level allowances: 100 and 99.99 pass, while three decimals, 150
  // and -1 are flagged. An empty factor, a charge with 150 and an allowance inside a line's Price
  // give no finding.
  expect_cases({
      {"ksa:095:BR-KSA-DEC-01", adjustment("false", "<cbc:MultiplierFactorNumeric>100</cbc:MultiplierFactorNumeric>"), {}},
      {"ksa:095:BR-KSA-DEC-01", adjustment("false", "<cbc:MultiplierFactorNumeric>99.99</cbc:MultiplierFactorNumeric>"), {}},
      {"ksa:095:BR-KSA-DEC-01", adjustment("false", "<cbc:MultiplierFactorNumeric>99.999</cbc:MultiplierFactorNumeric>"), {kDocAdjustment}},
      {"ksa:095:BR-KSA-DEC-01", adjustment("false", "<cbc:MultiplierFactorNumeric>150</cbc:MultiplierFactorNumeric>"), {kDocAdjustment}},
      {"ksa:095:BR-KSA-DEC-01", adjustment("false", "<cbc:MultiplierFactorNumeric>-1</cbc:MultiplierFactorNumeric>"), {kDocAdjustment}},
      {"ksa:095:BR-KSA-DEC-01", adjustment("false", "<cbc:MultiplierFactorNumeric></cbc:MultiplierFactorNumeric>"), {}},
      {"ksa:095:BR-KSA-DEC-01", adjustment("true", "<cbc:MultiplierFactorNumeric>150</cbc:MultiplierFactorNumeric>"), {}},
      // A price's allowance is no percentage.
      {"ksa:095:BR-KSA-DEC-01",
       "<cac:InvoiceLine><cac:Price><cac:AllowanceCharge><cbc:ChargeIndicator>false</cbc:ChargeIndicator>"
       "<cbc:MultiplierFactorNumeric>150</cbc:MultiplierFactorNumeric></cac:AllowanceCharge></cac:Price></cac:InvoiceLine>",
       {}},
  });
  // "10%" is no decimal lexical value, so the run fails at this row instead of reporting a
  // finding.
  const EvaluationFailure f = failure_of(run_row(
      "ksa:095:BR-KSA-DEC-01", invoice(adjustment("false", "<cbc:MultiplierFactorNumeric>10%</cbc:MultiplierFactorNumeric>"))));
  EXPECT_TRUE(f.kind.is<FailureKind::InvalidDecimal>());
  // The failed row is held as an optional string and must be present and equal to the row id.
  EXPECT_EQ(f.rule, std::optional<std::string>("ksa:095:BR-KSA-DEC-01"));
}

TEST(RulesKsaAdjustments, ReasonsOfChargesAndAllowances) {
  const std::string line_adjustment = kRoot + step("cac", "InvoiceLine") + step("cac", "AllowanceCharge");
  auto on_line = [](const std::string& a) { return "<cac:InvoiceLine>" + a + "</cac:InvoiceLine>"; };
  // 1001 two-byte letters: 2002 bytes but 1001 characters, one over the 1000-character limit;
  // max_reason at 1000 characters passes, so length is counted in characters.
  const std::string long_reason = "<cbc:AllowanceChargeReason>" + repeat("\xd8\xa7", 1001) + "</cbc:AllowanceChargeReason>";
  const std::string max_reason = "<cbc:AllowanceChargeReason>" + repeat("\xd8\xa7", 1000) + "</cbc:AllowanceChargeReason>";
  // Row 096 flags a charge whose reason code is blank after spaces are removed; row 098 flags an
  // empty charge reason but not a missing one; rows 099 to 106 split the same checks between
  // charges and allowances at document and line level.
  expect_cases({
      {"ksa:096:BR-KSA-19", adjustment("true", "<cbc:AllowanceChargeReasonCode>  </cbc:AllowanceChargeReasonCode>"), {kDocAdjustment}},
      {"ksa:096:BR-KSA-19", adjustment("true", "<cbc:AllowanceChargeReasonCode>FC</cbc:AllowanceChargeReasonCode>"), {}},
      {"ksa:096:BR-KSA-19", adjustment("false", ""), {}},
      {"ksa:097:BR-KSA-21", adjustment("1", ""), {kDocAdjustment}},
      {"ksa:097:BR-KSA-21", adjustment("false", ""), {}},
      {"ksa:098:BR-KSA-F-06-C33", adjustment("true", "<cbc:AllowanceChargeReason/>"), {kDocAdjustment}},
      {"ksa:098:BR-KSA-F-06-C33", adjustment("true", ""), {}},
      {"ksa:098:BR-KSA-F-06-C33", adjustment("true", max_reason), {}},
      {"ksa:098:BR-KSA-F-06-C33", adjustment("true", long_reason), {kDocAdjustment}},
      {"ksa:098:BR-KSA-F-06-C33", adjustment("false", long_reason), {}},
      {"ksa:102:BR-KSA-F-06-C35", adjustment("false", long_reason), {kDocAdjustment}},
      {"ksa:102:BR-KSA-F-06-C35", adjustment("true", long_reason), {}},
      {"ksa:099:BR-KSA-20", on_line(adjustment("true", "")), {line_adjustment}},
      {"ksa:099:BR-KSA-20", adjustment("true", ""), {}},
      {"ksa:100:BR-KSA-22", on_line(adjustment("true", "")), {line_adjustment}},
      {"ksa:101:BR-KSA-F-06-C34", on_line(adjustment("true", long_reason)), {line_adjustment}},
      {"ksa:106:BR-KSA-F-06-C36", on_line(adjustment("false", long_reason)), {line_adjustment}},
      {"ksa:106:BR-KSA-F-06-C36", on_line(adjustment("true", long_reason)), {}},
  });
  // "yes" is not an xs:boolean lexical form and fails the run, while "1" is valid, so row 097
  // above gives a finding for it instead.
  EXPECT_TRUE(failure_of(run_row("ksa:096:BR-KSA-19", invoice(adjustment("yes", "")))).kind.is<FailureKind::InvalidBoolean>());
  // Two reasons in one charge make the row's read value multiple.
  EXPECT_TRUE(failure_of(run_row("ksa:097:BR-KSA-21",
                                 invoice(adjustment("true", "<cbc:AllowanceChargeReason>a</cbc:AllowanceChargeReason>"
                                                            "<cbc:AllowanceChargeReason>b</cbc:AllowanceChargeReason>"))))
                  .kind.is<FailureKind::MultipleValues>());
}

TEST(RulesKsaAdjustments, NotSubjectRates) {
  auto item = [](const std::string& inner) {
    return "<cac:InvoiceLine><cac:Item><cac:ClassifiedTaxCategory>" + inner +
           "</cac:ClassifiedTaxCategory></cac:Item></cac:InvoiceLine>";
  };
  const std::string item_path = kRoot + step("cac", "InvoiceLine") + step("cac", "Item") + step("cac", "ClassifiedTaxCategory");
  const std::string adj_category = kDocAdjustment + step("cac", "TaxCategory");
  // Row 103 reads Percent as a double: 0.00, -0 and NaN pass for category O, 5 is flagged, and a
  // second Percent of INF is flagged and does not stop the run. A missing Percent or category S
  // gives no finding. Rows 104 and 105 split the same check between allowances and charges.
  expect_cases({
      {"ksa:103:BR-KSA-11", item("<cbc:ID>O</cbc:ID><cbc:Percent>0.00</cbc:Percent>"), {}},
      {"ksa:103:BR-KSA-11", item("<cbc:ID>O</cbc:ID><cbc:Percent>NaN</cbc:Percent>"), {}},
      {"ksa:103:BR-KSA-11", item("<cbc:ID>O</cbc:ID><cbc:Percent>-0</cbc:Percent>"), {}},
      {"ksa:103:BR-KSA-11", item("<cbc:ID>O</cbc:ID><cbc:Percent>5</cbc:Percent>"), {item_path}},
      {"ksa:103:BR-KSA-11", item("<cbc:ID>O</cbc:ID><cbc:Percent>0</cbc:Percent><cbc:Percent>INF</cbc:Percent>"), {item_path}},
      {"ksa:103:BR-KSA-11", item("<cbc:ID>O</cbc:ID>"), {}},
      {"ksa:103:BR-KSA-11", item("<cbc:ID>S</cbc:ID><cbc:Percent>15</cbc:Percent>"), {}},
      {"ksa:104:BR-KSA-12", adjustment("false", "<cac:TaxCategory><cbc:ID>O</cbc:ID><cbc:Percent>5</cbc:Percent></cac:TaxCategory>"), {adj_category}},
      {"ksa:104:BR-KSA-12", adjustment("true", "<cac:TaxCategory><cbc:ID>O</cbc:ID><cbc:Percent>5</cbc:Percent></cac:TaxCategory>"), {}},
      {"ksa:105:BR-KSA-13", adjustment("true", "<cac:TaxCategory><cbc:ID>O</cbc:ID><cbc:Percent>5</cbc:Percent></cac:TaxCategory>"), {adj_category}},
      {"ksa:105:BR-KSA-13", adjustment("false", "<cac:TaxCategory><cbc:ID>O</cbc:ID><cbc:Percent>5</cbc:Percent></cac:TaxCategory>"), {}},
  });
  // "5%" is no xs:double lexical value, so this row fails with InvalidDouble where the decimal
  // rows give InvalidDecimal.
  EXPECT_TRUE(failure_of(run_row("ksa:103:BR-KSA-11", invoice(item("<cbc:ID>O</cbc:ID><cbc:Percent>5%</cbc:Percent>"))))
                  .kind.is<FailureKind::InvalidDouble>());
}

TEST(RulesKsaAdjustments, OtherBuyerId) {
  const std::string tax = "<cbc:InvoiceTypeCode name=\"0100000\">388</cbc:InvoiceTypeCode>";
  auto buyer = [](const std::string& inner) {
    return "<cac:AccountingCustomerParty><cac:Party>" + inner + "</cac:Party></cac:AccountingCustomerParty>";
  };
  // An ID of spaces only, which row 107 treats as blank.
  const std::string spaces_id = buyer("<cac:PartyIdentification><cbc:ID>  </cbc:ID></cac:PartyIdentification>");
  // Under the name "0100000" a buyer whose only ID is blank is flagged at the root, while a
  // non-blank ID or a CompanyID element passes; under "0200000" the same blank ID passes.
  expect_cases({
      {"ksa:107:BR-KSA-81", tax + buyer("<cac:PartyTaxScheme><cbc:CompanyID/></cac:PartyTaxScheme>"), {}},
      {"ksa:107:BR-KSA-81", tax + spaces_id, {kRoot}},
      {"ksa:107:BR-KSA-81", tax + buyer("<cac:PartyIdentification><cbc:ID>1</cbc:ID></cac:PartyIdentification>"), {}},
      {"ksa:107:BR-KSA-81", "<cbc:InvoiceTypeCode name=\"0200000\">388</cbc:InvoiceTypeCode>" + spaces_id, {}},
  });
}

TEST(RulesKsaAdjustments, RatesAndLineAmountDecimals) {
  auto rate = [](const std::string& percent) {
    return "<cac:TaxTotal><cac:TaxSubtotal><cac:TaxCategory><cbc:Percent>" + percent +
           "</cbc:Percent></cac:TaxCategory></cac:TaxSubtotal></cac:TaxTotal>";
  };
  const std::string percent_path = kRoot + step("cac", "TaxTotal") + step("cac", "TaxSubtotal") +
                                   step("cac", "TaxCategory") + step("cbc", "Percent");
  const std::string line_path = kRoot + step("cac", "InvoiceLine");
  // Row 108 passes 15.00, flags three decimals and 101, and gives no finding for a blank Percent.
  // Rows 109 and 110 flag a line's TaxAmount or RoundingAmount with three decimals and report at
  // the line.
  expect_cases({
      {"ksa:108:BR-KSA-DEC-02", rate("15.00"), {}},
      {"ksa:108:BR-KSA-DEC-02", rate("15.001"), {percent_path}},
      {"ksa:108:BR-KSA-DEC-02", rate("101"), {percent_path}},
      {"ksa:108:BR-KSA-DEC-02", rate(" "), {}},
      {"ksa:109:BR-KSA-DEC-03", "<cac:InvoiceLine><cac:TaxTotal><cbc:TaxAmount>1.005</cbc:TaxAmount></cac:TaxTotal></cac:InvoiceLine>", {line_path}},
      {"ksa:109:BR-KSA-DEC-03", "<cac:InvoiceLine><cac:TaxTotal><cbc:TaxAmount>1.05</cbc:TaxAmount></cac:TaxTotal></cac:InvoiceLine>", {}},
      {"ksa:110:BR-KSA-DEC-04", "<cac:InvoiceLine><cac:TaxTotal><cbc:RoundingAmount>1.005</cbc:RoundingAmount></cac:TaxTotal></cac:InvoiceLine>", {line_path}},
  });
  // "15%" fails the run with InvalidDecimal; it is not treated as blank.
  EXPECT_TRUE(failure_of(run_row("ksa:108:BR-KSA-DEC-02", invoice(rate("15%")))).kind.is<FailureKind::InvalidDecimal>());
}

TEST(RulesKsaAdjustments, ItemNetPrice) {
  // The allowance Amount comes before BaseAmount, and the net price comes before the allowance,
  // always an allowance here since its indicator is false.
  auto price = [](const std::string& net, const std::string& gross, const std::string& allowance) {
    return "<cac:InvoiceLine><cac:Price>" + net + "<cac:AllowanceCharge><cbc:ChargeIndicator>false</cbc:ChargeIndicator>" +
           allowance + "<cbc:BaseAmount>" + gross + "</cbc:BaseAmount></cac:AllowanceCharge></cac:Price></cac:InvoiceLine>";
  };
  const std::string gross_path = kRoot + step("cac", "InvoiceLine") + step("cac", "Price") +
                                 step("cac", "AllowanceCharge") + step("cbc", "BaseAmount");
  const std::string ten = "<cbc:Amount>10</cbc:Amount>";
  // Row 145 expects net = gross - allowance: 100.00 - 10 = 90, matched whether written 90 or
  // 90.00. 90.0000001, a missing PriceAmount or a missing allowance Amount is flagged at
  // BaseAmount.
  expect_cases({
      {"ksa:145:BR-KSA-EN16931-07", price("<cbc:PriceAmount>90</cbc:PriceAmount>", "100.00", ten), {}},
      {"ksa:145:BR-KSA-EN16931-07", price("<cbc:PriceAmount>90.00</cbc:PriceAmount>", "100", ten), {}},
      {"ksa:145:BR-KSA-EN16931-07", price("<cbc:PriceAmount>90.0000001</cbc:PriceAmount>", "100.00", ten), {gross_path}},
      {"ksa:145:BR-KSA-EN16931-07", price("", "100.00", ten), {gross_path}},
      {"ksa:145:BR-KSA-EN16931-07", price("<cbc:PriceAmount>90</cbc:PriceAmount>", "100.00", ""), {gross_path}},
  });
  // "9O" with a letter O is no decimal value, so the run fails with InvalidDecimal instead of
  // reporting a finding.
  EXPECT_TRUE(failure_of(run_row("ksa:145:BR-KSA-EN16931-07", invoice(price("<cbc:PriceAmount>9O</cbc:PriceAmount>", "100", ten))))
                  .kind.is<FailureKind::InvalidDecimal>());
}

}  // namespace
}  // namespace zerqana::rules
