/*
 * Builds random InvoiceBuilder values from a seeded Generator. Small helpers draw an address, an
 * optional other id, a line item and an invoice type, and random_builder combines them into one
 * builder. Every draw comes from the same generator, so a seed fixes both the order of calls and
 * the resulting invoice. Word lists mix markup characters, quotes, control characters and
 * non-ASCII UTF-8 bytes to test escaping.
 */
#include "support/random_invoices.h"

#include <cstdio>

namespace zqtest {
namespace {

using namespace zerqana::invoice;

const std::vector<std::string> kNames = {"Acme & Sons <KSA>", "\xD8\xB4\xD8\xB1\xD9\x83\xD8\xA9", "O'Neil \"Trading\"",
                                         "A\r\nB", "x"};
const std::vector<std::string> kIds = {"INV-1", "1010010000", "a b", "#7", "3cf5ee18-ee25-44ea-a444-2c37ba7f28be",
                                       "<a&b>"};
const std::vector<std::string> kPlaces = {"King Fahd Road", "1234", "Olaya", "12345", "\xD8\xA7\xD9\x84\xD8\xB1"};
const std::vector<std::string> kReasons = {"discount", "charge", "returned goods", "R&D <2>", "tab\there"};
const std::vector<std::string> kLanguages = {"ar", "en", "\"q\"", "x-y", "a>b\r"};

Address address(Generator& g) {
  static const char* kCountries[] = {"SA", "US", "AE", "sau"};
  return Address{.street = g.any_text(kPlaces),
                 .additional_street = g.optional_text(kPlaces),
                 .building_number = g.any_text(kPlaces),
                 .additional_number = g.optional_text(kPlaces),
                 .city = g.any_text(kPlaces),
                 .postal_code = g.any_text(kPlaces),
                 .district = g.optional_text(kPlaces),
                 .country_code = *CountryCode::parse(kCountries[g.below(4)])};
}

std::optional<OtherId> other_id(Generator& g) {
  if (g.chance(50)) return std::nullopt;
  return OtherId{g.any_text(kIds), g.optional_text(kIds)};
}

LineItem line(Generator& g) {
  // below(4) selects among the first four enumerator values of VatCategory.
  const auto category = static_cast<VatCategory>(g.below(4));
  static const char* kRates[] = {"15", "15.00", "5", "12.5", "0"};
  // Only the standard category gets a nonzero-looking rate; other categories keep a default
  // Decimal.
  const Decimal rate = category == VatCategory::Standard ? *Decimal::from_str(kRates[g.below(5)]) : Decimal();
  const Decimal quantity = g.decimal(20, 3);
  const Decimal price = g.decimal(500, 3);
  // The line total and line VAT are derived from the drawn quantity, price and rate, so they stay
  // consistent with them.
  return LineItem{g.text(kNames), g.text({"PCE", "KGM", "H87"}), quantity, price,
                  *Decimal::product_rounded(quantity, price), rate, *Decimal::line_vat(quantity, price, rate),
                  category};
}

InvoiceType type(Generator& g) {
  const auto sub_type = static_cast<InvoiceSubType>(g.below(2));
  // The reason is drawn as empty, blank, or text; only credit and debit notes use it.
  const auto reason = [&] {
    switch (g.below(4)) {
      case 0: return std::string();
      case 1: return std::string("   ");
      default: return g.text(kReasons);
    }
  };
  std::optional<std::string> issue_date;
  // For example, below(10)=3 and below(9)=4 give "2023-05-15".
  if (g.chance(60)) issue_date = "202" + std::to_string(g.below(10)) + "-0" + std::to_string(1 + g.below(9)) + "-15";
  OriginalInvoiceRef original{g.any_text(kIds), g.optional_text(kIds), issue_date};
  switch (g.below(4)) {
    case 0: return InvoiceType::tax_invoice(sub_type);
    case 1: return InvoiceType::prepayment(sub_type);
    case 2: return InvoiceType::credit_note(sub_type, std::move(original), reason());
    default: return InvoiceType::debit_note(sub_type, std::move(original), reason());
  }
}

}  // namespace

InvoiceBuilder random_builder(Generator& g) {
  InvoiceBuilder b(type(g));
  // below(32) covers every combination of five flag bits, 0 through 31.
  b.flags = *InvoiceFlags::from_bits(static_cast<std::uint8_t>(g.below(32)));
  b.invoice_counter = static_cast<std::uint64_t>(g.below(1'000'000));
  b.id = g.text(kIds);
  b.uuid = g.text(kIds);
  char timestamp[96];
  // The day stops at 28 so every month is valid; the year may be as small as 0001.
  std::snprintf(timestamp, sizeof timestamp, "%04d-%02d-%02dT%02d:%02d:%02dZ", 1 + g.below(9999), 1 + g.below(12),
                1 + g.below(28), g.below(24), g.below(60), g.below(60));
  b.issue_datetime = timestamp;
  b.currency = g.chance(80) ? "SAR" : " usd ";
  b.previous_invoice_hash = g.text({"NWZlY2ViNjZmZmM4NmYzOGQ5NTI3ODZjNmQ2OTZj", "MA=="});
  b.seller = *Seller::create(g.any_text(kNames), address(g), g.text(kIds), other_id(g));
  if (g.chance(50)) {
    std::optional<std::string> vat;
    if (g.chance(60)) vat = g.text(kIds);
    auto id = other_id(g);
    // When neither a VAT number nor another id was drawn, an id is forced so the buyer always has
    // one.
    if (!vat && !id) id = OtherId{g.any_text(kIds), std::nullopt};
    b.buyer = *Buyer::create(g.any_text(kNames), address(g), std::move(vat), std::move(id));
  }
  b.payment_means_code = g.text({"10", "30", "42", "ZZZ"});
  const int lines = 1 + g.below(4);
  for (int i = 0; i < lines; ++i) b.line_items.push_back(line(g));
  // In most draws the document category matches one of the lines; otherwise it is drawn freely.
  b.vat_category = g.chance(80) ? b.line_items[g.below(lines)].vat_category : static_cast<VatCategory>(g.below(4));
  if (g.chance(40)) b.invoice_level_discount = g.decimal(20, 2);
  if (g.chance(30)) b.invoice_level_charge = g.decimal(20, 2);
  switch (g.below(4)) {
    // An empty reason and no reason at all are kept distinct.
    case 0: b.allowance_reason = ""; break;
    case 1: b.allowance_reason = g.text(kReasons); break;
    default: break;  // no reason
  }
  if (g.chance(40)) b.note = InvoiceNote{g.any_text(kReasons), g.any_text(kLanguages)};
  return b;
}

}  // namespace zqtest
