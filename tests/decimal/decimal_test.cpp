// Decimal: notation, normal form, text forms, exact addition and the money rounding.
// The tables pin the documented cases and boundaries; the randomised tests compare every
// operation with exact rational arithmetic (GMP) on a fixed seed.
#include "decimal/decimal.h"

#include <gmpxx.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <string_view>

namespace zerqana {
namespace {

using u128 = unsigned __int128;
using i128 = __int128;

// Largest coefficient a Decimal holds, written out so tables can use it as a literal. It probes
// the upper edge of parsing, arithmetic and fixed-place printing.
constexpr std::string_view kMaxCoefficientText = "79228162514264337593543950335";  // 2^96 - 1
// One above the largest coefficient. Parsing it must report OutOfRange; it must not wrap or round.
constexpr std::string_view kTwoTo96Text = "79228162514264337593543950336";

// Parses a literal the test expects to be valid. A refusal is recorded as a non-fatal failure, and
// the default Decimal is returned so the test keeps running. NegativeZeroHasNoSign shows that
// default equals zero.
Decimal dec(std::string_view text) {
  auto r = Decimal::from_str(text);
  EXPECT_TRUE(r.ok()) << "refused: " << text;
  return r.ok() ? *r : Decimal();
}

// "ok:<text>" for a value, "err:<display text>" for an error.
std::string outcome(const Result<Decimal, DecimalError>& r) {
  // Folds a value or an error into one string. A single EXPECT_EQ per table row then checks both
  // the accepted text and the refusal text.
  return r.ok() ? "ok:" + r->to_string() : "err:" + r.error().to_string();
}
// Expected outcomes for the two error kinds, built from the display texts that
// DecimalError.KindsAndTexts pins.
const std::string kInvalid = "err:expected decimal notation with digits before and after any decimal point";
const std::string kRange = "err:decimal precision or range exceeded";

// ---------------------------------------------------------------------------------------------
// Notation and normal form.

TEST(DecimalParse, TableOfTexts) {
  // The scale pins the normal form of accepted texts: trailing fractional zeros are dropped, so
  // "1.50" keeps scale 1 and "7.000" ends at scale 0. Rows for refused texts carry 0, which is
  // never read.
  struct Case {
    std::string_view text;
    std::string expected;  // outcome()
    std::uint32_t scale;   // for values only
  };
  const std::string max = std::string(kMaxCoefficientText);
  const Case cases[] = {
      {"1.50", "ok:1.5", 1},
      {"-0.00", "ok:0", 0},
      {"+7", "ok:7", 0},
      {"0", "ok:0", 0},
      {"-0", "ok:0", 0},
      {"007", "ok:7", 0},
      {"00.0100", "ok:0.01", 2},
      {"10.50", "ok:10.5", 1},
      {"7.000", "ok:7", 0},
      {"1234.56", "ok:1234.56", 2},
      {"-0.5", "ok:-0.5", 1},
      {"100", "ok:100", 0},
      // Rejected notation.
      {".5", kInvalid, 0},
      {"5.", kInvalid, 0},
      {"-", kInvalid, 0},
      {"+", kInvalid, 0},
      {"1.2.3", kInvalid, 0},
      {"1e3", kInvalid, 0},
      {"0x10", kInvalid, 0},
      {"", kInvalid, 0},
      {" 5", kInvalid, 0},
      {"5 ", kInvalid, 0},
      {"1_000", kInvalid, 0},
      {"1,5", kInvalid, 0},
      {"--1", kInvalid, 0},
      {"+-1", kInvalid, 0},
      {"-.5", kInvalid, 0},
      {".", kInvalid, 0},
      {"\xd9\xa1", kInvalid, 0},  // ARABIC-INDIC DIGIT ONE
      {std::string_view("1\0", 2), kInvalid, 0},
      // Malformed notation wins over size.
      {"123456789012345678901234567890.5x", kInvalid, 0},
      // Boundaries of the coefficient (2^96 - 1 and 2^96).
      {kMaxCoefficientText, "ok:" + max, 0},
      {"-79228162514264337593543950335", "ok:-" + max, 0},
      {kTwoTo96Text, kRange, 0},
      {"-79228162514264337593543950336", kRange, 0},
      {"7922816251426433759354395033.5", "ok:7922816251426433759354395033.5", 1},
      {"7.9228162514264337593543950335", "ok:7.9228162514264337593543950335", 28},
      {"7.9228162514264337593543950336", kRange, 0},
      {"0000000000000000000000000000000000000079228162514264337593543950335", "ok:" + max, 0},
      {"79228162514264337593543950335.00000000000000000000000000000000000", "ok:" + max, 0},
      // Boundaries of the scale (28 and 29 fractional digits).
      {"0.0000000000000000000000000001", "ok:0.0000000000000000000000000001", 28},
      {"-0.0000000000000000000000000001", "ok:-0.0000000000000000000000000001", 28},
      {"0.00000000000000000000000000001", kRange, 0},
      {"0.00000000000000000000000000010", "ok:0.0000000000000000000000000001", 28},
      {"1.00000000000000000000000000000", "ok:1", 0},
      {"0.00000000000000000000000000000000000000000", "ok:0", 0},
  };
  // Each text goes through both from_str and parse. The two must agree on the value when the text
  // is accepted and on the error when it is refused.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text));
    const auto r = Decimal::from_str(c.text);
    EXPECT_EQ(outcome(r), c.expected);
    if (r.ok()) {
      // The stored scale is checked separately because outcome() only sees the printed text.
      // Printing cannot tell a coefficient of 15 at scale 1 from 150 at scale 2.
      EXPECT_EQ(r->scale(), c.scale);
      EXPECT_EQ(outcome(Decimal::parse(c.text)), c.expected);
    } else {
      EXPECT_EQ(Decimal::parse(c.text).error(), r.error());
    }
  }
}

// A written negative zero must collapse to unsigned zero. It compares equal to Decimal(), and its
// fixed-place text has no minus.
TEST(DecimalParse, NegativeZeroHasNoSign) {
  const Decimal z = dec("-0.00");
  EXPECT_FALSE(z.is_negative());
  EXPECT_TRUE(z.is_zero());
  EXPECT_EQ(z, Decimal());
  EXPECT_EQ(z.to_fixed(2), "0.00");
  // Negating zero must not bring the sign back either.
  EXPECT_FALSE((-Decimal()).is_negative());
}

// The numeric values of the kinds are pinned, InvalidNotation as 0 and OutOfRange as 1, so
// reordering the kinds breaks this test.
TEST(DecimalError, KindsAndTexts) {
  EXPECT_EQ(static_cast<int>(DecimalError(DecimalError::InvalidNotation).kind()), 0);
  EXPECT_EQ(static_cast<int>(DecimalError(DecimalError::OutOfRange).kind()), 1);
  EXPECT_EQ(DecimalError(DecimalError::InvalidNotation).to_string(),
            "expected decimal notation with digits before and after any decimal point");
  EXPECT_EQ(DecimalError(DecimalError::OutOfRange).message(), "decimal precision or range exceeded");
  // An error compares unequal to a different bare kind.
  EXPECT_NE(DecimalError(DecimalError::OutOfRange), DecimalError::InvalidNotation);
}

// ---------------------------------------------------------------------------------------------
// Text forms.

TEST(DecimalText, FixedTwoPlaces) {
  // Read together, the cases show that to_fixed truncates towards zero instead of rounding: 1.005
  // gives 1.00 and -1.009 gives -1.00. A negative value that truncates to nothing keeps its minus,
  // as -0.001 gives -0.00. Asking for more places than the scale pads with zeros, as in the
  // 30-place row.
  const struct {
    std::string_view value;
    std::uint16_t places;
    std::string_view text;
  } cases[] = {
      {"12.3", 2, "12.30"},   {"0", 2, "0.00"},       {"-5", 2, "-5.00"},
      {"1.005", 2, "1.00"},   {"-1.009", 2, "-1.00"}, {"0.5", 2, "0.50"},
      {"115", 2, "115.00"},   {"15.5", 2, "15.50"},   {"-0.001", 2, "-0.00"},
      {"12.345", 0, "12"},    {"0.05", 3, "0.050"},   {"79228162514264337593543950335", 2,
                                                        "79228162514264337593543950335.00"},
      {"0.0000000000000000000000000001", 2, "0.00"},
      {"0.0000000000000000000000000001", 30, "0.000000000000000000000000000100"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.value));
    EXPECT_EQ(dec(c.value).to_fixed(c.places), c.text);
  }
}

