// The reader of finalized invoice documents: the field readers on their own, then whole
// documents made from one small handmade invoice with one change each, then files and the
// authority's signed samples.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "invoice/xml/lexical.h"
#include "invoice/xml/parse/field_readers.h"
#include "invoice/xml/parse/document_file.h"
#include "invoice/xml/parse/finalized_reader.h"
#include "invoice/xml/parse/invoice_fields.h"
#include "support/xml_samples.h"

namespace zerqana::xml::parse {
namespace {

using invoice::InvoiceSubType;
using invoice::InvoiceType;

// Parses a decimal literal and dereferences the result unchecked; callers pass only valid
// literals.
Decimal dec(std::string_view text) { return *Decimal::from_str(text); }

// Turns success into "<ok>" so that one EXPECT_EQ can check either outcome. A case expecting a
// message that is read without error then shows "<ok>" in the failure.
template <class T>
std::string message_of(const Result<T, ParseError>& r) {
  return r ? std::string("<ok>") : r.error().to_string();
}

// ---- Text, decimal and amount readers ------------------------------------------------

TEST(FieldReaders, TextOptionalTrimsUnicodeWhiteSpaceAndDropsBlanks) {
  // Absence, an empty text and a text of only white space all give nullopt; anything else is
  // trimmed.
  EXPECT_EQ(text_optional(std::nullopt), std::nullopt);
  EXPECT_EQ(text_optional(std::string("")), std::nullopt);
  // The no-break space and the ideographic space count as white space, as well as the ASCII space,
  // tab and newline.
  EXPECT_EQ(text_optional(std::string(" \t\n\u00A0\u3000")), std::nullopt);
  EXPECT_EQ(text_optional(std::string("\u00A0 a b \n")), "a b");
  // ZERO WIDTH SPACE is not white space: kept.
  EXPECT_EQ(text_optional(std::string("\u200B")), "\u200B");
}

TEST(FieldReaders, RequiredReadersNameTheField) {
  // A missing value and a blank value give the same "Missing required field" message, naming the
  // field passed in.
  EXPECT_EQ(message_of(text_required(std::nullopt, "ID")), "Missing required field: ID");
  EXPECT_EQ(message_of(text_required(std::string("  "), "ID")), "Missing required field: ID");
  EXPECT_EQ(*text_required(std::string(" x "), "ID"), "x");
  // The decimal reader treats blank as missing. It refuses exponent notation and shows the trimmed
  // text in the message.
  EXPECT_EQ(message_of(decimal_required(std::string(" "), "VatRate")), "Missing required field: VatRate");
  EXPECT_EQ(message_of(decimal_required(std::string(" 1e3 "), "VatRate")), "Invalid value for VatRate: 1e3");
  // The value " 15.00 " is trimmed and compares equal to 15, so equality here does not depend on
  // trailing zeros.
  EXPECT_EQ(*decimal_required(std::string(" 15.00 "), "VatRate"), dec("15"));
  // Texts the model keeps as given are read as written: only absence is missing, and for
  // the texts the builder refuses when blank, blankness too.
  EXPECT_EQ(message_of(text_as_written(std::nullopt, "SellerStreet")), "Missing required field: SellerStreet");
  // text_as_written accepts an empty text and keeps white space untouched; only absence is
  // refused.
  EXPECT_EQ(*text_as_written(std::string(""), "SellerStreet"), "");
  EXPECT_EQ(*text_as_written(std::string(" a\n"), "SellerStreet"), " a\n");
  // text_nonblank refuses a text of white space, the no-break space included, but returns an
  // accepted text untrimmed.
  EXPECT_EQ(message_of(text_nonblank(std::string(" \u00A0"), "ID")), "Missing required field: ID");
  EXPECT_EQ(*text_nonblank(std::string(" x "), "ID"), " x ");
}

TEST(FieldReaders, CheckAmount) {
  struct Case {
    std::string_view text;
    std::string_view expected;
    std::string_view message;  // empty: accepted
  };
  // A text that does not parse gives "Invalid value for X: text". A parsed value that differs from
  // the expected one gives "supplied ..., expected ...", with both values in shortest form, such
  // as 100 instead of 100.00. The "-0.00" and "10.5" cases pass because they equal 0 and 10.50 and
  // use at most two decimals.
  const Case cases[] = {
      {"100.00", "100", ""},
      {"10.5", "10.50", ""},
      {"-0.00", "0", ""},
      {"100.001", "100", "Invalid value for TaxExclusiveAmount: supplied 100.001, expected 100"},
      // More than two decimals is refused even when numerically equal after rounding.
      {"100.000001", "100", "Invalid value for TaxExclusiveAmount: supplied 100.000001, expected 100"},
      {"99.99", "100", "Invalid value for TaxExclusiveAmount: supplied 99.99, expected 100"},
      {"1,00", "1", "Invalid value for TaxExclusiveAmount: 1,00"},
      {"", "1", "Invalid value for TaxExclusiveAmount: "},
  };
  for (const Case& c : cases) {
    auto r = check_amount("TaxExclusiveAmount", c.text, dec(c.expected));
    // An empty string stands for success, so accepted and refused cases share one comparison.
    EXPECT_EQ(r ? std::string() : r.error().to_string(), c.message) << c.text;
  }
}

TEST(FieldReaders, BytesToString) {
  // Valid UTF-8 such as a two-byte sequence passes through unchanged, and an empty input gives an
  // empty string.
  EXPECT_EQ(bytes_to_string("caf\xC3\xA9"), "caf\xC3\xA9");
  EXPECT_EQ(bytes_to_string(""), "");
  // A lone lead byte and an encoded surrogate are both refused with nullopt, not replaced.
  EXPECT_EQ(bytes_to_string("\xC3"), std::nullopt);
  EXPECT_EQ(bytes_to_string("\xED\xA0\x80"), std::nullopt);  // a surrogate
}

TEST(FieldReaders, IssueDateTime) {
  struct Case {
    std::string_view date;
    std::string_view time;
    std::string_view result;  // the canonical text, or the failure message
  };
  // The date and time are joined as dateTtimeZ. Single-digit parts are padded, so 2024-1-5 with
  // 9:5:3 gives 2024-01-05T09:05:03Z. Time faults name IssueTime and show the time text. Date
  // faults name IssueDateTime and show the joined text. The leap day 2024-02-29 is accepted, while
  // 2023-02-29 and 2024-02-30 are out of range.
  const Case cases[] = {
      {"2024-01-15", "10:30:00", "2024-01-15T10:30:00Z"},
      {"2024-1-5", "9:5:3", "2024-01-05T09:05:03Z"},
      {"2024-02-29", "23:59:59", "2024-02-29T23:59:59Z"},
      {"2024-01-15", "25:00:00", "Invalid value for IssueTime: 25:00:00 (ParseError(OutOfRange))"},
      {"2024-01-15", "10:30:00.5", "Invalid value for IssueTime: 10:30:00.5 (ParseError(TooLong))"},
      {"2024-01-15", "10:30:00Z", "Invalid value for IssueTime: 10:30:00Z (ParseError(TooLong))"},
      {"2024-01-15", "10:30", "Invalid value for IssueTime: 10:30 (ParseError(TooShort))"},
      {"2024-01-15", "ab:30:00", "Invalid value for IssueTime: ab:30:00 (ParseError(Invalid))"},
      {"2024-02-30", "10:30:00",
       "Invalid value for IssueDateTime: 2024-02-30T10:30:00Z (ParseError(OutOfRange))"},
      {"2023-02-29", "10:30:00",
       "Invalid value for IssueDateTime: 2023-02-29T10:30:00Z (ParseError(OutOfRange))"},
      {"15/01/2024", "10:30:00",
       "Invalid value for IssueDateTime: 15/01/2024T10:30:00Z (ParseError(Invalid))"},
      // The time is written again before joining, so it is the date that is refused here.
      {"2024-01-15T00:00:00", "10:30:00",
       "Invalid value for IssueDateTime: 2024-01-15T00:00:00T10:30:00Z (ParseError(Invalid))"},
  };
  for (const Case& c : cases) {
    auto r = parse_datetime(c.date, c.time);
    // Compares the canonical text on success, or the failure message on error, with the same
    // expected column.
    EXPECT_EQ(r ? *r : r.error().to_string(), c.result) << c.date << " " << c.time;
  }
}

TEST(FieldReaders, SigningPieces) {
  // The message carries the text as given together with the fault kind, in its debug form.
  EXPECT_EQ(signing_time_error("2024-01-15 10:30", invoice::DateTimeFault::Invalid).to_string(),
            "Invalid value for SigningTime: 2024-01-15 10:30 (ParseError(Invalid))");

  // Four references: one to another URI, one whose URI starts with a space, and two exact matches
  // with Id b and c. The expected result is b, the first exact match; the URI with a leading space
  // is not treated as a match.
  const std::string text =
      R"(<r xmlns:ds="http://www.w3.org/2000/09/xmldsig#"><ds:Reference URI="#other"/>)"
      R"(<ds:Reference URI=" #xadesSignedProperties"/><ds:Reference Id="b" URI="#xadesSignedProperties"/>)"
      R"(<ds:Reference Id="c" URI="#xadesSignedProperties"/></r>)";
  // Parses with the standard limits. The namespace prefix ds is bound on the root, so the lookups
  // by namespace below find the Reference elements.
  auto doc = lexical::document_with_limits(text, XmlLimits::standard());
  ASSERT_TRUE(doc);
  nav::Element root(*doc, doc->document_element());
  nav::Element found = signed_properties_reference(root.children(ns::kDs, "Reference"));
  ASSERT_TRUE(found);
  EXPECT_EQ(found.attribute("Id"), "b");
  // With no matching element at all, the result converts to false.
  EXPECT_FALSE(signed_properties_reference(root.children(ns::kDs, "Object")));
}

// ---- Invoice type --------------------------------------------------------------------

TEST(FieldReaders, InvoiceType) {
  const invoice::OriginalInvoiceRef ref{"INV-0", std::nullopt, std::nullopt};
  // Code 0100000 with 388 reads as a standard tax invoice. The reference and reason passed in are
  // dropped because a tax invoice carries neither.
  auto standard = parse_invoice_type("0100000", "388", ref, "why");
  ASSERT_TRUE(standard);
  EXPECT_EQ(*standard, InvoiceType::tax_invoice(InvoiceSubType::Standard));  // reference and reason dropped
  // 0211111 with 386 gives a simplified prepayment. The flag digits after the first two do not
  // change the type.
  EXPECT_EQ(*parse_invoice_type("0211111", "386", std::nullopt, ""), InvoiceType::prepayment(InvoiceSubType::Simplified));

  struct Refused {
    std::string_view code;
    std::string_view type;
    std::string_view message;
  };
  // The name must be exactly seven digits, starting 01 or 02, with only 0 or 1 in the flag
  // positions. The type code must match exactly, so 389 and 0388 are refused. Credit notes (381)
  // and debit notes (383) need a reference, and without one the message names BillingReference.
  const Refused refused[] = {
      {"0300000", "388", "Invalid value for InvoiceTypeCode@name: 0300000"},
      {"0000000", "388", "Invalid value for InvoiceTypeCode@name: 0000000"},
      {"010000", "388", "Invalid value for InvoiceTypeCode@name: 010000"},
      {"01000000", "388", "Invalid value for InvoiceTypeCode@name: 01000000"},
      {"01000a0", "388", "Invalid value for InvoiceTypeCode@name: 01000a0"},
      {"0100020", "388", "Invalid value for InvoiceTypeCode@name: 0100020"},
      {"0100000", "389", "Invalid value for InvoiceTypeCode: 389"},
      {"0100000", "0388", "Invalid value for InvoiceTypeCode: 0388"},
      {"0100000", "381", "Missing required field: BillingReference"},
      {"0200000", "383", "Missing required field: BillingReference"},
  };
  for (const Refused& c : refused) {
    EXPECT_EQ(message_of(parse_invoice_type(c.code, c.type, std::nullopt, "")), c.message) << c.code << " " << c.type;
  }

  // A blank reason is kept as it is: the writer leaves it out, and reading must too.
  auto blank_reason = parse_invoice_type("0100000", "381", ref, " \n ");
  ASSERT_TRUE(blank_reason);
  EXPECT_EQ(*blank_reason->reason(), " \n ");
  EXPECT_EQ(blank_reason->kind(), InvoiceType::CreditNote);
  auto kept_reason = parse_invoice_type("0200000", "383", ref, " price change ");
  ASSERT_TRUE(kept_reason);
  EXPECT_EQ(*kept_reason->reason(), " price change ");
  EXPECT_EQ(kept_reason->sub_type(), InvoiceSubType::Simplified);
  // The reference passed in becomes the note's original invoice, unchanged.
  EXPECT_EQ(*kept_reason->original(), ref);
}

// ---- Whole documents -----------------------------------------------------------------

// One small standard invoice: one line 2 x 50 at S 15, totals 100 / 15 / 115. The markers
// (comments, which the reader never sees) are where the cases put their additions.
constexpr std::string_view kHead = R"(<?xml version="1.0" encoding="UTF-8"?>
<Invoice xmlns="urn:oasis:names:specification:ubl:schema:xsd:Invoice-2" xmlns:cac="urn:oasis:names:specification:ubl:schema:xsd:CommonAggregateComponents-2" xmlns:cbc="urn:oasis:names:specification:ubl:schema:xsd:CommonBasicComponents-2">
  <cbc:ProfileID>reporting:1.0</cbc:ProfileID>
  <cbc:ID>INV-1</cbc:ID>
  <cbc:UUID>3cf5ee18-ee25-44ea-a444-2c37ba7f28be</cbc:UUID>
  <cbc:IssueDate>2024-01-15</cbc:IssueDate>
  <cbc:IssueTime>10:30:00</cbc:IssueTime>
  <cbc:InvoiceTypeCode name="0100000">388</cbc:InvoiceTypeCode><!--NOTE-->
  <cbc:DocumentCurrencyCode>SAR</cbc:DocumentCurrencyCode>
  <cbc:TaxCurrencyCode>SAR</cbc:TaxCurrencyCode><!--BILLING-->
  <cac:AdditionalDocumentReference><cbc:ID>ICV</cbc:ID><cbc:UUID>42</cbc:UUID></cac:AdditionalDocumentReference>
  <cac:AdditionalDocumentReference><cbc:ID>PIH</cbc:ID><cac:Attachment><cbc:EmbeddedDocumentBinaryObject mimeCode="text/plain">NWZlY2ViNjZmZmM4NmYzOGQ5NTI3ODZjNmQ2OTZjNzljMmRiYzIzOWRkNGU5MWI0NjcyOWQ3M2EyN2ZiNTdlOQ==</cbc:EmbeddedDocumentBinaryObject></cac:Attachment></cac:AdditionalDocumentReference>
  <cac:AccountingSupplierParty>
    <cac:Party>
      <cac:PartyIdentification><cbc:ID schemeID="CRN">1010010000</cbc:ID></cac:PartyIdentification>
      <cac:PostalAddress>
        <cbc:StreetName>King Fahd Road</cbc:StreetName>
        <cbc:BuildingNumber>1234</cbc:BuildingNumber>
        <cbc:CitySubdivisionName>Olaya</cbc:CitySubdivisionName>
        <cbc:CityName>Riyadh</cbc:CityName>
        <cbc:PostalZone>12345</cbc:PostalZone>
        <cac:Country><cbc:IdentificationCode>SA</cbc:IdentificationCode></cac:Country>
      </cac:PostalAddress>
      <cac:PartyTaxScheme><cbc:CompanyID>300000000000003</cbc:CompanyID><cac:TaxScheme><cbc:ID>VAT</cbc:ID></cac:TaxScheme></cac:PartyTaxScheme>
      <cac:PartyLegalEntity><cbc:RegistrationName>Seller Co</cbc:RegistrationName></cac:PartyLegalEntity>
    </cac:Party>
  </cac:AccountingSupplierParty>
  <cac:AccountingCustomerParty><cac:Party/></cac:AccountingCustomerParty>
  <cac:PaymentMeans><cbc:PaymentMeansCode>10</cbc:PaymentMeansCode></cac:PaymentMeans><!--ADJUSTMENTS-->
)";
// There are two tax totals. The first states only the amount. The second holds the single S 15
// subtotal: taxable 100 and tax 15. The TAXTOTALS marker is where cases append further tax totals.
constexpr std::string_view kTaxTotals = R"(  <cac:TaxTotal><cbc:TaxAmount currencyID="SAR">15.00</cbc:TaxAmount></cac:TaxTotal>
  <cac:TaxTotal>
    <cbc:TaxAmount currencyID="SAR">15.00</cbc:TaxAmount>
    <cac:TaxSubtotal>
      <cbc:TaxableAmount currencyID="SAR">100.00</cbc:TaxableAmount>
      <cbc:TaxAmount currencyID="SAR">15.00</cbc:TaxAmount>
      <cac:TaxCategory><cbc:ID>S</cbc:ID><cbc:Percent>15</cbc:Percent></cac:TaxCategory>
    </cac:TaxSubtotal>
  </cac:TaxTotal><!--TAXTOTALS-->
)";
// The stated totals are 100 before tax and 115 with tax. The allowance, charge, prepaid and
// rounding amounts are zero, so payable is 115 − 0 + 0 = 115.
constexpr std::string_view kMonetary = R"(  <cac:LegalMonetaryTotal>
    <cbc:LineExtensionAmount currencyID="SAR">100.00</cbc:LineExtensionAmount>
    <cbc:TaxExclusiveAmount currencyID="SAR">100.00</cbc:TaxExclusiveAmount>
    <cbc:TaxInclusiveAmount currencyID="SAR">115.00</cbc:TaxInclusiveAmount>
    <cbc:AllowanceTotalAmount currencyID="SAR">0.00</cbc:AllowanceTotalAmount>
    <cbc:ChargeTotalAmount currencyID="SAR">0.00</cbc:ChargeTotalAmount>
    <cbc:PrepaidAmount currencyID="SAR">0.00</cbc:PrepaidAmount>
    <cbc:PayableRoundingAmount currencyID="SAR">0.00</cbc:PayableRoundingAmount>
    <cbc:PayableAmount currencyID="SAR">115.00</cbc:PayableAmount>
  </cac:LegalMonetaryTotal>
)";
// The line is 2 × 50 = 100 at S 15, so its tax is 15. The RoundingAmount 115 is the line amount
// plus its tax, which the reader checks as the line gross amount.
constexpr std::string_view kLine = R"(  <cac:InvoiceLine>
    <cbc:ID>1</cbc:ID>
    <cbc:InvoicedQuantity unitCode="PCE">2</cbc:InvoicedQuantity>
    <cbc:LineExtensionAmount currencyID="SAR">100.00</cbc:LineExtensionAmount>
    <cac:TaxTotal><cbc:TaxAmount currencyID="SAR">15.00</cbc:TaxAmount><cbc:RoundingAmount currencyID="SAR">115.00</cbc:RoundingAmount></cac:TaxTotal>
    <cac:Item><cbc:Name>Widget</cbc:Name><cac:ClassifiedTaxCategory><cbc:ID>S</cbc:ID><cbc:Percent>15</cbc:Percent></cac:ClassifiedTaxCategory></cac:Item>
    <cac:Price><cbc:PriceAmount currencyID="SAR">50</cbc:PriceAmount></cac:Price>
  </cac:InvoiceLine>
)";
constexpr std::string_view kTail = "</Invoice>";

