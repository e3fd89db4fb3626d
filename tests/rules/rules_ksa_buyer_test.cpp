// The KSA buyer checks (family 12) over small invoices: the tax, simplified and summary
// guards, the SA address, field lengths, payment means codes, credit and debit note
// references and the transaction code positions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rules_case_table.h"

namespace zerqana::rules {
namespace {

using namespace testing;

// Runs the KSA buyer rows (family 12) over invoices built from type code, address, payment means
// and reference fragments. Sites are checked with expect_cases, and fatal runs with failure_of.
// Which rows apply depends on the transaction code in the InvoiceTypeCode name attribute: 0100000
// for a tax invoice, 0200000 for a simplified one and 0200010 for a summary, as the Guards test
// states. Most expected sites are kCountryPath or kTypePath, built from kRoot with step().
// Repeating the type code repeats findings, which is tested both for the order of results and for
// runs with many elements.
const std::string kRoot(kInvoiceRootPath);

// The transaction code goes in the name attribute and the document code in the text, 388 by
// default. The note tests pass 381 and 383 instead.
std::string type_code(std::string_view name, std::string_view code = "388") {
  return "<cbc:InvoiceTypeCode name=\"" + std::string(name) + "\">" + std::string(code) + "</cbc:InvoiceTypeCode>";
}
// Wraps raw fields in the buyer's PostalAddress and always adds a Country, SA by default. The
// SA-guarded rows therefore have a context even when there are no fields.
std::string buyer_address(std::string_view fields, std::string_view country = "SA") {
  return "<cac:AccountingCustomerParty><cac:Party><cac:PostalAddress>" + std::string(fields) +
         "<cac:Country><cbc:IdentificationCode>" + std::string(country) +
         "</cbc:IdentificationCode></cac:Country></cac:PostalAddress></cac:Party></cac:AccountingCustomerParty>";
}
// One of each address field the SA rows check, with a five-digit postal zone. The tests edit this
// text with find and replace, so its exact spelling matters.
const std::string kFullAddress =
    "<cbc:StreetName>s</cbc:StreetName><cbc:BuildingNumber>1234</cbc:BuildingNumber>"
    "<cbc:PostalZone>12345</cbc:PostalZone><cbc:CityName>c</cbc:CityName>"
    "<cbc:CitySubdivisionName>d</cbc:CitySubdivisionName>";
// The SA address rows report their findings on the buyer's Country element, whichever field is
// wrong.
const std::string kCountryPath = kRoot + step("cac", "AccountingCustomerParty") + step("cac", "Party") +
                                 step("cac", "PostalAddress") + step("cac", "Country");
const std::string kTypePath = kRoot + step("cbc", "InvoiceTypeCode");

TEST(RulesKsaBuyer, Guards) {
  // A tax invoice (0100000) checks the SA address; a simplified one (0200000) does not,
  // yet the seller district row, without a guard, is still evaluated at the SA country.
  const std::string empty_address = buyer_address("");
  // This 128-character seller district is the only long field in the document. BR-KSA-F-06-C9
  // still reports it at the buyer's SA country on a simplified invoice.
  const std::string long_seller_district =
      "<cac:AccountingSupplierParty><cac:Party><cac:PostalAddress><cbc:CitySubdivisionName>" + repeat("d", 128) +
      "</cbc:CitySubdivisionName></cac:PostalAddress></cac:Party></cac:AccountingSupplierParty>";
  expect_cases({
      {"ksa:063:BR-KSA-63", type_code("0100000") + empty_address, {kCountryPath}},
      {"ksa:063:BR-KSA-63", type_code("0100000") + buyer_address(kFullAddress), {}},
      {"ksa:063:BR-KSA-63", type_code("0200000") + empty_address, {}},
      {"ksa:064:BR-KSA-F-06-C28", type_code("0200000") + empty_address, {}},
      {"ksa:067:BR-KSA-67", type_code("0200000") + empty_address, {}},
      {"ksa:066:BR-KSA-F-06-C9", type_code("0200000") + empty_address + long_seller_district, {kCountryPath}},
      // " SA" is not SA: no context at all.
      {"ksa:063:BR-KSA-63", type_code("0100000") + buyer_address("", " SA"), {}},
      // A summary (0200010) simplified invoice needs both delivery dates.
      {"ksa:068:BR-KSA-72", type_code("0200010") + buyer_address(kFullAddress), {kCountryPath}},
      {"ksa:068:BR-KSA-72",
       type_code("0200010") + buyer_address(kFullAddress) +
           "<cac:Delivery><cbc:ActualDeliveryDate>2024-01-01</cbc:ActualDeliveryDate>"
           "<cbc:LatestDeliveryDate>2024-01-02</cbc:LatestDeliveryDate></cac:Delivery>",
       {}},
      {"ksa:068:BR-KSA-72", type_code("0200000") + buyer_address(kFullAddress), {}},
      // Simplified-only length rows.
      {"ksa:072:BR-KSA-F-06-C32",
       type_code("0200000") + "<cac:AccountingCustomerParty><cac:Party><cac:PartyLegalEntity><cbc:RegistrationName>" +
           repeat("n", 1001) + "</cbc:RegistrationName></cac:PartyLegalEntity></cac:Party></cac:AccountingCustomerParty>",
       {kTypePath}},
      {"ksa:072:BR-KSA-F-06-C32",
       type_code("0100000") + "<cac:AccountingCustomerParty><cac:Party><cac:PartyLegalEntity><cbc:RegistrationName>" +
           repeat("n", 1001) + "</cbc:RegistrationName></cac:PartyLegalEntity></cac:Party></cac:AccountingCustomerParty>",
       {}},
  });
}

TEST(RulesKsaBuyer, AddressFieldsAndLengths) {
  std::string no_street = kFullAddress;
  // Replaces 34 characters, the whole one-letter StreetName element (16 + 1 + 17). A street of a
  // single space then counts as missing for BR-KSA-63.
  no_street.replace(no_street.find("<cbc:StreetName>s</cbc:StreetName>"), 34, "<cbc:StreetName> </cbc:StreetName>");
  const std::string tax = type_code("0100000");
  // find lands on the postal zone because the building number "1234" is followed by '<', not by
  // '5'.
  auto with_zone = [&](const std::string& zone) {
    std::string a = kFullAddress;
    a.replace(a.find("12345"), 5, zone);
    return tax + buyer_address(a);
  };
  // Replaces 26 characters: the 25-character opening tag plus the one-letter district "d".
  auto with_district = [&](const std::string& d) {
    std::string a = kFullAddress;
    a.replace(a.find("<cbc:CitySubdivisionName>d"), 26, "<cbc:CitySubdivisionName>" + d);
    return tax + buyer_address(a);
  };
  // The postal zone must be five plain digits: a leading space, four digits or five multibyte
  // characters fail. A 200-character district passes C28 but fails C29. 127 two-byte characters
  // (254 bytes) pass C29, so that limit counts characters, not bytes.
  expect_cases({
      {"ksa:063:BR-KSA-63", tax + buyer_address(no_street), {kCountryPath}},
      {"ksa:067:BR-KSA-67", with_zone("12345"), {}},
      {"ksa:067:BR-KSA-67", with_zone(" 12345"), {kCountryPath}},
      {"ksa:067:BR-KSA-67", with_zone("1234"), {kCountryPath}},
      {"ksa:067:BR-KSA-67", with_zone("\xd9\xa1\xd9\xa2\xd9\xa3\xd9\xa4\xd9\xa5"), {kCountryPath}},
      {"ksa:064:BR-KSA-F-06-C28", with_district(repeat("d", 200)), {}},
      {"ksa:065:BR-KSA-F-06-C29", with_district(repeat("d", 200)), {kCountryPath}},
      {"ksa:065:BR-KSA-F-06-C29", with_district(repeat("\xd8\xa7", 127)), {}},
      // The foreign address row looks at every buyer, SA included.
      {"ksa:079:BR-KSA-10", tax + buyer_address(""), {kTypePath}},
      {"ksa:079:BR-KSA-10", tax + buyer_address("<cbc:StreetName>s</cbc:StreetName><cbc:CityName>c</cbc:CityName>", "US"), {}},
      {"ksa:070:BR-KSA-F-06-C23", tax + buyer_address("<cbc:StreetName>" + repeat("s", 1001) + "</cbc:StreetName>"), {kTypePath}},
      {"ksa:077:BR-KSA-F-06-C26", type_code("0200000") + buyer_address("<cbc:CityName>" + repeat("c", 128) + "</cbc:CityName>"), {kTypePath}},
  });
  // Two StreetName elements in one address abort BR-KSA-63 with MultipleValues.
  const EvaluationFailure f = failure_of(run_row(
      "ksa:063:BR-KSA-63", invoice(tax + buyer_address("<cbc:StreetName>a</cbc:StreetName><cbc:StreetName>b</cbc:StreetName>"))));
  EXPECT_TRUE(f.kind.is<FailureKind::MultipleValues>());
}

// BR-KSA-16 accepts listed codes after trimming (" 30 " passes) but is case-sensitive: ZZZ passes
// and zzz fails. An inner space, an empty code and 69 fail. A 0300000 type code gives no context.
TEST(RulesKsaBuyer, PaymentMeansCodes) {
  auto means = [](const std::string& code) {
    return "<cac:PaymentMeans><cbc:PaymentMeansCode>" + code + "</cbc:PaymentMeansCode></cac:PaymentMeans>";
  };
  const std::string code_path = kRoot + step("cac", "PaymentMeans") + step("cbc", "PaymentMeansCode");
  const std::string tax = type_code("0100000");
  expect_cases({
      {"ksa:078:BR-KSA-16", tax + means("30"), {}},
      {"ksa:078:BR-KSA-16", tax + means("ZZZ"), {}},
      {"ksa:078:BR-KSA-16", tax + means(" 30 "), {}},
      {"ksa:078:BR-KSA-16", tax + means("69"), {code_path}},
      {"ksa:078:BR-KSA-16", tax + means("3 0"), {code_path}},
      {"ksa:078:BR-KSA-16", tax + means(""), {code_path}},
      {"ksa:078:BR-KSA-16", tax + means("zzz"), {code_path}},
      // Once per qualifying type code: two of them double the finding.
      {"ksa:078:BR-KSA-16", tax + type_code("0100000") + means("69"), {code_path, code_path}},
      {"ksa:078:BR-KSA-16", type_code("0300000") + means("69"), {}},
  });
}

// The payment means codes stand once for each type code: each repetition reports the
// same findings again, in order, and many on both sides cost one pass over the codes.
TEST(RulesKsaBuyer, PaymentMeansRepeatOncePerTypeCode) {
  // Repeats the tax type code types times and puts every code inside a single PaymentMeans.
  auto doc = [](std::size_t types, std::string_view codes) {
    return invoice(repeat(type_code("0100000"), types) + "<cac:PaymentMeans>" + std::string(codes) + "</cac:PaymentMeans>");
  };
  auto code = [](std::string_view text) { return "<cbc:PaymentMeansCode>" + std::string(text) + "</cbc:PaymentMeansCode>"; };
  // n addresses the n-th PaymentMeansCode within that one PaymentMeans.
  auto code_path = [](int n) { return kRoot + step("cac", "PaymentMeans") + step("cbc", "PaymentMeansCode", n); };
  // With two type codes and codes 10, 999 and 998, the second and third codes fail. The same pair
  // is then reported again for the second type code, in the same order.
  EXPECT_EQ(finding_sites(findings_of_row("ksa:078:BR-KSA-16", doc(2, code("10") + code("999") + code("998")))),
            (Sites{{"ksa:078:BR-KSA-16", code_path(2)}, {"ksa:078:BR-KSA-16", code_path(3)},
                   {"ksa:078:BR-KSA-16", code_path(2)}, {"ksa:078:BR-KSA-16", code_path(3)}}));
  // The products of type codes and codes are 100,000, 100,001 and 5,000,000. Each run must still
  // succeed, and since code 10 is valid, stage index 1 must hold no findings.
  for (const auto& [types, codes] : {std::pair{10, 10'000}, std::pair{11, 9'091}, std::pair{1'000, 5'000}}) {
    RuleRunResult ok = run_row("ksa:078:BR-KSA-16", doc(types, repeat(code("10"), codes)));
    // ASSERT ends the loop at the first failed run and prints the failure kind.
    ASSERT_TRUE(ok) << ok.error()->kind.to_string();
    EXPECT_TRUE(ok->stages[1].findings.empty());
  }
}

// BR-KSA-10 reports at each InvoiceTypeCode, so two of them give two sites, the second addressed
// by position 2.
TEST(RulesKsaBuyer, TwoTypeCodesGiveDuplicateFindings) {
  const std::string body = type_code("0100000") + type_code("0100000") + buyer_address("");
  const std::string second = kRoot + step("cbc", "InvoiceTypeCode", 2);
  EXPECT_EQ(finding_sites(findings_of_row("ksa:079:BR-KSA-10", invoice(body))),
            (Sites{{"ksa:079:BR-KSA-10", kTypePath}, {"ksa:079:BR-KSA-10", second}}));
}

// With document code 381: BR-KSA-17 (083) fails at the root without PaymentMeans. BR-KSA-17 (082)
// fails at PaymentMeans until it holds an InstructionNote. A 388 invoice is not checked. An empty
// InstructionNote trips C13 at the note itself.
TEST(RulesKsaBuyer, CreditAndDebitNotes) {
  const std::string note = type_code("0100000", "381");
  const std::string means_path = kRoot + step("cac", "PaymentMeans");
  const std::string ref_path = kRoot + step("cac", "BillingReference");
  expect_cases({
      {"ksa:083:BR-KSA-17", note, {kRoot}},
      {"ksa:083:BR-KSA-17", note + "<cac:PaymentMeans/>", {}},
      {"ksa:082:BR-KSA-17", note + "<cac:PaymentMeans/>", {means_path}},
      {"ksa:082:BR-KSA-17", note + "<cac:PaymentMeans><cbc:InstructionNote/></cac:PaymentMeans>", {}},
      {"ksa:083:BR-KSA-17", type_code("0100000", "388"), {}},
      {"ksa:087:BR-KSA-56", type_code("0200000", "383"), {kRoot}},
      {"ksa:085:BR-KSA-56", note + "<cac:BillingReference><cac:InvoiceDocumentReference><cbc:ID/></cac:InvoiceDocumentReference></cac:BillingReference>", {ref_path}},
      {"ksa:086:BR-KSA-F-06-C22", note + "<cac:BillingReference><cac:InvoiceDocumentReference><cbc:ID/></cac:InvoiceDocumentReference></cac:BillingReference>", {ref_path}},
      {"ksa:086:BR-KSA-F-06-C22", note + "<cac:BillingReference/>", {}},
      {"ksa:084:BR-KSA-F-06-C13", note + "<cac:PaymentMeans><cbc:InstructionNote></cbc:InstructionNote></cac:PaymentMeans>",
       {means_path + step("cbc", "InstructionNote")}},
  });
  // The same note body under the credit-note root gives BR-KSA-17 (083) no findings at all.
  EXPECT_TRUE(findings_of_row("ksa:083:BR-KSA-17", credit_note(note)).empty());
}

// Among these codes, BR-KSA-31 passes only 0200000 and flags a five-character code too. BR-KSA-07
// flags 0100101 but not 0100100, 0100001 or the short 01001.
TEST(RulesKsaBuyer, TransactionCodePositions) {
  expect_cases({
      {"ksa:089:BR-KSA-31", type_code("0200000"), {}},
      {"ksa:089:BR-KSA-31", type_code("0200001"), {kTypePath}},
      {"ksa:089:BR-KSA-31", type_code("02000"), {kTypePath}},
      {"ksa:089:BR-KSA-31", type_code("0200200"), {kTypePath}},
      {"ksa:092:BR-KSA-07", type_code("0100100"), {}},
      {"ksa:092:BR-KSA-07", type_code("0100101"), {kTypePath}},
      {"ksa:092:BR-KSA-07", type_code("01001"), {}},
      {"ksa:092:BR-KSA-07", type_code("0100001"), {}},
  });
}

// On a simplified invoice, BR-KSA-25 flags every single reason code tried, even an empty one.
// Adding a VATEX-SA-29 reason or the buyer's registration name clears it. BR-KSA-60 needs a
// Signature with an ID. BR-KSA-71 needs the buyer's name on a summary invoice.
TEST(RulesKsaBuyer, SimplifiedBuyerRows) {
  const std::string simple = type_code("0200000");
  auto reason = [](const std::string& code) {
    return "<cac:TaxTotal><cac:TaxSubtotal><cac:TaxCategory><cbc:TaxExemptionReasonCode>" + code +
           "</cbc:TaxExemptionReasonCode></cac:TaxCategory></cac:TaxSubtotal></cac:TaxTotal>";
  };
  const std::string name = "<cac:AccountingCustomerParty><cac:Party><cac:PartyLegalEntity><cbc:RegistrationName>n"
                           "</cbc:RegistrationName></cac:PartyLegalEntity></cac:Party></cac:AccountingCustomerParty>";
  expect_cases({
      {"ksa:088:BR-KSA-25", simple + reason("VATEX-SA-EDU"), {kTypePath}},
      {"ksa:088:BR-KSA-25", simple + reason("VATEX-SA-HEA"), {kTypePath}},
      {"ksa:088:BR-KSA-25", simple + reason("EDU"), {kTypePath}},
      {"ksa:088:BR-KSA-25", simple + reason(""), {kTypePath}},
      {"ksa:088:BR-KSA-25", simple + reason("VATEX-SA-EDU") + reason("VATEX-SA-29"), {}},
      {"ksa:088:BR-KSA-25", simple + reason("VATEX-SA-EDU") + name, {}},
      {"ksa:090:BR-KSA-60", simple, {kTypePath}},
      {"ksa:090:BR-KSA-60", simple + "<cac:Signature><cbc:ID>x</cbc:ID></cac:Signature>", {}},
      {"ksa:091:BR-KSA-71", type_code("0200010"), {kTypePath}},
      {"ksa:091:BR-KSA-71", type_code("0200010") + name, {}},
      // A seller's registration name is not the buyer's.
      {"ksa:091:BR-KSA-71",
       type_code("0200010") + "<cac:AccountingSupplierParty><cac:Party><cac:PartyLegalEntity><cbc:RegistrationName>n"
                              "</cbc:RegistrationName></cac:PartyLegalEntity></cac:Party></cac:AccountingSupplierParty>",
       {kTypePath}},
  });
}

// BR-KSA-52 passes when any of a line's TaxTotals has a non-empty TaxAmount. BR-KSA-53 flags a
// bare line. BR-KSA-99 flags a blank buyer VAT number on tax invoices only. BR-KSA-15 needs an
// ActualDeliveryDate.
TEST(RulesKsaBuyer, TaxInvoiceLinesAndVatNumber) {
  const std::string tax = type_code("0100000");
  const std::string vat_path = kRoot + step("cac", "AccountingCustomerParty") + step("cac", "Party") +
                               step("cac", "PartyTaxScheme") + step("cbc", "CompanyID");
  auto vat = [](const std::string& ids) {
    return "<cac:AccountingCustomerParty><cac:Party><cac:PartyTaxScheme>" + ids +
           "</cac:PartyTaxScheme></cac:Party></cac:AccountingCustomerParty>";
  };
  expect_cases({
      {"ksa:069:BR-KSA-52", tax + "<cac:InvoiceLine><cac:TaxTotal><cbc:TaxAmount/></cac:TaxTotal></cac:InvoiceLine>", {kTypePath}},
      {"ksa:069:BR-KSA-52",
       tax + "<cac:InvoiceLine><cac:TaxTotal><cbc:TaxAmount/></cac:TaxTotal><cac:TaxTotal><cbc:TaxAmount>1</cbc:TaxAmount>"
             "</cac:TaxTotal></cac:InvoiceLine>",
       {}},
      {"ksa:069:BR-KSA-52", tax, {}},
      {"ksa:074:BR-KSA-53", tax + "<cac:InvoiceLine/>", {kTypePath}},
      {"ksa:093:BR-KSA-99", tax + vat("<cbc:CompanyID> </cbc:CompanyID>"), {vat_path}},
      {"ksa:093:BR-KSA-99", tax + vat("<cbc:CompanyID>300000000000003</cbc:CompanyID>"), {}},
      {"ksa:093:BR-KSA-99", type_code("0200000") + vat("<cbc:CompanyID> </cbc:CompanyID>"), {}},
      {"ksa:081:BR-KSA-15", tax, {kTypePath}},
      {"ksa:081:BR-KSA-15", tax + "<cac:Delivery><cbc:ActualDeliveryDate>2024-01-01</cbc:ActualDeliveryDate></cac:Delivery>", {}},
  });
  // Two CompanyID elements abort BR-KSA-99 with MultipleValues.
  EXPECT_TRUE(failure_of(run_row("ksa:093:BR-KSA-99", invoice(tax + vat("<cbc:CompanyID>1</cbc:CompanyID><cbc:CompanyID>2</cbc:CompanyID>"))))
                  .kind.is<FailureKind::MultipleValues>());
}

}  // namespace
}  // namespace zerqana::rules
