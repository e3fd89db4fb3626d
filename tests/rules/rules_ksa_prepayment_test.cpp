// The KSA prepayment checks (family 19) over small invoices: the prepaid total, the
// reference and amounts of a prepayment line, the rate rule with its one-cent tolerance,
// and the zero-rate rules.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rules/rules_cases.h"
#include "rules/rules_test_support.h"

namespace zerqana::rules {
namespace {

using namespace testing;

// Base of the expected paths. kLine1, kReference1 and kSubtotal1 all point into the first invoice
// line, where each test puts its prepayment line.
const std::string kRoot(kInvoiceRootPath);
const std::string kLine1 = kRoot + step("cac", "InvoiceLine");
const std::string kReference1 = kLine1 + step("cac", "DocumentReference");
const std::string kSubtotal1 = kLine1 + step("cac", "TaxTotal") + step("cac", "TaxSubtotal");

// Appended by subtotal() to every category, so each one is in the VAT scheme.
constexpr std::string_view kVat = "<cac:TaxScheme><cbc:ID>VAT</cbc:ID></cac:TaxScheme>";

// Each call makes its own LegalMonetaryTotal, so two calls give two PrepaidAmount elements.
std::string prepaid(std::string_view amount) {
  return "<cac:LegalMonetaryTotal><cbc:PrepaidAmount>" + std::string(amount) +
         "</cbc:PrepaidAmount></cac:LegalMonetaryTotal>";
}

// The reference ID is always 7. complete adds the issue date and time, whose absence draws a
// ksa:023 finding below, and an empty type_code leaves out DocumentTypeCode.
std::string reference(std::string_view type_code, bool complete = true) {
  std::string out = "<cac:DocumentReference><cbc:ID>7</cbc:ID>";
  if (complete) out += "<cbc:IssueDate>2024-01-01</cbc:IssueDate><cbc:IssueTime>10:00:00</cbc:IssueTime>";
  if (!type_code.empty()) out += "<cbc:DocumentTypeCode>" + std::string(type_code) + "</cbc:DocumentTypeCode>";
  return out + "</cac:DocumentReference>";
}

// An empty taxable, tax or percent leaves that element out, while the category ID and VAT scheme
// are always written. For example, subtotal("1", "", "S", "15") has no TaxAmount.
std::string subtotal(std::string_view taxable, std::string_view tax, std::string_view category,
                     std::string_view percent) {
  std::string out = "<cac:TaxSubtotal>";
  if (!taxable.empty()) out += "<cbc:TaxableAmount>" + std::string(taxable) + "</cbc:TaxableAmount>";
  if (!tax.empty()) out += "<cbc:TaxAmount>" + std::string(tax) + "</cbc:TaxAmount>";
  out += "<cac:TaxCategory><cbc:ID>" + std::string(category) + "</cbc:ID>";
  if (!percent.empty()) out += "<cbc:Percent>" + std::string(percent) + "</cbc:Percent>";
  return out + std::string(kVat) + "</cac:TaxCategory></cac:TaxSubtotal>";
}

// A prepayment line: its reference and one subtotal; the amounts of the line all zero.
std::string prepayment_line(std::string_view ref, std::string_view sub) {
  // sub may be empty, which leaves the line's TaxTotal with only its zero tax and rounding
  // amounts.
  return "<cac:InvoiceLine>" + std::string(ref) +
         "<cbc:LineExtensionAmount>0.00</cbc:LineExtensionAmount><cac:TaxTotal><cbc:TaxAmount>0.00</cbc:TaxAmount>"
         "<cbc:RoundingAmount>0.00</cbc:RoundingAmount>" +
         std::string(sub) + "</cac:TaxTotal><cac:Price><cbc:PriceAmount>0.00</cbc:PriceAmount></cac:Price></cac:InvoiceLine>";
}

TEST(KsaPrepayment, Total) {
  const std::string id = "ksa:017:BR-KSA-80";
  // BR-KSA-80 findings are expected at the root itself.
  const Site f{id, kRoot};
  // One line with an S subtotal at 15, whose taxable and tax amounts are set against the prepaid
  // amount.
  const auto doc = [](std::string_view amount, std::string_view code, std::string_view taxable, std::string_view tax) {
    return invoice(prepayment_line(reference(code), subtotal(taxable, tax, "S", "15")) + prepaid(amount));
  };
  // The cases expect rounding to two decimals, half to even: 100.004 and 100.005 both round to
  // 100.00, and 100.015 rounds to 100.02, matching 90.00 + 10.02. By contrast, 100.03 differs from
  // 100.00, and with type code 388 the same 115.00 fails.
  expect_cases(id, {
      {"nothing prepaid, no lines", invoice(""), {}},
      {"no prepaid amount but a subtotal", invoice(prepayment_line(reference("386"), subtotal("1", "", "S", "15"))), {f}},
      {"115.00 against 100.00 + 15.00", doc("115.00", "386", "100.00", "15.00"), {}},
      {"type code 388 fails", doc("115.00", "388", "100.00", "15.00"), {f}},
      {"100.004 against 100.00", doc("100.004", "386", "90.00", "10.00"), {}},
      {"100.005 against 100.00 (half to even)", doc("100.005", "386", "90.00", "10.00"), {}},
      {"100.015 against 100.02", doc("100.015", "386", "90.00", "10.02"), {}},
      {"100.03 against 100.00 fails", doc("100.03", "386", "90.00", "10.00"), {f}},
      {"a credit note passes", credit_note(prepaid("5")), {}},
  });
  // Two LegalMonetaryTotal elements give two PrepaidAmount values and end the run with
  // MultipleValues.
  EXPECT_EQ(failure_of(run_row(id, invoice(prepaid("1") + prepaid("1")))).kind,
            FailureKind(FailureKind::MultipleValues{}));
}

TEST(KsaPrepayment, References) {
  // The line reference's type code must read as 386 after trimming, but only while the prepaid
  // amount is positive; with 0, the 388 reference has no context.
  expect_cases("ksa:020:BR-KSA-74", {
      {"386 passes", invoice(prepaid("1") + prepayment_line(reference("386"), "")), {}},
      {"386 between blanks passes", invoice(prepaid("1") + prepayment_line(reference(" 386 "), "")), {}},
      {"388 fails", invoice(prepaid("1") + prepayment_line(reference("388"), "")),
       {{"ksa:020:BR-KSA-74", kReference1}}},
      {"not positive: no contexts", invoice(prepaid("0") + prepayment_line(reference("388"), "")), {}},
  });
  // The second line's reference carries two DocumentTypeCode elements, which ends the run.
  EXPECT_EQ(failure_of(run_row("ksa:020:BR-KSA-74",
                               invoice(prepaid("1") + prepayment_line(reference("386") + "", "") +
                                       "<cac:InvoiceLine><cac:DocumentReference><cbc:DocumentTypeCode>386</cbc:DocumentTypeCode>"
                                       "<cbc:DocumentTypeCode>388</cbc:DocumentTypeCode></cac:DocumentReference></cac:InvoiceLine>")))
                .kind,
            FailureKind(FailureKind::MultipleValues{}));
  // BR-KSA-73: every reference complete; with no reference at all, once per line.
  const std::string plain_lines = "<cac:InvoiceLine/><cac:InvoiceLine/>";
  // With two lines and no reference anywhere, ksa:024 reports each line, the second with index 2,
  // and ksa:023 reports nothing.
  EXPECT_EQ(finding_sites(findings_of(rows_with_ids({"ksa:023:BR-KSA-73", "ksa:024:BR-KSA-73"}),
                                      invoice(prepaid("1") + plain_lines))),
            (Sites{{"ksa:024:BR-KSA-73", kLine1}, {"ksa:024:BR-KSA-73", kRoot + step("cac", "InvoiceLine", 2)}}));
  // One reference lacking issue date and time gets a ksa:023 finding at that reference, and the
  // two plain lines then draw no ksa:024 findings.
  EXPECT_EQ(finding_sites(findings_of(rows_with_ids({"ksa:023:BR-KSA-73", "ksa:024:BR-KSA-73"}),
                                      invoice(prepaid("1") + prepayment_line(reference("386", false), "") +
                                              plain_lines))),
            (Sites{{"ksa:023:BR-KSA-73", kReference1}}));
  // A zero prepaid amount gives ksa:024 no contexts.
  EXPECT_EQ(finding_sites(findings_of_row("ksa:024:BR-KSA-73", invoice(prepaid("0") + plain_lines))), Sites{});
}

TEST(KsaPrepayment, ZeroLineAmounts) {
  // Like prepayment_line but with no RoundingAmount, and with plain 0 in place of 0.00.
  const std::string no_rounding =
      "<cac:InvoiceLine>" + reference("386") +
      "<cbc:LineExtensionAmount>0</cbc:LineExtensionAmount><cac:TaxTotal><cbc:TaxAmount>0</cbc:TaxAmount></cac:TaxTotal>"
      "<cac:Price><cbc:PriceAmount>0</cbc:PriceAmount></cac:Price></cac:InvoiceLine>";
  // "{}" is a placeholder that with_charge replaces by string search.
  const std::string charge = "<cac:AllowanceCharge><cbc:Amount>{}</cbc:Amount></cac:AllowanceCharge>";
  const auto with_charge = [&](std::string_view amount) {
    std::string line = prepayment_line(reference("386"), "");
    std::string c = charge;
    c.replace(c.find("{}"), 2, amount);
    // The charge goes into the line after the reference and before LineExtensionAmount.
    line.insert(line.find("<cbc:LineExtensionAmount>"), c);
    return invoice(prepaid("1") + line);
  };
  // Only a 386 reference makes the line subject to the zero-amount check; the missing rounding
  // amount is reported at the reference.
  expect_cases("ksa:021:BR-KSA-82", {
      {"all zero passes", invoice(prepaid("1") + prepayment_line(reference("386"), "")), {}},
      {"no rounding amount fails", invoice(prepaid("1") + no_rounding), {{"ksa:021:BR-KSA-82", kReference1}}},
      {"other type code passes", invoice(prepaid("1") + prepayment_line(reference("388"), "")), {}},
  });
  // A charge amount of 0.00 still counts as zero; 1 does not.
  expect_cases("ksa:022:BR-KSA-82", {
      {"no charge passes", invoice(prepaid("1") + prepayment_line(reference("386"), "")), {}},
      {"zero charge passes", with_charge("0.00"), {}},
      {"non-zero charge fails", with_charge("1"), {{"ksa:022:BR-KSA-82", kReference1}}},
  });
  // A prepayment subtotal without a percent is reported at the line's reference, not at the
  // subtotal.
  expect_cases("ksa:025:BR-KSA-75", {
      {"complete line", invoice(prepaid("1") + prepayment_line(reference("386"), subtotal("1", "0", "S", "15"))), {}},
      {"no percent", invoice(prepaid("1") + prepayment_line(reference("386"), subtotal("1", "0", "S", ""))),
       {{"ksa:025:BR-KSA-75", kReference1}}},
  });
}

TEST(KsaPrepayment, RateRule) {
  const auto doc = [](std::string_view sub) { return invoice(prepaid("1") + prepayment_line(reference("386"), sub)); };
  const Site f{"ksa:027:BR-KSA-79", kSubtotal1};
  // 100 at 15% gives 15.00. Tax amounts within one cent, 14.99 and 15.01, pass, and 15.02 fails.
  // Without a taxable amount, only an absent tax amount passes.
  expect_cases("ksa:027:BR-KSA-79", {
      {"15.00", doc(subtotal("100", "15.00", "S", "15")), {}},
      {"14.99", doc(subtotal("100", "14.99", "S", "15")), {}},
      {"15.01", doc(subtotal("100", "15.01", "S", "15")), {}},
      {"15.02 fails", doc(subtotal("100", "15.02", "S", "15")), {f}},
      {"zero rated is the other rule's", doc(subtotal("100", "15.02", "Z", "0")), {}},
      {"no taxable amount, no tax amount", doc(subtotal("", "", "S", "15")), {}},
      {"no taxable amount, a tax amount fails", doc(subtotal("", "1", "S", "15")), {f}},
  });
  // One subtotal holding two categories, so its percent has two values; neither category has an
  // ID.
  const std::string two_categories = "<cac:TaxSubtotal><cbc:TaxableAmount>100</cbc:TaxableAmount>"
                                     "<cbc:TaxAmount>15</cbc:TaxAmount><cac:TaxCategory><cbc:Percent>15</cbc:Percent>" +
                                     std::string(kVat) + "</cac:TaxCategory><cac:TaxCategory><cbc:Percent>5</cbc:Percent>" +
                                     std::string(kVat) + "</cac:TaxCategory></cac:TaxSubtotal>";
  // The two percents end the run with MultipleValues instead of producing a finding.
  EXPECT_EQ(failure_of(run_row("ksa:027:BR-KSA-79", doc(two_categories))).kind,
            FailureKind(FailureKind::MultipleValues{}));
  // Without a positive prepaid amount the same rule runs on ksa:019.
  EXPECT_EQ(finding_sites(findings_of_row("ksa:019:BR-KSA-79", invoice(prepayment_line(reference("386"),
                                                                                        subtotal("100", "15.02", "S", "15"))))),
            (Sites{{"ksa:019:BR-KSA-79", kSubtotal1}}));
  // Zero-rated: only a tax amount that reads as 0 passes when a taxable amount is present.
  expect_cases("ksa:026:BR-KSA-79", {
      {"zero passes", doc(subtotal("100", "0.00", "Z", "0")), {}},
      {"-0.001 fails", doc(subtotal("100", "-0.001", "Z", "0")), {{"ksa:026:BR-KSA-79", kSubtotal1}}},
      {"standard rated is not this rule's", doc(subtotal("100", "3", "S", "15")), {}},
      {"no taxable, no tax passes", doc(subtotal("", "", "E", "0")), {}},
  });
}

TEST(KsaPrepayment, ZeroRatesAndDecimals) {
  const auto doc = [](std::string_view sub) { return invoice(prepaid("1") + prepayment_line(reference("386"), sub)); };
  // The percent reads as zero for "0.00" and "-0", while 5 or an absent percent gives a finding at
  // the subtotal; an S category is outside this rule.
  expect_cases("ksa:029:BR-KSA-76", {
      {"Z at 0.00", doc(subtotal("1", "0", "Z", "0.00")), {}},
      {"Z at -0", doc(subtotal("1", "0", "Z", "-0")), {}},
      {"Z at 5", doc(subtotal("1", "0", "Z", "5")), {{"ksa:029:BR-KSA-76", kSubtotal1}}},
      {"Z without rate", doc(subtotal("1", "0", "Z", "")), {{"ksa:029:BR-KSA-76", kSubtotal1}}},
      {"S is not Z", doc(subtotal("1", "0", "S", "5")), {}},
  });
  // The same check for E and O categories, on rows 030 and 031.
  expect_cases("ksa:030:BR-KSA-77", {{"E at 5", doc(subtotal("1", "0", "E", "5")), {{"ksa:030:BR-KSA-77", kSubtotal1}}}});
  expect_cases("ksa:031:BR-KSA-78", {{"O at 5", doc(subtotal("1", "0", "O", "5")), {{"ksa:031:BR-KSA-78", kSubtotal1}}}});
  // More than two decimals on either the taxable or the tax amount gives a finding.
  expect_cases("ksa:028:BR-KSA-DEC-06", {
      {"12.34", doc(subtotal("12.34", "1.85", "S", "15")), {}},
      {"12.345", doc(subtotal("12.345", "1.85", "S", "15")), {{"ksa:028:BR-KSA-DEC-06", kSubtotal1}}},
      {"tax 1.851", doc(subtotal("12.34", "1.851", "S", "15")), {{"ksa:028:BR-KSA-DEC-06", kSubtotal1}}},
  });
}

TEST(KsaPrepayment, CreditNoteOnlyTotal) {
  // The credit note holds a 388 reference and a Z category at 5 with tax 9, which the invoice
  // cases above report, yet the family finds nothing.
  const std::string text = credit_note(prepaid("5") + prepayment_line(reference("388"), subtotal("1", "9", "Z", "5")));
  EXPECT_EQ(finding_sites(findings_of_family(tag::kKsaPrepayment, text)), Sites{});
  // A prepaid amount that does not parse as a decimal ends the family run with InvalidDecimal.
  EXPECT_EQ(failure_of(run_family(tag::kKsaPrepayment, invoice(prepaid("abc")))).kind,
            FailureKind(FailureKind::InvalidDecimal{}));
}

}  // namespace
}  // namespace zerqana::rules