// Joins the parts in the writer's order: head, tax totals, monetary totals, line, tail. Edits made
// to the result therefore hit the first matching text in that order.
std::string base_document() {
  return std::string(kHead) + std::string(kTaxTotals) + std::string(kMonetary) + std::string(kLine) +
         std::string(kTail);
}

// The document without its stated totals (neither tax totals nor monetary totals): only the
// fields and lines are read and built.
std::string untotalled_document() { return std::string(kHead) + std::string(kLine) + std::string(kTail); }

// Replaces the first occurrence of `from`, which must be there.
std::string replaced(std::string text, std::string_view from, std::string_view to) {
  // Throwing when the text is absent makes a stale edit fail the test, instead of silently
  // checking the unedited document.
  const auto at = text.find(from);
  if (at == std::string::npos) throw std::invalid_argument("no '" + std::string(from) + "' in the document");
  text.replace(at, from.size(), to);
  return text;
}

struct Edit {
  std::string_view from;
  std::string_view to;
};

// Applies the edits in order, each to the result of the previous one and each only to its first
// match. An earlier edit can therefore change what a later one finds.
std::string edited(std::string text, std::initializer_list<Edit> edits) {
  for (const Edit& e : edits) text = replaced(std::move(text), e.from, e.to);
  return text;
}