// INT64_MIN is included because its magnitude, 9223372036854775808, has no positive int64
// counterpart.
TEST(DecimalText, IntegersAndStreaming) {
  EXPECT_EQ(Decimal::from_integer(0).to_string(), "0");
  EXPECT_EQ(Decimal::from_integer(100).to_string(), "100");
  EXPECT_EQ(Decimal::from_integer(INT64_MIN).to_string(), "-9223372036854775808");
  EXPECT_EQ(Decimal::from_integer(INT64_MAX).to_string(), "9223372036854775807");
  // Streaming a Decimal writes its normalised text, so -0.50 appears as -0.5. Streaming an error
  // writes its display text.
  std::ostringstream out;
  out << dec("-0.50") << ' ' << DecimalError(DecimalError::OutOfRange);
  EXPECT_EQ(out.str(), "-0.5 decimal precision or range exceeded");
}

// ---------------------------------------------------------------------------------------------
// Comparison.

TEST(DecimalCompare, NumericOrder) {
  // Equal values written with different trailing zeros must compare equal.
  EXPECT_EQ(dec("1.5"), dec("1.50"));
  EXPECT_EQ(dec("15"), dec("15.00"));
  EXPECT_LT(dec("-2"), dec("-1.5"));
  EXPECT_LT(dec("-0.0000000000000000000000000001"), Decimal());
  // The same 96-bit coefficient at scale 0 and at scale 28 must order by value. The next line
  // checks the same pair with both signs negative.
  EXPECT_GT(dec(kMaxCoefficientText), dec("7.9228162514264337593543950335"));
  EXPECT_LT(dec("-79228162514264337593543950335"), dec("-7.9228162514264337593543950335"));
  EXPECT_GT(dec("100.01"), Decimal::from_integer(100));
  EXPECT_LT(dec("99.99"), Decimal::from_integer(100));
}

