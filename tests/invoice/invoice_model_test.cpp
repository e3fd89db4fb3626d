/*
 * Checks the invoice model's value types and the Unicode text helpers beneath them, with no C
 * layer involved. The helpers cover trimming of Unicode white space and full upper-casing, whole
 * or in pieces, including invalid UTF-8 and texts past 2^31 bytes. The parsers for country codes,
 * currency codes, timestamps, original issue dates and flags answer a result whose error is an
 * InvoiceError carrying the offending text after trimming and, for codes, upper-casing, so each
 * refusal is compared as a whole value. Party and invoice-type construction are checked through
 * their factory functions.
 */
#include <gtest/gtest.h>
#include <sys/mman.h>

#include <cstring>

#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <utility>

#include "invoice/country_code.h"
#include "invoice/currency_code.h"
#include "invoice/flags.h"
#include "invoice/invoice_data.h"
#include "invoice/invoice_type.h"
#include "invoice/party.h"
#include "invoice/timestamp.h"
#include "text/unicode_text.h"

namespace zerqana::invoice {
namespace {

const char* const kNbsp = "\xC2\xA0";              // U+00A0 NO-BREAK SPACE
const char* const kIdeographicSpace = "\xE3\x80\x80";  // U+3000
const char* const kZeroWidthSpace = "\xE2\x80\x8B";    // U+200B, not White_Space

TEST(InvoiceUnicodeText, TrimsUnicodeWhiteSpaceOnly) {
  // Only Unicode White_Space is removed from either end: the zero-width space survives, and an
  // invalid byte stops trimming at that end.
  struct Case {
    std::string text;
    std::string trimmed;
  } cases[] = {
      {" \t\n SA \r\n", "SA"},
      {std::string(kNbsp) + "SA" + kIdeographicSpace, "SA"},
      {std::string(kZeroWidthSpace) + "SA" + kZeroWidthSpace, std::string(kZeroWidthSpace) + "SA" + kZeroWidthSpace},
      {"\xE2\x80\xA8" "a b\xE2\x80\x89", "a b"},  // LINE SEPARATOR, THIN SPACE
      {std::string(kNbsp) + kIdeographicSpace, ""},
      {"", ""},
      {" \xFF ", "\xFF"},                                  // trimming stops at invalid UTF-8
      {std::string("a\x80") + kNbsp, "a\x80"},             // a stray trail byte ends it too
      {std::string(kNbsp) + "\xF0\x9F\x98\x80" + kNbsp, "\xF0\x9F\x98\x80"},  // 4-byte code point
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(text::trim_whitespace(c.text), c.trimmed);
    // A text is blank exactly when it trims to nothing, so one table serves both functions.
    EXPECT_EQ(text::is_blank(c.text), c.trimmed.empty());
  }
}

// A C caller's text has no size bound: past 2^31 bytes, where ICU's indexes end, the text is
// trimmed like any other (it was an internal error). Only the pages at both ends are
// touched.
TEST(InvoiceUnicodeText, TrimsTextsBeyondTwoGibibytes) {
  // 2^31 + 5 bytes, just past the 2^31 boundary; the mapping is private, anonymous and unreserved.
  const std::size_t size = (std::size_t{1} << 31) + 5;
  void* map = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  ASSERT_NE(map, MAP_FAILED);
  char* p = static_cast<char*>(map);
  // The text opens with NBSP (two bytes) and a space, so trimming stops at x, offset 3.
  std::memcpy(p, "\xC2\xA0 x", 4);
  // It closes with a space and NBSP after y, three bytes trimmed there: size - 6 in all.
  std::memcpy(p + size - 4, "y \xC2\xA0", 4);
  const std::string_view text(p, size);
  const std::string_view trimmed = text::trim_whitespace(text);
  EXPECT_EQ(trimmed.data(), p + 3);
  EXPECT_EQ(trimmed.size(), size - 6);
  // The zero bytes in the middle are not white space, so the text is not blank either.
  EXPECT_FALSE(text::is_blank(text));
  munmap(map, size);
}

// Past 512 MiB a text is upper-cased in pieces; wherever the cuts fall, valid or not, the
// result is that of one piece. Fragments: ASCII, two-, three- and four-byte characters
// (some growing when upper-cased), stray continuation bytes, cut-off sequences.
TEST(InvoiceUnicodeText, UpperCasingInPiecesEqualsWhole) {
  const char* const fragments[] = {"a", "\xC3\x9F", "\xE2\x82\xAC", "\xF0\x90\x90\xA8", "\xEF\xAC\x80",
                                   "\xCE\x90", "\x80", "\xF0", "\xE2\x82", "\xC3", "\xF0\x90\x80"};
  // A fixed seed makes every round reproducible.
  std::mt19937 random(20261216);
  for (int round = 0; round < 3000; ++round) {
    std::string text;
    // From 0 to 11 fragments, so the empty text is covered too.
    const int count = static_cast<int>(random() % 12);
    for (int i = 0; i < count; ++i) text += fragments[random() % std::size(fragments)];
    // A piece size beyond the text keeps it in one piece, which must equal the plain to_upper.
    const std::string whole = text::to_upper_in_pieces(text, text.size() + 4);
    ASSERT_EQ(whole, text::to_upper(text));
    // Piece sizes 4 to 9 place the cuts at many offsets, inside and between multi-byte sequences.
    for (std::size_t piece = 4; piece <= 9; ++piece) {
      ASSERT_EQ(text::to_upper_in_pieces(text, piece), whole) << "piece " << piece << " of " << ::testing::PrintToString(text);
    }
  }
}

TEST(InvoiceUnicodeText, FullUpperCasing) {
  EXPECT_EQ(text::to_upper("sar"), "SAR");
  EXPECT_EQ(text::to_upper("stra\xC3\x9F" "e"), "STRASSE");  // ß expands to SS
  EXPECT_EQ(text::to_upper("i"), "I");                         // root locale, not Turkish
  EXPECT_EQ(text::to_upper("\xD8\xB1\xD9\x8A\xD8\xA7\xD9\x84"), "\xD8\xB1\xD9\x8A\xD8\xA7\xD9\x84");  // Arabic unchanged
}

TEST(InvoiceCountryCode, ParsesAlpha2AndAlpha3) {
  struct Case {
    std::string text;
    const char* alpha3;  // null: refused
    const char* carried;
  } cases[] = {
      {"sa", "SAU", nullptr},
      {" SA ", "SAU", nullptr},
      {"sau", "SAU", nullptr},
      {std::string(kNbsp) + "ae" + kIdeographicSpace, "ARE", nullptr},
      {"\xC5\xBF" "a", "SAU", nullptr},  // LATIN SMALL LETTER LONG S upper-cases to S
      {"KSA", nullptr, "KSA"},
      {"S", nullptr, "S"},
      {" xx ", nullptr, "XX"},
      {"", nullptr, ""},
      {std::string(kZeroWidthSpace) + "SA", nullptr, "\xE2\x80\x8BSA"},
  };
  // Refusals carry the trimmed, upper-cased text, as the " xx " row shows; a zero-width space is
  // not trimmed, so that row is refused with it kept.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto r = CountryCode::parse(c.text);
    if (c.alpha3) {
      ASSERT_TRUE(r.ok());
      EXPECT_EQ(r->as_str(), c.alpha3);
    } else {
      ASSERT_FALSE(r.ok());
      EXPECT_EQ(r.error(), InvoiceError(InvoiceError::InvalidCountryCode{c.carried}));
    }
  }
  // alpha2 maps back from the stored alpha-3 form, also when the input was alpha-3.
  EXPECT_EQ(CountryCode::parse("sa")->alpha2(), "SA");
  EXPECT_EQ(CountryCode::parse("gbr")->alpha2(), "GB");
}

TEST(InvoiceCurrencyCode, ParsesIso4217) {
  EXPECT_EQ(CurrencyCode::parse(" sar ")->as_str(), "SAR");
  EXPECT_EQ(CurrencyCode::parse("usd")->as_str(), "USD");
  EXPECT_EQ(CurrencyCode::parse("RIYAL").error(), InvoiceError(InvoiceError::InvalidCurrencyCode{"RIYAL"}));
  // Two letters are refused; the carried text is trimmed and upper-cased.
  EXPECT_EQ(CurrencyCode::parse(" sr ").error(), InvoiceError(InvoiceError::InvalidCurrencyCode{"SR"}));
}

TEST(InvoiceTimestamp, CanonicalTextAndRefusals) {
  // Single-digit fields are accepted and written back zero-padded, after the NBSP and trailing
  // space are trimmed.
  auto t = InvoiceTimestamp::parse(std::string(kNbsp) + "2024-1-5T1:2:3Z ");
  ASSERT_TRUE(t.ok());
  EXPECT_EQ(t->as_str(), "2024-01-05T01:02:03Z");
  EXPECT_EQ(t->date_str(), "2024-01-05");
  EXPECT_EQ(t->time_str(), "01:02:03");
  for (const char* bad : {"2024-01-15T10:30:00", "2024-01-15T10:30:00.5Z", "2024-01-15T10:30:00+03:00",
                          "2024-02-30T10:30:00Z", "2024-01-15T24:00:00Z", "2024-01-15T23:59:60Z",
                          "0000-01-15T10:30:00Z"}) {  // xsd:date has no year 0000
    SCOPED_TRACE(bad);
    // The carried text is the trimmed input, without the added space and newline.
    EXPECT_EQ(InvoiceTimestamp::parse(std::string(" ") + bad + "\n").error(),
              InvoiceError(InvoiceError::InvalidTimestamp{bad}));
  }
}

TEST(InvoiceFlags, BitsAndTransactionCode) {
  // Only the low five bits are valid: 31 is accepted, 32 and above are not.
  EXPECT_TRUE(InvoiceFlags::from_bits(31).has_value());
  EXPECT_FALSE(InvoiceFlags::from_bits(32).has_value());
  EXPECT_FALSE(InvoiceFlags::from_bits(255).has_value());
  // The code is the two-digit sub-type (01 standard, 02 simplified) followed by one digit per flag
  // bit: bit value 1 sets the third digit, kExport the fifth and 16 the seventh.
  EXPECT_EQ(transaction_code(InvoiceSubType::Standard, InvoiceFlags()), "0100000");
  EXPECT_EQ(transaction_code(InvoiceSubType::Simplified, *InvoiceFlags::from_bits(InvoiceFlags::kExport)), "0200100");
  EXPECT_EQ(transaction_code(InvoiceSubType::Standard, *InvoiceFlags::from_bits(1)), "0110000");
  EXPECT_EQ(transaction_code(InvoiceSubType::Standard, *InvoiceFlags::from_bits(16)), "0100001");
  EXPECT_EQ(transaction_code(InvoiceSubType::Simplified, *InvoiceFlags::from_bits(31)), "0211111");
}

// Field order: street, additional street, building number, additional number, city, postal code,
// district, country.
Address sample_address() {
  return Address{"King Fahd Rd", std::nullopt, "1234", std::nullopt, "Riyadh", "12345", "Olaya",
                 *CountryCode::parse("SA")};
}

TEST(InvoiceParty, VatNumbersAndBuyerIds) {
  // The VAT id loses its space and tab, while the name is kept as given.
  auto seller = Party<SellerRole>::create(" Shop ", sample_address(), " 300000000000003\t", std::nullopt);
  ASSERT_TRUE(seller.ok());
  EXPECT_EQ(seller->name(), " Shop ");  // names are kept as given
  EXPECT_EQ(seller->vat_id().as_str(), "300000000000003");
  EXPECT_EQ(Party<SellerRole>::create("Shop", sample_address(), kNbsp, std::nullopt).error(),
            InvoiceError(InvoiceError::InvalidVatFormat{}));

  OtherId crn{"1010010000", std::string("CRN")};
  // A buyer may have an other id and no VAT id.
  auto only_other = Party<BuyerRole>::create("Buyer", sample_address(), std::nullopt, crn);
  ASSERT_TRUE(only_other.ok());
  EXPECT_FALSE(only_other->vat_id().has_value());
  // A blank VAT id is refused even with an other id present.
  EXPECT_EQ(Party<BuyerRole>::create("Buyer", sample_address(), std::string("  "), crn).error(),
            InvoiceError(InvoiceError::InvalidVatFormat{}));
  EXPECT_EQ(Party<BuyerRole>::create("Buyer", sample_address(), std::nullopt, std::nullopt).error(),
            InvoiceError(InvoiceError::MissingBuyerId{}));
  EXPECT_EQ(Party<BuyerRole>::create("Buyer", sample_address(), std::string("399999999900003"), std::nullopt)
                ->vat_id()
                ->as_str(),
            "399999999900003");
}

TEST(InvoiceType, CodesAndCorrections) {
  // Type codes are 388 for a tax invoice, 381 for a credit note, 386 for a prepayment and 383 for
  // a debit note; the tax invoice has no original.
  auto tax = InvoiceType::tax_invoice(InvoiceSubType::Simplified);
  EXPECT_EQ(tax.type_code(), "388");
  EXPECT_EQ(tax.original(), nullptr);
  auto credit = InvoiceType::credit_note(InvoiceSubType::Standard, OriginalInvoiceRef{"INV-1", std::nullopt, "2024-01-01"},
                                         "Returned goods");
  EXPECT_EQ(credit.type_code(), "381");
  ASSERT_NE(credit.original(), nullptr);
  EXPECT_EQ(credit.original()->id, "INV-1");
  EXPECT_EQ(*credit.reason(), "Returned goods");
  EXPECT_EQ(InvoiceType::prepayment(InvoiceSubType::Standard).type_code(), "386");
  // A debit note takes an empty original reference at this level.
  EXPECT_EQ(InvoiceType::debit_note(InvoiceSubType::Standard, {}, "x").type_code(), "383");
}

TEST(InvoiceType, OriginalIssueDateIsTrimmedAndWrittenAgain) {
  const std::pair<std::string, std::string> kept[] = {
      {"2024-01-05", "2024-01-05"},
      {" \t2024-01-05\n", "2024-01-05"},
      {std::string(kNbsp) + "2024-02-29" + kIdeographicSpace, "2024-02-29"},
      {"2024-1-5", "2024-01-05"},
  };
  for (const auto& [text, date] : kept) {
    // Dates are trimmed of Unicode white space and written back zero-padded.
    auto r = normalize_original_issue_date(text);
    ASSERT_TRUE(r) << text;
    EXPECT_EQ(*r, date);
  }
  const std::pair<std::string, std::string> refused[] = {
      {" 2024-02-30 ", "2024-02-30"},
      {"2023-02-29", "2023-02-29"},
      {"0000-01-05", "0000-01-05"},  // xsd:date has no year 0000
      {"05/01/2024", "05/01/2024"},
      {"2024-01-05T00:00:00", "2024-01-05T00:00:00"},
      {std::string(kNbsp), ""},
  };
  // The carried text is trimmed, so NBSP alone carries an empty text; impossible dates, a non-leap
  // February 29, slashes and a time part are all refused.
  for (const auto& [text, shown] : refused) {
    auto r = normalize_original_issue_date(text);
    ASSERT_FALSE(r) << text;
    EXPECT_EQ(r.error(), InvoiceError(InvoiceError::InvalidIssueDate{shown}));
  }
}

}  // namespace
}  // namespace zerqana::invoice
