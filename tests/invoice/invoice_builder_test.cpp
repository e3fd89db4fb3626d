/*
 * Drives InvoiceBuilder::build from a filled builder to either a finalized invoice or an error.
 * Validation issues carry a kind, a field and, for line checks, a zero-based line index, and are
 * compared as ordered lists. line() computes a line's amounts with the same Decimal functions the
 * builder checks against, and filled() sets every required field, so each test changes only what
 * it probes. The tests cover grouping of VAT breakdowns, document-level allowances and charges
 * aimed at one group, and VAT rounding. A seeded property test checks that the totals agree with
 * each other.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "invoice/builder.h"

namespace zerqana::invoice {
namespace {

using K = ValidationKind;
using F = InvoiceField;

// Decimal literal helper; every text passed here is meant to parse.
Decimal D(const char* text) { return Decimal::parse(text).value(); }

// A complete address with two optional parts left out and the country SA.
Address address() {
  return Address{"King Fahd Rd", std::nullopt, "1234", std::nullopt, "Riyadh", "12345", std::nullopt,
                 *CountryCode::parse("SA")};
}

// A line whose amount and VAT are computed as the C class computes them.
LineItem line(const char* quantity, const char* price, const char* rate, VatCategory category = VatCategory::Standard) {
  // The amounts start at zero and are filled below, so a line is consistent until a test changes
  // one field without recomputing them.
  LineItem l{"Item", "PCE", D(quantity), D(price), Decimal(), D(rate), Decimal(), category};
  l.total_amount = Decimal::product_rounded(l.quantity, l.unit_price).value();
  l.vat_amount = Decimal::line_vat(l.quantity, l.unit_price, l.vat_rate).value();
  return l;
}

// Some fields are deliberately untidy yet valid. The id " INV-1 " is kept as is,
// "2024-1-15T10:30:00Z" becomes "2024-01-15T10:30:00Z", and " sar " becomes "SAR", as
// AssemblesTheInvoiceData shows.
InvoiceBuilder filled(std::vector<LineItem> lines, VatCategory category = VatCategory::Standard) {
  InvoiceBuilder b(InvoiceType::tax_invoice(InvoiceSubType::Simplified));
  b.id = " INV-1 ";
  b.uuid = "3cf5ee18-ee25-44ea-a444-2c37ba7f28be";
  b.issue_datetime = "2024-1-15T10:30:00Z";
  b.currency = " sar ";
  b.previous_invoice_hash = "NWZlY2ViNjZmZmM4NmYzOGQ5NTI3ODZjNmQ2OTZjNzljMmRiYzIzOWRkNGU5MWI0NjcyOWQ3M2EyN2ZiNTdlOQ==";
  b.invoice_counter = 7;
  b.seller = Party<SellerRole>::create("Shop", address(), "300000000000003", std::nullopt).value();
  b.payment_means_code = "10";
  b.vat_category = category;
  b.line_items = std::move(lines);
  return b;
}

// A successful build yields an empty list, so comparing with {} asserts validity. Any
// non-validation error fails the test and also yields an empty list.
std::vector<ValidationIssue> issues_of(InvoiceBuilder b) {
  auto r = std::move(b).build();
  if (r.ok()) return {};
  const auto* v = r.error().get_if<InvoiceError::Validation>();
  if (v == nullptr) {
    ADD_FAILURE() << "not a validation error: " << r.error().to_string();
    return {};
  }
  return v->error.issues;
}

// doc builds an issue about the whole document, with no line index. at builds the same kind of
// issue tied to a line, so the two differ only in the index.
ValidationIssue doc(K kind, F field) { return ValidationIssue{std::nullopt, std::nullopt, std::nullopt, kind, field}; }
ValidationIssue at(std::size_t index, K kind, F field) {
  return ValidationIssue{index, std::nullopt, std::nullopt, kind, field};
}

// With nothing set, every required field is reported Missing, in field order. to_string joins them
// as "Field: Kind" after the heading, separated by "; ".
TEST(InvoiceBuilder, EmptyBuilderReportsEveryMissingFieldInOrder) {
  auto r = InvoiceBuilder(InvoiceType::tax_invoice(InvoiceSubType::Standard)).build();
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), InvoiceError(ValidationError{{
                           doc(K::Missing, F::Id),
                           doc(K::Missing, F::Uuid),
                           doc(K::Missing, F::IssueDateTime),
                           doc(K::Missing, F::Currency),
                           doc(K::Missing, F::PreviousInvoiceHash),
                           doc(K::Missing, F::InvoiceCounter),
                           doc(K::Missing, F::Seller),
                           doc(K::Missing, F::PaymentMeansCode),
                           doc(K::Missing, F::VatCategory),
                           doc(K::Missing, F::LineItems),
                       }}));
  EXPECT_EQ(r.error().to_string(),
            "invoice validation failed; Id: Missing; Uuid: Missing; IssueDateTime: Missing; Currency: Missing; "
            "PreviousInvoiceHash: Missing; InvoiceCounter: Missing; Seller: Missing; PaymentMeansCode: Missing; "
            "VatCategory: Missing; LineItems: Missing");
}

TEST(InvoiceBuilder, BlankAndMalformedDocumentFields) {
  auto b = filled({line("1", "10", "15")});
  b.id = "\xE3\x80\x80";                  // IDEOGRAPHIC SPACE only
  b.uuid = "\xE2\x80\x8B";                // ZERO WIDTH SPACE is not white space
  b.issue_datetime = "2024-01-15T10:30:00";
  b.currency = "RIYAL";
  b.previous_invoice_hash = " ";
  b.payment_means_code = "";
  b.invoice_level_discount = D("0.001");
  b.invoice_level_charge = D("-1");
  // The uuid has no issue, so a zero-width text counts as present. The issues keep the same field
  // order as in the empty case, and a timestamp without Z is InvalidFormat here.
  EXPECT_EQ(issues_of(std::move(b)), (std::vector<ValidationIssue>{
                                         doc(K::Empty, F::Id),
                                         doc(K::InvalidFormat, F::IssueDateTime),
                                         doc(K::InvalidFormat, F::Currency),
                                         doc(K::Empty, F::PreviousInvoiceHash),
                                         doc(K::Empty, F::PaymentMeansCode),
                                         doc(K::OutOfRange, F::InvoiceLevelDiscount),
                                         doc(K::OutOfRange, F::InvoiceLevelCharge),
                                     }));
  // A blank timestamp and a blank currency give Empty rather than InvalidFormat, so blankness is
  // decided before format.
  auto blank_time = filled({line("1", "10", "15")});
  blank_time.issue_datetime = "\xC2\xA0";
  blank_time.currency = "\xC2\xA0";
  EXPECT_EQ(issues_of(std::move(blank_time)),
            (std::vector<ValidationIssue>{doc(K::Empty, F::IssueDateTime), doc(K::Empty, F::Currency)}));
}

TEST(InvoiceBuilder, LineChecks) {
  auto with = [](auto change) {
    LineItem l = line("2", "10", "15");
    change(l);
    return l;
  };
  // Totals are compared after rounding to two places. 3 x 0.333 = 0.999 matches a total of 1.00
  // but not 0.99. Rates must lie from 0 to 100 with at most two decimals, so 15.125 and 100.01 are
  // out of range.
  struct Case {
    const char* name;
    LineItem item;
    std::vector<ValidationIssue> issues;
  } cases[] = {
      {"valid", line("2", "10", "15"), {}},
      {"rate 100", line("1", "10", "100"), {}},
      {"zero quantity", line("0", "10", "15"), {}},
      {"0.999 rounds to 1", with([](LineItem& l) { l = line("3", "0.333", "15"); l.total_amount = D("1.00"); }), {}},
      {"0.999 is not 0.99", with([](LineItem& l) { l = line("3", "0.333", "15"); l.total_amount = D("0.99"); }),
       {at(0, K::Mismatch, F::LineItemTotalAmount)}},
      {"blank description", with([](LineItem& l) { l.description = " \xC2\xA0"; }),
       {at(0, K::Empty, F::LineItemDescription)}},
      {"zero-width description kept", with([](LineItem& l) { l.description = "\xE2\x80\x8B"; }), {}},
      {"empty unit code", with([](LineItem& l) { l.unit_code = ""; }), {at(0, K::Empty, F::LineItemUnitCode)}},
      {"negative quantity", with([](LineItem& l) { l.quantity = D("-2"); }),
       {at(0, K::OutOfRange, F::LineItemQuantity), at(0, K::Mismatch, F::LineItemTotalAmount)}},
      {"negative price and total", with([](LineItem& l) { l.unit_price = D("-10"); l.total_amount = D("-20"); }),
       {at(0, K::OutOfRange, F::LineItemUnitPrice), at(0, K::OutOfRange, F::LineItemTotalAmount)}},
      {"rate 100.01", with([](LineItem& l) { l.vat_rate = D("100.01"); }), {at(0, K::OutOfRange, F::LineItemVatRate)}},
      {"rate 15.125", with([](LineItem& l) { l.vat_rate = D("15.125"); }), {at(0, K::OutOfRange, F::LineItemVatRate)}},
      {"rate -1", with([](LineItem& l) { l.vat_rate = D("-1"); }), {at(0, K::OutOfRange, F::LineItemVatRate)}},
      {"VAT with three decimals", with([](LineItem& l) { l.vat_amount = D("3.005"); }),
       {at(0, K::OutOfRange, F::LineItemVatAmount)}},
      {"negative VAT with three decimals", with([](LineItem& l) { l.vat_amount = D("-3.005"); }),
       {at(0, K::OutOfRange, F::LineItemVatAmount), at(0, K::OutOfRange, F::LineItemVatAmount)}},
      {"VAT 3.000 is two decimals", with([](LineItem& l) { l.vat_amount = D("3.000"); }), {}},
      {"exempt with a rate", with([](LineItem& l) { l.vat_category = VatCategory::Exempt; }),
       {at(0, K::Mismatch, F::LineItemVatRate)}},
      {"zero rated at 0", line("2", "10", "0", VatCategory::ZeroRated), {}},
  };
  // Worked cases: quantity -2 gives -20 against the total 20, hence a Mismatch beside the
  // OutOfRange. Price -10 with total -20 still multiplies out, so only the two signs are reported.
  // -3.005 gives two VatAmount issues where 3.005 gives one.
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(issues_of(filled({c.item})), c.issues);
  }
  // Issues of later lines carry their zero-based index.
  auto second = line("1", "5", "15");
  // A blank unit code on the second line is reported with index 1.
  second.unit_code = " ";
  EXPECT_EQ(issues_of(filled({line("1", "1", "15"), second})),
            (std::vector<ValidationIssue>{at(1, K::Empty, F::LineItemUnitCode)}));
}

TEST(InvoiceBuilder, UnrepresentableLineArithmeticEndsTheBuild) {
  // 2^95 x 2^95 overflows 128 bits; the issues found before (Id missing) are dropped.
  auto b = filled({line("1", "1", "15"),
                   LineItem{"Big", "PCE", D("39614081257132168796771975168"), D("39614081257132168796771975168"),
                            Decimal(), D("15"), Decimal(), VatCategory::Standard}});
  b.id.reset();
  auto r = std::move(b).build();
  ASSERT_FALSE(r.ok());
  // The error is a DecimalError rather than a validation error, which is why the result is read
  // directly instead of through issues_of.
  EXPECT_EQ(r.error(), InvoiceError(DecimalError(DecimalError::OutOfRange)));
}

// 15 and 15.00 fall into one group: taxable 100 + 2 x 50 + 10 = 210, and VAT at 15% is 31.5.
TEST(InvoiceBuilder, VatGroupsByCategoryAndNumericRate) {
  LineItem fifteen_oo = line("1", "10", "15");
  fifteen_oo.vat_rate = D("15.00");
  auto r = filled({line("1", "100", "15"), line("2", "50", "15"), fifteen_oo}).build();
  ASSERT_TRUE(r.ok());
  ASSERT_EQ(r->totals().vat_breakdowns.size(), 1u);
  EXPECT_EQ(r->totals().vat_breakdowns[0],
            (VatBreakdown{D("15"), D("210"), D("31.5"), VatCategory::Standard}));

  // A rate of 15 in category E is reported, not grouped.
  EXPECT_EQ(issues_of(filled({line("1", "100", "15"), line("1", "10", "15", VatCategory::Exempt)})),
            (std::vector<ValidationIssue>{at(1, K::Mismatch, F::LineItemVatRate)}));

  // Groups follow the order of their first line. The third line joins the first group (100 + 20 =
  // 120, VAT 18), while the zero-rated 40 forms its own group.
  auto mixed = filled({line("1", "100", "15"), line("1", "40", "0", VatCategory::ZeroRated), line("1", "20", "15")}).build();
  ASSERT_TRUE(mixed.ok());
  const auto& groups = mixed->totals().vat_breakdowns;
  ASSERT_EQ(groups.size(), 2u);
  EXPECT_EQ(groups[0], (VatBreakdown{D("15"), D("120"), D("18"), VatCategory::Standard}));
  EXPECT_EQ(groups[1], (VatBreakdown{D("0"), D("40"), D("0"), VatCategory::ZeroRated}));
}

// Every rate a line may carry (0 to 100 in hundredths) once, then again in reverse, with
// zero-rated lines between: each category and rate keeps one group, in the order of its
// first line, summing both of its lines.
TEST(InvoiceBuilder, EveryDistinctRateHasOneGroupInFirstLineOrder) {
  // 10,001 rates, from 0.00 to 100.00 in hundredths. rate_text(5) gives "0.05", rate_text(1234)
  // gives "12.34" and rate_text(10000) gives "100.00".
  constexpr int kRates = 10'001;
  const auto rate_text = [](int hundredths) {
    return std::to_string(hundredths / 100) + "." + std::to_string(hundredths % 100 / 10) +
           std::to_string(hundredths % 10);
  };
  std::vector<LineItem> lines;
  // The first pass prices each rate at 100 and the second at 1, so each rate group totals 101. A
  // zero-rated line follows every k divisible by 1000: 11 per pass, 22 lines of 2, giving 44.
  for (int pass = 0; pass < 2; ++pass) {
    for (int k = 0; k < kRates; ++k) {
      const int hundredths = pass == 0 ? k : kRates - 1 - k;
      lines.push_back(line("1", pass == 0 ? "100" : "1", rate_text(hundredths).c_str()));
      if (k % 1000 == 0) lines.push_back(line("1", "2", "0", VatCategory::ZeroRated));
    }
  }
  auto r = filled(std::move(lines)).build();
  ASSERT_TRUE(r.ok());
  const auto& groups = r->totals().vat_breakdowns;
  ASSERT_EQ(groups.size(), static_cast<std::size_t>(kRates) + 1);
  // Standard at 0.00 comes first, then the zero-rated group, since its first line follows k = 0.
  // The same rate in another category stays separate, which gives kRates + 1 groups.
  EXPECT_EQ(groups[0], (VatBreakdown{D("0"), D("101"), D("0"), VatCategory::Standard}));
  EXPECT_EQ(groups[1], (VatBreakdown{D("0"), D("44"), D("0"), VatCategory::ZeroRated}));
  for (int k = 1; k < kRates; ++k) {
    const VatBreakdown& g = groups[static_cast<std::size_t>(k) + 1];
    ASSERT_EQ(g.category, VatCategory::Standard) << k;
    ASSERT_EQ(g.rate, D(rate_text(k).c_str())) << k;
    ASSERT_EQ(g.taxable_amount, D("101")) << k;
  }
}

// With lines at 5% and 15%, a discount without adjustment_vat_rate cannot pick a group and is
// reported as a category mismatch.
TEST(InvoiceBuilder, DocumentAllowanceTargetsOneGroup) {
  auto two_rates = [] { return filled({line("1", "100", "5"), line("1", "200", "15")}); };

  auto ambiguous = two_rates();
  ambiguous.invoice_level_discount = D("10");
  EXPECT_EQ(issues_of(std::move(ambiguous)), (std::vector<ValidationIssue>{doc(K::Mismatch, F::VatCategory)}));

  auto by_rate = two_rates();
  by_rate.invoice_level_discount = D("10");
  // The rate 15.0 selects the 15% group: 200 - 10 = 190 and VAT 28.5. Tax is 5 + 28.5 = 33.5 and
  // the tax-inclusive total is 290 + 33.5 = 323.5.
  by_rate.adjustment_vat_rate = D("15.0");
  auto r = std::move(by_rate).build();
  ASSERT_TRUE(r.ok());
  const auto& t = r->totals();
  EXPECT_EQ(t.vat_breakdowns[0], (VatBreakdown{D("5"), D("100"), D("5"), VatCategory::Standard}));
  EXPECT_EQ(t.vat_breakdowns[1], (VatBreakdown{D("15"), D("190"), D("28.5"), VatCategory::Standard}));
  EXPECT_EQ(t.line_extension, D("300"));
  EXPECT_EQ(t.allowance_total, D("10"));
  EXPECT_EQ(t.taxable_amount, D("290"));
  EXPECT_EQ(t.tax_amount, D("33.5"));
  EXPECT_EQ(t.tax_inclusive, D("323.5"));
  EXPECT_EQ(t.payable_amount, t.tax_inclusive);
  EXPECT_EQ(r->data().adjustment_vat_rate, D("15"));

  // The charge lands on the group of the document category; the other category is left alone.
  auto charge = filled({line("1", "100", "15"), line("1", "50", "0", VatCategory::ZeroRated)}, VatCategory::ZeroRated);
  charge.invoice_level_charge = D("10.5");
  auto c = std::move(charge).build();
  ASSERT_TRUE(c.ok());
  EXPECT_EQ(c->totals().vat_breakdowns[0].taxable_amount, D("100"));
  EXPECT_EQ(c->totals().vat_breakdowns[1].taxable_amount, D("60.5"));
  EXPECT_EQ(c->totals().taxable_amount, D("160.5"));
  EXPECT_EQ(c->totals().charge_total, D("10.5"));

  // No amounts: no group needs to match the document category.
  EXPECT_TRUE(filled({line("1", "100", "15")}, VatCategory::ZeroRated).build().ok());
  // Amounts but no group of the document category.
  auto unmatched = filled({line("1", "100", "15")}, VatCategory::ZeroRated);
  unmatched.invoice_level_charge = D("1");
  EXPECT_EQ(issues_of(std::move(unmatched)), (std::vector<ValidationIssue>{doc(K::Mismatch, F::VatCategory)}));

  // The discount is measured against the targeted Standard group of 100 only. The zero-rated 500
  // does not count, so 100.01 is out of range.
  auto too_large = filled({line("1", "100", "15"), line("1", "500", "0", VatCategory::ZeroRated)});
  too_large.invoice_level_discount = D("100.01");
  EXPECT_EQ(issues_of(std::move(too_large)),
            (std::vector<ValidationIssue>{doc(K::OutOfRange, F::InvoiceLevelDiscount)}));
  // A charge can make up for the discount: only the adjusted amount counts.
  auto offset = filled({line("1", "100", "15")});
  offset.invoice_level_discount = D("150");
  offset.invoice_level_charge = D("60");
  auto o = std::move(offset).build();
  ASSERT_TRUE(o.ok());
  EXPECT_EQ(o->totals().taxable_amount, D("10"));
  EXPECT_EQ(o->totals().tax_amount, D("1.5"));
}

TEST(InvoiceBuilder, GroupVatRoundsHalfAwayFromZero) {
  struct Case {
    const char* taxable;
    const char* rate;
    const char* vat;
  } cases[] = {
      {"100.05", "15", "15.01"},  // 15.0075
      {"100.03", "15", "15"},     // 15.0045
      {"0.03", "15", "0"},        // 0.0045
      {"0.1", "5", "0.01"},       // 0.005
      {"33.33", "12.5", "4.17"},  // 4.16625
  };
  // Each invoice has one line, so group VAT equals invoice VAT. The group VAT is rounded to two
  // places with halves away from zero: 0.1 at 5% = 0.005 becomes 0.01, while 15.0045 becomes 15.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.taxable);
    auto r = filled({line("1", c.taxable, c.rate)}).build();
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r->totals().vat_breakdowns.at(0).tax_amount, D(c.vat));
    EXPECT_EQ(r->totals().tax_amount, D(c.vat));
  }
}

// Texts such as the note and the allowance reason are stored untrimmed. The flags round-trip their
// bits, and the prepaid and rounding amounts default to zero.
TEST(InvoiceBuilder, AssemblesTheInvoiceData) {
  auto b = filled({line("1", "10", "15")});
  b.note = InvoiceNote{" note ", "ar"};
  b.allowance_reason = " discount ";
  b.flags = *InvoiceFlags::from_bits(5);
  b.buyer = Party<BuyerRole>::create("Buyer", address(), std::nullopt, OtherId{"1", std::nullopt}).value();
  auto r = std::move(b).build();
  ASSERT_TRUE(r.ok());
  const InvoiceData& d = r->data();
  EXPECT_EQ(d.id, " INV-1 ");  // texts are not trimmed
  EXPECT_EQ(d.issue_datetime.as_str(), "2024-01-15T10:30:00Z");
  EXPECT_EQ(d.currency.as_str(), "SAR");
  EXPECT_EQ(d.invoice_counter, 7u);
  EXPECT_EQ(d.note->text, " note ");
  EXPECT_EQ(d.allowance_reason, " discount ");
  EXPECT_EQ(d.flags.bits(), 5);
  EXPECT_TRUE(d.buyer.has_value());
  EXPECT_EQ(d.invoice_type.kind(), InvoiceType::TaxInvoice);
  EXPECT_EQ(r->totals().prepaid_amount, Decimal());
  EXPECT_EQ(r->totals().payable_rounding_amount, Decimal());

  // A copy shares nothing with its source.
  InvoiceData copy = d.clone();
  copy.line_items[0].description = "Changed";
  copy.note->text = "changed";
  EXPECT_EQ(d.line_items[0].description, "Item");
  EXPECT_EQ(d.note->text, " note ");
  EXPECT_NE(copy, d);
}

TEST(InvoiceBuilder, WithOperationsFillTheBuilder) {
  auto b = filled({});
  // Each with_ call takes the builder by rvalue and returns it. with_seller replaces the seller
  // set by filled, and with_line_item appends to the empty list.
  auto built = std::move(b)
                   .with_line_item(line("1", "10", "15"))
                   .with_note(InvoiceNote{"n", "en"})
                   .with_buyer(Party<BuyerRole>::create("B", address(), std::string("399999999900003"), std::nullopt).value())
                   .with_seller(Party<SellerRole>::create("S2", address(), "300000000000003", std::nullopt).value())
                   .build();
  ASSERT_TRUE(built.ok());
  EXPECT_EQ(built->data().seller.name(), "S2");
  EXPECT_EQ(built->data().line_items.size(), 1u);
}

// Random valid invoices: the totals must always agree with each other.
TEST(InvoiceBuilder, TotalsPropertiesOverRandomInvoices) {
  // The fixed seed makes every run check the same 300 invoices.
  std::mt19937_64 rng(0x5a7ca);
  auto pick = [&](std::uint64_t n) { return static_cast<std::uint64_t>(rng() % n); };
  // The scale is picked in 0..max_scale, then an integer up to max_units x 10^scale, padded with
  // leading zeros before the point is inserted. Scale 3 and 42 give "42", then "0042", then
  // "0.042".
  auto random_decimal = [&](std::uint64_t max_units, std::uint32_t max_scale) {
    std::uint32_t scale = static_cast<std::uint32_t>(pick(max_scale + 1));
    std::uint64_t pow = 1;
    for (std::uint32_t i = 0; i < scale; ++i) pow *= 10;
    std::string digits = std::to_string(pick(max_units * pow + 1));
    if (scale > 0) {
      while (digits.size() <= scale) digits.insert(0, "0");
      digits.insert(digits.size() - scale, ".");
    }
    return D(digits.c_str());
  };
  const char* const rates[] = {"15", "15.00", "5", "12.5", "0.5"};
  const VatCategory categories[] = {VatCategory::Exempt, VatCategory::Standard, VatCategory::ZeroRated,
                                    VatCategory::OutOfScope};
  // A total must have at most two decimals and must not be negative.
  auto two_places = [](const Decimal& d) { return d.scale() <= 2 && !d.is_negative(); };

  for (int round = 0; round < 300; ++round) {
    SCOPED_TRACE(round);
    std::vector<LineItem> lines;
    std::size_t count = 1 + pick(12);
    for (std::size_t i = 0; i < count; ++i) {
      VatCategory category = categories[pick(4)];
      // Only Standard lines get a rate. Other categories carry zero, since an exempt line with a
      // rate is a mismatch.
      LineItem l{"Item", "PCE", random_decimal(1000, 3), random_decimal(10000, 4), Decimal(),
                 category == VatCategory::Standard ? D(rates[pick(5)]) : Decimal(), Decimal(), category};
      l.total_amount = Decimal::product_rounded(l.quantity, l.unit_price).value();
      l.vat_amount = Decimal::line_vat(l.quantity, l.unit_price, l.vat_rate).value();
      lines.push_back(l);
    }
    // The document category comes from the first line, so a group of that category always exists.
    auto b = filled(lines, lines[0].vat_category);
    if (pick(2) == 0) {
      // Aim the allowance and charge at the first line's group, never making it negative.
      b.adjustment_vat_rate = lines[0].vat_rate;
      // The targeted group holds at least the first line's total. Half of it as the discount, plus
      // a non-negative charge, therefore never makes the group negative.
      b.invoice_level_discount = Decimal::product_rounded(lines[0].total_amount, D("0.5")).value();
      b.invoice_level_charge = random_decimal(100, 2);
    }
    auto r = std::move(b).build();
    ASSERT_TRUE(r.ok()) << r.error().to_string();
    const InvoiceTotals& t = r->totals();

    Decimal line_sum, group_taxable, group_tax;
    // The sums are recomputed here from the lines and groups, independently of the builder.
    for (const auto& l : lines) line_sum = Decimal::add(line_sum, l.total_amount).value();
    for (const auto& g : t.vat_breakdowns) {
      group_taxable = Decimal::add(group_taxable, g.taxable_amount).value();
      group_tax = Decimal::add(group_tax, g.tax_amount).value();
      EXPECT_TRUE(two_places(g.taxable_amount) && two_places(g.tax_amount));
    }
    EXPECT_EQ(t.line_extension, line_sum);
    EXPECT_EQ(t.taxable_amount, group_taxable);
    EXPECT_EQ(t.tax_amount, group_tax);
    EXPECT_EQ(t.tax_inclusive, Decimal::add(t.taxable_amount, t.tax_amount).value());
    EXPECT_EQ(t.payable_amount, t.tax_inclusive);
    EXPECT_EQ(t.prepaid_amount, Decimal());
    for (const Decimal* total : {&t.line_extension, &t.tax_amount, &t.allowance_total, &t.charge_total,
                                 &t.taxable_amount, &t.tax_inclusive, &t.payable_amount}) {
      EXPECT_TRUE(two_places(*total)) << total->to_string();
    }
  }
}

}  // namespace
}  // namespace zerqana::invoice