// An allowance (false) or charge (true) with its category and rate.
std::string adjustment(std::string_view indicator, std::string_view amount, std::string_view category,
                       std::string_view rate, std::string_view reason = "") {
  // The indicator text is inserted as given, so cases can write true, 1, false, 0 or an invalid
  // form such as True.
  std::string out = "<cac:AllowanceCharge><cbc:ChargeIndicator>" + std::string(indicator) + "</cbc:ChargeIndicator>";
  // An empty reason leaves the reason element out entirely, which the reader must treat as no
  // reason.
  if (!reason.empty()) out += "<cbc:AllowanceChargeReason>" + std::string(reason) + "</cbc:AllowanceChargeReason>";
  out += "<cbc:Amount currencyID=\"SAR\">" + std::string(amount) + "</cbc:Amount><cac:TaxCategory><cbc:ID>" +
         std::string(category) + "</cbc:ID><cbc:Percent>" + std::string(rate) +
         "</cbc:Percent></cac:TaxCategory></cac:AllowanceCharge>";
  return out;
}

// The markers are XML comments in kHead, so a document that keeps them still parses the same.
constexpr std::string_view kAdjustments = "<!--ADJUSTMENTS-->";
constexpr std::string_view kBilling = "<!--BILLING-->";
constexpr std::string_view kNote = "<!--NOTE-->";
// This reference has an id and an issue date but no UUID, so a credit note read with it has no
// original UUID.
constexpr std::string_view kBillingReference =
    "<cac:BillingReference><cac:InvoiceDocumentReference><cbc:ID>INV-0</cbc:ID>"
    "<cbc:IssueDate>2024-01-01</cbc:IssueDate></cac:InvoiceDocumentReference></cac:BillingReference>";

