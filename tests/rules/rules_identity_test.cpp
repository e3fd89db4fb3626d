// Family 7: seller and buyer identifiers and their schemes, the seller's address, VAT
// registration numbers and the buyer's contact.
#include <gtest/gtest.h>

#include <string>

#include "field_rules_test_support.h"

namespace zerqana::rules::testing {
namespace {

// Builds one PartyIdentification whose cbc:ID carries a schemeID attribute; scheme and value are
// inserted exactly as given, so cases can place spaces, lower case or an empty scheme into the
// document.
std::string id(std::string_view scheme, std::string_view value) {
  return "<cac:PartyIdentification><cbc:ID schemeID=\"" + std::string(scheme) + "\">" + std::string(value) +
         "</cbc:ID></cac:PartyIdentification>";
}
// Wraps party content in the supplier party; buyer below does the same for the customer, and cases
// nest id() output inside either.
std::string seller(std::string_view party) {
  return "<cac:AccountingSupplierParty><cac:Party>" + std::string(party) +
         "</cac:Party></cac:AccountingSupplierParty>";
}
std::string buyer(std::string_view party) {
  return "<cac:AccountingCustomerParty><cac:Party>" + std::string(party) +
         "</cac:Party></cac:AccountingCustomerParty>";
}

// Expected finding locations: rows 037 to 040 report at the whole party element, while the buyer
// scheme rows 041 to 044 report at the ID element itself.
const std::string kSeller = "cac:AccountingSupplierParty";
const std::string kBuyer = "cac:AccountingCustomerParty";
const std::string kBuyerId = "cac:AccountingCustomerParty/cac:Party/cac:PartyIdentification/cbc:ID";

// The cases show a ten-digit CRN value passing, while nine digits, a letter or a leading space are
// flagged; the scheme " CRN " still counts as CRN, so the scheme is trimmed but the value is not.
// A MOM scheme is not checked, and a seller and a buyer with bad values give one finding each.
TEST(IdentityRules, CommercialRegistrationAnd700) {
  expect_cases({
      {"ksa:037:BR-KSA-F-08", invoice(seller(id("CRN", "1010010000"))), {}},
      {"ksa:037:BR-KSA-F-08", invoice(seller(id(" CRN ", "1010010000"))), {}},
      {"ksa:037:BR-KSA-F-08", invoice(seller(id("CRN", "101001000"))), {kSeller}},
      {"ksa:037:BR-KSA-F-08", invoice(seller(id("CRN", "101001000a"))), {kSeller}},
      {"ksa:037:BR-KSA-F-08", invoice(seller(id("CRN", " 1010010000"))), {kSeller}},
      {"ksa:037:BR-KSA-F-08", invoice(seller(id("MOM", "1"))), {}},
      {"ksa:037:BR-KSA-F-08", invoice(buyer(id("CRN", "1"))), {kBuyer}},
      {"ksa:037:BR-KSA-F-08", invoice(seller(id("CRN", "1")) + buyer(id("CRN", "1"))), {kSeller, kBuyer}},
      {"ksa:038:BR-KSA-F-09", invoice(seller(id("700", "7000000001"))), {}},
      {"ksa:038:BR-KSA-F-09", invoice(seller(id("700", "6000000001"))), {kSeller}},
      {"ksa:038:BR-KSA-F-09", invoice(seller(id("700", "700000000"))), {kSeller}},
      {"ksa:038:BR-KSA-F-09", invoice(seller(id("CRN", "1"))), {}},
  });
  // Two IDs, one of them CRN: the value read is no single one.
  const std::string two = invoice(seller(id("CRN", "1010010000") + "<cac:PartyIdentification><cbc:ID>1"
                                         "</cbc:ID></cac:PartyIdentification>"));
  // failure_at yields the failure kind paired with the row that was running, so the run stops with
  // MultipleValues at row 037 instead of reporting a finding.
  EXPECT_EQ(failure_at("ksa:037:BR-KSA-F-08", two),
            std::make_pair(kMultipleValues, std::string("ksa:037:BR-KSA-F-08")));
  // Two scheme holders, whatever the schemes, in subs 0 to 2.
  const std::string schemes = invoice(seller(id("MOM", "1") + id("OTH", "2")));
  // Neither scheme is CRN or 700, yet all three rows stop, each on its own id.
  for (std::string_view row : {"ksa:037:BR-KSA-F-08", "ksa:038:BR-KSA-F-09", "ksa:039:BR-KSA-F-12"}) {
    EXPECT_EQ(failure_at(row, schemes), std::make_pair(kMultipleValues, std::string(row)));
  }
  // Row 040 takes each ID with its own scheme, so the same two-scheme seller neither stops it nor
  // yields a finding.
  EXPECT_TRUE(findings_of_row("ksa:040:BR-KSA-F-13", schemes).empty());
}

// The cases show that a scheme which is not exactly a listed one but becomes one of that party's
// schemes after trimming and upper-casing is flagged; an unknown scheme, another party's scheme,
// an empty scheme and "C RN" pass, and an exact "CRN" passes.
TEST(IdentityRules, SchemeSpaces) {
  expect_cases({
      {"ksa:039:BR-KSA-F-12", invoice(seller(id("CRN", "1"))), {}},
      {"ksa:039:BR-KSA-F-12", invoice(seller(id(" CRN", "1"))), {kSeller}},
      {"ksa:039:BR-KSA-F-12", invoice(seller(id("XYZ ", "1"))), {}},  // not a listed scheme
      {"ksa:039:BR-KSA-F-12", invoice(seller(id("crn ", "1"))), {kSeller}},  // upper-cased to look up
      {"ksa:039:BR-KSA-F-12", invoice(seller(id("NAT ", "1"))), {}},  // a buyer scheme only
      {"ksa:039:BR-KSA-F-12", invoice(buyer(id("NAT ", "1"))), {kBuyer}},
      {"ksa:039:BR-KSA-F-12", invoice(buyer(id("", "1"))), {}},
      {"ksa:039:BR-KSA-F-12", invoice(buyer(id("C RN", "1"))), {}},  // "C RN" is no scheme
  });
}

// Row 040 flags runs such as 1234567890 ascending and 9876543210 descending, but not 1029384756.
// Here the scheme "nat" and the spaced value " 0000000012 " are normalised before the check, a
// value with a letter is skipped, and a NAT scheme on the seller is not looked at.
TEST(IdentityRules, PredictableValues) {
  // Arabic-Indic digits are digits here: U+0661..U+0668 around a predictable run.
  const std::string arabic_digits = "\xD9\xA1\xD9\xA2" "12345678";
  expect_cases({
      {"ksa:040:BR-KSA-F-13", invoice(buyer(id("NAT", "1234567890"))), {kBuyer}},
      {"ksa:040:BR-KSA-F-13", invoice(buyer(id("NAT", "1029384756"))), {}},
      {"ksa:040:BR-KSA-F-13", invoice(buyer(id("XYZ", "1234567890"))), {}},
      {"ksa:040:BR-KSA-F-13", invoice(buyer(id("nat", " 0000000012 "))), {kBuyer}},
      {"ksa:040:BR-KSA-F-13", invoice(buyer(id("NAT", "A123456789"))), {}},  // not digits only
      {"ksa:040:BR-KSA-F-13", invoice(buyer(id("NAT", arabic_digits))), {kBuyer}},
      {"ksa:040:BR-KSA-F-13", invoice(seller(id("NAT", "1234567890"))), {}},  // no seller scheme
      {"ksa:040:BR-KSA-F-13", invoice(seller(id("CRN", "9876543210"))), {kSeller}},
      // Every ID is looked at, each with its own scheme.
      {"ksa:040:BR-KSA-F-13", invoice(buyer(id("NAT", "1029384756") + id("IQA", "2999999999"))), {kBuyer}},
  });
}

// Row 041 checks only the buyer's scheme against its list: "NA", "XYZ", lower-case "nat" and a
// missing schemeID are flagged at the ID. Rows 042 to 044 check the value under one scheme each;
// for example TIN 3000000000 passes while 1000000000 and a value with a leading space are flagged.
TEST(IdentityRules, BuyerSchemes) {
  expect_cases({
      {"ksa:041:BR-KSA-14", invoice(buyer(id("NAT", "1"))), {}},
      {"ksa:041:BR-KSA-14", invoice(buyer(id("OTH", "a-b c"))), {}},  // the value is not examined
      {"ksa:041:BR-KSA-14", invoice(buyer(id("T I", "1"))), {}},  // spans NAT and IQA
      {"ksa:041:BR-KSA-14", invoice(buyer(id("NA", "1"))), {kBuyerId}},
      {"ksa:041:BR-KSA-14", invoice(buyer(id("XYZ", "1"))), {kBuyerId}},
      {"ksa:041:BR-KSA-14", invoice(buyer(id("nat", "1"))), {kBuyerId}},
      {"ksa:041:BR-KSA-14", invoice(buyer("<cac:PartyIdentification><cbc:ID>1</cbc:ID></cac:PartyIdentification>")),
       {kBuyerId}},
      {"ksa:042:BR-KSA-F-07", invoice(buyer(id("TIN", "3000000000"))), {}},
      {"ksa:042:BR-KSA-F-07", invoice(buyer(id("TIN", "1000000000"))), {kBuyerId}},
      {"ksa:042:BR-KSA-F-07", invoice(buyer(id("TIN", " 3000000000"))), {kBuyerId}},
      {"ksa:042:BR-KSA-F-07", invoice(buyer(id("NAT", "x"))), {}},
      {"ksa:043:BR-KSA-F-10", invoice(buyer(id("NAT", "1000000000"))), {}},
      {"ksa:043:BR-KSA-F-10", invoice(buyer(id(" NAT ", "2000000000"))), {kBuyerId}},
      {"ksa:043:BR-KSA-F-10", invoice(buyer(id("NAT", "100000000"))), {kBuyerId}},
      {"ksa:044:BR-KSA-F-11", invoice(buyer(id("IQA", "2000000000"))), {}},
      {"ksa:044:BR-KSA-F-11", invoice(buyer(id("IQA", "3000000000"))), {kBuyerId}},
  });
}

TEST(IdentityRules, SellerAddress) {
  // Puts the given fields inside the seller's PostalAddress of a whole invoice; an empty argument
  // gives an address with no fields.
  const auto address = [](std::string_view fields) {
    return invoice(seller("<cac:PostalAddress>" + std::string(fields) + "</cac:PostalAddress>"));
  };
  // Holds every field row 046 asks for; IdentificationCode is present but empty, which is enough
  // for that row.
  const std::string complete =
      "<cbc:StreetName>s</cbc:StreetName><cbc:BuildingNumber>1234</cbc:BuildingNumber>"
      "<cbc:CitySubdivisionName>d</cbc:CitySubdivisionName><cbc:CityName>c</cbc:CityName>"
      "<cbc:PostalZone>12345</cbc:PostalZone><cac:Country><cbc:IdentificationCode/></cac:Country>";
  // Most address rows report at the PostalAddress; row 057 reports one level up at the Party.
  const std::string at = "cac:AccountingSupplierParty/cac:Party/cac:PostalAddress";
  // 127 Arabic letters: 127 characters, 254 bytes.
  std::string arabic127;
  // Each "\xD8\xA8" is two bytes and one character. Limits are counted in characters: 127 of them,
  // 254 bytes, pass row 048, and one more ASCII letter makes 128 and is flagged, while 128 ASCII
  // letters are flagged by row 049.
  for (int i = 0; i < 127; ++i) arabic127 += "\xD8\xA8";
  // 1000 characters is the longest street that passes row 045; 1001 is flagged, as is an empty
  // StreetName, while a missing one gives no finding.
  const std::string street1000 = "<cbc:StreetName>" + std::string(1000, 's') + "</cbc:StreetName>";
  // Row 046 checks presence, not content: all-empty fields pass, but a missing CitySubdivisionName
  // or a Country without IdentificationCode is flagged. Row 050 flags a missing postal zone as
  // well as four digits, a leading space or an Arabic-Indic first digit.
  expect_cases({
      {"ksa:045:BR-KSA-F-06-C4", address(street1000), {}},
      {"ksa:045:BR-KSA-F-06-C4", address("<cbc:StreetName>" + std::string(1001, 's') + "</cbc:StreetName>"), {at}},
      {"ksa:045:BR-KSA-F-06-C4", address("<cbc:StreetName/>"), {at}},
      {"ksa:045:BR-KSA-F-06-C4", address(""), {}},
      {"ksa:046:BR-KSA-09", address(complete), {}},
      {"ksa:046:BR-KSA-09", address("<cbc:StreetName/><cbc:BuildingNumber/><cbc:CitySubdivisionName/><cbc:CityName/>"
                                    "<cbc:PostalZone/><cac:Country><cbc:IdentificationCode/></cac:Country>"),
       {}},
      {"ksa:046:BR-KSA-09", address("<cbc:StreetName/><cbc:BuildingNumber/><cbc:CityName/><cbc:PostalZone/>"
                                    "<cac:Country><cbc:IdentificationCode/></cac:Country>"),
       {at}},
      {"ksa:046:BR-KSA-09", address("<cbc:StreetName/><cbc:BuildingNumber/><cbc:CitySubdivisionName/><cbc:CityName/>"
                                    "<cbc:PostalZone/><cac:Country/>"),
       {at}},
      {"ksa:048:BR-KSA-F-06-C7", address("<cbc:CityName>" + arabic127 + "</cbc:CityName>"), {}},
      {"ksa:048:BR-KSA-F-06-C7", address("<cbc:CityName>" + arabic127 + "x</cbc:CityName>"), {at}},
      {"ksa:048:BR-KSA-F-06-C7", address("<cbc:CityName></cbc:CityName>"), {at}},
      {"ksa:049:BR-KSA-F-06-C6", address("<cbc:AdditionalStreetName/>"), {}},
      {"ksa:049:BR-KSA-F-06-C6", address("<cbc:AdditionalStreetName>" + arabic127 + "</cbc:AdditionalStreetName>"), {}},
      {"ksa:049:BR-KSA-F-06-C6",
       address("<cbc:AdditionalStreetName>" + std::string(128, 'a') + "</cbc:AdditionalStreetName>"), {at}},
      {"ksa:050:BR-KSA-66", address("<cbc:PostalZone>12345</cbc:PostalZone>"), {}},
      {"ksa:050:BR-KSA-66", address("<cbc:PostalZone>1234</cbc:PostalZone>"), {at}},
      {"ksa:050:BR-KSA-66", address("<cbc:PostalZone> 12345</cbc:PostalZone>"), {at}},
      {"ksa:050:BR-KSA-66", address("<cbc:PostalZone>\xD9\xA1" "2345</cbc:PostalZone>"), {at}},
      {"ksa:050:BR-KSA-66", address(""), {at}},
      {"ksa:057:BR-KSA-37", address("<cbc:BuildingNumber>1234</cbc:BuildingNumber>"), {}},
      {"ksa:057:BR-KSA-37", address("<cbc:BuildingNumber>12345</cbc:BuildingNumber>"),
       {"cac:AccountingSupplierParty/cac:Party"}},
      {"ksa:057:BR-KSA-37", address(""), {"cac:AccountingSupplierParty/cac:Party"}},
  });
  // Two StreetName elements, one of them empty, still make the read value multiple, and the run
  // stops at row 045.
  EXPECT_EQ(failure_at("ksa:045:BR-KSA-F-06-C4", address("<cbc:StreetName>a</cbc:StreetName><cbc:StreetName/>")),
            std::make_pair(kMultipleValues, std::string("ksa:045:BR-KSA-F-06-C4")));
  EXPECT_EQ(failure_at("ksa:050:BR-KSA-66", address("<cbc:PostalZone>12345</cbc:PostalZone><cbc:PostalZone/>")),
            std::make_pair(kMultipleValues, std::string("ksa:050:BR-KSA-66")));
}

// Row 047 reads the buyer's AdditionalStreetName yet reports at the seller's PostalAddress: 127
// letters pass and 128 are flagged. Two seller addresses give two findings, the second at index
// [2], and with no seller address there is nowhere to report.
TEST(IdentityRules, DocumentWideFields) {
  // An empty seller address gives row 047 a place to report and adds no field of its own.
  const std::string seller_address = seller("<cac:PostalAddress/>");
  const auto buyer_street = [](std::string_view value) {
    return buyer("<cac:PostalAddress><cbc:AdditionalStreetName>" + std::string(value) +
                 "</cbc:AdditionalStreetName></cac:PostalAddress>");
  };
  const std::string at = "cac:AccountingSupplierParty/cac:Party/cac:PostalAddress";
  expect_cases({
      {"ksa:047:BR-KSA-F-06-C11", invoice(seller_address + buyer_street(std::string(127, 'a'))), {}},
      {"ksa:047:BR-KSA-F-06-C11", invoice(seller_address + buyer_street(std::string(128, 'a'))), {at}},
      // Read at every seller address, and only there.
      {"ksa:047:BR-KSA-F-06-C11",
       invoice(seller("<cac:PostalAddress/><cac:PostalAddress/>") + buyer_street(std::string(128, 'a'))),
       {at, at + "[2]"}},
      {"ksa:047:BR-KSA-F-06-C11", invoice(buyer_street(std::string(128, 'a'))), {}},
  });
  // Two buyer addresses each holding a street make the document-wide read multiple, so row 047
  // stops instead of choosing one.
  EXPECT_EQ(failure_at("ksa:047:BR-KSA-F-06-C11",
                       invoice(seller_address + buyer_street("a") + buyer_street("b"))),
            std::make_pair(kMultipleValues, std::string("ksa:047:BR-KSA-F-06-C11")));
}

TEST(IdentityRules, VatNumbers) {
  // Builds a PartyTaxScheme whose TaxScheme ID is VAT around the given CompanyID, inserted exactly
  // as given.
  const auto vat = [](std::string_view number) {
    return "<cac:PartyTaxScheme><cbc:CompanyID>" + std::string(number) +
           "</cbc:CompanyID><cac:TaxScheme><cbc:ID>VAT</cbc:ID></cac:TaxScheme></cac:PartyTaxScheme>";
  };
  const std::string scheme = "cac:AccountingSupplierParty/cac:Party/cac:PartyTaxScheme/cac:TaxScheme";
  const std::string buyer_id = "cac:AccountingCustomerParty/cac:Party/cac:PartyTaxScheme/cbc:CompanyID";
  // For row 058, 300000000000003 passes while the same digits ending in 4, a 14-digit number or a
  // leading space are flagged at the TaxScheme. A tax scheme of " VAT" is not taken as VAT, so its
  // number is not checked. Row 094 flags 399999999999990 at the buyer's CompanyID, and an empty
  // number or no buyer gives no finding.
  expect_cases({
      {"ksa:058:BR-KSA-40", invoice(seller(vat("300000000000003"))), {}},
      {"ksa:058:BR-KSA-40", invoice(seller(vat("300000000000004"))), {scheme}},
      {"ksa:058:BR-KSA-40", invoice(seller(vat("30000000000003"))), {scheme}},
      {"ksa:058:BR-KSA-40", invoice(seller(vat(" 300000000000003"))), {scheme}},
      // Without a seller VAT number there is nothing to check at.
      {"ksa:058:BR-KSA-40", invoice(seller("<cac:PartyTaxScheme><cac:TaxScheme><cbc:ID>VAT</cbc:ID></cac:TaxScheme>"
                                           "</cac:PartyTaxScheme>")),
       {}},
      {"ksa:058:BR-KSA-40", invoice(seller("<cac:PartyTaxScheme><cbc:CompanyID>1</cbc:CompanyID><cac:TaxScheme>"
                                           "<cbc:ID> VAT</cbc:ID></cac:TaxScheme></cac:PartyTaxScheme>")),
       {}},
      {"ksa:094:BR-KSA-44", invoice(buyer(vat("399999999999993"))), {}},
      {"ksa:094:BR-KSA-44", invoice(buyer(vat(""))), {}},
      {"ksa:094:BR-KSA-44", invoice(buyer(vat("399999999999990"))), {buyer_id}},
      {"ksa:094:BR-KSA-44", invoice(buyer("")), {}},
  });
  // Two VAT schemes with identical numbers still count as multiple values; equal values are not
  // merged.
  EXPECT_EQ(failure_at("ksa:058:BR-KSA-40", invoice(seller(vat("300000000000003") + vat("300000000000003")))),
            std::make_pair(kMultipleValues, std::string("ksa:058:BR-KSA-40")));
}

TEST(IdentityRules, BuyerContact) {
  const auto contact = [](std::string_view fields) {
    return invoice(buyer("<cac:Contact>" + std::string(fields) + "</cac:Contact>"));
  };
  // Builds on contact, captured by reference, so each phone case is a whole invoice with one buyer
  // Contact.
  const auto phone = [&](std::string_view number) {
    return contact("<cbc:Telephone>" + std::string(number) + "</cbc:Telephone>");
  };
  const std::string at = "cac:AccountingCustomerParty/cac:Party/cac:Contact";
  // The cases show row 146 accepting a number that starts with "+" or "0" and, after "+", four to
  // fifteen digits: +1234 and +123456789012345 pass, +123 and sixteen digits are flagged. No
  // leading sign, an inner space or a leading space are flagged, while an empty or absent
  // telephone passes. Name and Note pass at 1000 characters and are flagged at 1001.
  expect_cases({
      {"ksa:146:BR-KSA-85", phone("+966500000000"), {}},
      {"ksa:146:BR-KSA-85", phone("0500000000"), {}},
      {"ksa:146:BR-KSA-85", phone("+1234"), {}},
      {"ksa:146:BR-KSA-85", phone("+123456789012345"), {}},
      {"ksa:146:BR-KSA-85", phone(""), {}},
      {"ksa:146:BR-KSA-85", contact(""), {}},
      {"ksa:146:BR-KSA-85", phone("966500000000"), {at}},
      {"ksa:146:BR-KSA-85", phone("+123"), {at}},
      {"ksa:146:BR-KSA-85", phone("+1234567890123456"), {at}},
      {"ksa:146:BR-KSA-85", phone("+966 50000000"), {at}},
      {"ksa:146:BR-KSA-85", phone(" +966500000000"), {at}},
      {"ksa:147:BR-KSA-F-06-C37", contact("<cbc:Name>" + std::string(1000, 'n') + "</cbc:Name>"), {}},
      {"ksa:147:BR-KSA-F-06-C37", contact("<cbc:Name>" + std::string(1001, 'n') + "</cbc:Name>"), {at}},
      {"ksa:148:BR-KSA-F-06-C38", contact("<cbc:Note>" + std::string(1001, 'n') + "</cbc:Note>"), {at}},
      {"ksa:148:BR-KSA-F-06-C38", contact("<cbc:Note/>"), {}},
  });
  // Two Contact elements, one with an empty Telephone, make row 146 stop with MultipleValues.
  EXPECT_EQ(failure_at("ksa:146:BR-KSA-85", invoice(buyer("<cac:Contact><cbc:Telephone>0500000000</cbc:Telephone>"
                                                          "</cac:Contact><cac:Contact><cbc:Telephone/></cac:Contact>"))),
            std::make_pair(kMultipleValues, std::string("ksa:146:BR-KSA-85")));
}

}  // namespace
}  // namespace zerqana::rules::testing
