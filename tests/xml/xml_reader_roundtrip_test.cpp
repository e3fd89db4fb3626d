// Round trip of the writer and the reader: an invoice made by the builder, written, read
// back and written again gives the same bytes and the same totals. The reader never reads
// the buyer, so for an invoice with a buyer the second text equals the first with an empty
// customer party.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "invoice/builder.h"
#include "invoice/xml/invoice_xml.h"
#include "invoice/xml/parse/finalized_reader.h"

namespace zerqana::xml::parse {
namespace {

using namespace zerqana::invoice;

// Parses a decimal literal and dereferences the result without a check, so only well-formed
// literals such as "15" or "0.333" may be passed.
Decimal dec(std::string_view text) { return *Decimal::from_str(text); }

// The default street is the seller's. The buyer cases pass another street so that the buyer's
// address differs from the seller's in the written text.
Address address(std::string street = "King Fahd Road") {
  return Address{.street = std::move(street),
                 .additional_street = std::nullopt,
                 .building_number = "1234",
                 .additional_number = std::nullopt,
                 .city = "Riyadh",
                 .postal_code = "12345",
                 .district = "Olaya",
                 .country_code = *CountryCode::parse("SA")};
}

// Builds a line whose amount and VAT come from the same rounding helpers the model uses. The read
// line must compare equal to it, so these values are what the reader has to reproduce. For
// example, Widget at 2 × 50 and rate 15 gives 100 and 15.
LineItem line(std::string description, std::string_view quantity, std::string_view price, std::string_view rate,
              VatCategory category = VatCategory::Standard) {
  const Decimal q = dec(quantity), p = dec(price), r = dec(rate);
  return LineItem{std::move(description), "PCE", q, p, *Decimal::product_rounded(q, p), r,
                  *Decimal::line_vat(q, p, r), category};
}

// Every case starts from this builder: one Widget line in the standard category, counter 7 and a
// seller. Each case then changes only what it tests.
InvoiceBuilder builder(InvoiceType type) {
  InvoiceBuilder b(std::move(type));
  b.invoice_counter = 7;
  b.id = "INV-100";
  b.uuid = "3cf5ee18-ee25-44ea-a444-2c37ba7f28be";
  b.issue_datetime = "2024-01-15T10:30:00Z";
  b.currency = "SAR";
  b.previous_invoice_hash = "NWZlY2ViNjZmZmM4NmYzOGQ5NTI3ODZjNmQ2OTZjNzljMmRiYzIzOWRkNGU5MWI0NjcyOWQ3M2EyN2ZiNTdlOQ==";
  // The seller name holds & and <, so every case also runs the writer's escaping and the reader's
  // unescaping.
  b.seller = *Seller::create("Seller & Sons <KSA>", address(), "300000000000003", OtherId{"1010010000", "CRN"});
  b.payment_means_code = "10";
  b.vat_category = VatCategory::Standard;
  b.line_items.push_back(line("Widget", "2", "50", "15"));
  return b;
}

// The credit note case uses a reference with id, UUID and date. The debit note case below uses one
// with only an id.
const OriginalInvoiceRef kOriginal{"INV-099", "0f3a9b1c-0000-4000-8000-000000000001", "2024-01-01"};

// `make` is a factory, so each loop pass builds a fresh builder instead of sharing one that an
// earlier case changed.
struct Case {
  std::string_view name;
  std::function<InvoiceBuilder()> make;
};

// The order matters: UnindentedTextReadsTheSame takes index 7, the case with an allowance, a
// charge and several VAT groups.
std::vector<Case> cases() {
  return {
      {"standard tax invoice", [] { return builder(InvoiceType::tax_invoice(InvoiceSubType::Standard)); }},
      {"simplified tax invoice with every flag",
       [] {
         auto b = builder(InvoiceType::tax_invoice(InvoiceSubType::Simplified));
         // Sets every flag bit so that all flags have to survive the write and the read.
         b.flags = *InvoiceFlags::from_bits(InvoiceFlags::kAll);
         return b;
       }},
      {"prepayment invoice, export flag",
       [] {
         auto b = builder(InvoiceType::prepayment(InvoiceSubType::Standard));
         b.flags = *InvoiceFlags::from_bits(InvoiceFlags::kExport);
         return b;
       }},
      {"credit note with note",
       [] {
         // The reason has spaces at both ends, and the round trip expects it back with those
         // spaces.
         auto b = builder(InvoiceType::credit_note(InvoiceSubType::Standard, kOriginal, " returned goods "));
         b.note = InvoiceNote{"  returned within 7 days\n", "ar"};
         return b;
       }},
      {"simplified debit note, reference without uuid or date",
       [] {
         // The empty UUID and date must stay empty after reading; otherwise the second text would
         // differ.
         return builder(InvoiceType::debit_note(InvoiceSubType::Simplified, OriginalInvoiceRef{"INV-098", {}, {}},
                                                "price correction"));
       }},
      {"allowance only",
       [] {
         auto b = builder(InvoiceType::tax_invoice(InvoiceSubType::Standard));
         b.invoice_level_discount = dec("10.50");
         return b;
       }},
      {"charge only, with reason",
       [] {
         auto b = builder(InvoiceType::tax_invoice(InvoiceSubType::Standard));
         b.invoice_level_charge = dec("5");
         b.allowance_reason = "delivery";
         return b;
       }},
      {"allowance and charge sharing a reason, several VAT groups",
       [] {
         auto b = builder(InvoiceType::tax_invoice(InvoiceSubType::Standard));
         // The product 3 × 0.333 = 0.999 rounds to a line amount of 1.00 at rate 0. The rounding
         // is what the reader must recompute.
         b.line_items.push_back(line("Bread", "3", "0.333", "0", VatCategory::ZeroRated));
         b.line_items.push_back(line("Gadget", "1.5", "19.99", "15"));
         b.line_items.push_back(line("Lesson", "1", "200", "0", VatCategory::Exempt));
         b.line_items.push_back(line("Stamp", "4", "2.25", "0", VatCategory::OutOfScope));
         b.line_items.push_back(line("Reduced", "1", "10", "5"));
         // The allowance and the charge both go to the S 15 group, which several lines share. The
         // rates 0 and 5 are separate groups that the adjustments leave alone.
         b.adjustment_vat_rate = dec("15");
         b.invoice_level_discount = dec("3.20");
         b.invoice_level_charge = dec("1.10");
         b.allowance_reason = "seasonal";
         return b;
       }},
      {"allowance reason with a zero allowance",
       [] {
         // Sets a reason with no allowance amount, to show that the reason survives even when the
         // allowance is zero.
         auto b = builder(InvoiceType::tax_invoice(InvoiceSubType::Simplified));
         b.allowance_reason = "none given";
         return b;
       }},
      {"buyer with VAT number",
       [] {
         auto b = builder(InvoiceType::tax_invoice(InvoiceSubType::Standard));
         // This is one of the two cases with a buyer. The second text is checked against the first
         // with an empty customer party.
         b.buyer = *Buyer::create("Buyer Co", address("Olaya Street"), std::string("399999999900003"), std::nullopt);
         return b;
       }},
      {"buyer with another id only, exempt document with allowance",
       [] {
         auto b = builder(InvoiceType::tax_invoice(InvoiceSubType::Standard));
         b.buyer = *Buyer::create("Buyer", address("Tahlia"), std::nullopt, OtherId{"700123", "NAT"});
         // Replaces the default lines entirely, so the document holds one exempt line and one
         // standard line.
         b.line_items = {line("Course", "2", "150", "0", VatCategory::Exempt), line("Book", "1", "40", "15")};
         b.vat_category = VatCategory::Exempt;
         b.invoice_level_discount = dec("30");
         return b;
       }},
      {"texts needing escapes, note in English",
       [] {
         auto b = builder(InvoiceType::tax_invoice(InvoiceSubType::Standard));
         // Quotes, &, < and a CR LF pair must come back unchanged, since the read line items are
         // compared with the built ones.
         b.line_items.push_back(line("Tea \"Earl Grey\" & <mint>\r\nline two", "0.5", "12.345", "15"));
         // A note with non-ASCII text tagged "en" checks that the language is kept as given,
         // whatever the text is.
         b.note = InvoiceNote{"it's \u0645\u0644\u0627\u062d\u0638\u0629", "en"};
         return b;
       }},
  };
}

// The customer party of an invoice without buyer, as the writer indents it.
constexpr std::string_view kEmptyCustomer =
    "<cac:AccountingCustomerParty>\n    <cac:Party/>\n  </cac:AccountingCustomerParty>";

// Swaps the span from the first opening tag of the customer party through the first closing tag
// for kEmptyCustomer. If either tag is absent, the text is returned unchanged.
std::string without_buyer(std::string text) {
  const auto start = text.find("<cac:AccountingCustomerParty>");
  const std::string_view end_tag = "</cac:AccountingCustomerParty>";
  const auto end = text.find(end_tag);
  if (start == std::string::npos || end == std::string::npos) return text;
  // The length end + end_tag.size() - start covers the whole closing tag as well.
  text.replace(start, end + end_tag.size() - start, kEmptyCustomer);
  return text;
}

TEST(ReaderRoundTrip, WriteReadWriteKeepsBytesAndTotals) {
  for (const Case& c : cases()) {
    // The trace names the case in any failure, because every case runs inside one test.
    SCOPED_TRACE(std::string(c.name));
    auto built = c.make().build();
    ASSERT_TRUE(built) << built.error().to_string();
    auto first = to_xml(*built);
    ASSERT_TRUE(first);
    // Reads the exact bytes the writer produced, including its two-space indentation.
    auto read = parse_finalized_invoice_xml(*first);
    ASSERT_TRUE(read) << read.error().to_string();
    auto second = to_xml(*read);
    ASSERT_TRUE(second);

    // The buyer is taken from the built data, not from the text, so the expectation follows what
    // the builder holds.
    const bool has_buyer = built->data().buyer.has_value();
    EXPECT_EQ(*second, has_buyer ? without_buyer(*first) : *first);
    // Checks that the first text really had a buyer party. Otherwise the equality above would hold
    // without testing anything.
    if (has_buyer) EXPECT_NE(*second, *first);
    // The totals are recomputed from the read fields and must match the builder's totals to the
    // cent.
    EXPECT_EQ(read->totals(), built->totals());
    EXPECT_FALSE(read->data().buyer);
    EXPECT_EQ(read->data().line_items, built->data().line_items);
    EXPECT_EQ(read->data().seller, built->data().seller);
    EXPECT_EQ(read->data().invoice_type, built->data().invoice_type);
    EXPECT_EQ(read->data().flags, built->data().flags);
    EXPECT_EQ(read->data().note, built->data().note);

    // A third pass changes nothing more.
    auto again = parse_finalized_invoice_xml(*second);
    // Reading the second text must give an invoice equal to the first read, so the write and read
    // pair reaches a fixed point after one pass.
    ASSERT_TRUE(again);
    EXPECT_EQ(*again, *read);
  }
}

// The writer indents by two spaces, but the reader does not depend on it.
TEST(ReaderRoundTrip, UnindentedTextReadsTheSame) {
  // Case 7 has five extra lines and both an allowance and a charge, so it gives the compact text
  // the most elements.
  auto built = cases()[7].make().build();
  ASSERT_TRUE(built);
  // Passing no format writes the document with no indentation or line breaks between elements.
  auto compact = to_xml_with_format(*built, std::nullopt);
  ASSERT_TRUE(compact);
  auto read = parse_finalized_invoice_xml(*compact);
  ASSERT_TRUE(read) << read.error().to_string();
  // The indented output of the read invoice must equal that of the built one. Case 7 has no buyer,
  // so no party is replaced.
  EXPECT_EQ(*to_xml(*read), *to_xml(*built));
}

}  // namespace
}  // namespace zerqana::xml::parse