TEST(FinalizedReader, BaseDocumentReadsBack) {
  auto read = parse_finalized_invoice_xml(base_document());
  ASSERT_TRUE(read) << read.error().to_string();
  const auto& data = read->data();
  EXPECT_EQ(data.id, "INV-1");
  EXPECT_EQ(data.issue_datetime.as_str(), "2024-01-15T10:30:00Z");
  EXPECT_EQ(data.currency.as_str(), "SAR");
  // The counter comes from the UUID element of the ICV reference, which holds 42 in the base
  // document.
  EXPECT_EQ(data.invoice_counter, 42u);
  EXPECT_EQ(data.invoice_type, InvoiceType::tax_invoice(InvoiceSubType::Standard));
  EXPECT_EQ(data.flags.bits(), 0);
  EXPECT_EQ(data.seller.name(), "Seller Co");
  EXPECT_EQ(data.seller.vat_id().as_str(), "300000000000003");
  ASSERT_TRUE(data.seller.other_id());
  // The seller's other id is the PartyIdentification ID together with its schemeID attribute.
  EXPECT_EQ(*data.seller.other_id(), (invoice::OtherId{"1010010000", "CRN"}));
  // The country is written as SA but stored and returned as SAU.
  EXPECT_EQ(data.seller.address().country_code.as_str(), "SAU");
  EXPECT_EQ(data.seller.address().district, "Olaya");
  // With no AdditionalStreetName element, the additional street is nullopt rather than empty.
  EXPECT_EQ(data.seller.address().additional_street, std::nullopt);
  // An empty Party inside the customer party gives no buyer.
  EXPECT_FALSE(data.buyer);
  EXPECT_FALSE(data.note);
  ASSERT_EQ(data.line_items.size(), 1u);
  EXPECT_EQ(data.line_items[0].unit_code, "PCE");
  EXPECT_EQ(data.line_items[0].vat_amount, dec("15"));
  const auto& totals = read->totals();
  EXPECT_EQ(totals.tax_inclusive, dec("115"));
  EXPECT_EQ(totals.payable_amount, dec("115"));
  ASSERT_EQ(totals.vat_breakdowns.size(), 1u);
  EXPECT_EQ(totals.vat_breakdowns[0].tax_amount, dec("15"));
}

// Documents that fail, each made from the base document by a few edits.
TEST(FinalizedReader, RefusedDocuments) {
  // Each case is one edited document and the exact message its read must produce.
  struct Case {
    std::string_view name;
    std::string document;
    std::string_view message;
  };
  const std::string base = base_document();
  // A credit note with a billing reference, so the later case can change only the reference's
  // issue date.
  const std::string credit_base = edited(base, {{">388<", ">381<"}, {kBilling, kBillingReference}});
  // A copy of the line with category SS, appended before the closing root tag as a second line.
  // The failure therefore comes from the line reader, not from the document category, which the
  // first line provides.
  const std::string line2_ss =
      replaced(std::string(kLine), "<cbc:ID>S</cbc:ID>", "<cbc:ID>SS</cbc:ID>");
  // A CreditNote root or a root outside the invoice namespace fails on ID first, because no field
  // is found there. Refusals of the first line's category name VatCategory, and a document with no
  // lines reports VatCategory missing. Type, code and reference faults name their own fields.
  const Case cases[] = {
      {"credit note root",
       edited(base, {{"<Invoice xmlns=\"urn:oasis:names:specification:ubl:schema:xsd:Invoice-2\"",
                      "<CreditNote xmlns=\"urn:oasis:names:specification:ubl:schema:xsd:CreditNote-2\""},
                     {"</Invoice>", "</CreditNote>"}}),
       "Missing required field: ID"},
      {"root outside the invoice namespace",
       replaced(base, " xmlns=\"urn:oasis:names:specification:ubl:schema:xsd:Invoice-2\"", ""),
       "Missing required field: ID"},
      {"not XML", "<Invoice>", "XML parse error: InvalidXml(\"unclosed element\")"},
      {"blank id", replaced(base, "<cbc:ID>INV-1</cbc:ID>", "<cbc:ID> \u00A0</cbc:ID>"), "Missing required field: ID"},
      {"no transaction code", replaced(base, " name=\"0100000\"", ""), "Missing required field: InvoiceTypeCode@name"},
      {"no payment means code", replaced(base, "<cbc:PaymentMeansCode>10</cbc:PaymentMeansCode>", ""),
       "Missing required field: PaymentMeansCode"},
      {"issue time with fraction", replaced(base, "10:30:00<", "10:30:00.5<"),
       "Invalid value for IssueTime: 10:30:00.5 (ParseError(TooLong))"},
      {"impossible issue date", replaced(base, "2024-01-15<", "2024-02-30<"),
       "Invalid value for IssueDateTime: 2024-02-30T10:30:00Z (ParseError(OutOfRange))"},
      {"unknown currency", edited(base, {{">SAR</cbc:DocumentCurrencyCode>", "> ZZZ </cbc:DocumentCurrencyCode>"}}),
       "Invalid value for DocumentCurrencyCode: ZZZ"},
      {"type code 389", replaced(base, ">388<", ">389<"), "Invalid value for InvoiceTypeCode: 389"},
      {"transaction code 03", replaced(base, "0100000", "0300000"), "Invalid value for InvoiceTypeCode@name: 0300000"},
      {"credit note without billing reference", replaced(base, ">388<", ">381<"),
       "Missing required field: BillingReferenceID"},
      {"billing reference issue date", replaced(credit_base, "2024-01-01", "2024-02-30"),
       "Invalid value for BillingReferenceIssueDate: Invalid invoice date: 2024-02-30"},
      {"no seller name", replaced(base, "<cbc:RegistrationName>Seller Co</cbc:RegistrationName>", ""),
       "Missing required field: SellerName"},
      {"no seller VAT", replaced(base, "<cbc:CompanyID>300000000000003</cbc:CompanyID>", ""),
       "Missing required field: SellerVAT"},
      {"no street", replaced(base, "<cbc:StreetName>King Fahd Road</cbc:StreetName>", ""),
       "Missing required field: SellerStreet"},
      {"no building number", replaced(base, "<cbc:BuildingNumber>1234</cbc:BuildingNumber>", ""),
       "Missing required field: SellerBuildingNumber"},
      {"no city", replaced(base, "<cbc:CityName>Riyadh</cbc:CityName>", ""), "Missing required field: SellerCity"},
      {"no postal code", replaced(base, "<cbc:PostalZone>12345</cbc:PostalZone>", ""),
       "Missing required field: SellerPostalCode"},
      {"no country", replaced(base, "<cbc:IdentificationCode>SA</cbc:IdentificationCode>", ""),
       "Missing required field: SellerCountry"},
      {"unknown country", replaced(base, ">SA<", "> xx <"), "Invalid value for SellerCountry: xx"},
      {"no PIH", replaced(base, "<cbc:ID>PIH</cbc:ID>", "<cbc:ID>PIX</cbc:ID>"), "Missing required field: PIH"},
      {"lower-case document category", replaced(base, "<cbc:ID>S</cbc:ID><cbc:Percent>15</cbc:Percent></cac:Classified",
                                                "<cbc:ID>s</cbc:ID><cbc:Percent>15</cbc:Percent></cac:Classified"),
       "Invalid value for VatCategory: s"},
      {"second line category SS", replaced(base, "</Invoice>", line2_ss + "</Invoice>"),
       "Invalid value for LineVatCategory: SS"},
      {"no lines", std::string(kHead) + std::string(kTail), "Missing required field: VatCategory"},
      {"line without id", replaced(base, "<cbc:ID>1</cbc:ID>", ""), "Missing required field: LineID"},
      {"line with blank name", replaced(base, ">Widget<", ">  <"), "Missing required field: LineName"},
      {"line without unit code", replaced(base, " unitCode=\"PCE\"", ""),
       "Missing required field: InvoicedQuantity@unitCode"},
      {"line with blank unit code", replaced(base, " unitCode=\"PCE\"", " unitCode=\" \""),
       "Missing required field: InvoicedQuantity@unitCode"},
      {"line without price", replaced(base, "<cbc:PriceAmount currencyID=\"SAR\">50</cbc:PriceAmount>", ""),
       "Missing required field: PriceAmount"},
      {"line without VAT", replaced(base, "<cac:TaxTotal><cbc:TaxAmount currencyID=\"SAR\">15.00</cbc:TaxAmount><cbc:R",
                                    "<cac:TaxTotal><cbc:R"),
       "Missing required field: LineTaxAmount"},
      {"line quantity not a number", replaced(base, ">2</cbc:InvoicedQuantity>", ">two</cbc:InvoicedQuantity>"),
       "Invalid value for InvoicedQuantity: two"},
      {"line amount 10.005",
       replaced(base, ">100.00</cbc:LineExtensionAmount>\n    <cac:TaxTotal>", ">10.005</cbc:LineExtensionAmount>\n    <cac:TaxTotal>"),
       "Invalid value for LineItem: amounts require at most two decimals"},
      {"line amount off by one cent",
       replaced(base, ">100.00</cbc:LineExtensionAmount>\n    <cac:TaxTotal>", ">99.99</cbc:LineExtensionAmount>\n    <cac:TaxTotal>"),
       "Invalid value for LineExtensionAmount: supplied 99.99, expected 100"},
      {"line gross amount", replaced(base, ">115.00</cbc:RoundingAmount>", ">115.01</cbc:RoundingAmount>"),
       "Invalid value for LineGrossAmount: supplied 115.01, expected 115"},
      {"ICV negative", replaced(base, "<cbc:UUID>42</cbc:UUID>", "<cbc:UUID>-5</cbc:UUID>"), "Invalid value for ICV: -5"},
      {"ICV decimal", replaced(base, "<cbc:UUID>42</cbc:UUID>", "<cbc:UUID>1.0</cbc:UUID>"), "Invalid value for ICV: 1.0"},
      {"ICV beyond 64 bits", replaced(base, "<cbc:UUID>42</cbc:UUID>", "<cbc:UUID>18446744073709551616</cbc:UUID>"),
       "Invalid value for ICV: 18446744073709551616"},
      {"ICV plus only", replaced(base, "<cbc:UUID>42</cbc:UUID>", "<cbc:UUID>+</cbc:UUID>"), "Invalid value for ICV: +"},
      {"stated TaxExclusiveAmount", replaced(base, ">100.00</cbc:TaxExclusiveAmount>", ">100.001</cbc:TaxExclusiveAmount>"),
       "Invalid value for TaxExclusiveAmount: supplied 100.001, expected 100"},
      {"stated allowance total", replaced(base, ">0.00</cbc:AllowanceTotalAmount>", ">1.00</cbc:AllowanceTotalAmount>"),
       "Invalid value for AllowanceTotalAmount: supplied 1, expected 0"},
      {"stated tax amount", replaced(base, "<cbc:TaxAmount currencyID=\"SAR\">15.00</cbc:TaxAmount></cac:TaxTotal>",
                                     "<cbc:TaxAmount currencyID=\"SAR\">15.10</cbc:TaxAmount></cac:TaxTotal>"),
       "Invalid value for TaxAmount: supplied 15.1, expected 15"},
      {"unknown subtotal", replaced(base, "<cbc:ID>S</cbc:ID><cbc:Percent>15</cbc:Percent></cac:TaxCategory>",
                                    "<cbc:ID>S</cbc:ID><cbc:Percent>5.0</cbc:Percent></cac:TaxCategory>"),
       "Invalid value for TaxSubtotal: unknown category/rate S/5"},
      {"duplicate subtotal across tax totals",
       replaced(base, "<!--TAXTOTALS-->",
                "<cac:TaxTotal><cbc:TaxAmount currencyID=\"SAR\">15.00</cbc:TaxAmount><cac:TaxSubtotal>"
                "<cbc:TaxableAmount currencyID=\"SAR\">100.00</cbc:TaxableAmount><cbc:TaxAmount currencyID=\"SAR\">15.00</cbc:TaxAmount>"
                "<cac:TaxCategory><cbc:ID>S</cbc:ID><cbc:Percent>15.00</cbc:Percent></cac:TaxCategory></cac:TaxSubtotal></cac:TaxTotal>"),
       "Invalid value for TaxSubtotal: duplicate category/rate"},
      {"subtotal taxable amount", replaced(base, ">100.00</cbc:TaxableAmount>", ">100.50</cbc:TaxableAmount>"),
       "Invalid value for TaxableAmount: supplied 100.5, expected 100"},
      {"negative prepaid", replaced(base, ">0.00</cbc:PrepaidAmount>", ">-1</cbc:PrepaidAmount>"),
       "Invalid value for PrepaidAmount: -1"},
      {"prepaid with three decimals", replaced(base, ">0.00</cbc:PrepaidAmount>", ">0.001</cbc:PrepaidAmount>"),
       "Invalid value for PrepaidAmount: 0.001"},
      {"prepaid not a number", replaced(base, ">0.00</cbc:PrepaidAmount>", ">abc</cbc:PrepaidAmount>"),
       "expected decimal notation with digits before and after any decimal point"},
      {"payable without the prepaid amount", replaced(base, ">0.00</cbc:PrepaidAmount>", ">50</cbc:PrepaidAmount>"),
       "Invalid value for PayableAmount: supplied 115, expected 65"},
  };
  for (const Case& c : cases) {
    // Line refusals separate amounts with more than two decimals from amounts that differ by a
    // cent. A counter of 2^64, 1.0 or a bare + is refused. For prepaid 50, payable must be 115 −
    // 50 = 65.
    EXPECT_EQ(message_of(parse_finalized_invoice_xml(c.document)), c.message) << c.name;
  }
}

