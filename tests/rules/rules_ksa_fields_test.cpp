// Family 8: the invoice type and transaction codes, the business process, tax totals with
// subtotals, allowance percentages against base amounts, price-level charges and base
// quantities.
#include <gtest/gtest.h>

#include <string>

#include "field_rules_test_support.h"

namespace zerqana::rules::testing {
namespace {

// Builds an invoice whose type code element carries the transaction code in its name attribute and
// the type code as text, 388 unless another is given.
std::string type_code(std::string_view name, std::string_view code = "388") {
  return invoice("<cbc:InvoiceTypeCode name=\"" + std::string(name) + "\">" + std::string(code) +
                 "</cbc:InvoiceTypeCode>");
}

TEST(KsaFieldRules, InvoiceTypeCode) {
  // Expected sites in this file are short element paths such as this one; an empty list expects no
  // finding.
  const std::string at = "cbc:InvoiceTypeCode";
  // Blanks around " 386 " are trimmed, while 380, the prefix 38 and the pair "388 383" each give a
  // finding.
  expect_cases({
      {"ksa:034:BR-KSA-05", type_code("0100000", "388"), {}},
      {"ksa:034:BR-KSA-05", type_code("0100000", " 386 "), {}},
      {"ksa:034:BR-KSA-05", type_code("0100000", ""), {}},  // the list ends with two spaces
      {"ksa:034:BR-KSA-05", type_code("0100000", "380"), {at}},
      {"ksa:034:BR-KSA-05", type_code("0100000", "38"), {at}},
      {"ksa:034:BR-KSA-05", type_code("0100000", "388 383"), {at}},
  });
}

TEST(KsaFieldRules, TransactionCode) {
  const std::string at = "cbc:InvoiceTypeCode";
  // The Arabic letter makes seven characters of eight bytes.
  const std::string arabic = "01000\xD8\xA8" "0";
  // BR-KSA-06 passes the 7- and 9-character codes. It fails lengths 6, 8 and 10, a third character
  // of 3, a leading blank, a missing name attribute and the eight-byte value. In these cases
  // BR-KSA-F-06-C40 acts as a character-length check: the same eight-byte value and "abcdefghi"
  // pass, while lengths 6 and 10 fail.
  expect_cases({
      {"ksa:035:BR-KSA-06", type_code("0100000"), {}},
      {"ksa:035:BR-KSA-06", type_code("0211111"), {}},
      {"ksa:035:BR-KSA-06", type_code("021010101"), {}},
      {"ksa:035:BR-KSA-06", type_code("010000"), {at}},
      {"ksa:035:BR-KSA-06", type_code("0100000000"), {at}},
      {"ksa:035:BR-KSA-06", type_code("01000002"), {at}},
      {"ksa:035:BR-KSA-06", type_code("0300000"), {at}},
      {"ksa:035:BR-KSA-06", type_code(" 0100000"), {at}},  // not normalised
      {"ksa:035:BR-KSA-06", invoice("<cbc:InvoiceTypeCode>388</cbc:InvoiceTypeCode>"), {at}},
      {"ksa:035:BR-KSA-06", type_code(arabic), {at}},
      {"ksa:036:BR-KSA-F-06-C40", type_code(arabic), {}},
      {"ksa:036:BR-KSA-F-06-C40", type_code("0100000"), {}},
      {"ksa:036:BR-KSA-F-06-C40", type_code("abcdefghi"), {}},
      {"ksa:036:BR-KSA-F-06-C40", type_code("010000"), {at}},
      {"ksa:036:BR-KSA-F-06-C40", type_code("0100000000"), {at}},
      {"ksa:036:BR-KSA-F-06-C40", invoice("<cbc:InvoiceTypeCode>388</cbc:InvoiceTypeCode>"), {at}},
  });
}

TEST(KsaFieldRules, ProfileAndTaxTotals) {
  // A TaxTotal holding only a self-closing subtotal; the next line builds one with only a tax
  // amount. In these cases BR-KSA-EN16931-08 passes just when one of each kind is present.
  const std::string subtotal = "<cac:TaxTotal><cac:TaxSubtotal/></cac:TaxTotal>";
  const std::string plain = "<cac:TaxTotal><cbc:TaxAmount>1</cbc:TaxAmount></cac:TaxTotal>";
  // The profile value is trimmed, newline included, and a wrong or absent ProfileID gives one
  // finding at the empty path.
  expect_cases({
      {"ksa:133:BR-KSA-EN16931-01", invoice("<cbc:ProfileID>reporting:1.0</cbc:ProfileID>"), {}},
      {"ksa:133:BR-KSA-EN16931-01", invoice("<cbc:ProfileID> reporting:1.0\n</cbc:ProfileID>"), {}},
      {"ksa:133:BR-KSA-EN16931-01", invoice("<cbc:ProfileID>reporting:2.0</cbc:ProfileID>"), {""}},
      {"ksa:133:BR-KSA-EN16931-01", invoice(""), {""}},
      {"ksa:133:BR-KSA-EN16931-01", credit_note(""), {}, true},  // invoices only
      {"ksa:134:BR-KSA-EN16931-08", invoice(plain + subtotal), {}},
      {"ksa:134:BR-KSA-EN16931-08", invoice(subtotal + subtotal), {""}},
      {"ksa:134:BR-KSA-EN16931-08", invoice(plain), {""}},
      {"ksa:134:BR-KSA-EN16931-08", invoice(""), {""}},
  });
  // Two ProfileID elements end the run with MultipleValues, and failure_at pairs that kind with
  // the id of the row that failed.
  EXPECT_EQ(failure_at("ksa:133:BR-KSA-EN16931-01",
                       invoice("<cbc:ProfileID>reporting:1.0</cbc:ProfileID><cbc:ProfileID/>")),
            std::make_pair(kMultipleValues, std::string("ksa:133:BR-KSA-EN16931-01")));
}

TEST(KsaFieldRules, PercentagesAndBaseAmounts) {
  // At document level, allowance [1] has both a percentage and a base, [2] only a base, and [3]
  // only a non-numeric percentage. The line holds one allowance with only a base and one with an
  // empty percentage.
  const std::string document = invoice(
      "<cac:AllowanceCharge><cbc:MultiplierFactorNumeric>10</cbc:MultiplierFactorNumeric>"
      "<cbc:BaseAmount>5</cbc:BaseAmount></cac:AllowanceCharge>"
      "<cac:AllowanceCharge><cbc:BaseAmount>5</cbc:BaseAmount></cac:AllowanceCharge>"
      "<cac:AllowanceCharge><cbc:MultiplierFactorNumeric>x</cbc:MultiplierFactorNumeric></cac:AllowanceCharge>"
      "<cac:InvoiceLine><cac:AllowanceCharge><cbc:BaseAmount>5</cbc:BaseAmount></cac:AllowanceCharge>"
      "<cac:AllowanceCharge><cbc:MultiplierFactorNumeric/></cac:AllowanceCharge></cac:InvoiceLine>"
      // Not a document or line allowance: a base amount here is no context of BR-KSA-EN16931-05.
      "<cac:X><cac:AllowanceCharge><cbc:BaseAmount>5</cbc:BaseAmount></cac:AllowanceCharge></cac:X>");
  // The expected BR-KSA-EN16931-05 sites are the base amounts of allowances without a percentage.
  // The BR-KSA-EN16931-04 sites are the percentages of allowances without a base amount. The
  // unreadable "x" and the empty element give findings, not failures.
  expect_cases({
      {"ksa:139:BR-KSA-EN16931-05", document,
       {"cac:AllowanceCharge[2]/cbc:BaseAmount", "cac:InvoiceLine/cac:AllowanceCharge/cbc:BaseAmount"}},
      // Any allowance anywhere counts for the percentage.
      {"ksa:140:BR-KSA-EN16931-04", document,
       {"cac:AllowanceCharge[3]/cbc:MultiplierFactorNumeric",
        "cac:InvoiceLine/cac:AllowanceCharge[2]/cbc:MultiplierFactorNumeric"}},
      {"ksa:139:BR-KSA-EN16931-05",
       credit_note("<cac:AllowanceCharge><cbc:BaseAmount>5</cbc:BaseAmount></cac:AllowanceCharge>"), {},
       true},
  });
}

TEST(KsaFieldRules, PriceLevelCharges) {
  // Places the given indicator markup in a price-level allowance of a single line.
  const auto price = [](std::string_view indicators) {
    return invoice("<cac:InvoiceLine><cac:Price><cac:AllowanceCharge>" + std::string(indicators) +
                   "</cac:AllowanceCharge></cac:Price></cac:InvoiceLine>");
  };
  const std::string at = "cac:InvoiceLine/cac:Price/cac:AllowanceCharge";
  // Blanks around " true " are trimmed, and "1" also reads as true, each giving one finding; false
  // or no indicator passes.
  expect_cases({
      {"ksa:141:BR-KSA-EN16931-06", price("<cbc:ChargeIndicator>false</cbc:ChargeIndicator>"), {}},
      {"ksa:141:BR-KSA-EN16931-06", price(""), {}},
      {"ksa:141:BR-KSA-EN16931-06", price("<cbc:ChargeIndicator> true </cbc:ChargeIndicator>"), {at}},
      {"ksa:141:BR-KSA-EN16931-06", price("<cbc:ChargeIndicator>1</cbc:ChargeIndicator>"), {at}},
  });
  // "yes" is not a boolean, so the run ends with InvalidBoolean instead of producing a finding.
  EXPECT_EQ(failure_at("ksa:141:BR-KSA-EN16931-06", price("<cbc:ChargeIndicator>yes</cbc:ChargeIndicator>")),
            std::make_pair(kInvalidBoolean, std::string("ksa:141:BR-KSA-EN16931-06")));
}

TEST(KsaFieldRules, BaseQuantity) {
  const auto quantity = [](std::string_view quantities) {
    return invoice("<cac:InvoiceLine><cac:Price>" + std::string(quantities) + "</cac:Price></cac:InvoiceLine>");
  };
  // base wraps a value in cbc:BaseQuantity, while quantity takes raw markup so cases can set
  // attributes or repeat the element.
  const auto base = [&](std::string_view value) {
    return quantity("<cbc:BaseQuantity>" + std::string(value) + "</cbc:BaseQuantity>");
  };
  const std::string at = "cac:InvoiceLine/cac:Price/cbc:BaseQuantity";
  // For BR-KSA-F-06-C21, 127 characters pass and 128 fail, with the finding placed at the invoice
  // line rather than at the quantity.
  const std::string unit127(127, 'U');
  const std::string arabic127 = std::string(126, 'U') + "\xD8\xA8";  // 127 characters, 128 bytes
  // Exponent form and blanks around 0.5 pass. Zero, negatives, "abc" and a lone blank fail with
  // findings, while an empty element passes.
  expect_cases({
      {"ksa:144:BR-KSA-EN16931-12", base(""), {}},
      {"ksa:144:BR-KSA-EN16931-12", base("1"), {}},
      {"ksa:144:BR-KSA-EN16931-12", base("1e2"), {}},
      {"ksa:144:BR-KSA-EN16931-12", base(" 0.5 "), {}},
      {"ksa:144:BR-KSA-EN16931-12", base("0"), {at}},
      {"ksa:144:BR-KSA-EN16931-12", base("-1"), {at}},
      {"ksa:144:BR-KSA-EN16931-12", base("abc"), {at}},  // no error
      {"ksa:144:BR-KSA-EN16931-12", base(" "), {at}},
      {"ksa:143:BR-KSA-F-06-C21", quantity("<cbc:BaseQuantity unitCode=\"" + unit127 + "\">1</cbc:BaseQuantity>"), {}},
      {"ksa:143:BR-KSA-F-06-C21", quantity("<cbc:BaseQuantity unitCode=\"" + arabic127 + "\">1</cbc:BaseQuantity>"), {}},
      {"ksa:143:BR-KSA-F-06-C21",
       quantity("<cbc:BaseQuantity unitCode=\"" + unit127 + "U\">1</cbc:BaseQuantity>"), {"cac:InvoiceLine"}},
      // Only the one node that carries the attribute is read.
      {"ksa:143:BR-KSA-F-06-C21",
       quantity("<cbc:BaseQuantity>1</cbc:BaseQuantity><cbc:BaseQuantity unitCode=\"PCE\">1</cbc:BaseQuantity>"), {}},
      {"ksa:143:BR-KSA-F-06-C21", quantity(""), {}},
  });
  // Two sibling elements that each carry unitCode end the run with MultipleValues.
  EXPECT_EQ(failure_at("ksa:143:BR-KSA-F-06-C21",
                       quantity("<cbc:BaseQuantity unitCode=\"A\">1</cbc:BaseQuantity>"
                                "<cbc:BaseQuantity unitCode=\"B\">1</cbc:BaseQuantity>")),
            std::make_pair(kMultipleValues, std::string("ksa:143:BR-KSA-F-06-C21")));
}

}  // namespace
}  // namespace zerqana::rules::testing