// ---------------------------------------------------------------------------------------------
// Arithmetic.

TEST(DecimalArithmetic, ProductRounded) {
  // The cases show product_rounded multiplying exactly and then rounding once to two fractional
  // digits, ties away from zero. For example, 2.5 x 0.01 = 0.025 goes to 0.03, -0.005 goes to
  // -0.01, and -0.004 goes to unsigned 0. A product whose raw coefficient does not fit is refused
  // even when the rounded value would.
  const struct {
    std::string_view a, b;
    std::string expected;
  } cases[] = {
      {"2.5", "0.01", "ok:0.03"},
      {"-2.5", "0.01", "ok:-0.03"},
      {"2.5", "-0.01", "ok:-0.03"},
      {"3", "0.333", "ok:1"},
      {"0.0349", "1", "ok:0.03"},
      {"-0.004", "1", "ok:0"},
      {"-0.005", "1", "ok:-0.01"},
      {"2", "1.25", "ok:2.5"},
      {"0", "-5", "ok:0"},
      {"0.0000000000000000000000000001", "0.0000000000000000000000000001", "ok:0"},
      {kMaxCoefficientText, "1", "ok:" + std::string(kMaxCoefficientText)},
      {kMaxCoefficientText, "2", kRange},
      {kMaxCoefficientText, "0.1", "ok:7922816251426433759354395033.5"},
      {kMaxCoefficientText, "0.5", kRange},  // needs one fractional digit more than 96 bits allow
      // 2^96-1 squared exceeds 128 bits even though the value (about 62.8) would fit.
      {"7.9228162514264337593543950335", "7.9228162514264337593543950335", kRange},
  };
  // Each product is checked through outcome(), so a wrong refusal and a wrong value both show as a
  // text mismatch.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " x " + std::string(c.b));
    EXPECT_EQ(outcome(Decimal::product_rounded(dec(c.a), dec(c.b))), c.expected);
  }
}

// Each expected value is quantity x price x rate / 100, computed exactly and rounded once to cents
// with ties away from zero. The last two rows show that both intermediate products are limited.
TEST(DecimalArithmetic, LineVat) {
  const struct {
    std::string_view quantity, price, rate;
    std::string expected;
  } cases[] = {
      {"3", "0.35", "15", "ok:0.16"},      // 0.1575
      {"1", "0.05", "15", "ok:0.01"},      // 0.0075
      {"1", "0.0349", "15", "ok:0.01"},    // 0.005235; the rounded line amount 0.03 would give 0.00
      {"1", "0.0333", "15", "ok:0"},       // 0.004995
      {"-1", "0.05", "15", "ok:-0.01"},    // -0.0075
      {"2", "50", "100", "ok:100"},
      {"1", "100.05", "15", "ok:15.01"},   // 15.0075
      {"1", "100.03", "15", "ok:15"},      // 15.0045
      {"0", "123.45", "15", "ok:0"},
      {kMaxCoefficientText, "1", "100", "ok:" + std::string(kMaxCoefficientText)},
      {kMaxCoefficientText, "1", "200", kRange},
      {kMaxCoefficientText, kMaxCoefficientText, "1", kRange},   // first product overflows
      {kMaxCoefficientText, "1000000000", "1000000000", kRange},  // second product overflows
  };
  // The trace names the three operands, since a failing row cannot otherwise be told apart.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.quantity) + " x " + std::string(c.price) + " @ " + std::string(c.rate));
    EXPECT_EQ(outcome(Decimal::line_vat(dec(c.quantity), dec(c.price), dec(c.rate))), c.expected);
  }
}

