// Round trip over random builder-made invoices (fixed seed): every invoice the builder
// accepts is written, read back and written again to the same bytes, and one read back
// from its signed document hashes to the invoice hash that signing stored. The generator
// leans on the values where writer and reader used to disagree: buyers, surrounding and
// Unicode white space, empty optional elements, blank or missing reasons, zero rates, every
// kind and flag, and characters that the text form and the canonical form escape
// differently. Over the same invoices, the digest input the writer makes itself is the
// canonicaliser's digest input of the written text, and signing from the writer's record
// gives what signing the loaded text gives.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "support/crypto_test_util.h"
#include "invoice/builder.h"
#include "invoice/sign/invoice_hash.h"
#include "invoice/sign/signature_values.h"
#include "invoice/sign/signed_invoice.h"
#include "invoice/sign/signed_invoice_reader.h"
#include "invoice/sign/signing_procedure.h"
#include "text/unicode_text.h"
#include "invoice/xml/canonicalize.h"
#include "invoice/xml/invoice_xml.h"
#include "invoice/xml/parse/finalized_reader.h"

namespace zerqana::xml::parse {
namespace {

using namespace zerqana::invoice;

constexpr unsigned kSeed = 15;
constexpr int kInvoices = 400;
// Signing is slower than writing; every n-th invoice is signed and read back.
constexpr int kSignEvery = 4;

class Generator {
 public:
  explicit Generator(unsigned seed) : rng_(seed) {}

  int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
  bool chance(int percent) { return below(100) < percent; }

  // A text with a core from `words`, sometimes wrapped in ASCII or Unicode white space.
  std::string text(const std::vector<std::string>& words) {
    static const std::vector<std::string> kPads = {" ", "  ", "\t", "\n", "\xC2\xA0", "\xE3\x80\x80"};
    std::string core = words[below(static_cast<int>(words.size()))];
    if (chance(30)) core = kPads[below(static_cast<int>(kPads.size()))] + core;
    if (chance(30)) core += kPads[below(static_cast<int>(kPads.size()))];
    return core;
  }
  // Anything the model stores unchecked: also empty or blank.
  std::string any_text(const std::vector<std::string>& words) {
    switch (below(8)) {
      case 0: return "";
      case 1: return " \t ";
      default: return text(words);
    }
  }
  std::optional<std::string> optional_text(const std::vector<std::string>& words) {
    if (chance(40)) return std::nullopt;
    return any_text(words);
  }
  Decimal decimal(int max_integer, int max_scale) {
    const int scale = below(max_scale + 1);
    std::string digits = std::to_string(below(max_integer + 1));
    if (scale > 0) {
      digits += '.';
      for (int i = 0; i < scale; ++i) digits += static_cast<char>('0' + below(10));
    }
    return *Decimal::from_str(digits);
  }

 private:
  std::mt19937 rng_;
};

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
  const auto category = static_cast<VatCategory>(g.below(4));
  static const char* kRates[] = {"15", "15.00", "5", "12.5", "0"};
  const Decimal rate = category == VatCategory::Standard ? *Decimal::from_str(kRates[g.below(5)]) : Decimal();
  const Decimal quantity = g.decimal(20, 3);
  const Decimal price = g.decimal(500, 3);
  return LineItem{g.text(kNames), g.text({"PCE", "KGM", "H87"}), quantity, price,
                  *Decimal::product_rounded(quantity, price), rate, *Decimal::line_vat(quantity, price, rate),
                  category};
}

InvoiceType type(Generator& g) {
  const auto sub_type = static_cast<InvoiceSubType>(g.below(2));
  const auto reason = [&] {
    switch (g.below(4)) {
      case 0: return std::string();
      case 1: return std::string("   ");
      default: return g.text(kReasons);
    }
  };
  std::optional<std::string> issue_date;
  if (g.chance(60)) issue_date = "202" + std::to_string(g.below(10)) + "-0" + std::to_string(1 + g.below(9)) + "-15";
  OriginalInvoiceRef original{g.any_text(kIds), g.optional_text(kIds), issue_date};
  switch (g.below(4)) {
    case 0: return InvoiceType::tax_invoice(sub_type);
    case 1: return InvoiceType::prepayment(sub_type);
    case 2: return InvoiceType::credit_note(sub_type, std::move(original), reason());
    default: return InvoiceType::debit_note(sub_type, std::move(original), reason());
  }
}

InvoiceBuilder random_builder(Generator& g) {
  InvoiceBuilder b(type(g));
  b.flags = *InvoiceFlags::from_bits(static_cast<std::uint8_t>(g.below(32)));
  b.invoice_counter = static_cast<std::uint64_t>(g.below(1'000'000));
  b.id = g.text(kIds);
  b.uuid = g.text(kIds);
  char timestamp[96];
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
    if (!vat && !id) id = OtherId{g.any_text(kIds), std::nullopt};
    b.buyer = *Buyer::create(g.any_text(kNames), address(g), std::move(vat), std::move(id));
  }
  b.payment_means_code = g.text({"10", "30", "42", "ZZZ"});
  const int lines = 1 + g.below(4);
  for (int i = 0; i < lines; ++i) b.line_items.push_back(line(g));
  b.vat_category = g.chance(80) ? b.line_items[g.below(lines)].vat_category : static_cast<VatCategory>(g.below(4));
  if (g.chance(40)) b.invoice_level_discount = g.decimal(20, 2);
  if (g.chance(30)) b.invoice_level_charge = g.decimal(20, 2);
  switch (g.below(4)) {
    case 0: b.allowance_reason = ""; break;
    case 1: b.allowance_reason = g.text(kReasons); break;
    default: break;  // no reason
  }
  if (g.chance(40)) b.note = InvoiceNote{g.any_text(kReasons), g.any_text(kLanguages)};
  return b;
}