TEST(FinalizedReader, AcceptedVariants) {
  const std::string base = base_document();

  // Only cbc:PayableAmount stated, equal to the tax-inclusive amount.
  const std::string only_payable = std::string(kHead) + std::string(kTaxTotals) +
                                   "<cac:LegalMonetaryTotal><cbc:PayableAmount currencyID=\"SAR\">115</cbc:PayableAmount>"
                                   "</cac:LegalMonetaryTotal>" +
                                   std::string(kLine) + std::string(kTail);
  // When only PayableAmount is stated, the other monetary totals are not needed, but the stated
  // amount is still checked against 115.
  EXPECT_TRUE(parse_finalized_invoice_xml(only_payable));
  EXPECT_EQ(message_of(parse_finalized_invoice_xml(replaced(only_payable, ">115<", ">116<"))),
            "Invalid value for PayableAmount: supplied 116, expected 115");

  // Prepaid and (negative) rounding amounts come from the document.
  auto prepaid = parse_finalized_invoice_xml(edited(base, {{">0.00</cbc:PrepaidAmount>", ">50</cbc:PrepaidAmount>"},
                                                           {">0.00</cbc:PayableRoundingAmount>", ">-0.01</cbc:PayableRoundingAmount>"},
                                                           {">115.00</cbc:PayableAmount>", ">64.99</cbc:PayableAmount>"}}));
  ASSERT_TRUE(prepaid) << prepaid.error().to_string();
  EXPECT_EQ(prepaid->totals().prepaid_amount, dec("50"));
  EXPECT_EQ(prepaid->totals().payable_rounding_amount, dec("-0.01"));
  EXPECT_EQ(prepaid->totals().payable_amount, dec("64.99"));

  // A tax total in another currency is not checked at all.
  EXPECT_TRUE(parse_finalized_invoice_xml(replaced(
      base, "<!--TAXTOTALS-->",
      "<cac:TaxTotal><cbc:TaxAmount currencyID=\"USD\">999</cbc:TaxAmount><cac:TaxSubtotal><cbc:TaxableAmount>x</cbc:TaxableAmount>"
      "<cac:TaxCategory><cbc:ID>Q</cbc:ID><cbc:Percent>1</cbc:Percent></cac:TaxCategory></cac:TaxSubtotal></cac:TaxTotal>")));

  // ICV "+42", transaction code flags, a buyer, white space around values.
  auto variant = parse_finalized_invoice_xml(edited(
      base, {{"<cbc:UUID>42</cbc:UUID>", "<cbc:UUID> +42 </cbc:UUID>"},
             {"name=\"0100000\"", "name=\" 0210101 \""},
             {"<cac:AccountingCustomerParty><cac:Party/>",
              "<cac:AccountingCustomerParty><cac:Party><cac:PartyIdentification><cbc:ID/></cac:PartyIdentification>"
              "<cac:PostalAddress><cbc:PlotIdentification/><cac:Country><cbc:IdentificationCode>US</cbc:IdentificationCode>"
              "</cac:Country></cac:PostalAddress><cac:PartyLegalEntity><cbc:RegistrationName> Buyer </cbc:RegistrationName>"
              "</cac:PartyLegalEntity></cac:Party>"},
             {"<cbc:ID>INV-1</cbc:ID>", "<cbc:ID> INV-1 </cbc:ID>"},
             {"<cbc:PaymentMeansCode>10<", "<cbc:PaymentMeansCode>10 <"},
             {">Seller Co<", "> Seller Co <"},
             {"<cbc:CitySubdivisionName>Olaya</cbc:CitySubdivisionName>", "<cbc:CitySubdivisionName/><cbc:AdditionalStreetName> </cbc:AdditionalStreetName>"},
             {">SA<", "> sa <"}}));
  ASSERT_TRUE(variant) << variant.error().to_string();
  EXPECT_EQ(variant->data().invoice_counter, 42u);
  EXPECT_EQ(variant->data().invoice_type.sub_type(), InvoiceSubType::Simplified);
  EXPECT_EQ(variant->data().flags.bits(), 0b10101);
  // The buyer as written: parts it leaves out are empty, empty elements are kept.
  ASSERT_TRUE(variant->data().buyer);
  const invoice::Buyer& buyer = *variant->data().buyer;
  EXPECT_EQ(buyer.name(), " Buyer ");
  // An empty PartyIdentification ID gives an other id with empty text and no scheme.
  EXPECT_EQ(buyer.other_id(), (invoice::OtherId{"", std::nullopt}));
  EXPECT_FALSE(buyer.vat_id());
  EXPECT_EQ(buyer.address().street, "");
  EXPECT_EQ(buyer.address().building_number, "");
  // An empty PlotIdentification element is kept as an empty additional number. The absent
  // CitySubdivisionName gives a district of nullopt, and absent street and building number read as
  // empty text.
  EXPECT_EQ(buyer.address().additional_number, "");
  EXPECT_EQ(buyer.address().district, std::nullopt);
  EXPECT_EQ(buyer.address().country_code.as_str(), "USA");
  // Identifiers as written, surrounding spaces included.
  EXPECT_EQ(variant->data().id, " INV-1 ");
  EXPECT_EQ(variant->data().payment_means_code, "10 ");
  EXPECT_EQ(variant->data().seller.name(), " Seller Co ");
  // An empty CitySubdivisionName gives an empty district, not nullopt, and a blank
  // AdditionalStreetName is kept as one space.
  EXPECT_EQ(variant->data().seller.address().district, "");
  EXPECT_EQ(variant->data().seller.address().additional_street, " ");
  // The seller country " sa " is trimmed and read regardless of letter case, giving SAU.
  EXPECT_EQ(variant->data().seller.address().country_code.as_str(), "SAU");

  // The largest unsigned 64-bit value is accepted, while one more is refused in RefusedDocuments.
  auto largest_counter = parse_finalized_invoice_xml(
      replaced(base, "<cbc:UUID>42</cbc:UUID>", "<cbc:UUID>18446744073709551615</cbc:UUID>"));
  ASSERT_TRUE(largest_counter);
  EXPECT_EQ(largest_counter->data().invoice_counter, 18446744073709551615u);

  // Quantity 3 at 0.333: the line amount is the rounded product 1.00.
  const std::string small_line = edited(std::string(kLine), {{">2</cbc:InvoicedQuantity>", ">3</cbc:InvoicedQuantity>"},
                                                             {">100.00<", ">1.00<"},
                                                             {">15.00<", ">0.15<"},
                                                             {">115.00<", ">1.15<"},
                                                             {">50<", ">0.333<"}});
  // Without stated totals, only the line's own amounts are checked.
  EXPECT_TRUE(parse_finalized_invoice_xml(std::string(kHead) + small_line + std::string(kTail)));
  // A line amount of 0.99 is refused because the rounded product is 1.
  EXPECT_EQ(message_of(parse_finalized_invoice_xml(std::string(kHead) + replaced(small_line, ">1.00<", ">0.99<") +
                                                   std::string(kTail))),
            "Invalid value for LineExtensionAmount: supplied 0.99, expected 1");
}