// add and sub are exact. A result needing more than 96 bits of coefficient or more than 28
// fractional digits is refused with OutOfRange and never rounded. The 2^95 row adds
// 39614081257132168796771975168 and 39614081257132168796771975167 to land exactly on 2^96 - 1, the
// largest sum allowed.
TEST(DecimalArithmetic, AddAndSub) {
  const struct {
    std::string_view a, b;
    std::string sum, difference;
  } cases[] = {
      {"0.1", "0.2", "ok:0.3", "ok:-0.1"},
      {"1.25", "0.75", "ok:2", "ok:0.5"},
      {"-1.25", "1.25", "ok:0", "ok:-2.5"},
      {"0", "0", "ok:0", "ok:0"},
      {"1", "0.0000000000000000000000000001", "ok:1.0000000000000000000000000001",
       "ok:0.9999999999999999999999999999"},
      // Exact result needs 30 digits of coefficient: never rounded.
      {"10", "0.0000000000000000000000000001", kRange, kRange},
      {kMaxCoefficientText, "0", "ok:" + std::string(kMaxCoefficientText),
       "ok:" + std::string(kMaxCoefficientText)},
      {kMaxCoefficientText, "1", kRange, "ok:79228162514264337593543950334"},
      {kMaxCoefficientText, "0.5", kRange, kRange},
      {"7922816251426433759354395033", "0.5", "ok:7922816251426433759354395033.5",
       "ok:7922816251426433759354395032.5"},
      {kMaxCoefficientText, "-1", "ok:79228162514264337593543950334", kRange},
      {"-79228162514264337593543950335", "-1", kRange, "ok:-79228162514264337593543950334"},
      {"39614081257132168796771975168", "39614081257132168796771975167",
       "ok:" + std::string(kMaxCoefficientText), "ok:1"},
      // Rescaling the large operand overflows 128 bits; the exact result would not fit either.
      {kMaxCoefficientText, "0.0000000000000000000000000001", kRange, kRange},
  };
  // Commutativity is checked only for sums that succeeded, by adding the operands in the other
  // order.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " and " + std::string(c.b));
    const auto sum = Decimal::add(dec(c.a), dec(c.b));
    EXPECT_EQ(outcome(sum), c.sum);
    EXPECT_EQ(outcome(Decimal::sub(dec(c.a), dec(c.b))), c.difference);
    if (sum.ok()) {
      EXPECT_EQ(outcome(Decimal::add(dec(c.b), dec(c.a))), c.sum);
    }
  }
  // 1.25 + 0.75 = 2.00 must come back at scale 0, not at the operands' shared scale 2.
  EXPECT_EQ(Decimal::add(dec("1.25"), dec("0.75"))->scale(), 0u);
}

// round_coefficient takes a raw signed 128-bit coefficient and a scale, and rounds the value to
// cents, ties away from zero. For example, 1005 at scale 3 is 1.005 and becomes 1.01, while -1004
// at scale 3 becomes -1.
TEST(DecimalArithmetic, RoundCoefficient) {
  // 2^120 + 7 at scale 40 is about 0.000133, far below half a cent, so it rounds to 0.
  const i128 big = (static_cast<i128>(1) << 120) + 7;
  // 10^37 is built in unsigned 128 bits. Times 5 it is 5 x 10^37, which at scale 40 is exactly
  // 0.005: a tie against the divisor 10^38.
  u128 pow10_37 = 1;
  for (int i = 0; i < 37; ++i) pow10_37 *= 10;
  // -2^127, the most negative i128, is built through an unsigned shift so no signed overflow
  // occurs. At scale 40 it is about -0.0170, which gives -0.02. At scale 12 the cents coefficient
  // still fits 96 bits; at scale 11 it needs about 1.7 x 10^29 and is refused.
  const i128 int_min = static_cast<i128>(static_cast<u128>(1) << 127);
  // Coefficients above 64 bits are built arithmetically because there is no 128-bit integer
  // literal. For example, 79228162514264337 x 10^12 + 593543950335 = 2^96 - 1, and one more is
  // 2^96, which fits at scale 3 as ...950.34 but not at scale 2.
  const struct {
    i128 coefficient;
    std::uint32_t scale;
    std::string expected;
  } cases[] = {
      {1005, 3, "ok:1.01"},
      {-1005, 3, "ok:-1.01"},
      {1004, 3, "ok:1"},
      {-1004, 3, "ok:-1"},
      {10, 2, "ok:0.1"},
      {100, 2, "ok:1"},
      {120, 1, "ok:12"},
      {-7, 0, "ok:-7"},
      {0, 0, "ok:0"},
      {15, 3, "ok:0.02"},
      {-15, 3, "ok:-0.02"},
      {14, 3, "ok:0.01"},
      {4, 3, "ok:0"},
      {-4, 3, "ok:0"},
      {5, 3, "ok:0.01"},
      {-5, 3, "ok:-0.01"},
      // Largest divisor (10^38) and beyond.
      {big, 40, "ok:0"},
      {static_cast<i128>(pow10_37) * 5, 40, "ok:0.01"},       // a tie at the largest divisor
      {-static_cast<i128>(pow10_37) * 5, 40, "ok:-0.01"},
      {static_cast<i128>(pow10_37) * 5 - 1, 40, "ok:0"},
      {int_min, 40, "ok:-0.02"},
      {int_min, 41, "ok:0"},
      {int_min, 200, "ok:0"},
      {-(int_min + 1), 40, "ok:0.02"},
      // Results that do not fit 96 bits.
      {static_cast<i128>(79228162514264337ULL) * 1000000000000LL + 593543950335LL, 0, "ok:" "79228162514264337593543950335"},
      {static_cast<i128>(79228162514264337ULL) * 1000000000000LL + 593543950336LL, 0, kRange},
      {static_cast<i128>(79228162514264337ULL) * 1000000000000LL + 593543950336LL, 2, kRange},
      {static_cast<i128>(79228162514264337ULL) * 1000000000000LL + 593543950336LL, 3,
       "ok:79228162514264337593543950.34"},
      {int_min, 2, kRange},
      {int_min, 11, kRange},
      {int_min, 12, "ok:-170141183460469231731687303.72"},
  };
  for (const auto& c : cases) {
    // Only the low nine digits of the coefficient are traced, with their sign, because
    // std::to_string has no 128-bit overload.
    SCOPED_TRACE(std::to_string(static_cast<long long>(c.coefficient % 1000000000)) + " @ " +
                 std::to_string(c.scale));
    EXPECT_EQ(outcome(Decimal::round_coefficient(c.coefficient, c.scale)), c.expected);
  }
}