const sign::InvoiceSigner& signer() {
  static const sign::InvoiceSigner s = *sign::InvoiceSigner::from_pem(
      crypto::testing::read_fixture("certs/cert.pem"), crypto::testing::read_fixture("certs/key.pem"));
  return s;
}

TEST(RoundTripProperty, RandomBuilderInvoicesWriteReadWriteToTheSameBytes) {
  Generator g(kSeed);
  int built_count = 0, signed_count = 0, buyers = 0, blank_reasons = 0;
  for (int attempt = 0; built_count < kInvoices && attempt < 4 * kInvoices; ++attempt) {
    auto built = random_builder(g).build();
    if (!built) continue;  // the builder refused it (a document-level adjustment without its group)
    ++built_count;
    buyers += built->data().buyer.has_value();
    const std::string* reason = built->data().invoice_type.reason();
    blank_reasons += reason != nullptr && reason->find_first_not_of(' ') == std::string::npos;
    SCOPED_TRACE("invoice " + std::to_string(built_count));

    auto first = to_xml(*built);
    ASSERT_TRUE(first) << first.error().to_string();
    auto read = parse_finalized_invoice_xml(*first);
    ASSERT_TRUE(read) << read.error().to_string() << "\n" << *first;
    auto second = to_xml(*read);
    ASSERT_TRUE(second);
    ASSERT_EQ(*second, *first);
    EXPECT_EQ(read->totals(), built->totals());
    EXPECT_EQ(read->data().buyer, built->data().buyer);
    EXPECT_EQ(read->data().seller, built->data().seller);

    if (built_count % kSignEvery != 0 || zerqana::text::is_blank(built->data().seller.name())) continue;
    auto signed_invoice = sign::sign_invoice(std::move(*built), signer());
    ASSERT_TRUE(signed_invoice) << signed_invoice.error().to_string();
    auto back = sign::parse_signed_invoice_xml(signed_invoice->xml());
    ASSERT_TRUE(back) << back.error().to_string();
    auto hash = back->hash_base64();
    ASSERT_TRUE(hash);
    EXPECT_EQ(*hash, signed_invoice->properties().invoice_hash);
    EXPECT_EQ(*to_xml(back->invoice()), *first);
    ++signed_count;
  }
  EXPECT_EQ(built_count, kInvoices);
  // The generator reaches the cases it is there for.
  EXPECT_GT(signed_count, kInvoices / kSignEvery / 2);
  EXPECT_GT(buyers, kInvoices / 4);
  EXPECT_GT(blank_reasons, kInvoices / 20);
}

TEST(InvoiceHashProperty, WriterMadeDigestInputIsTheCanonicalFormOfTheWrittenText) {
  Generator g(kSeed + 1);
  int built_count = 0;
  for (int attempt = 0; built_count < kInvoices && attempt < 4 * kInvoices; ++attempt) {
    auto built = random_builder(g).build();
    if (!built) continue;
    ++built_count;
    SCOPED_TRACE("invoice " + std::to_string(built_count));

    auto text = to_xml(*built);
    ASSERT_TRUE(text) << text.error().to_string();
    auto canonicalised = canonicalize::prepare_invoice_digest_input(*text);
    ASSERT_TRUE(canonicalised) << canonicalised.error();
    auto written = to_digest_input(*built);
    ASSERT_TRUE(written) << written.error().to_string();
    ASSERT_EQ(*written, *canonicalised) << *text;

    auto both = to_xml_and_digest_input(*built);
    ASSERT_TRUE(both);
    EXPECT_EQ(both->text, *text);
    EXPECT_EQ(both->canonical, *canonicalised);
    auto hash = sign::hash_base64(*built);
    ASSERT_TRUE(hash);
    EXPECT_EQ(*hash, *sign::invoice_hash_base64_from_xml(*text));
  }
  EXPECT_EQ(built_count, kInvoices);
}

// A written invoice is signed from what the writer recorded beside its text, without loading
// the text; loading it instead must give the same result, bytes, values and failures alike
// (blank seller names and odd timestamps included).
TEST(SigningProperty, SigningFromTheWritersRecordEqualsSigningTheLoadedText) {
  Generator g(kSeed + 2);
  int built_count = 0, signed_count = 0, refused = 0;
  for (int attempt = 0; built_count < kInvoices && attempt < 4 * kInvoices; ++attempt) {
    auto built = random_builder(g).build();
    if (!built) continue;
    ++built_count;
    SCOPED_TRACE("invoice " + std::to_string(built_count));

    auto written = to_xml_and_digest_input(*built);
    ASSERT_TRUE(written) << written.error().to_string();
    auto from_text = sign::sign_xml_bundle(signer(), written->text);
    auto from_record = sign::sign_written_bundle(signer(), written->text, written->signing,
                                                 sign::hash_base64_of_digest_input(written->canonical));
    ASSERT_EQ(from_record.ok(), from_text.ok())
        << (from_text ? from_record.error().to_string() : from_text.error().to_string());
    if (!from_text) {
      EXPECT_EQ(from_record.error(), from_text.error());
      ++refused;
      continue;
    }
    EXPECT_EQ(from_record->xml, from_text->xml);
    EXPECT_EQ(from_record->qr_code, from_text->qr_code);
    EXPECT_EQ(from_record->properties, from_text->properties);
    ++signed_count;
  }
  EXPECT_EQ(built_count, kInvoices);
  // Both outcomes are reached.
  EXPECT_GT(signed_count, kInvoices / 2);
  EXPECT_GT(refused, 0);
}

}  // namespace
}  // namespace zerqana::xml::parse
