// The UBL invoice writer and the invoice hash: golden documents made through the builder,
// the byte form (indentation, short form, escaping, numbers), the rows that appear only
// under conditions, the characters XML 1.0 cannot carry, the document size bound, and the
// invoice hash against an independent canonicaliser (libxml2).
//
// Set ZQ_WRITE_GOLDEN=1 to rewrite the golden files under tests/fixtures/writer/ from the
// current writer (then read the difference before committing it).

#include <gtest/gtest.h>
#include <libxml/c14n.h>
#include <libxml/parser.h>

#include <cstdlib>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "crypto/base64.h"
#include "crypto/sha256.h"
#include "support/crypto_test_util.h"
#include "invoice/builder.h"
#include "invoice/xml/canonicalize.h"
#include "invoice/xml/helpers.h"
#include "invoice/sign/invoice_hash.h"
#include "invoice/sign/signed_invoice.h"
#include "invoice/sign/signed_invoice_reader.h"
#include "invoice/xml/invoice_xml.h"
#include "invoice/xml/lexical.h"
#include "invoice/xml/limits.h"
#include "invoice/xml/nav.h"
#include "invoice/xml/signature_room.h"
#include "invoice/validation/schema_stage.h"

namespace zerqana::xml {
namespace {

using invoice::Address;
using invoice::Buyer;
using invoice::CountryCode;
using invoice::FinalizedInvoice;
using invoice::InvoiceBuilder;
using invoice::InvoiceFlags;
using invoice::InvoiceNote;
using invoice::InvoiceSubType;
using invoice::InvoiceType;
using invoice::LineItem;
using invoice::OriginalInvoiceRef;
using invoice::OtherId;
using invoice::Seller;
using invoice::VatCategory;

// Parses a decimal literal of test data with value(), so every literal used here must be well
// formed.
Decimal D(const std::string& text) { return Decimal::parse(text).value(); }

// The totals are derived as the library derives them. For example, Pencil at 2 × 2 gives a total
// of 4 and, at 15%, a VAT of 0.6.
LineItem line(std::string description, const std::string& quantity, const std::string& price,
              const std::string& rate, VatCategory category = VatCategory::Standard) {
  LineItem l;
  l.description = std::move(description);
  l.unit_code = "PCE";
  l.quantity = D(quantity);
  l.unit_price = D(price);
  l.vat_rate = D(rate);
  l.vat_category = category;
  l.total_amount = Decimal::product_rounded(l.quantity, l.unit_price).value();
  l.vat_amount = Decimal::line_vat(l.quantity, l.unit_price, l.vat_rate).value();
  return l;
}

// Positional fields: street, an optional part, building number, another optional part, city,
// postal code, district, country. The nullopts leave the optional rows out.
Address riyadh_address() {
  return Address{"King Fahd Road", std::nullopt, "1234", std::nullopt, "Riyadh", "12345", std::nullopt,
                 CountryCode::parse("SAU").value()};
}

// A seller with a VAT number and no other identifier. value() requires create to accept them.
Seller seller(std::string name = "Maximum Speed Tech Supply LTD") {
  return Seller::create(std::move(name), riyadh_address(), "399999999900003", std::nullopt).value();
}

// A standard tax invoice with a buyer and two VAT groups.
InvoiceBuilder standard_builder() {
  InvoiceBuilder b(InvoiceType::tax_invoice(InvoiceSubType::Standard));
  b.id = "SME00010";
  b.uuid = "8e6000cf-1a98-4174-b3e7-b5d5954bc10d";
  b.issue_datetime = "2022-08-17T17:41:08Z";
  b.currency = "SAR";
  b.previous_invoice_hash = "NWZlY2ViNjZmZmM4NmYzOGQ5NTI3ODZjNmQ2OTZjNzljMmRiYzIzOWRkNGU5MWI0NjcyOWQ3M2EyN2ZiNTdlOQ==";
  b.invoice_counter = 10;
  b.seller = seller();
  // The buyer's country is parsed from "SA", the seller's from "SAU" and the credit note buyer's
  // from "sa". value() requires each to parse.
  Address buyer_address{"Salah Al-Din", std::nullopt, "1111", std::nullopt, "Riyadh", "12222", "Al-Murooj",
                        CountryCode::parse("SA").value()};
  b.buyer = Buyer::create("Fatoora Samples LTD", buyer_address, std::string("399999999800003"), std::nullopt).value();
  b.payment_means_code = "10";
  b.vat_category = VatCategory::Standard;
  // A standard-rated line and a zero-rated line, giving two VAT groups.
  b.line_items = {line("Pencil", "2", "2", "15"), line("Book", "1.5", "10.25", "0", VatCategory::ZeroRated)};
  return b;
}

// A simplified tax invoice without buyer, note, allowance or charge.
InvoiceBuilder simplified_builder() {
  InvoiceBuilder b(InvoiceType::tax_invoice(InvoiceSubType::Simplified));
  b.id = "SME00062";
  b.uuid = "6f4d20e0-6bfe-4a80-9389-7dabe6620f12";
  b.issue_datetime = "2022-09-07T12:21:28Z";
  b.currency = "SAR";
  b.previous_invoice_hash = "NWZlY2ViNjZmZmM4NmYzOGQ5NTI3ODZjNmQ2OTZjNzljMmRiYzIzOWRkNGU5MWI0NjcyOWQ3M2EyN2ZiNTdlOQ==";
  b.invoice_counter = 62;
  b.seller = seller();
  b.payment_means_code = "10";
  b.vat_category = VatCategory::Standard;
  // The quantity "3.000" is written as "3", as
  // MinimalInvoiceHasTheFixedRowsAndAnEmptyCustomerParty expects.
  b.line_items = {line("Coffee", "3.000", "4.50", "15")};
  return b;
}

// A simplified credit note that writes every optional row: note, billing reference with
// UUID and issue date, buyer with every optional party and address field, instruction
// note, allowance and charge (with one reason for both), flags, three VAT groups.
InvoiceBuilder credit_note_builder() {
  // The original invoice's ID, UUID and issue date, all three present, so the billing reference
  // writes every row.
  OriginalInvoiceRef original{"SME00023", "b7c1c3f1-1a2b-4c5d-8e9f-0a1b2c3d4e5f", "2022-09-05"};
  InvoiceBuilder b(InvoiceType::credit_note(InvoiceSubType::Simplified, original, "Returned items"));
  b.id = "SME00024";
  b.uuid = "3cf5ee18-ee25-44ea-a444-2c37ba7f28be";
  b.issue_datetime = "2022-09-13T12:05:09Z";
  b.currency = "SAR";
  b.previous_invoice_hash = "ZDMwMmI0MTE1NzVjOTU2NTk4YzVlODhhYmI0ODU2NDUyNTU2YTVhYjhhMDFmN2FjYjk1YTA2OWQ0NjY2MjQ4NQ==";
  b.invoice_counter = 24;
  // The VAT number is passed with blanks around it, and Seller::create must still accept it.
  b.seller = Seller::create("Maximum Speed Tech Supply LTD", riyadh_address(), " 399999999900003 ",
                            OtherId{"1010010000", std::string("CRN")})
                 .value();
  Address buyer_address{"Salah Al-Din", "Building 7", "1111", "2345", "Riyadh", "12222", "Al-Murooj",
                        CountryCode::parse("sa").value()};
  b.buyer = Buyer::create("Fatoora Samples LTD", buyer_address, std::string("399999999800003"),
                          OtherId{"7000000001", std::string("NAT")})
                .value();
  b.note = InvoiceNote{"Customer returned damaged goods", "en"};
  b.payment_means_code = "30";
  b.vat_category = VatCategory::Standard;
  b.allowance_reason = "Loyalty";
  b.invoice_level_discount = D("1.5");
  b.invoice_level_charge = D("2.25");
  // Two flags combined. from_bits must accept this combination, since value() is taken.
  b.flags = InvoiceFlags::from_bits(InvoiceFlags::kThirdParty | InvoiceFlags::kSummary).value();
  // Four lines in three categories: the two standard-rated lines share one VAT group.
  b.line_items = {line("Pencil", "2", "2", "15"), line("Book", "1.5", "10.25", "0", VatCategory::ZeroRated),
                  line("Service", "1", "100", "0", VatCategory::Exempt), line("Pen", "4", "1.125", "15")};
  return b;
}

// On a builder error this throws with the builder's text, so the test fails with that message.
FinalizedInvoice build(InvoiceBuilder b) {
  auto built = std::move(b).build();
  if (!built) throw std::runtime_error("build failed: " + built.error().to_string());
  return std::move(*built);
}

// On a writer error this records a failure and returns an empty string, so later comparisons fail
// instead of reading an empty result.
std::string xml_of(const FinalizedInvoice& invoice) {
  auto text = to_xml(invoice);
  EXPECT_TRUE(text.ok()) << (text.ok() ? "" : text.error().to_string());
  return text.ok() ? *text : std::string();
}

// The reverse of xml_of: it expects the write to fail and returns the error text, or empty if the
// write succeeded.
std::string writer_failure(const FinalizedInvoice& invoice) {
  auto text = to_xml(invoice);
  EXPECT_FALSE(text.ok());
  return text.ok() ? std::string() : text.error().to_string();
}

// ZQ_FIXTURES_DIR is set when the tests are built; the golden files live in its writer folder.
std::string golden_path(const std::string& name) { return std::string(ZQ_FIXTURES_DIR) + "/writer/" + name; }

// Reads bytes unchanged. A missing file gives an empty string, which then fails the golden
// comparison.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// libxml2 as an independent parser: the document, or null with the first message.
xmlDocPtr libxml2_parse(const std::string& text, std::string* message) {
  // NONET keeps libxml2 from fetching anything. NOWARNING and NOERROR stop it printing, while the
  // error is still kept for xmlGetLastError.
  xmlDocPtr doc = xmlReadMemory(text.data(), static_cast<int>(text.size()), nullptr, nullptr,
                                XML_PARSE_NONET | XML_PARSE_NOWARNING | XML_PARSE_NOERROR);
  if (doc == nullptr && message != nullptr) {
    const xmlError* error = xmlGetLastError();
    *message = error != nullptr && error->message != nullptr ? error->message : "unknown libxml2 failure";
  }
  return doc;
}

// The invoice hash computed from libxml2's Canonical XML 1.1 of the text.
std::string libxml2_hash(const std::string& text) {
  xmlDocPtr doc = libxml2_parse(text, nullptr);
  if (doc == nullptr) return "<libxml2 parse failure>";
  xmlChar* out = nullptr;
  // Canonical XML 1.1 of the whole document, without comments and with no inclusive prefixes. It
  // is then hashed with SHA-256 and base64 encoded, as the library's invoice hash is. A failed
  // canonicalisation hashes the empty string.
  const int n = xmlC14NDocDumpMemory(doc, nullptr, XML_C14N_1_1, nullptr, 0, &out);
  std::string canonical = n < 0 ? std::string() : std::string(reinterpret_cast<char*>(out), n);
  xmlFree(out);
  xmlFreeDoc(doc);
  const auto digest = crypto::sha256(std::string_view(canonical));
  return crypto::base64_encode(std::span<const std::uint8_t>(digest));
}

// The value of attribute `name` of the first element called `element`, as libxml2 reads it.
std::string libxml2_attribute(const std::string& text, const char* element, const char* name) {
  xmlDocPtr doc = libxml2_parse(text, nullptr);
  if (doc == nullptr) return "<libxml2 parse failure>";
  std::string value = "<not found>";
  // Depth first in document order: children are pushed last to first so the first child is popped
  // first. The loop stops at the first matching element.
  std::vector<xmlNodePtr> pending = {xmlDocGetRootElement(doc)};
  while (!pending.empty()) {
    xmlNodePtr node = pending.back();
    pending.pop_back();
    if (node->type == XML_ELEMENT_NODE && std::string(reinterpret_cast<const char*>(node->name)) == element) {
      xmlChar* v = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
      // xmlGetProp returns a copy, which is freed after being copied into value.
      if (v != nullptr) value = reinterpret_cast<char*>(v);
      xmlFree(v);
      break;
    }
    for (xmlNodePtr child = node->last; child != nullptr; child = child->prev) pending.push_back(child);
  }
  xmlFreeDoc(doc);
  return value;
}

// A golden file under fixtures/writer and the builder whose document it must equal.
struct Golden {
  const char* file;
  InvoiceBuilder (*builder)();
};
const Golden kGoldens[] = {
    {"standard_invoice.xml", standard_builder},
    {"simplified_invoice.xml", simplified_builder},
    {"credit_note_all_rows.xml", credit_note_builder},
};

TEST(InvoiceWriter, GoldenDocumentsByteForByte) {
  // In rewrite mode the file is written before it is compared, so that run's comparison always
  // agrees.
  const bool rewrite = std::getenv("ZQ_WRITE_GOLDEN") != nullptr;
  for (const auto& golden : kGoldens) {
    SCOPED_TRACE(golden.file);
    const FinalizedInvoice invoice = build(golden.builder());
    const std::string text = xml_of(invoice);
    if (rewrite) std::ofstream(golden_path(golden.file), std::ios::binary) << text;
    EXPECT_EQ(text, read_file(golden_path(golden.file)));
    // A second write of the same invoice must match, so to_xml carries no state between calls.
    EXPECT_EQ(text, xml_of(invoice)) << "a second write differs";
  }
}

TEST(InvoiceWriter, GoldenDocumentsLoadAndPassTheUblSchema) {
  for (const auto& golden : kGoldens) {
    SCOPED_TRACE(golden.file);
    const std::string text = read_file(golden_path(golden.file));
    // Three independent readers must accept each golden document: the library's own loader under
    // standard limits, libxml2, and the UBL schema stage.
    auto ours = lexical::document_with_limits(text, XmlLimits::standard());
    EXPECT_TRUE(ours.ok()) << (ours.ok() ? "" : ours.error().to_string());
    std::string message;
    xmlDocPtr doc = libxml2_parse(text, &message);
    EXPECT_NE(doc, nullptr) << message;
    xmlFreeDoc(doc);
    auto schema = validation::validate_xml_invoice_from_str(text);
    EXPECT_TRUE(schema.ok()) << (schema.ok() ? "" : schema.error().to_string());
  }
}

TEST(InvoiceWriter, MinimalInvoiceHasTheFixedRowsAndAnEmptyCustomerParty) {
  const std::string text = xml_of(build(simplified_builder()));
  EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Invoice xmlns=", 0), 0u);
  // With no buyer, the customer party is still written, holding an empty Party.
  EXPECT_NE(text.find("  <cac:AccountingCustomerParty>\n    <cac:Party/>\n  </cac:AccountingCustomerParty>"),
            std::string::npos);
  // to_xml writes the unsigned document: no signature extension, signature element or QR value.
  for (const char* absent : {"cbc:Note", "cac:BillingReference", "cbc:InstructionNote", "cac:AllowanceCharge",
                             "UBLExtensions", "cac:Signature", ">QR<"}) {
    EXPECT_EQ(text.find(absent), std::string::npos) << absent;
  }
  EXPECT_NE(text.find("<cbc:InvoiceTypeCode name=\"0200000\">388</cbc:InvoiceTypeCode>"), std::string::npos);
  EXPECT_NE(text.find("<cbc:InvoicedQuantity unitCode=\"PCE\">3</cbc:InvoicedQuantity>"), std::string::npos);
  // The document ends with a newline and the closing tag, with no trailing newline (11 bytes: "\n"
  // plus "</Invoice>").
  EXPECT_EQ(text.substr(text.size() - 11), "\n</Invoice>");
}

TEST(InvoiceWriter, FormatDecidesTheWhiteSpaceBetweenTags) {
  const FinalizedInvoice invoice = build(simplified_builder());
  const std::string indented = xml_of(invoice);
  // No format means no white space between tags. The only newline is the one after the
  // declaration.
  auto flat = to_xml_with_format(invoice, std::nullopt);
  ASSERT_TRUE(flat.ok());
  const std::size_t declaration_end = flat->find('\n');
  EXPECT_EQ(flat->find('\n', declaration_end + 1), std::string::npos);
  EXPECT_NE(flat->find("<cbc:ProfileID>reporting:1.0</cbc:ProfileID><cbc:ID>SME00062</cbc:ID>"), std::string::npos);
  EXPECT_TRUE(flat->ends_with("</cac:InvoiceLine></Invoice>"));

  // One tab per nesting level, as the expected customer party rows show.
  auto tabs = to_xml_with_format(invoice, XmlFormat{'\t', 1});
  ASSERT_TRUE(tabs.ok());
  EXPECT_NE(tabs->find("\n\t<cac:AccountingCustomerParty>\n\t\t<cac:Party/>\n\t</cac:AccountingCustomerParty>"),
            std::string::npos);
  // Removing the inter-tag white space of either indented form gives the flat one.
  for (std::string text : {indented, *tabs}) {
    // Keeps the declaration and its newline, then drops every newline with the blanks and tabs
    // after it. This works because no text value of this invoice contains a newline.
    std::string stripped = text.substr(0, declaration_end + 1);
    for (std::size_t i = declaration_end + 1; i < text.size(); ++i) {
      if (text[i] == '\n') {
        while (i + 1 < text.size() && (text[i + 1] == ' ' || text[i + 1] == '\t')) ++i;
        continue;
      }
      stripped += text[i];
    }
    EXPECT_EQ(stripped, *flat);
  }
}

TEST(InvoiceWriter, EscapingOfTextAndAttributes) {
  InvoiceBuilder b = standard_builder();
  b.seller = seller("Tom & Jerry's <Shop>");
  b.note = InvoiceNote{"tab\there", "e\"n\tx\ny"};
  b.line_items[0].description = "line one\r\nline two";
  const std::string text = xml_of(build(std::move(b)));
  // &, < and > are escaped in text; the apostrophe is written as it is.
  EXPECT_NE(text.find("<cbc:RegistrationName>Tom &amp; Jerry's &lt;Shop&gt;</cbc:RegistrationName>"),
            std::string::npos);
  // In an attribute, the quote becomes &quot; and TAB and LF become character references, because
  // a parser normalises raw ones to spaces. The TAB in element text stays raw.
  EXPECT_NE(text.find("<cbc:Note languageID=\"e&quot;n&#9;x&#10;y\">tab\there</cbc:Note>"), std::string::npos);
  // CR is written as &#13; because a parser would turn a raw CRLF into LF. LF in text stays raw,
  // so no raw CR appears anywhere.
  EXPECT_NE(text.find("<cbc:Name>line one&#13;\nline two</cbc:Name>"), std::string::npos);
  EXPECT_EQ(text.find('\r'), std::string::npos);
  // TAB and LF in an attribute survive a parser's attribute-value normalisation.
  EXPECT_EQ(libxml2_attribute(text, "Note", "languageID"), "e\"n\tx\ny");
  auto doc = lexical::document_with_limits(text, XmlLimits::standard());
  ASSERT_TRUE(doc.ok());
  // The library's own loader must read the attribute back just as libxml2 does.
  auto note = nav::Element::invoice(*doc).child(ns::kCbc, "Note");
  EXPECT_EQ(note.attribute("languageID"), std::optional<std::string>("e\"n\tx\ny"));
}

TEST(InvoiceWriter, CharactersXml10CannotCarryFailTheDocument) {
  // Characters XML 1.0 excludes, and a byte that is never valid UTF-8. Each is tried in element
  // text and in an attribute.
  const char* const refused[] = {"\x01", "\x08", "\x0b", "\x0c", "\x0e", "\x1f", "\xef\xbf\xbe", "\xef\xbf\xbf",
                                 "\xff"};
  for (const char* bad : refused) {
    SCOPED_TRACE(testing::PrintToString(std::string(bad)));
    // In element text ...
    InvoiceBuilder text_case = standard_builder();
    text_case.line_items[1].description = std::string("Bo") + bad + "ok";
    EXPECT_EQ(writer_failure(build(std::move(text_case))),
              "failed to serialize invoice to XML: character not allowed in XML 1.0");
    // ... and in an attribute value.
    InvoiceBuilder attribute_case = standard_builder();
    attribute_case.note = InvoiceNote{"note", std::string("e") + bad};
    // The builder accepts the bad character; only the writer refuses it.
    const FinalizedInvoice invoice = build(std::move(attribute_case));
    EXPECT_EQ(writer_failure(invoice), "failed to serialize invoice to XML: character not allowed in XML 1.0");
    // The hash writes through the same writer, so it fails with the same text prefixed by "Signing
    // error: ".
    auto hash = sign::hash_base64(invoice);
    ASSERT_FALSE(hash.ok());
    EXPECT_EQ(hash.error().to_string(),
              "Signing error: failed to serialize invoice to XML: character not allowed in XML 1.0");
  }
  // Neighbours of the refused characters are written.
  InvoiceBuilder fine = standard_builder();
  // Characters just beside the refused ones, plus space, TAB and LF. All are written unchanged and
  // libxml2 must parse the result.
  fine.line_items[1].description = "\x7f\xc2\x80\xef\xbf\xbd\xef\xbf\xbc\xf0\x90\x80\x80 \t\n";
  const std::string text = xml_of(build(std::move(fine)));
  EXPECT_NE(text.find("<cbc:Name>\x7f\xc2\x80\xef\xbf\xbd\xef\xbf\xbc\xf0\x90\x80\x80 \t\n</cbc:Name>"),
            std::string::npos);
  std::string message;
  xmlDocPtr doc = libxml2_parse(text, &message);
  EXPECT_NE(doc, nullptr) << message;
  xmlFreeDoc(doc);
}

TEST(InvoiceWriter, NumbersAmountsAndDecimalText) {
  struct Case {
    const char* value;
    const char* fixed;
  };
  // Two decimal places. "123456789.999" gives "123456789.99", so extra digits are dropped rather
  // than rounded up; "1.005" gives "1.00" and "-5" gives "-5.00".
  const Case cases[] = {{"12.3", "12.30"}, {"0", "0.00"},   {"-5", "-5.00"},     {"1.005", "1.00"},
                        {"0.5", "0.50"},   {"-0.25", "-0.25"}, {"123456789.999", "123456789.99"}};
  for (const auto& c : cases) {
    const Decimal value = D(c.value);
    EXPECT_EQ((FixedPrecision{value, kAmountDecimals}.to_string()), c.fixed) << c.value;
  }
  InvoiceBuilder b = standard_builder();
  // A worked line: 2.5 × 4.10 = 10.25. The VAT at 15% is 1.5375, which rounds to 1.54, so the
  // rounding amount is 10.25 + 1.54 = 11.79.
  b.line_items = {line("Fuel", "2.500", "4.10", "15.00")};
  const std::string text = xml_of(build(std::move(b)));
  EXPECT_NE(text.find("<cbc:InvoicedQuantity unitCode=\"PCE\">2.5</cbc:InvoicedQuantity>"), std::string::npos);
  EXPECT_NE(text.find("<cbc:PriceAmount currencyID=\"SAR\">4.1</cbc:PriceAmount>"), std::string::npos);
  // Quantity, price and rate lose their trailing zeros ("2.500" to 2.5, "4.10" to 4.1, "15.00" to
  // 15), while amounts keep two places.
  EXPECT_NE(text.find("<cbc:Percent>15</cbc:Percent>"), std::string::npos);
  EXPECT_NE(text.find("<cbc:LineExtensionAmount currencyID=\"SAR\">10.25</cbc:LineExtensionAmount>"),
            std::string::npos);
  EXPECT_NE(text.find("<cbc:RoundingAmount currencyID=\"SAR\">11.79</cbc:RoundingAmount>"), std::string::npos);
  EXPECT_NE(text.find("<cbc:PrepaidAmount currencyID=\"SAR\">0.00</cbc:PrepaidAmount>"), std::string::npos);
}

TEST(InvoiceWriter, InstructionNoteOnlyForANonBlankReason) {
  struct Case {
    const char* reason;
    const char* expected;  // null: no instruction note
  };
  // A reason of only white space, ASCII or not, writes no instruction note. A non-blank reason is
  // written with its blanks kept.
  const Case cases[] = {{"   ", nullptr},
                        {"\xe3\x80\x80", nullptr},  // IDEOGRAPHIC SPACE is white space
                        {" word ", "<cbc:InstructionNote> word </cbc:InstructionNote>"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reason);
    InvoiceBuilder b = standard_builder();
    // A debit note whose original reference has only an ID, so the document reference writes only
    // the ID row.
    b.invoice_type = InvoiceType::debit_note(InvoiceSubType::Standard, OriginalInvoiceRef{"SME1", {}, {}}, c.reason);
    const std::string text = xml_of(build(std::move(b)));
    EXPECT_NE(text.find("<cbc:InvoiceTypeCode name=\"0100000\">383</cbc:InvoiceTypeCode>"), std::string::npos);
    EXPECT_NE(text.find("<cac:InvoiceDocumentReference>\n      <cbc:ID>SME1</cbc:ID>\n    "
                        "</cac:InvoiceDocumentReference>"),
              std::string::npos);
    if (c.expected == nullptr) {
      EXPECT_EQ(text.find("InstructionNote"), std::string::npos);
    } else {
      EXPECT_NE(text.find(c.expected), std::string::npos);
    }
  }
}

TEST(InvoiceWriter, AllowanceAndChargeRowsAndTheirRate) {
  // Collects each allowance or charge block, from its opening tag up to its closing tag.
  auto allowance_charges = [](const std::string& text) {
    std::vector<std::string> found;
    for (std::size_t at = text.find("<cac:AllowanceCharge>"); at != std::string::npos;
         at = text.find("<cac:AllowanceCharge>", at + 1)) {
      found.push_back(text.substr(at, text.find("</cac:AllowanceCharge>", at) - at));
    }
    return found;
  };
  {  // A reason alone gives an allowance of 0.00; no line of the document category: rate 0.
    InvoiceBuilder b = standard_builder();
    // No line is out of scope, so the row takes category O with rate 0.
    b.vat_category = VatCategory::OutOfScope;
    b.allowance_reason = "Goodwill";
    const auto rows = allowance_charges(xml_of(build(std::move(b))));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_NE(rows[0].find("<cbc:ChargeIndicator>false</cbc:ChargeIndicator>"), std::string::npos);
    EXPECT_NE(rows[0].find("<cbc:AllowanceChargeReason>Goodwill</cbc:AllowanceChargeReason>"), std::string::npos);
    EXPECT_NE(rows[0].find("<cbc:Amount currencyID=\"SAR\">0.00</cbc:Amount>"), std::string::npos);
    // These searches include the newline and six-space indent, so they depend on the default
    // format.
    EXPECT_NE(rows[0].find(">O</cbc:ID>\n      <cbc:Percent>0</cbc:Percent>"), std::string::npos);
  }
  {  // A charge alone, default reason, rate of the first line of the document category.
    InvoiceBuilder b = standard_builder();
    // The document category matches the zero-rated Book line, so the row takes that line's rate of
    // 0.
    b.vat_category = VatCategory::ZeroRated;
    b.invoice_level_charge = D("3");
    const auto rows = allowance_charges(xml_of(build(std::move(b))));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_NE(rows[0].find("<cbc:ChargeIndicator>true</cbc:ChargeIndicator>"), std::string::npos);
    EXPECT_NE(rows[0].find("<cbc:AllowanceChargeReason>charge</cbc:AllowanceChargeReason>"), std::string::npos);
    EXPECT_NE(rows[0].find(">Z</cbc:ID>\n      <cbc:Percent>0</cbc:Percent>"), std::string::npos);
  }
  {  // Both with default reasons; the adjustment rate wins over the lines.
    InvoiceBuilder b = standard_builder();
    b.invoice_level_discount = D("1");
    b.invoice_level_charge = D("2");
    // A set adjustment rate is used for both rows, and "15.0" is written as 15. The discount row
    // comes before the charge row.
    b.adjustment_vat_rate = D("15.0");
    const auto rows = allowance_charges(xml_of(build(std::move(b))));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_NE(rows[0].find("<cbc:AllowanceChargeReason>discount</cbc:AllowanceChargeReason>"), std::string::npos);
    EXPECT_NE(rows[1].find("<cbc:AllowanceChargeReason>charge</cbc:AllowanceChargeReason>"), std::string::npos);
    for (const auto& row : rows) EXPECT_NE(row.find(">S</cbc:ID>\n      <cbc:Percent>15</cbc:Percent>"), std::string::npos);
  }
}

TEST(InvoiceWriter, EmptyTextValuesAreWrittenShort) {
  InvoiceBuilder b = standard_builder();
  Address address = riyadh_address();
  address.street = "";
  address.district = "";
  // An empty other identifier and empty address fields, to show that empty values still write
  // their element.
  b.seller = Seller::create("Shop", address, "399999999900003", OtherId{"", std::nullopt}).value();
  b.note = InvoiceNote{"", ""};
  const std::string text = xml_of(build(std::move(b)));
  EXPECT_NE(text.find("<cbc:StreetName/>"), std::string::npos);
  EXPECT_NE(text.find("<cbc:CitySubdivisionName/>"), std::string::npos);
  EXPECT_NE(text.find("<cac:PartyIdentification>\n        <cbc:ID/>\n      </cac:PartyIdentification>"),
            std::string::npos);
  // An empty language is still written, as an empty attribute.
  EXPECT_NE(text.find("<cbc:Note languageID=\"\"/>"), std::string::npos);
}

// Built once from the fixture certificate and key. The dereference requires the PEM files to load.
const sign::InvoiceSigner& test_signer() {
  static const sign::InvoiceSigner signer = *sign::InvoiceSigner::from_pem(
      crypto::testing::read_fixture("certs/cert.pem"), crypto::testing::read_fixture("certs/key.pem"));
  return signer;
}

// Signs the invoice and reads the signed document back; the read-back hash must be the
// one signing stored. Returns the signed text, or "error: " and the failure.
std::string sign_and_read_back(FinalizedInvoice invoice) {
  // Signs, parses the signed text, recomputes its hash and compares it with the hash signing
  // stored. Any step that fails returns its error text instead of the document.
  auto signed_invoice = sign::sign_invoice(std::move(invoice), test_signer());
  if (!signed_invoice) return "error: " + signed_invoice.error().to_string();
  auto back = sign::parse_signed_invoice_xml(signed_invoice->xml());
  if (!back) return "error: read back: " + back.error().to_string();
  auto hash = back->hash_base64();
  if (!hash) return "error: hash: " + hash.error().to_string();
  if (*hash != signed_invoice->properties().invoice_hash) return "error: read-back hash differs";
  return signed_invoice->xml();
}

// The byte bound leaves the room signing needs: the longest document the writer returns
// still signs, and its signed form reads back under the loader's byte limit; one byte more
// is refused.
TEST(InvoiceWriter, OutputUpToTheDocumentByteLimitLessTheSignature) {
  // The room kept for signing is under 1% of the document bound.
  const std::uint64_t room = signature_room().bytes;
  ASSERT_LT(room, kMaxDocumentBytes / 100);
  InvoiceBuilder probe = standard_builder();
  probe.line_items[0].description = "x";
  // Example: if the bound less the room is 10 bytes above base, a description of 11 'x' replaces
  // the one-byte "x" and makes the document exactly the bound less the room. This holds because
  // 'x' needs no escaping.
  const std::size_t base = xml_of(build(std::move(probe))).size();
  const std::size_t fill = kMaxDocumentBytes - room - base + 1;  // description length that fills the bound
  for (std::size_t extra : {std::size_t{0}, std::size_t{1}}) {
    InvoiceBuilder b = standard_builder();
    b.line_items[0].description = std::string(fill + extra, 'x');
    const FinalizedInvoice invoice = build(std::move(b));
    auto text = to_xml(invoice);
    if (extra == 0) {
      ASSERT_TRUE(text.ok()) << text.error().to_string();
      EXPECT_EQ(text->size(), kMaxDocumentBytes - room);
      const std::string signed_text = sign_and_read_back(invoice);
      ASSERT_FALSE(signed_text.starts_with("error: ")) << signed_text;
      // The signed form of the longest document must still fit within the loader's byte limit.
      EXPECT_LE(signed_text.size(), kMaxDocumentBytes);
    } else {
      ASSERT_FALSE(text.ok());
      EXPECT_EQ(text.error().to_string(), "failed to serialize invoice to XML: XML output exceeds document byte limit");
      auto hash = sign::hash_base64(invoice);
      ASSERT_FALSE(hash.ok());
    }
    // The hash writes only the shorter canonical form, yet fails exactly where the text does.
    auto hash = sign::hash_base64(invoice);
    EXPECT_EQ(hash.ok(), extra == 0);
    if (!hash.ok()) {
      EXPECT_EQ(hash.error().to_string(), "Signing error: " + text.error().to_string());
    }
  }
}

// Elements and text nodes of a document as libxml2 builds it (blank runs kept).
std::pair<std::size_t, std::size_t> libxml2_elements_and_texts(const std::string& text) {
  // No NOBLANKS option, so the white-space runs between tags count as text nodes. The visiting
  // order does not matter for the counts.
  xmlDocPtr doc = libxml2_parse(text, nullptr);
  if (doc == nullptr) return {0, 0};
  std::size_t elements = 0, texts = 0;
  std::vector<xmlNodePtr> pending = {xmlDocGetRootElement(doc)};
  while (!pending.empty()) {
    xmlNodePtr node = pending.back();
    pending.pop_back();
    if (node->type == XML_ELEMENT_NODE) ++elements;
    if (node->type == XML_TEXT_NODE) ++texts;
    for (xmlNodePtr child = node->children; child != nullptr; child = child->next) pending.push_back(child);
  }
  xmlFreeDoc(doc);
  return {elements, texts};
}

// The room left for signing is what signing adds, counted apart by libxml2: the
// elements and tree nodes exactly, the bytes at most.
TEST(InvoiceWriter, SignatureRoomIsWhatSigningAdds) {
  const FinalizedInvoice invoice = build(simplified_builder());
  const std::string unsigned_text = xml_of(invoice);
  const std::string signed_text = sign_and_read_back(invoice);
  ASSERT_FALSE(signed_text.starts_with("error: ")) << signed_text;
  const auto [elements, texts] = libxml2_elements_and_texts(unsigned_text);
  const auto [signed_elements, signed_texts] = libxml2_elements_and_texts(signed_text);
  const SignatureRoom& room = signature_room();
  // Elements and tree nodes must match what signing adds exactly; bytes need only be an upper
  // bound.
  EXPECT_EQ(room.elements, signed_elements - elements);
  EXPECT_EQ(room.nodes, signed_elements + signed_texts - elements - texts);
  EXPECT_GE(room.bytes, signed_text.size() - unsigned_text.size());
  // The deepest signing element: Invoice, UBLExtensions, UBLExtension, ExtensionContent,
  // UBLDocumentSignatures, SignatureInformation, Signature, Object, QualifyingProperties,
  // SignedProperties, SignedSignatureProperties, SigningCertificate, Cert, CertDigest,
  // DigestMethod.
  EXPECT_EQ(room.depth, 15u);
}

// The writer refuses what could not be signed and read back: an invoice with so many lines
// that its signed document would have more elements than the loader takes fails with the
// loader's text, and the largest one it writes signs and reads back.
TEST(InvoiceWriter, ElementsUpToTheLoaderLimitLessTheSignature) {
  // A simplified invoice holding count identical lines.
  const auto with_lines = [](std::size_t count) {
    InvoiceBuilder b = simplified_builder();
    b.line_items.assign(count, line("Coffee", "1", "4.50", "15"));
    return build(std::move(b));
  };
  const auto [one, one_texts] = libxml2_elements_and_texts(xml_of(with_lines(1)));
  const auto [two, two_texts] = libxml2_elements_and_texts(xml_of(with_lines(2)));
  const std::string signed_one = sign_and_read_back(with_lines(1));
  ASSERT_FALSE(signed_one.starts_with("error: ")) << signed_one;
  const std::size_t signing_adds = libxml2_elements_and_texts(signed_one).first - one;
  // Example: if one line gives 60 elements and two give 75, then per_line is 15 and fixed is 45.
  const std::size_t per_line = two - one, fixed = one - per_line;
  ASSERT_GT(per_line, 0u);
  // The most lines for which fixed + signing_adds + lines × per_line stays within kMaxElements.
  // Integer division rounds down.
  const std::size_t most = (kMaxElements - fixed - signing_adds) / per_line;
  // Text nodes never outnumber the elements by enough to reach the tree-node bound first.
  ASSERT_LT(2 * (fixed + signing_adds + most * per_line) + one_texts + (most - 1) * (two_texts - one_texts),
            kMaxDomNodes);

  auto largest = to_xml(with_lines(most));
  ASSERT_TRUE(largest.ok()) << largest.error().to_string();
  // The unsigned document holds exactly the fixed elements plus most lines, with none of the
  // signing elements.
  EXPECT_EQ(libxml2_elements_and_texts(*largest).first, fixed + most * per_line);
  const std::string signed_largest = sign_and_read_back(with_lines(most));
  ASSERT_FALSE(signed_largest.starts_with("error: ")) << signed_largest;
  EXPECT_LE(libxml2_elements_and_texts(signed_largest).first, kMaxElements);

  auto one_more = to_xml(with_lines(most + 1));
  ASSERT_FALSE(one_more.ok());
  // One line more, and the writer refuses with the loader's capacity text. The hash and signing
  // fail the same way.
  EXPECT_EQ(one_more.error().to_string(), "failed to serialize invoice to XML: XML capacity exceeded: XML nodes");
  auto hash = sign::hash_base64(with_lines(most + 1));
  ASSERT_FALSE(hash.ok());
  EXPECT_NE(hash.error().to_string().find("XML capacity exceeded: XML nodes"), std::string::npos);
  const std::string signed_one_more = sign_and_read_back(with_lines(most + 1));
  EXPECT_NE(signed_one_more.find("XML capacity exceeded: XML nodes"), std::string::npos) << signed_one_more.substr(0, 200);
}

TEST(InvoiceWriter, LineRoundingAmountOutOfRange) {
  LineItem l;
  // The line rounding amount adds the VAT to this total, and the error shows the sum leaves the
  // decimal's range.
  l.total_amount = D("79228162514264337593543950335");  // 2^96 - 1
  l.vat_amount = D("1");
  auto record = InvoiceLineTaxTotalSer::from_line(l, "SAR");
  ASSERT_FALSE(record.ok());
  EXPECT_EQ(record.error().to_string(), "failed to serialize invoice to XML: decimal precision or range exceeded");
  // The diagnostic carries the bare message, without the serialisation prefix.
  EXPECT_EQ(record.error().diagnostic, (Diagnostic{"decimal precision or range exceeded"}));
}

TEST(InvoiceWriter, WriterUsedOutOfOrderFailsInsteadOfWritingBadXml) {
  // Runs the steps on a fresh default-format writer. Returns the finish error text, or a marker if
  // finish succeeded.
  auto misuse = [](auto&& steps) {
    XmlWriter out(XmlFormat{});
    steps(out);
    auto text = std::move(out).finish();
    return text.ok() ? std::string("<no failure>") : text.error().to_string();
  };
  const std::string expected = "failed to serialize invoice to XML: XML writer used out of order";
  // An attribute after text is refused, as are an end with no start and an element left open at
  // finish.
  EXPECT_EQ(misuse([](XmlWriter& w) {
              w.start("a");
              w.text("t");
              w.attribute("late", "v");
              w.end("a");
            }),
            expected);
  EXPECT_EQ(misuse([](XmlWriter& w) { w.end("a"); }), expected);
  EXPECT_EQ(misuse([](XmlWriter& w) { w.start("a"); }), expected);
  // The right order with no format writes no white space, and the empty element is written in
  // short form.
  XmlWriter fine(std::nullopt);
  fine.start("a");
  fine.attribute("x", "1");
  fine.text_element("b", "");
  fine.end("a");
  EXPECT_EQ(*std::move(fine).finish(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<a x=\"1\"><b/></a>");
}

// The canonical form the writer makes beside the text, for one document holding what the
// two forms write differently: the declaration, an empty element, attributes and namespace
// declarations out of canonical order, and every escaped character in text and attributes.
TEST(InvoiceWriter, CanonicalFormWrittenBesideTheText) {
  // Builds the same document each time, writing only the forms asked for. finish_forms returns the
  // text and the canonical form.
  const auto write = [](XmlForms forms, std::optional<XmlFormat> format) {
    XmlWriter w(format, forms);
    w.start("r");
    // Namespace declarations come before the default one, and attribute b before a. The canonical
    // form must reorder them: default namespace first, then the prefixed declaration, then
    // attributes by name.
    w.attribute("xmlns:z", "urn:z");
    w.attribute("xmlns", "urn:d");
    w.attribute("b", "1");
    // A value holding every character the two forms escape differently.
    w.attribute("a", "x>\"&<\t\n\r y'");
    w.start("e");
    w.end("e");
    w.text_element("t", "a>b&c<d\r\n\"'\t");
    w.start("z:s");
    w.attribute("schemeID", "VAT");
    w.attribute("schemeAgencyID", "6");
    w.text("v");
    w.end("z:s");
    w.end("r");
    return std::move(w).finish_forms();
  };
  // For flat and indented output alike, the canonical form must equal libxml2's canonicalisation
  // of the same text, white-space nodes included.
  for (const auto& format : {std::optional<XmlFormat>(), std::optional<XmlFormat>(XmlFormat{})}) {
    auto both = write(XmlForms::Both, format);
    ASSERT_TRUE(both.ok()) << both.error().to_string();
    // Asking for one form must give the same bytes as asking for both, and leave the other form
    // empty.
    EXPECT_EQ(both->text, write(XmlForms::Text, format)->text);
    EXPECT_TRUE(write(XmlForms::Text, format)->canonical.empty());
    EXPECT_EQ(both->canonical, write(XmlForms::Canonical, format)->canonical);
    EXPECT_TRUE(write(XmlForms::Canonical, format)->text.empty());
    const auto digest = crypto::sha256(std::string_view(both->canonical));
    EXPECT_EQ(crypto::base64_encode(std::span<const std::uint8_t>(digest)), libxml2_hash(both->text));
    auto canonicalised = canonicalize::canonical_xml11(*lexical::document_with_limits(both->text, XmlLimits::standard()));
    ASSERT_TRUE(canonicalised.ok());
    EXPECT_EQ(both->canonical, *canonicalised);
  }
  // No declaration, and an empty element as a start and end pair. In attributes > stays raw while
  // quote, TAB, LF and CR become references; in text > and CR are escaped while quotes, TAB and LF
  // stay raw.
  EXPECT_EQ(write(XmlForms::Canonical, std::nullopt)->canonical,
            "<r xmlns=\"urn:d\" xmlns:z=\"urn:z\" a=\"x>&quot;&amp;&lt;&#x9;&#xA;&#xD; y'\" b=\"1\"><e></e>"
            "<t>a&gt;b&amp;c&lt;d&#xD;\n\"'\t</t><z:s schemeAgencyID=\"6\" schemeID=\"VAT\">v</z:s></r>");
}

// What the canonical form cannot be sure of writing as a canonicaliser would is refused.
TEST(InvoiceWriter, CanonicalFormRefusesWhatItCannotOrder) {
  // The canonical writer refuses a prefixed attribute, an empty default namespace, and a namespace
  // declared below the root; the text writer accepts all three.
  struct Case {
    const char* what;
    void (*steps)(XmlWriter&);
  };
  const Case cases[] = {
      {"prefixed attribute", [](XmlWriter& w) { w.attribute("z:a", "1"); }},
      {"empty default namespace", [](XmlWriter& w) { w.attribute("xmlns", ""); }},
      {"declaration below the root",
       [](XmlWriter& w) {
         w.start("c");
         w.attribute("xmlns:z", "urn:z");
         w.end("c");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (XmlForms forms : {XmlForms::Text, XmlForms::Canonical}) {
      XmlWriter w(XmlFormat{}, forms);
      w.start("r");
      c.steps(w);
      w.end("r");
      auto written = std::move(w).finish_forms();
      EXPECT_EQ(written.ok(), forms == XmlForms::Text);
      if (!written.ok()) {
        EXPECT_EQ(written.error().to_string(), "failed to serialize invoice to XML: XML writer used out of order");
      }
    }
  }
}

TEST(InvoiceHash, MatchesTheDigestInputAndAnIndependentCanonicaliser) {
  for (const auto& golden : kGoldens) {
    SCOPED_TRACE(golden.file);
    const FinalizedInvoice invoice = build(golden.builder());
    auto hash = sign::hash_base64(invoice);
    ASSERT_TRUE(hash.ok()) << hash.error().to_string();
    // A SHA-256 digest is 32 bytes, which base64 writes as 44 characters.
    EXPECT_EQ(hash->size(), 44u);
    auto raw = crypto::base64_decode(*hash);
    ASSERT_TRUE(raw.ok());
    EXPECT_EQ(raw->size(), crypto::kSha256Bytes);

    const std::string text = xml_of(invoice);
    // The library's own digest input, made from the written text, must hash to the same value, and
    // so must libxml2's canonical form.
    auto input = canonicalize::prepare_invoice_digest_input(text);
    ASSERT_TRUE(input.ok()) << input.error();
    const auto digest = crypto::sha256(std::string_view(*input));
    EXPECT_EQ(*hash, crypto::base64_encode(std::span<const std::uint8_t>(digest)));
    EXPECT_EQ(*hash, libxml2_hash(text));
    // A repeated call must give the same hash, so hashing keeps no state.
    EXPECT_EQ(*hash, *sign::hash_base64(invoice)) << "a second call differs";
  }
  // Different invoices, different hashes.
  EXPECT_NE(*sign::hash_base64(build(standard_builder())), *sign::hash_base64(build(simplified_builder())));
}

}  // namespace
}  // namespace zerqana::xml