// ---------------------------------------------------------------------------------------------
// Differential tests against exact rational arithmetic.

constexpr std::uint64_t kSeed = 0x5a4154434144ULL;
// Each differential test draws this many cases. The fixed seeds make every failure reproducible.
constexpr int kCases = 4000;

// The value is assembled from two 64-bit halves, shifting the high half left by 64, because
// mpz_class has no constructor taking a 128-bit integer.
mpz_class to_mpz(u128 v) {
  mpz_class hi = static_cast<unsigned long>(static_cast<std::uint64_t>(v >> 64));
  mpz_class lo = static_cast<unsigned long>(static_cast<std::uint64_t>(v));
  return (hi << 64) + lo;
}
mpz_class to_mpz(i128 v) {
  // The magnitude is taken as 0 - v in unsigned arithmetic, so -2^127 maps to 2^127 without
  // overflowing i128.
  const u128 m = v < 0 ? u128{0} - static_cast<u128>(v) : static_cast<u128>(v);
  return v < 0 ? mpz_class(-to_mpz(m)) : to_mpz(m);
}
// Inverse of to_mpz for values within i128; its only caller checks fits_i128 first. The magnitude
// is read as two 64-bit halves with mpz_get_ui and negated in unsigned arithmetic, so -2^127
// round-trips.
i128 from_mpz(const mpz_class& v) {
  const mpz_class m = abs(v);
  const mpz_class low_mask = (mpz_class(1) << 64) - 1;
  const mpz_class hi = m >> 64;
  const mpz_class lo = m & low_mask;
  const u128 magnitude = (static_cast<u128>(mpz_get_ui(hi.get_mpz_t())) << 64) | mpz_get_ui(lo.get_mpz_t());
  return v < 0 ? static_cast<i128>(u128{0} - magnitude) : static_cast<i128>(magnitude);
}
mpz_class pow10(unsigned n) {
  mpz_class r;
  mpz_ui_pow_ui(r.get_mpz_t(), 10, n);
  return r;
}
// The exact value is mantissa / 10^scale. canonicalize is needed because GMP's mpq operations and
// comparisons expect reduced fractions with a positive denominator.
mpq_class value_of(const Decimal& d) {
  mpq_class q(to_mpz(d.mantissa()), pow10(d.scale()));
  q.canonicalize();
  return q;
}
// The value of a decimal text, read by GMP rather than by Decimal.
mpq_class value_of_text(const std::string& text) {
  std::string digits;
  std::size_t fraction = 0;
  bool seen_point = false;
  for (char c : text) {
    if (c == '.') {
      seen_point = true;
    } else {
      digits += c;
      if (seen_point) ++fraction;
    }
  }
  mpq_class q(mpz_class(digits, 10), pow10(static_cast<unsigned>(fraction)));
  q.canonicalize();
  return q;
}