TEST(FinalizedReader, NotesAndReasons) {
  const std::string base = base_document();
  // Only the first Note is read. Its text is kept with its spaces, and with no languageID the
  // language is en.
  auto plain_note = parse_finalized_invoice_xml(replaced(base, kNote, "<cbc:Note> Hello </cbc:Note><cbc:Note>second</cbc:Note>"));
  ASSERT_TRUE(plain_note);
  EXPECT_EQ(plain_note->data().note, (invoice::InvoiceNote{" Hello ", "en"}));
  // The languageID is kept as written, spaces included, and an empty note element gives empty
  // text.
  auto arabic = parse_finalized_invoice_xml(replaced(base, kNote, "<cbc:Note languageID=\" ar \"></cbc:Note>"));
  ASSERT_TRUE(arabic);
  EXPECT_EQ(arabic->data().note, (invoice::InvoiceNote{"", " ar "}));
  // An empty languageID is kept as an empty language, not replaced by en.
  auto blank_language = parse_finalized_invoice_xml(replaced(base, kNote, "<cbc:Note languageID=\"\">x</cbc:Note>"));
  ASSERT_TRUE(blank_language);
  EXPECT_EQ(blank_language->data().note, (invoice::InvoiceNote{"x", ""}));

  const std::string credit = edited(base, {{">388<", ">381<"}, {kBilling, kBillingReference}});
  // No instruction note: the reason is blank (a blank reason is written that way), whatever
  // the note says.
  auto from_note = parse_finalized_invoice_xml(replaced(credit, kNote, "<cbc:Note>returned goods</cbc:Note>"));
  ASSERT_TRUE(from_note) << from_note.error().to_string();
  EXPECT_EQ(*from_note->data().invoice_type.reason(), "");
  EXPECT_EQ(from_note->data().invoice_type.original()->issue_date, "2024-01-01");
  // A blank instruction note is kept as it is.
  auto blank_instruction = parse_finalized_invoice_xml(
      edited(credit, {{kNote, "<cbc:Note>from the note</cbc:Note>"},
                      {"</cbc:PaymentMeansCode>", "</cbc:PaymentMeansCode><cbc:InstructionNote> </cbc:InstructionNote>"}}));
  // A blank InstructionNote is kept as it is, one space here.
  ASSERT_TRUE(blank_instruction);
  EXPECT_EQ(*blank_instruction->data().invoice_type.reason(), " ");
  auto instruction = parse_finalized_invoice_xml(
      edited(credit, {{kNote, "<cbc:Note>from the note</cbc:Note>"},
                      {"</cbc:PaymentMeansCode>", "</cbc:PaymentMeansCode><cbc:InstructionNote> cancelled </cbc:InstructionNote>"}}));
  ASSERT_TRUE(instruction);
  // A non-blank InstructionNote is also kept untrimmed.
  EXPECT_EQ(*instruction->data().invoice_type.reason(), " cancelled ");
  auto adjustment_reason = parse_finalized_invoice_xml(credit);
  ASSERT_TRUE(adjustment_reason);
  EXPECT_EQ(*adjustment_reason->data().invoice_type.reason(), "");
  // The billing reference has no UUID, so the original invoice's UUID is nullopt.
  EXPECT_EQ(adjustment_reason->data().invoice_type.original()->uuid, std::nullopt);
}

