// Family 13: document references, the UUID, QR code, counter and previous hash, the VAT
// numbers, charge reasons, the cryptographic stamp, supply dates and the buyer name.
#include <gtest/gtest.h>

#include <string>

#include "field_rules_test_support.h"

namespace zerqana::rules::testing {
namespace {

// Feeds each KSA common row (family 13) small invoice and credit-note bodies and compares finding
// sites through expect_cases, or the failure kind and row through failure_at. Builders such as
// type, reference, counter and uuid each write one fragment, and kTax and kSimplified hold a tax
// and a simplified type code. Expected sites are relative path strings, with [n] selecting a later
// sibling, as in AdditionalDocumentReference[4]. Many cases pin down which values are trimmed
// before comparison and which are read raw.
std::string type(std::string_view transaction) {
  return "<cbc:InvoiceTypeCode name=\"" + std::string(transaction) + "\">388</cbc:InvoiceTypeCode>";
}
const std::string kTax = type("0100000");
const std::string kSimplified = type("0200000");

// Builds a reference with an ID and an attachment whose object has a mimeCode, text/plain by
// default. Passing "" writes an empty attribute rather than omitting it.
std::string reference(std::string_view id, std::string_view object, std::string_view mime = "text/plain") {
  return "<cac:AdditionalDocumentReference><cbc:ID>" + std::string(id) +
         "</cbc:ID><cac:Attachment><cbc:EmbeddedDocumentBinaryObject mimeCode=\"" + std::string(mime) + "\">" +
         std::string(object) + "</cbc:EmbeddedDocumentBinaryObject></cac:Attachment></cac:AdditionalDocumentReference>";
}
// Builds a reference with ID ICV and a UUID but no attachment.
std::string counter(std::string_view uuid) {
  return "<cac:AdditionalDocumentReference><cbc:ID>ICV</cbc:ID><cbc:UUID>" + std::string(uuid) +
         "</cbc:UUID></cac:AdditionalDocumentReference>";
}
std::string uuid(std::string_view value) { return "<cbc:UUID>" + std::string(value) + "</cbc:UUID>"; }

// For BR-KSA-F-06-C3 and C5, 127 characters pass and 128 fail, and a missing ID passes. For
// BR-KSA-03, an empty or missing UUID fails, on a credit note too.
TEST(KsaCommonRules, ReferenceIdsAndUuid) {
  expect_cases({
      {"ksa:001:BR-KSA-F-06-C3", invoice("<cac:OrderReference><cbc:ID>" + std::string(127, 'o') +
                                         "</cbc:ID></cac:OrderReference>"), {}},
      {"ksa:001:BR-KSA-F-06-C3", invoice("<cac:OrderReference><cbc:ID>" + std::string(128, 'o') +
                                         "</cbc:ID></cac:OrderReference>"), {""}},
      {"ksa:001:BR-KSA-F-06-C3", invoice(""), {}},
      {"ksa:003:BR-KSA-F-06-C5", invoice("<cac:ContractDocumentReference><cbc:ID>" + std::string(128, 'c') +
                                         "</cbc:ID></cac:ContractDocumentReference>"), {""}},
      {"ksa:004:BR-KSA-03", invoice(uuid("3cf5ee18-ee25-44ea-a444-2c37ba7f28be")), {}},
      {"ksa:004:BR-KSA-03", invoice(uuid("a!!!")), {}},  // only the first character is looked at
      {"ksa:004:BR-KSA-03", invoice(uuid("-x")), {}},
      {"ksa:004:BR-KSA-03", invoice(uuid(".x")), {}},
      {"ksa:004:BR-KSA-03", invoice(uuid("\xD8\xA8")), {}},  // a letter of any script
      {"ksa:004:BR-KSA-03", invoice(uuid("{3cf5ee18}")), {""}},
      {"ksa:004:BR-KSA-03", invoice(uuid(" 3cf5ee18")), {""}},
      {"ksa:004:BR-KSA-03", invoice(uuid("_3cf5ee18")), {""}},
      {"ksa:004:BR-KSA-03", invoice(uuid("")), {""}},
      {"ksa:004:BR-KSA-03", invoice(""), {""}},
      {"ksa:004:BR-KSA-03", credit_note(uuid("{")), {""}, true},
  });
  // A second UUID element aborts BR-KSA-03 with MultipleValues, and the failure names the row.
  EXPECT_EQ(failure_at("ksa:004:BR-KSA-03", invoice(uuid("a") + uuid(""))),
            std::make_pair(kMultipleValues, std::string("ksa:004:BR-KSA-03")));
  EXPECT_EQ(failure_at("ksa:001:BR-KSA-F-06-C3",
                       invoice("<cac:OrderReference><cbc:ID>1</cbc:ID><cbc:ID>2</cbc:ID></cac:OrderReference>")),
            std::make_pair(kMultipleValues, std::string("ksa:001:BR-KSA-F-06-C3")));
}

// On a simplified invoice, BR-KSA-27 needs a reference whose raw ID is QR, with mimeCode
// text/plain and non-blank content. BR-CL-KSA-14 allows 1 to 1000 characters of QR content, and a
// document without a QR passes.
TEST(KsaCommonRules, QrCode) {
  expect_cases({
      {"ksa:005:BR-KSA-27", invoice(kTax), {}},  // a tax invoice needs none
      {"ksa:005:BR-KSA-27", invoice(kSimplified + reference("QR", "AQID")), {}},
      {"ksa:005:BR-KSA-27", invoice(kSimplified + reference(" QR ", "AQID")), {""}},  // the raw ID is read too
      {"ksa:005:BR-KSA-27", invoice(kSimplified), {""}},
      {"ksa:005:BR-KSA-27", invoice(kSimplified + reference("QR", "AQID", "text/xml")), {""}},
      {"ksa:005:BR-KSA-27", invoice(kSimplified + reference("QR", " ")), {""}},
      {"ksa:005:BR-KSA-27", invoice(kSimplified + "<cac:AdditionalDocumentReference><cbc:ID>QR</cbc:ID>"
                                                  "</cac:AdditionalDocumentReference>"), {""}},
      {"ksa:006:BR-CL-KSA-14", invoice(reference("QR", std::string(1000, 'A'))), {}},
      {"ksa:006:BR-CL-KSA-14", invoice(reference("QR", std::string(1001, 'A'))), {""}},
      {"ksa:006:BR-CL-KSA-14", invoice(reference("QR", "")), {""}},
      {"ksa:006:BR-CL-KSA-14", invoice(""), {}},
  });
  // Two QR references make the content ambiguous and abort the row.
  EXPECT_EQ(failure_at("ksa:006:BR-CL-KSA-14", invoice(reference("QR", "A") + reference("QR", "B"))),
            std::make_pair(kMultipleValues, std::string("ksa:006:BR-CL-KSA-14")));
  EXPECT_EQ(failure_at("ksa:005:BR-KSA-27",
                       invoice(kSimplified + "<cac:AdditionalDocumentReference><cbc:ID>QR</cbc:ID><cbc:ID>X</cbc:ID>"
                                             "</cac:AdditionalDocumentReference>")),
            std::make_pair(kMultipleValues, std::string("ksa:005:BR-KSA-27")));
}

// BR-KSA-33 passes when any reference has a non-empty UUID. BR-KSA-34 needs ASCII digits in the
// ICV UUID, and empty or missing passes. BR-KSA-92 flags 010000001 without a contract ID or with a
// blank one. It gives no finding for 030000001 without one.
TEST(KsaCommonRules, CounterAndContract) {
  const std::string arabic_indic = "\xD9\xA1\xD9\xA2";  // U+0661 U+0662
  const auto contract = [](std::string_view id) {
    return "<cac:ContractDocumentReference><cbc:ID>" + std::string(id) + "</cbc:ID></cac:ContractDocumentReference>";
  };
  expect_cases({
      {"ksa:007:BR-KSA-33", invoice(counter("10")), {}},
      {"ksa:007:BR-KSA-33", invoice(counter("")), {""}},
      {"ksa:007:BR-KSA-33", invoice(""), {""}},
      // The counter value may sit in any reference.
      {"ksa:007:BR-KSA-33", invoice(counter("") + "<cac:AdditionalDocumentReference><cbc:ID>X</cbc:ID><cbc:UUID>1"
                                                  "</cbc:UUID></cac:AdditionalDocumentReference>"), {}},
      {"ksa:009:BR-KSA-34", invoice(counter("12")), {}},
      {"ksa:009:BR-KSA-34", invoice(""), {}},
      {"ksa:009:BR-KSA-34", invoice(counter("")), {}},
      {"ksa:009:BR-KSA-34", invoice(counter(arabic_indic)), {""}},
      {"ksa:009:BR-KSA-34", invoice(counter(" 12")), {""}},
      {"ksa:009:BR-KSA-34", invoice(counter("1a")), {""}},
      {"ksa:008:BR-KSA-92", invoice(type("010000001")), {""}},
      {"ksa:008:BR-KSA-92", invoice(type("010000001") + contract(" ")), {""}},
      {"ksa:008:BR-KSA-92", invoice(type("020000001") + contract("C-1")), {}},
      {"ksa:008:BR-KSA-92", invoice(type("010000000")), {}},
      {"ksa:008:BR-KSA-92", invoice(type("01000001")), {}},  // eight characters: no B2G position
      {"ksa:008:BR-KSA-92", invoice(type("030000001")), {}},
  });
  // Two ICV counters give the counter two values and abort BR-KSA-34.
  EXPECT_EQ(failure_at("ksa:009:BR-KSA-34", invoice(counter("1") + counter("2"))),
            std::make_pair(kMultipleValues, std::string("ksa:009:BR-KSA-34")));
}

// BR-CUSTOM-VALIDATION-01 flags equal seller and buyer VAT numbers compared as raw text, so a
// leading space makes them differ. BR-KSA-39 trims the scheme ID and needs VAT and a non-empty
// number. BR-KSA-08 accepts " 700 " and "SAG OTH" but rejects TIN, CR and no ID.
TEST(KsaCommonRules, VatNumbersAndSellerIds) {
  const auto tax_scheme = [](std::string_view number, std::string_view id = "VAT") {
    return "<cac:PartyTaxScheme><cbc:CompanyID>" + std::string(number) + "</cbc:CompanyID><cac:TaxScheme><cbc:ID>" +
           std::string(id) + "</cbc:ID></cac:TaxScheme></cac:PartyTaxScheme>";
  };
  const auto seller = [](std::string_view party) {
    return "<cac:AccountingSupplierParty><cac:Party>" + std::string(party) + "</cac:Party></cac:AccountingSupplierParty>";
  };
  const auto buyer = [](std::string_view party) {
    return "<cac:AccountingCustomerParty><cac:Party>" + std::string(party) + "</cac:Party></cac:AccountingCustomerParty>";
  };
  const auto seller_id = [](std::string_view scheme) {
    return "<cac:PartyIdentification><cbc:ID schemeID=\"" + std::string(scheme) + "\">1</cbc:ID></cac:PartyIdentification>";
  };
  expect_cases({
      {"ksa:010:BR-CUSTOM-VALIDATION-01",
       invoice(seller(tax_scheme("300000000000003")) + buyer(tax_scheme("300000000000003"))), {""}},
      {"ksa:010:BR-CUSTOM-VALIDATION-01",
       invoice(seller(tax_scheme("300000000000003")) + buyer(tax_scheme("300000000000013"))), {}},
      {"ksa:010:BR-CUSTOM-VALIDATION-01",
       invoice(seller(tax_scheme("300000000000003")) + buyer(tax_scheme(" 300000000000003"))), {}},
      {"ksa:010:BR-CUSTOM-VALIDATION-01", invoice(seller(tax_scheme("300000000000003"))), {}},
      {"ksa:011:BR-KSA-39", invoice(seller(tax_scheme("300000000000003"))), {}},
      {"ksa:011:BR-KSA-39", invoice(seller(tax_scheme("300000000000003", " VAT "))), {}},
      {"ksa:011:BR-KSA-39", invoice(seller(tax_scheme("300000000000003", "GST"))), {""}},
      {"ksa:011:BR-KSA-39", invoice(seller(tax_scheme(""))), {""}},
      {"ksa:011:BR-KSA-39", invoice(""), {""}},
      {"ksa:012:BR-KSA-08", invoice(seller(seller_id("CRN"))), {}},
      {"ksa:012:BR-KSA-08", invoice(seller(seller_id(" 700 "))), {}},
      {"ksa:012:BR-KSA-08", invoice(seller(seller_id("SAG OTH"))), {}},  // a substring of the scheme text
      {"ksa:012:BR-KSA-08", invoice(seller(seller_id("TIN"))), {""}},
      {"ksa:012:BR-KSA-08", invoice(seller(seller_id("CR"))), {""}},
      {"ksa:012:BR-KSA-08", invoice(""), {""}},
  });
  // Two seller identifications give two scheme IDs and abort BR-KSA-08 with MultipleValues.
  EXPECT_EQ(failure_at("ksa:012:BR-KSA-08", invoice(seller(seller_id("CRN") + seller_id("MOM")))),
            std::make_pair(kMultipleValues, std::string("ksa:012:BR-KSA-08")));
  // Two TaxScheme IDs abort BR-KSA-39 even though both read VAT.
  EXPECT_EQ(failure_at("ksa:011:BR-KSA-39",
                       invoice(seller("<cac:PartyTaxScheme><cbc:CompanyID>3</cbc:CompanyID><cac:TaxScheme>"
                                      "<cbc:ID>VAT</cbc:ID><cbc:ID>VAT</cbc:ID></cac:TaxScheme></cac:PartyTaxScheme>"))),
            std::make_pair(kMultipleValues, std::string("ksa:011:BR-KSA-39")));
}

// BR-KSA-61 needs a PIH reference with content and a mimeCode, so a QR alone fails. BR-KSA-68
// rejects an empty TaxCurrencyCode. BR-KSA-26 reports at the attachment for empty PIH content and
// for " PIH" with text/xml, but ignores an empty QR.
TEST(KsaCommonRules, PreviousHashAndTaxCurrency) {
  expect_cases({
      {"ksa:013:BR-KSA-61", invoice(reference("PIH", "NWZl")), {}},
      {"ksa:013:BR-KSA-61", invoice(reference("PIH", "")), {""}},
      {"ksa:013:BR-KSA-61", invoice(reference("PIH", "NWZl", "")), {""}},
      {"ksa:013:BR-KSA-61", invoice(reference("QR", "NWZl")), {""}},
      {"ksa:014:BR-KSA-68", invoice("<cbc:TaxCurrencyCode>SAR</cbc:TaxCurrencyCode>"), {}},
      {"ksa:014:BR-KSA-68", invoice("<cbc:TaxCurrencyCode/>"), {""}},
      {"ksa:051:BR-KSA-26", invoice(reference("PIH", "NWZl")), {}},
      {"ksa:051:BR-KSA-26", invoice(reference("PIH", "")), {"cac:AdditionalDocumentReference/cac:Attachment"}},
      {"ksa:051:BR-KSA-26", invoice(reference(" PIH", "NWZl", "text/xml")),
       {"cac:AdditionalDocumentReference/cac:Attachment"}},
      {"ksa:051:BR-KSA-26", invoice(reference("QR", "")), {}},
  });
}

// BR-KSA-CL-06 checks charges only: "1" counts as a charge and "false" is skipped. Lowercase aa
// and QQ fail, while ZZ, empty and absent codes pass. In the line case only the line's own charge
// is reported, not the one under Price.
TEST(KsaCommonRules, ChargeReasons) {
  const auto charge = [](std::string_view indicator, std::string_view reason) {
    return invoice("<cac:AllowanceCharge><cbc:ChargeIndicator>" + std::string(indicator) +
                   "</cbc:ChargeIndicator>" + std::string(reason) + "</cac:AllowanceCharge>");
  };
  const auto code = [](std::string_view value) {
    return "<cbc:AllowanceChargeReasonCode>" + std::string(value) + "</cbc:AllowanceChargeReasonCode>";
  };
  const std::string at = "cac:AllowanceCharge";
  expect_cases({
      {"ksa:015:BR-KSA-CL-06", charge("true", code("CAP")), {}},
      {"ksa:015:BR-KSA-CL-06", charge("true", code("CAQ")), {}},
      {"ksa:015:BR-KSA-CL-06", charge("true", code("CAPCAQ")), {}},
      {"ksa:015:BR-KSA-CL-06", charge("true", code("ZZ")), {}},  // inside ZZZ
      {"ksa:015:BR-KSA-CL-06", charge("true", code("")), {}},
      {"ksa:015:BR-KSA-CL-06", charge("true", ""), {}},
      {"ksa:015:BR-KSA-CL-06", charge("true", code("QQ")), {at}},
      {"ksa:015:BR-KSA-CL-06", charge("1", code("aa")), {at}},
      {"ksa:015:BR-KSA-CL-06", charge("false", code("QQ")), {}},  // an allowance
      {"ksa:015:BR-KSA-CL-06",
       invoice("<cac:InvoiceLine><cac:Price><cac:AllowanceCharge><cbc:ChargeIndicator>true</cbc:ChargeIndicator>" +
               code("QQ") + "</cac:AllowanceCharge></cac:Price><cac:AllowanceCharge><cbc:ChargeIndicator>true"
                            "</cbc:ChargeIndicator>" + code("QQ") + "</cac:AllowanceCharge></cac:InvoiceLine>"),
       {"cac:InvoiceLine/cac:AllowanceCharge"}},
  });
  // "yes" is not a boolean, so the row aborts with InvalidBoolean instead of treating it as an
  // allowance.
  EXPECT_EQ(failure_at("ksa:015:BR-KSA-CL-06", charge("yes", code("QQ"))),
            std::make_pair(kInvalidBoolean, std::string("ksa:015:BR-KSA-CL-06")));
  EXPECT_EQ(failure_at("ksa:015:BR-KSA-CL-06", charge("true", code("AA") + code("AB"))),
            std::make_pair(kMultipleValues, std::string("ksa:015:BR-KSA-CL-06")));
}

// BR-KSA-49 flags an EDU or HEA reason unless the buyer scheme is exactly NAT, and " NAT" fails. A
// reason with a leading space, or VATEX-SA-29, is not checked.
TEST(KsaCommonRules, NationalIdForExemptions) {
  const auto document = [](std::string_view exemption, std::string_view scheme) {
    return invoice("<cac:AccountingCustomerParty><cac:Party><cac:PartyIdentification><cbc:ID schemeID=\"" +
                   std::string(scheme) + "\">1</cbc:ID></cac:PartyIdentification></cac:Party>"
                   "</cac:AccountingCustomerParty><cac:TaxTotal><cac:TaxSubtotal><cac:TaxCategory>"
                   "<cbc:TaxExemptionReasonCode>" + std::string(exemption) + "</cbc:TaxExemptionReasonCode>"
                   "</cac:TaxCategory></cac:TaxSubtotal></cac:TaxTotal>");
  };
  const std::string at = "cac:TaxTotal/cac:TaxSubtotal/cac:TaxCategory";
  expect_cases({
      {"ksa:032:BR-KSA-49", document("VATEX-SA-EDU", "NAT"), {}},
      {"ksa:032:BR-KSA-49", document("VATEX-SA-HEA", "IQA"), {at}},
      {"ksa:032:BR-KSA-49", document("VATEX-SA-EDU", " NAT"), {at}},  // not normalised
      {"ksa:032:BR-KSA-49", document(" VATEX-SA-EDU", "IQA"), {}},
      {"ksa:032:BR-KSA-49", document("VATEX-SA-29", "IQA"), {}},
  });
}

// The referenced signature ID inside info carries surrounding spaces. The case comments show
// BR-KSA-29 still matches it after normalising.
TEST(KsaCommonRules, CryptographicStamp) {
  const std::string info =
      "<ext:UBLExtensions><ext:UBLExtension><ext:ExtensionContent><sig:UBLDocumentSignatures>"
      "<sac:SignatureInformation><cbc:ID>urn:oasis:names:specification:ubl:signature:1</cbc:ID>"
      "<sbc:ReferencedSignatureID> urn:oasis:names:specification:ubl:signature:Invoice </sbc:ReferencedSignatureID>"
      "</sac:SignatureInformation></sig:UBLDocumentSignatures></ext:ExtensionContent></ext:UBLExtension>"
      "</ext:UBLExtensions>";
  std::string spaced_info = info;
  // A replace count of 0 inserts a space before the ID instead of overwriting it.
  spaced_info.replace(spaced_info.find("urn:oasis:names:specification:ubl:signature:1"), 0, " ");
  const std::string signature =
      "<cac:Signature><cbc:ID>urn:oasis:names:specification:ubl:signature:Invoice</cbc:ID>"
      "<cbc:SignatureMethod>urn:oasis:names:specification:ubl:dsig:enveloped:xades</cbc:SignatureMethod>"
      "</cac:Signature>";
  std::string spaced_signature = signature;
  // Both inserts put a leading space into the Signature ID and the SignatureMethod, which
  // BR-KSA-30 reads raw.
  spaced_signature.replace(spaced_signature.find("urn:oasis:names:specification:ubl:signature:Invoice"), 0, " ");
  spaced_signature.replace(spaced_signature.find("urn:oasis:names:specification:ubl:dsig"), 0, " ");
  const std::string qr = reference("QR", "AQID");
  const std::string at = "cac:AdditionalDocumentReference/cac:Attachment";
  // BR-KSA-28 flags the spaced signature-information ID or an empty QR, on simplified invoices
  // only. BR-KSA-29 needs the signature information to be present. BR-KSA-30 reports once per QR
  // attachment, never for PIH, so the second QR sits in the fourth reference.
  expect_cases({
      {"ksa:052:BR-KSA-28", invoice(kSimplified + info + qr + signature), {}},
      {"ksa:052:BR-KSA-28", invoice(kSimplified + spaced_info + qr + signature), {at}},
      {"ksa:052:BR-KSA-28", invoice(kTax + spaced_info + qr + signature), {}},
      {"ksa:052:BR-KSA-28", invoice(kSimplified + info + reference("QR", "") + signature), {at}},
      {"ksa:052:BR-KSA-28", invoice(kSimplified + reference("PIH", "") + signature), {}},
      {"ksa:053:BR-KSA-29", invoice(kSimplified + info + qr + signature), {}},  // referenced ID normalised
      {"ksa:053:BR-KSA-29", invoice(kSimplified + info + qr + spaced_signature), {at}},  // signature ID raw
      {"ksa:053:BR-KSA-29", invoice(kSimplified + info + reference("QR", "") + signature), {}},
      {"ksa:053:BR-KSA-29", invoice(kSimplified + qr + signature), {at}},
      {"ksa:053:BR-KSA-29", invoice(kTax + qr), {}},
      {"ksa:054:BR-KSA-30", invoice(kSimplified + qr + signature), {}},
      {"ksa:054:BR-KSA-30", invoice(kSimplified + qr + spaced_signature), {at}},
      {"ksa:054:BR-KSA-30", invoice(kTax + qr + spaced_signature), {}},
      // One finding per attachment; the PIH attachment is never one.
      {"ksa:054:BR-KSA-30", invoice(kSimplified + qr + reference("PIH", "x") + counter("1") + qr),
       {at, "cac:AdditionalDocumentReference[4]/cac:Attachment"}},
  });
}

// BR-KSA-35 reports at LatestDeliveryDate when ActualDeliveryDate is absent or blank, and a lone
// actual date passes. BR-KSA-42 needs the buyer's registration name on tax invoices only.
TEST(KsaCommonRules, DeliveryAndBuyerName) {
  const auto delivery = [](std::string_view dates) {
    return invoice("<cac:Delivery>" + std::string(dates) + "</cac:Delivery>");
  };
  const auto buyer = [](std::string_view transaction, std::string_view name) {
    return invoice(type(transaction) + "<cac:AccountingCustomerParty><cac:Party>" + std::string(name) +
                   "</cac:Party></cac:AccountingCustomerParty>");
  };
  const std::string name = "<cac:PartyLegalEntity><cbc:RegistrationName>B</cbc:RegistrationName></cac:PartyLegalEntity>";
  expect_cases({
      {"ksa:055:BR-KSA-35", delivery("<cbc:ActualDeliveryDate>2024-01-01</cbc:ActualDeliveryDate>"
                                     "<cbc:LatestDeliveryDate>2024-01-02</cbc:LatestDeliveryDate>"), {}},
      {"ksa:055:BR-KSA-35", delivery("<cbc:LatestDeliveryDate>2024-01-02</cbc:LatestDeliveryDate>"),
       {"cac:Delivery/cbc:LatestDeliveryDate"}},
      {"ksa:055:BR-KSA-35", delivery("<cbc:ActualDeliveryDate> </cbc:ActualDeliveryDate>"
                                     "<cbc:LatestDeliveryDate>2024-01-02</cbc:LatestDeliveryDate>"),
       {"cac:Delivery/cbc:LatestDeliveryDate"}},
      {"ksa:055:BR-KSA-35", delivery("<cbc:ActualDeliveryDate>2024-01-01</cbc:ActualDeliveryDate>"), {}},
      {"ksa:059:BR-KSA-42", buyer("0200000", ""), {}},
      {"ksa:059:BR-KSA-42", buyer("0100000", ""), {"cac:AccountingCustomerParty/cac:Party"}},
      {"ksa:059:BR-KSA-42", buyer("0100000", name), {}},
  });
}

}  // namespace
}  // namespace zerqana::rules::testing