// Bounds, as GMP integers, that the expected results are tested against.
const mpz_class kMaxCoefficient = to_mpz(Decimal::kMaxCoefficient);
// 2^127 - 1 and -2^127. An intermediate product outside these bounds means Decimal must refuse the
// operation.
const mpz_class kI128Max = to_mpz(static_cast<u128>(~u128{0} >> 1));
const mpz_class kI128Min = -kI128Max - 1;

bool fits_i128(const mpz_class& v) { return v >= kI128Min && v <= kI128Max; }

// Whether `q` can be held exactly with a 96-bit coefficient and a scale of at most 28.
bool representable(const mpq_class& q) {
  for (unsigned s = 0; s <= Decimal::kMaxScale; ++s) {
    mpq_class scaled = q * mpq_class(pow10(s));
    scaled.canonicalize();
    if (scaled.get_den() == 1) return abs(scaled.get_num()) <= kMaxCoefficient;
  }
  return false;
}

// Round to two places, ties away from zero.
mpq_class round_money(const mpq_class& q) {
  // The cents quotient is truncated towards zero. A leftover of at least half a cent moves one
  // cent further from zero, in the direction given by sgn. For -0.005, cents is -1/2, whole is 0
  // and rest is 1/2, so the result is -1/100.
  mpq_class cents = q * 100;
  mpz_class whole;
  mpz_tdiv_q(whole.get_mpz_t(), cents.get_num_mpz_t(), cents.get_den_mpz_t());
  const mpq_class rest = abs(cents - mpq_class(whole));
  if (rest >= mpq_class(1, 2)) whole += sgn(cents);
  mpq_class r(whole, 100);
  r.canonicalize();
  return r;
}

// Keeps counts across a run, so each test can assert at the end that its random cases really
// reached ties of both signs and refusals.
struct Checker {
  int ties = 0;
  int negative_ties = 0;
  int out_of_range = 0;

  // `expected` is the exact (already rounded) result, or nullopt when the operation must
  // refuse with OutOfRange.
  void check(const Result<Decimal, DecimalError>& got, const std::optional<mpq_class>& expected,
             const std::string& what) {
    SCOPED_TRACE(what);
    // Two cases must both end in OutOfRange: an intermediate that overflows (nullopt), and an
    // exact result that is not representable.
    if (!expected || !representable(*expected)) {
      ++out_of_range;
      ASSERT_FALSE(got.ok()) << "got " << got->to_string();
      ASSERT_EQ(got.error(), DecimalError::OutOfRange);
      return;
    }
    ASSERT_TRUE(got.ok()) << "expected " << expected->get_str();
    check_value(*got, *expected);
  }

  // Besides the value, checks the normal form, then checks that the text reads back both through
  // the GMP reader and through from_str.
  static void check_value(const Decimal& d, const mpq_class& expected) {
    ASSERT_EQ(value_of(d), expected);
    // Normal form: the last fractional digit is not zero, and zero has no sign.
    if (d.scale() > 0) {
      // A nonzero scale requires a nonzero last digit. A value like 1.50 stored at scale 2 would
      // fail here.
      ASSERT_NE(d.coefficient() % 10, 0u);
    }
    if (d.is_zero()) {
      ASSERT_FALSE(d.is_negative());
    }
    // The text reads back to the same value, by GMP and by Decimal.
    const std::string text = d.to_string();
    ASSERT_EQ(value_of_text(text), expected) << text;
    auto back = Decimal::from_str(text);
    ASSERT_TRUE(back.ok()) << text;
    ASSERT_EQ(*back, d);
  }

  // A tie is an exact value whose cents have a fractional part of exactly one half. mpz division
  // truncates towards zero, so frac keeps the sign of exact and abs is compared. For example,
  // 0.025 is 2.5 cents, so frac is 0.5 and it counts as a tie.
  void note_rounding(const mpq_class& exact) {
    const mpq_class cents = exact * 100;
    const mpq_class frac = cents - mpq_class(mpz_class(cents.get_num() / cents.get_den()));
    if (abs(frac) == mpq_class(1, 2)) {
      ++ties;
      if (exact < 0) ++negative_ties;
    }
  }
};

class Generator {
 public:
  explicit Generator(std::uint64_t seed) : rng_(seed) {}

  // Uniform in 0 to n - 1, so n must be positive.
  std::uint64_t below(std::uint64_t n) { return std::uniform_int_distribution<std::uint64_t>(0, n - 1)(rng_); }

  // Draws 128 random bits and keeps the low n. The n >= 128 branch avoids shifting u128{1} by 128
  // bits, which is undefined.
  u128 bits(unsigned n) {
    u128 v = (static_cast<u128>(rng_()) << 64) | rng_();
    return n == 0 ? 0 : n >= 128 ? v : v & ((u128{1} << n) - 1);
  }