TEST(FinalizedReader, AllowancesAndCharges) {
  // The document without stated totals is used so that adding adjustments needs no matching edits
  // to the totals.
  const std::string plain = untotalled_document();
  auto with = [&](const std::string& adjustments) {
    return parse_finalized_invoice_xml(replaced(plain, kAdjustments, adjustments));
  };

  // Two charges at S 15 and S 15.00 are one group; the last reason wins.
  auto charges = with(adjustment("true", "10", "S", "15", "first") + adjustment("1", "5.50", "S", "15.00", "second"));
  ASSERT_TRUE(charges) << charges.error().to_string();
  EXPECT_EQ(charges->totals().charge_total, dec("15.5"));
  EXPECT_EQ(charges->totals().taxable_amount, dec("115.5"));
  EXPECT_EQ(charges->data().charge_reason, "second");
  EXPECT_EQ(charges->data().allowance_reason, std::nullopt);
  EXPECT_EQ(charges->data().adjustment_vat_rate, dec("15"));

  // An allowance of 20 at S 15 lowers the taxable amount to 80, and 15% of 80 is 12.
  auto allowance = with(adjustment("0", "20", "S", "15"));
  ASSERT_TRUE(allowance);
  EXPECT_EQ(allowance->totals().allowance_total, dec("20"));
  EXPECT_EQ(allowance->totals().tax_amount, dec("12"));
  // An allowance without a reason element leaves the allowance reason nullopt.
  EXPECT_EQ(allowance->data().allowance_reason, std::nullopt);

  // An allowance and a charge keep their own reasons.
  auto both = with(adjustment("false", "20", "S", "15", "discount") + adjustment("true", "5", "S", "15", "charge"));
  ASSERT_TRUE(both);
  EXPECT_EQ(both->data().allowance_reason, "discount");
  EXPECT_EQ(both->data().charge_reason, "charge");

  // A zero adjustment names a group the builder never looks for: it reads.
  auto zero = with(adjustment("false", "0", "Z", "0", "none"));
  ASSERT_TRUE(zero) << zero.error().to_string();
  EXPECT_EQ(zero->data().allowance_reason, "none");
  EXPECT_EQ(zero->data().vat_category, invoice::VatCategory::ZeroRated);

  struct Case {
    std::string_view name;
    std::string adjustments;
    std::string_view message;
  };
  // Only one category and rate may carry adjustments. The indicator must be exactly one of the
  // accepted forms, so True fails. The amount must be a non-negative value with at most two
  // decimals. A blank rate counts as missing, and a non-zero amount for a group with no lines
  // fails in the builder's validation.
  const Case cases[] = {
      {"two groups", adjustment("true", "10", "S", "15") + adjustment("false", "5", "Z", "0"),
       "Invalid value for AllowanceCharge: multiple adjustment VAT groups are not supported"},
      {"two rates", adjustment("true", "10", "S", "15") + adjustment("true", "5", "S", "5"),
       "Invalid value for AllowanceCharge: multiple adjustment VAT groups are not supported"},
      {"capital True", adjustment("True", "10", "S", "15"), "Invalid value for ChargeIndicator: True"},
      {"no amount", replaced(adjustment("true", "10", "S", "15"), ">10<", "><"), "Missing required field: AdjustmentAmount"},
      {"amount not a number", adjustment("true", "ten", "S", "15"), "Invalid value for AdjustmentAmount: ten"},
      {"negative amount", adjustment("true", "-1", "S", "15"), "Invalid value for AdjustmentAmount: -1"},
      {"three decimals", adjustment("false", "1.005", "S", "15"), "Invalid value for AdjustmentAmount: 1.005"},
      {"lower-case category", adjustment("true", "1", "s", "15"), "Invalid value for AdjustmentVatCategory: s"},
      {"no rate", adjustment("true", "1", "S", " "), "Missing required field: AdjustmentVatRate"},
      // No line at S 5: a non-zero amount has no group to go to (the builder's issue).
      {"group without lines", adjustment("true", "10", "S", "5"), "invoice validation failed; VatCategory: Mismatch"},
  };
  // Each case replaces the adjustments marker in the document without totals and compares the full
  // message.
  for (const Case& c : cases) EXPECT_EQ(message_of(with(c.adjustments)), c.message) << c.name;
}

TEST(FinalizedReader, LoaderLimitsComeBackInTheirDebugForm) {
  std::string oversized = base_document();
  // Pads the base document with spaces to one byte over kMaxDocumentBytes, so the size limit is
  // hit before any parsing.
  oversized.append(kMaxDocumentBytes + 1 - oversized.size(), ' ');
  EXPECT_EQ(message_of(parse_finalized_invoice_xml(oversized)), "XML parse error: Limit(\"XML input bytes\")");

  // Nesting 200 elements deep hits the depth limit, reported in the same debug form as the size
  // limit.
  std::string deep;
  for (int i = 0; i < 200; ++i) deep += "<a>";
  for (int i = 0; i < 200; ++i) deep += "</a>";
  EXPECT_EQ(message_of(parse_finalized_invoice_xml(deep)), "XML parse error: Limit(\"XML depth\")");
}

// ---- Files ---------------------------------------------------------------------------

class TempFile {
 public:
  // The process id and a counter make each file name distinct across test processes and within
  // one. Binary mode writes the bytes exactly as given, including invalid UTF-8.
  explicit TempFile(std::string_view content) {
    path_ = std::filesystem::temp_directory_path() /
            ("zerqana_reader_" + std::to_string(::getpid()) + "_" + std::to_string(counter_++) + ".xml");
    std::ofstream(path_, std::ios::binary) << content;
  }
  // Removes the file when the object goes out of scope, so files from one test do not reach
  // another.
  ~TempFile() { std::filesystem::remove(path_); }
  const std::filesystem::path& path() const { return path_; }

 private:
  static inline int counter_ = 0;
  std::filesystem::path path_;
};

TEST(FinalizedReaderFile, ReadsAFileLikeItsText) {
  TempFile file(base_document());
  auto read = parse_finalized_invoice_file(file.path().string());
  ASSERT_TRUE(read) << read.error().to_string();
  // The file reader's result must equal the text reader's result for the same bytes.
  EXPECT_EQ(*read, *parse_finalized_invoice_xml(base_document()));
}

// The one table of file-read failures. Every reader of invoice files (finalized and signed,
// and through them the C classes) reads through read_document_file, so its cases are
// checked here, on it and on the finalized reader; the other readers' tests only show
// that their failures come from it.
TEST(DocumentFile, ReadFailures) {
  std::string exact = base_document();
  // Pads to exactly kMaxDocumentBytes: that size is accepted, and past_limit adds one more byte.
  exact.append(kMaxDocumentBytes - exact.size(), ' ');
  TempFile at_limit(exact);
  TempFile past_limit(exact + " ");
  // The byte E9 on its own is not valid UTF-8, so reading fails before any XML parsing.
  TempFile latin1("<Invoice>caf\xE9</Invoice>");
  const std::string dir = std::filesystem::temp_directory_path().string();
  const std::string latin1_path = latin1.path().string();
  const std::string size_error = "XML parse error: Limit(\"XML input bytes\")";
  struct Case {
    const char* what;
    std::string path;
    // Each failure is either Io or, for the size limit, Xml, never both; the two EXPECTs below
    // check that.
    bool io;  // ParseError::Io, otherwise the size limit as ParseError::Xml
    std::string message;
  };
  // The NUL path and its message are built with explicit lengths (3 and 36) because the embedded
  // NUL would end a C string early. /dev/zero fails on size, not as a read error.
  const Case cases[] = {
      {"missing", "/nonexistent/zerqana/invoice.xml", true,
       "failed to read /nonexistent/zerqana/invoice.xml: No such file or directory"},
      {"a directory", dir, true, "failed to read " + dir + ": Is a directory"},
      {"not UTF-8", latin1_path, true, "failed to read " + latin1_path + ": stream did not contain valid UTF-8"},
      {"NUL in the path", std::string("a\0b", 3), true, std::string("failed to read a\0b: Invalid argument", 36)},
      // /dev/zero never ends: at most one byte past the limit is read.
      {"an endless device", "/dev/zero", false, size_error},
      {"one byte past the limit", past_limit.path().string(), false, size_error},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto text = read_document_file(c.path);
    ASSERT_FALSE(text);
    EXPECT_EQ(text.error().get_if<ParseError::Io>() != nullptr, c.io);
    EXPECT_EQ(text.error().get_if<ParseError::Xml>() != nullptr, !c.io);
    EXPECT_EQ(text.error().to_string(), c.message);
    // The finalized file reader reports the same message as read_document_file for every case.
    EXPECT_EQ(message_of(parse_finalized_invoice_file(c.path)), c.message);
  }
  // A file of exactly the limit is read whole, and the trailing spaces after the root element do
  // not stop it from parsing.
  auto whole = read_document_file(at_limit.path().string());
  ASSERT_TRUE(whole);
  EXPECT_EQ(*whole, exact);
  EXPECT_TRUE(parse_finalized_invoice_file(at_limit.path().string()));
}