  // Sign, coefficient of up to `max_bits` bits and scale of up to `max_scale`; biased towards
  // small operands, which make rounding ties and exact fits common.
  struct Parts {
    bool negative;
    u128 coefficient;
    unsigned scale;
  };
  Parts parts(unsigned max_bits, unsigned max_scale) {
    // Half the time the width is capped at 16 bits and the scale at 4, whatever the limits, so
    // small operands come up often.
    const unsigned width = below(2) ? static_cast<unsigned>(below(17)) : static_cast<unsigned>(below(max_bits + 1));
    const unsigned scale = below(2) ? static_cast<unsigned>(below(5)) : static_cast<unsigned>(below(max_scale + 1));
    // below(5) can exceed a max_scale smaller than 4, so the scale is clamped again here.
    return {below(2) == 1, bits(width), std::min(scale, max_scale)};
  }

  // Writes the parts in plain notation, with random leading zeros, trailing fractional zeros
  // and a plus sign now and then.
  std::string text(const Parts& p) {
    // Left-pads the digits so at least one stays before the point. Coefficient 5 at scale 3
    // becomes "0005", which is later written as "0.005".
    std::string digits = to_mpz(p.coefficient).get_str();
    if (digits.size() <= p.scale) digits.insert(0, p.scale + 1 - digits.size(), '0');
    std::string out = p.negative ? "-" : (below(8) == 0 ? "+" : "");
    // Adds up to four extra leading zeros a quarter of the time; they must not change the parsed
    // value.
    out += std::string(below(4) == 0 ? below(5) : 0, '0');
    out.append(digits, 0, digits.size() - p.scale);
    // Extra trailing fractional zeros, up to five, a quarter of the time.
    const std::size_t zeros = below(4) == 0 ? below(6) : 0;
    // The point is written only when at least one digit follows it, because "5." is refused.
    if (p.scale > 0 || zeros > 0) {
      out += '.';
      out.append(digits, digits.size() - p.scale, std::string::npos);
      out.append(p.scale == 0 && zeros == 0 ? 1 : zeros, '0');
    }
    return out;
  }

  // Operands like invoice quantities, prices and rates: a few digits, at most three
  // fractional ones. Their products land exactly on half a cent often.
  Decimal money() {
    // Coefficients below one million at scale 0 to 3; for example, 123456 at scale 3 reads as
    // 123.456.
    const Parts p{below(2) == 1, static_cast<u128>(below(1000000)), static_cast<unsigned>(below(4))};
    auto d = Decimal::from_str(text(p));
    EXPECT_TRUE(d.ok());
    return d.ok() ? *d : Decimal();
  }

  Decimal decimal() {
    // Spans the full coefficient width and scale range. Every generated text is in range, so
    // from_str must accept it.
    const Parts p = parts(Decimal::kCoefficientBits, Decimal::kMaxScale);
    auto d = Decimal::from_str(text(p));
    EXPECT_TRUE(d.ok());
    return d.ok() ? *d : Decimal();
  }

 private:
  std::mt19937_64 rng_;
};

TEST(DecimalDifferential, ParseMatchesExactValue) {
  Generator gen(kSeed);
  Checker checker;
  for (int i = 0; i < kCases; ++i) {
    // Up to 100 bits and 32 fractional digits, so both bounds are crossed.
    const auto p = gen.parts(100, 32);
    const std::string text = gen.text(p);
    // The expected value is built from the parts, not from the text, so the parser is checked
    // against the generator.
    mpq_class exact(to_mpz(p.coefficient) * (p.negative ? -1 : 1), pow10(p.scale));
    exact.canonicalize();
    checker.check(Decimal::from_str(text), exact, text);
    // ASSERT inside check returns only from check itself. HasFatalFailure ends the loop at the
    // first fatal failure instead of repeating it for thousands of cases.
    if (::testing::Test::HasFatalFailure()) return;
  }
  // Because parts may exceed both limits, at least one case in twenty (more than 200 of 4000) must
  // be refused.
  EXPECT_GT(checker.out_of_range, kCases / 20);
}

TEST(DecimalDifferential, AddSubCompare) {
  Generator gen(kSeed + 1);
  Checker checker;
  for (int i = 0; i < kCases; ++i) {
    const Decimal a = gen.decimal();
    const Decimal b = gen.decimal();
    const mpq_class qa = value_of(a), qb = value_of(b);
    const std::string what = a.to_string() + " , " + b.to_string();
    checker.check(Decimal::add(a, b), mpq_class(qa + qb), "add " + what);
    checker.check(Decimal::sub(a, b), mpq_class(qa - qb), "sub " + what);
    if (::testing::Test::HasFatalFailure()) return;
    // Comparison operators must agree with exact rational comparison for every pair.
    ASSERT_EQ(a < b, qa < qb) << what;
    ASSERT_EQ(a == b, qa == qb) << what;
    ASSERT_EQ(a > b, qa > qb) << what;
    // Unary minus must match subtraction from zero. The coefficient range is symmetric, so sub(0,
    // a) fits and value() is read directly.
    ASSERT_EQ(-a, Decimal::sub(Decimal(), a).value()) << what;
  }
  EXPECT_GT(checker.out_of_range, 0);
}

TEST(DecimalDifferential, ProductRoundedAndLineVat) {
  Generator gen(kSeed + 2);
  Checker checker;
  for (int i = 0; i < kCases; ++i) {
    // Even cases use invoice-like operands, where half-cent ties are common; odd cases use the
    // full range.
    const bool money = i % 2 == 0;
    const Decimal a = money ? gen.money() : gen.decimal();
    const Decimal b = money ? gen.money() : gen.decimal();
    const Decimal rate = money ? gen.money() : gen.decimal();
    const mpq_class qa = value_of(a), qb = value_of(b), qr = value_of(rate);
    // net is the product of the raw coefficients. An expected result exists only when it fits
    // i128, because Decimal refuses once this intermediate overflows, even if the rounded value
    // would fit.
    const mpz_class net = to_mpz(a.mantissa()) * to_mpz(b.mantissa());
    const std::string what = a.to_string() + " x " + b.to_string();

    std::optional<mpq_class> product;
    if (fits_i128(net)) {
      const mpq_class exact = qa * qb;
      checker.note_rounding(exact);
      product = round_money(exact);
    }
    checker.check(Decimal::product_rounded(a, b), product, "product " + what);

    std::optional<mpq_class> vat;
    // line_vat also multiplies net by the rate's coefficient, so that second product must fit too.
    if (fits_i128(net) && fits_i128(mpz_class(net * to_mpz(rate.mantissa())))) {
      // The rate is a percentage, hence the division by 100 before rounding.
      const mpq_class exact = qa * qb * qr / 100;
      checker.note_rounding(exact);
      vat = round_money(exact);
    }
    checker.check(Decimal::line_vat(a, b, rate), vat, "vat " + what + " @ " + rate.to_string());
    if (::testing::Test::HasFatalFailure()) return;
  }
  // More than 20 ties of each sign are required, so rounding away from zero is exercised in both
  // directions.
  EXPECT_GT(checker.negative_ties, 20);
  EXPECT_GT(checker.ties - checker.negative_ties, 20);
  EXPECT_GT(checker.out_of_range, 0);
}

TEST(DecimalDifferential, RoundCoefficient) {
  Generator gen(kSeed + 3);
  Checker checker;
  for (int i = 0; i < kCases; ++i) {
    // The width stays below 128 bits, so the value is non-negative as an i128 and can be negated.
    const unsigned width = static_cast<unsigned>(gen.below(128));
    i128 c = static_cast<i128>(gen.bits(width));
    if (gen.below(2)) c = -c;
    // Scales up to 45 reach past the divisor 10^38 that the table stops at.
    std::uint32_t scale = static_cast<std::uint32_t>(gen.below(46));
    // Every fourth case with a scale from 3 to 40 becomes an exact tie; scale 3 makes unit at
    // least 10, so half is whole. For example, at scale 5 unit is 1000 and c = 123456 becomes 123
    // x 1000 + 500 = 123500, exactly 1.235.
    if (i % 4 == 0 && scale >= 3 && scale <= 40) {
      // Make it an exact tie: keep the cents, then exactly half a cent more.
      const mpz_class unit = pow10(scale - 2);
      const mpz_class cents = to_mpz(c) / unit;  // truncated towards zero
      const mpz_class half = unit / 2;
      const mpz_class tie = cents * unit + (c < 0 ? mpz_class(-half) : half);
      // Moving half a cent away from zero can leave the i128 range near its ends. Those cases keep
      // the original c.
      if (fits_i128(tie)) c = from_mpz(tie);
    }
    mpq_class exact(to_mpz(c), pow10(scale));
    exact.canonicalize();
    checker.note_rounding(exact);
    // The input already fits, so the expected value is always the exact rounding. Refusals come
    // only from results beyond 96 bits.
    checker.check(Decimal::round_coefficient(c, scale), round_money(exact),
                  to_mpz(c).get_str() + " @ " + std::to_string(scale));
    if (::testing::Test::HasFatalFailure()) return;
  }
  // Forced ties make both signs frequent, so these limits are higher than in the product test.
  EXPECT_GT(checker.negative_ties, 100);
  EXPECT_GT(checker.ties - checker.negative_ties, 100);
  EXPECT_GT(checker.out_of_range, 0);
}

}  // namespace
}  // namespace zerqana