// ---- The authority's signed samples --------------------------------------------------

// The samples are signed documents; the signing structures are not read, their buyers are. Two samples the authority made faulty on purpose fail on their fault;
// every other one reads back (the standard error samples carry a zero allowance at S 15
// while the only group is S 0, which adjusts nothing).
TEST(FinalizedReaderSamples, SignedSamples) {
  // Only these two samples are expected to fail, each with its exact message.
  const std::pair<std::string_view, std::string_view> refused[] = {
      {"Simplified_Credit_Note_Error.xml", "Missing required field: InvoicedQuantity@unitCode"},
      {"Simplified_Debit_Note_Error.xml", "Missing required field: InvoicedQuantity@unitCode"},
  };
  std::size_t read_back = 0;
  for (const auto& path : testing::sample_files()) {
    std::string_view expected;
    for (const auto& [name, message] : refused) {
      // A sample not named in the list leaves expected empty, which means it must read back.
      if (path.filename() == name) expected = message;
    }
    auto read = parse_finalized_invoice_xml(testing::read_file(path));
    if (expected.empty()) {
      ASSERT_TRUE(read) << path << ": " << read.error().to_string();
      // A buyer is expected exactly when a Party element opens directly inside the customer party,
      // after any white space.
      const bool has_buyer = std::regex_search(testing::read_file(path),
                                               std::regex("<cac:AccountingCustomerParty>\\s*<cac:Party>"));
      EXPECT_EQ(read->data().buyer.has_value(), has_buyer) << path;
      ++read_back;
    } else {
      EXPECT_EQ(message_of(read), expected) << path;
    }
  }
  // The count makes the test fail if the number of samples that read back is anything other than
  // 23.
  EXPECT_EQ(read_back, 23u);

  const auto samples = testing::samples_dir();
  auto rounding = parse_finalized_invoice_xml(
      testing::read_file(samples / "Standard/Invoice/Standard Invoice with Payable Rounding Adjustment.xml"));
  ASSERT_TRUE(rounding);
  // The stated rounding of −0.01 turns the tax-inclusive 1000.01 into a payable amount of 1000.
  EXPECT_EQ(rounding->totals().tax_inclusive, dec("1000.01"));
  EXPECT_EQ(rounding->totals().payable_rounding_amount, dec("-0.01"));
  EXPECT_EQ(rounding->totals().payable_amount, dec("1000"));
  auto prepaid = parse_finalized_invoice_xml(testing::read_file(samples / "Standard/Invoice/Advance Payment adjustments.xml"));
  ASSERT_TRUE(prepaid);
  EXPECT_EQ(prepaid->totals().prepaid_amount, dec("1150"));
  EXPECT_EQ(prepaid->totals().payable_amount, dec("1035"));
  auto credit = parse_finalized_invoice_xml(testing::read_file(samples / "Standard/Credit/Standard_Credit_Note.xml"));
  ASSERT_TRUE(credit);
  EXPECT_EQ(credit->data().invoice_type.kind(), InvoiceType::CreditNote);
  // The credit note sample carries a billing reference whose id is not empty.
  EXPECT_FALSE(credit->data().invoice_type.original()->id.empty());

  // A buyer abroad without building number or district: those parts read as empty text.
  auto export_invoice = parse_finalized_invoice_xml(testing::read_file(samples / "Standard/Invoice/Export invoice.xml"));
  ASSERT_TRUE(export_invoice) << export_invoice.error().to_string();
  ASSERT_TRUE(export_invoice->data().buyer);
  EXPECT_EQ(export_invoice->data().buyer->address().building_number, "");
  EXPECT_EQ(export_invoice->data().buyer->address().country_code.as_str(), "USA");
  // The other id and its scheme come from the sample as written.
  EXPECT_EQ(export_invoice->data().buyer->other_id(), (invoice::OtherId{"USxxxxxxxx1", "OTH"}));
}

// A buyer the model cannot hold, as simplified invoices often carry, leaves the invoice
// without a buyer; it never makes the document unreadable.
TEST(FinalizedReaderSamples, BuyerTheModelCannotHoldIsLeftOut) {
  const std::string sample =
      testing::read_file(testing::samples_dir() / "Simplified/Invoice/Simplified_Invoice.xml");
  // The test requires an empty customer party in the sample, so with_buyer has something to
  // replace.
  const std::regex empty_buyer("<cac:AccountingCustomerParty>\\s*</cac:AccountingCustomerParty>");
  ASSERT_TRUE(std::regex_search(sample, empty_buyer));
  // Replaces only the first empty customer party with a Party holding the given content.
  const auto with_buyer = [&](std::string_view party) {
    return std::regex_replace(sample, empty_buyer,
                              "<cac:AccountingCustomerParty><cac:Party>" + std::string(party) +
                                  "</cac:Party></cac:AccountingCustomerParty>",
                              std::regex_constants::format_first_only);
  };
  const std::string name = "<cac:PartyLegalEntity><cbc:RegistrationName>B</cbc:RegistrationName></cac:PartyLegalEntity>";
  const std::string country =
      "<cac:PostalAddress><cac:Country><cbc:IdentificationCode>SA</cbc:IdentificationCode></cac:Country>"
      "</cac:PostalAddress>";
  // Three parties the model cannot hold: no country, no identifier, and a blank VAT number. Each
  // must give an invoice without a buyer.
  const std::string parties[] = {
      name,                                                                             // no country
      country + name,                                                                   // no identifier
      country + "<cac:PartyTaxScheme><cbc:CompanyID> </cbc:CompanyID></cac:PartyTaxScheme>" + name,  // blank VAT
  };
  const auto plain = parse_finalized_invoice_xml(sample);
  ASSERT_TRUE(plain) << plain.error().to_string();
  for (const std::string& party : parties) {
    const auto read = parse_finalized_invoice_xml(with_buyer(party));
    ASSERT_TRUE(read) << party << ": " << read.error().to_string();
    EXPECT_FALSE(read->data().buyer) << party;
    // Dropping the buyer leaves the totals unchanged, checked here through the payable amount.
    EXPECT_EQ(read->totals().payable_amount, plain->totals().payable_amount);
  }
  // A buyer the model holds is still read.
  const auto whole = parse_finalized_invoice_xml(
      with_buyer(country + "<cac:PartyTaxScheme><cbc:CompanyID>300000000000003</cbc:CompanyID></cac:PartyTaxScheme>" + name));
  ASSERT_TRUE(whole) << whole.error().to_string();
  ASSERT_TRUE(whole->data().buyer);
  EXPECT_EQ(whole->data().buyer->name(), "B");
}

}  // namespace
}  // namespace zerqana::xml::parse
