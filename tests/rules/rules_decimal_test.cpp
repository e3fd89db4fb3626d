// Exact decimals and xs:double numbers of the business rules.
//
// Every table runs twice: under the "C" locale and under a locale whose decimal separator
// is a comma (de_DE.UTF-8, generated into the build tree when the system has none), since
// a host application may run under any locale and the results must not change.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "invoice/validation/business_rules/decimal.h"
#include "invoice/validation/business_rules/number_text.h"

namespace zerqana::rules {

// Readable values in failure messages (coefficient and scale: some values here have
// scales far too large to write out positionally).
void PrintTo(const ExactDecimal& d, std::ostream* os) {
  *os << d.coefficient().to_string() << "e-" << d.scale();
}

namespace {

// The digit limit passed to the parses and operations below. Boundary cases are built at 4096 and
// 4097 digits around it.
constexpr std::size_t kLimit = 4096;

// ---------------------------------------------------------------------------------------
// Locale switching

enum class NumericLocale { C, DecimalComma };

// localeconv reflects whatever setlocale last put in force, so this checks the locale actually
// active, not the name that was asked for.
bool decimal_point_is_comma() { return std::strcmp(std::localeconv()->decimal_point, ",") == 0; }

// Switches LC_ALL to some locale with a decimal comma; false when none can be had.
bool activate_comma_locale() {
  // Names are tried in order. A name counts only when setlocale accepts it and its decimal point
  // really is a comma.
  static const char* const kInstalled[] = {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8",
                                           "nl_NL.UTF-8", "es_ES.UTF-8", "ru_RU.UTF-8"};
  for (const char* name : kInstalled) {
    if (std::setlocale(LC_ALL, name) != nullptr && decimal_point_is_comma()) return true;
  }
#ifdef ZQ_TEST_LOCALE_DIR
  // The build generates de_DE.UTF-8 here; LOCPATH points glibc at it for this one call.
  const char* previous = std::getenv("LOCPATH");
  // getenv's result is copied at once, since a later setenv may invalidate that pointer. LOCPATH
  // is then restored or unset, so later code sees the environment as before.
  const std::optional<std::string> saved = previous ? std::optional<std::string>(previous)
                                                    : std::nullopt;
  ::setenv("LOCPATH", ZQ_TEST_LOCALE_DIR, 1);
  const bool ok = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr && decimal_point_is_comma();
  if (saved) ::setenv("LOCPATH", saved->c_str(), 1);
  else ::unsetenv("LOCPATH");
  if (ok) return true;
#endif
  // A name that was accepted without a comma would otherwise leave a non-comma locale active, so
  // the C locale is put back before reporting failure.
  std::setlocale(LC_ALL, "C");
  return false;
}

// Every TEST_P of this fixture runs once per NumericLocale value, under the locale that SetUp
// activates.
class Numbers : public ::testing::TestWithParam<NumericLocale> {
 protected:
  void SetUp() override {
    // The C case resets LC_ALL explicitly, so the test does not depend on what an earlier test
    // left in force.
    if (GetParam() == NumericLocale::C) {
      std::setlocale(LC_ALL, "C");
      return;
    }
    if (!activate_comma_locale()) {
      // GTEST_SKIP in SetUp skips the test body, so the comma run is reported as skipped rather
      // than passing on a host without such a locale.
      GTEST_SKIP() << "no locale with a decimal comma is installed or could be generated";
    }
    // The locale really is in force for the C library's own number formatting.
    char buffer[16];
    // 1.5 printed with one decimal must come out as "1,5".
    std::snprintf(buffer, sizeof buffer, "%.1f", 1.5);
    ASSERT_STREQ(buffer, "1,5");
  }
  // Resets to the C locale after each test of the fixture, so later suites start there.
  void TearDown() override { std::setlocale(LC_ALL, "C"); }
};

// Names the instantiations C and DecimalComma, which appear as suffixes in the test names.
INSTANTIATE_TEST_SUITE_P(Locales, Numbers,
                         ::testing::Values(NumericLocale::C, NumericLocale::DecimalComma),
                         [](const auto& param_info) {
                           return param_info.param == NumericLocale::C ? std::string("C")
                                                                 : std::string("DecimalComma");
                         });

// ---------------------------------------------------------------------------------------
// Helpers

ExactDecimal dec(std::string_view text) {
  // Throws rather than asserting, so it can be used inside expressions. GoogleTest reports an
  // exception escaping a test body as a failure of that test.
  RuleResult<ExactDecimal> r = ExactDecimal::parse(text, kLimit);
  if (!r) throw std::runtime_error("test value does not parse: " + std::string(text));
  return *r;
}

// "ok:<plain text>" or the failure's display text, so one column of a table holds both.
template <class F>
std::string outcome(F&& f) {
  // A success gets the "ok:" prefix, so a value's text and a failure's text can never compare
  // equal in one column.
  RuleResult<ExactDecimal> r = f();
  if (!r) return r.error().to_string();
  return "ok:" + r->to_string();
}

// Failures are matched by their exact display text, so changing these messages changes every table
// that uses them.
const std::string kInvalidDecimal = "invalid xs:decimal lexical value";
const std::string kInvalidDouble = "invalid xs:double lexical value";
const std::string kDigits = "evaluation capacity exceeded: decimal digits";
const std::string kByZero = "decimal division by zero";

// n copies of one digit, 7 by default, used to build texts of an exact length.
std::string digits(std::size_t n, char c = '7') { return std::string(n, c); }

// ---------------------------------------------------------------------------------------
// Parsing and canonical form

TEST_P(Numbers, ParseGivesCanonicalCoefficientAndScale) {
  struct Case {
    std::string text;
    std::string coefficient;
    std::uint32_t scale;
  };
  // The canonical form strips trailing fraction zeros and keeps integer zeros in the coefficient
  // at scale 0. "100.00" gives 100 with scale 0, " 12.50\n" gives 125 with scale 1, and every
  // zero, signed or not, gives 0 with scale 0. The rows around 19 and 20 digits cover coefficients
  // that do not fit one 64-bit word.
  const std::vector<Case> cases = {
      {" 12.50\n", "125", 1}, {"-0", "0", 0},      {"+0.000", "0", 0},  {"-0.00", "0", 0},
      {"100", "100", 0},      {"100.00", "100", 0}, {"1.", "1", 0},     {".5", "5", 1},
      {"+.5", "5", 1},        {"007", "7", 0},      {"-3.140\t", "-314", 2},
      {"0.001", "1", 3},      {"-1000.10", "-10001", 1}, {"-100.00", "-100", 0},
      // Either side of one machine word (19 digits, 2^64).
      {"9999999999999999999.0", "9999999999999999999", 0},
      {"18446744073709551615.50", "184467440737095516155", 1},
      {"18446744073709551616.00", "18446744073709551616", 0},
      {"-18446744073709551610.00", "-18446744073709551610", 0},
      {"12345678901234567890", "12345678901234567890", 0},
      {"-1234567890123456789.10", "-12345678901234567891", 1},
      {"1844674407370955161.5", "18446744073709551615", 1},
  };
  for (const Case& c : cases) {
    RuleResult<ExactDecimal> r = ExactDecimal::parse(c.text, kLimit);
    ASSERT_TRUE(r) << '[' << c.text << ']';
    EXPECT_EQ(r->coefficient().to_string(), c.coefficient) << '[' << c.text << ']';
    EXPECT_EQ(r->scale(), c.scale) << '[' << c.text << ']';
  }
}

TEST_P(Numbers, ParseRejectsWhatIsNoXsDecimal) {
  // Rejected under both locales alike. "1,5" stays invalid even where the comma is the decimal
  // point, and exponents, hex, INF and NaN are no xs:decimal.
  for (const char* text : {"", " ", "-", "+", ".", "-.", "1e3", "1,5", "1 2", "1.2.3", "--1",
                           "+-1", ". 5", "0x10", "\xC2\xA0" "1", "1\f", "INF", "NaN", "1_000",
                           "\xD9\xA1"}) {  // the last is an Arabic-Indic digit one
    RuleResult<ExactDecimal> r = ExactDecimal::parse(text, kLimit);
    ASSERT_FALSE(r) << '[' << text << ']';
    EXPECT_EQ(r.error().to_string(), kInvalidDecimal) << '[' << text << ']';
  }
}

TEST_P(Numbers, ParseCountsEveryDigitAgainstTheLimit) {
  struct Case {
    std::string text;
    bool passes;
  };
  // The limit counts every digit written, leading zeros and fraction digits included, but not the
  // sign, the point or surrounding white space. "0." plus 4095 digits is 4096 digits and passes,
  // one more digit fails, and 4097 zeros fail although the value is zero.
  const std::vector<Case> cases = {
      {digits(4096), true},
      {digits(4097), false},
      {"-" + digits(4096), true},               // the sign is no digit
      {"0." + digits(4095), true},              // leading zeros and fraction digits count
      {"0." + digits(4096), false},
      {digits(4096, '0'), true},                // even when the value is zero
      {digits(4097, '0'), false},
      {"  " + digits(4096) + ".\n", true},
  };
  for (const Case& c : cases) {
    RuleResult<ExactDecimal> r = ExactDecimal::parse(c.text, kLimit);
    EXPECT_EQ(bool(r), c.passes) << c.text.size() << " chars";
    if (!r) {
      EXPECT_EQ(r.error().to_string(), kDigits);
    }
  }
  // The form is checked before the digits are counted.
  EXPECT_EQ(outcome([] { return ExactDecimal::parse(digits(5000) + "x", kLimit); }),
            kInvalidDecimal);
  // The limit is a parameter: three digits against a limit of 2 fail.
  EXPECT_EQ(outcome([] { return ExactDecimal::parse("123", 2); }), kDigits);
}

TEST_P(Numbers, CanonicalFormMakesEqualValuesIdentical) {
  // Equal values share one canonical form, so plain equality on ExactDecimal compares values.
  // normalized(12000, 2) is 120.00 and becomes 120; normalized(12000, 5) is 0.12000 and becomes
  // 0.12.
  EXPECT_EQ(dec("1.50"), dec("1.5"));
  EXPECT_EQ(dec("-0"), dec("0"));
  EXPECT_EQ(dec("1000").scale(), 0u);
  EXPECT_EQ(ExactDecimal::normalized(BigInt(12000), 2), dec("120"));
  EXPECT_EQ(ExactDecimal::normalized(BigInt(12000), 5), dec("0.12"));
  EXPECT_EQ(ExactDecimal::normalized(BigInt(0), 7).scale(), 0u);
  // The most negative 64-bit value converts without overflow.
  EXPECT_EQ(ExactDecimal::from_i64(std::numeric_limits<std::int64_t>::min()).to_string(),
            "-9223372036854775808");
  EXPECT_EQ(ExactDecimal::from_i64(100).scale(), 0u);
}

TEST_P(Numbers, OrderIsNumeric) {
  struct Case {
    std::string a;
    std::string b;
    int order;  // -1, 0, 1
  };
  const std::vector<Case> cases = {
      {"1.50", "1.5", 0},   {"-1", "0.5", -1},   {"0.1", "0.10001", -1}, {"-2", "-1.5", -1},
      {"100", "99.999", 1}, {"0", "-0.001", 1},  {"-0.001", "-0.0001", -1},
      {"12345678901234567890.5", "12345678901234567890.49", 1},
  };
  for (const Case& c : cases) {
    // The three-way result is folded to -1, 0 or 1, and == must agree with it. The rows mix
    // scales, such as 0.1 against 0.10001, and include 20-digit coefficients.
    const auto ord = dec(c.a) <=> dec(c.b);
    const int got = ord < 0 ? -1 : (ord > 0 ? 1 : 0);
    EXPECT_EQ(got, c.order) << c.a << " vs " << c.b;
    EXPECT_EQ(dec(c.a) == dec(c.b), c.order == 0) << c.a << " vs " << c.b;
  }
}

// ---------------------------------------------------------------------------------------
// Arithmetic

TEST_P(Numbers, AddSubtractMultiply) {
  struct Case {
    std::string a;
    std::string b;
    std::string sum;
    std::string difference;
    std::string product;
  };
  // Results come back canonical: 1.50 x 1.50 is 2.25, 100 x 0.01 is 1, and 1.50 - 1.50 is 0. The
  // last row crosses the 64-bit range in all three operations.
  const std::vector<Case> cases = {
      {"0.1", "0.2", "0.3", "-0.1", "0.02"},
      {"1.50", "1.50", "3", "0", "2.25"},
      {"100", "0.01", "100.01", "99.99", "1"},
      {"2.5", "4", "6.5", "-1.5", "10"},
      {"-0.5", "0.2", "-0.3", "-0.7", "-0.1"},
      {"1000", "0.001", "1000.001", "999.999", "1"},
      {"0", "-7.25", "-7.25", "7.25", "0"},
      {"-9223372036854775808", "-1", "-9223372036854775809", "-9223372036854775807",
       "9223372036854775808"},
  };
  for (const Case& c : cases) {
    const ExactDecimal a = dec(c.a);
    const ExactDecimal b = dec(c.b);
    EXPECT_EQ(outcome([&] { return ExactDecimal::add(a, b, kLimit); }), "ok:" + c.sum);
    EXPECT_EQ(outcome([&] { return ExactDecimal::subtract(a, b, kLimit); }), "ok:" + c.difference);
    EXPECT_EQ(outcome([&] { return ExactDecimal::multiply(a, b, kLimit); }), "ok:" + c.product);
  }
}

TEST_P(Numbers, AlignedCoefficientsShareTheLargerScale) {
  // 1.5 is raised to scale 3 as 1500, so both coefficients count thousandths: 1.500 and -20.125.
  ExactDecimal::Aligned al = ExactDecimal::aligned_coefficients(dec("1.5"), dec("-20.125"));
  EXPECT_EQ(al.a.to_string(), "1500");
  EXPECT_EQ(al.b.to_string(), "-20125");
  EXPECT_EQ(al.scale, 3u);
}

TEST_P(Numbers, ResultsBeyondTheDigitLimitFail) {
  // half_size squared is 10^4098 - 2·10^2049 + 1, which has 4098 digits. tiny is 10^-4096, written
  // with 4096 fraction digits.
  const ExactDecimal nines = dec(digits(4096, '9'));
  const ExactDecimal one = dec("1");
  const ExactDecimal half_size = dec(digits(2049, '9'));
  const ExactDecimal tiny = dec("." + digits(4095, '0') + "1");  // scale 4096, 4096 digits
  // 4096 nines plus one is 10^4096, with 4097 digits, while 4095 nines plus one is 10^4095 with
  // exactly 4096 digits and passes. bounded checks an existing value against a limit, so 4096
  // nines exceed a limit of 4095.
  EXPECT_EQ(outcome([&] { return ExactDecimal::add(nines, one, kLimit); }), kDigits);
  EXPECT_EQ(outcome([&] { return ExactDecimal::multiply(nines, one, kLimit); }),
            "ok:" + digits(4096, '9'));
  EXPECT_EQ(outcome([&] { return ExactDecimal::bounded(nines, 4095); }), kDigits);
  EXPECT_EQ(outcome([&] { return ExactDecimal::bounded(dec("1" + digits(4095, '0')), 4096); }),
            "ok:1" + digits(4095, '0'));
  EXPECT_EQ(outcome([&] { return ExactDecimal::add(dec(digits(4095, '9')), one, kLimit); }),
            "ok:1" + digits(4095, '0'));
  EXPECT_EQ(outcome([&] { return ExactDecimal::subtract(dec("-" + digits(4096, '9')), one, kLimit); }),
            kDigits);
  EXPECT_EQ(outcome([&] { return ExactDecimal::multiply(half_size, half_size, kLimit); }), kDigits);
  // tiny x 0.1 needs 4097 fraction digits and fails, while tiny x 10 needs 4095 and passes.
  // Multiplying by zero gives 0 however long the other factor is.
  EXPECT_EQ(outcome([&] { return ExactDecimal::multiply(tiny, dec("0.1"), kLimit); }), kDigits);
  EXPECT_EQ(outcome([&] { return ExactDecimal::multiply(tiny, dec("10"), kLimit); }),
            "ok:0." + digits(4094, '0') + "1");
  EXPECT_EQ(outcome([&] { return ExactDecimal::multiply(nines, dec("0"), kLimit); }), "ok:0");
  // Scales beyond 32 bits are a capacity failure too.
  const ExactDecimal deepest = ExactDecimal::normalized(BigInt(1), 4294967295u);
  EXPECT_EQ(outcome([&] { return ExactDecimal::multiply(deepest, dec("0.1"), 1u << 31); }),
            kDigits);
  EXPECT_EQ(outcome([&] { return ExactDecimal::scale_down(deepest, 1, 1u << 31); }), kDigits);
}

TEST_P(Numbers, ValuesWithHugeScalesStayCheap) {
  // Such values never come out of a parse or a bounded operation, but they must neither
  // exhaust memory nor give wrong answers.
  const ExactDecimal deepest = ExactDecimal::normalized(BigInt(1), 4294967295u);
  const ExactDecimal negative_deep = ExactDecimal::normalized(BigInt(-5), 4294967295u);
  // Aligning deepest with 1 would need about 2^32 digits, so each of these sums is refused with
  // the digit failure.
  EXPECT_EQ(outcome([&] { return ExactDecimal::add(deepest, dec("1"), kLimit); }), kDigits);
  EXPECT_EQ(outcome([&] { return ExactDecimal::subtract(dec("1"), deepest, kLimit); }), kDigits);
  EXPECT_EQ(outcome([&] { return ExactDecimal::add(deepest, negative_deep, kLimit); }), kDigits);
  // Comparisons, rounding and floor still give exact answers: deepest lies strictly between 0 and
  // 0.0001, and the floor of the tiny negative value is -1.
  EXPECT_LT(deepest, dec("0.0001"));
  EXPECT_GT(deepest, dec("0"));
  EXPECT_GT(deepest, negative_deep);
  EXPECT_GT(negative_deep, dec("-0." + digits(400, '0') + "1"));
  EXPECT_LT(negative_deep, dec("0." + digits(400, '0') + "1"));
  EXPECT_TRUE(ExactDecimal::round(deepest).is_zero());
  EXPECT_TRUE(ExactDecimal::round_half_even(negative_deep).is_zero());
  EXPECT_EQ(ExactDecimal::floor(deepest).to_string(), "0");
  EXPECT_EQ(ExactDecimal::floor(negative_deep).to_string(), "-1");
}

TEST_P(Numbers, ScaleDownDividesByPowersOfTen) {
  struct Case {
    std::string x;
    std::uint32_t n;
    std::string result;
  };
  // scale_down(x, n) is x / 10^n. 15 with n 2 gives 0.15, 1500 gives canonical 15, and 1 with n
  // 4097 needs 4097 fraction digits, one beyond the limit.
  const std::vector<Case> cases = {
      {"15", 2, "ok:0.15"}, {"1500", 2, "ok:15"},   {"-7.5", 1, "ok:-0.75"},
      {"0", 2, "ok:0"},     {"1", 4096, "ok:0." + digits(4095, '0') + "1"},
      {"1", 4097, kDigits},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(outcome([&] { return ExactDecimal::scale_down(dec(c.x), c.n, kLimit); }), c.result)
        << c.x << " / 10^" << c.n;
  }
}

TEST_P(Numbers, DivisionKeepsEighteenDigitsAndRoundsHalfTowardZero) {
  struct Case {
    std::string a;
    std::string b;
    std::string result;
  };
  // For 2 / 3 the digit after the 18th is 6, above half a unit, so the last kept digit rounds up
  // to 7; each sign combination gives the same digits with the expected sign. A zero dividend
  // gives 0, and a zero divisor fails whether written 0 or 0.00.
  const std::vector<Case> cases = {
      {"1", "3", "ok:0.333333333333333333"},
      {"2", "3", "ok:0.666666666666666667"},
      {"-2", "3", "ok:-0.666666666666666667"},
      {"2", "-3", "ok:-0.666666666666666667"},
      {"-2", "-3", "ok:0.666666666666666667"},
      {"1", "8", "ok:0.125"},
      {"10", "4", "ok:2.5"},
      {"100", "4", "ok:25"},
      // The dividend's fraction digits raise the result scale: 24 digits here.
      {"0.000001", "3", "ok:0.000000333333333333333333"},
      // The divisor's trailing zeros count as negative fraction digits: 21 digits here.
      {"1", "3000", "ok:0.000333333333333333333"},
      // Integer trailing zeros of the dividend lower d; the scale stays at least 18.
      {"1000", "3", "ok:333.333333333333333333"},
      // The exact quotient 0.0000019073486328125 is a tie at the 19th digit: dropped.
      {"1", "524288", "ok:0.000001907348632812"},
      {"-1", "524288", "ok:-0.000001907348632812"},
      // Just above one half (0.538...) of the last unit rounds away from zero.
      {"7", "13", "ok:0.538461538461538462"},
      {"-7", "13", "ok:-0.538461538461538462"},
      {"0", "7", "ok:0"},
      {"0", "0", kByZero},
      {"1", "0", kByZero},
      {"1", "0.00", kByZero},
  };
  // Output is canonical, so exact quotients such as 1 / 8 and 100 / 4 show fewer than 18 fraction
  // digits.
  for (const Case& c : cases) {
    EXPECT_EQ(outcome([&] { return ExactDecimal::divide_sdk(dec(c.a), dec(c.b), kLimit); }),
              c.result)
        << c.a << " / " << c.b;
  }
}

TEST_P(Numbers, DivisionResultsBeyondTheDigitLimitFail) {
  // 10^4095 / 0.1 = 10^4096 has 4097 digits; 10^4094 / 0.1 fits.
  EXPECT_EQ(outcome([] {
              return ExactDecimal::divide_sdk(dec("1" + digits(4095, '0')), dec("0.1"), kLimit);
            }),
            kDigits);
  EXPECT_EQ(outcome([] {
              return ExactDecimal::divide_sdk(dec("1" + digits(4094, '0')), dec("0.1"), kLimit);
            }),
            "ok:1" + digits(4095, '0'));
  // A tiny divisor (scale 4096) makes the quotient too large, and is refused cheaply.
  const ExactDecimal tiny = dec("." + digits(4095, '0') + "1");
  EXPECT_EQ(outcome([&] { return ExactDecimal::divide_sdk(dec("1"), tiny, kLimit); }), kDigits);
  // d = f(a) - f(b) + 18 above 32 bits.
  const ExactDecimal deepest = ExactDecimal::normalized(BigInt(1), 4294967295u);
  EXPECT_EQ(outcome([&] { return ExactDecimal::divide_sdk(deepest, dec("1"), kLimit); }), kDigits);
  // Equal huge scales cancel: the quotient is small and exact.
  EXPECT_EQ(outcome([&] { return ExactDecimal::divide_sdk(deepest, deepest, kLimit); }), "ok:1");
}

TEST_P(Numbers, RoundingModes) {
  struct Case {
    std::string x;
    std::string round;            // XPath round, halves toward +infinity
    std::string round_half_even;  // halves to even
    std::string floor;
  };
  // round and round_half_even keep two fraction digits, while floor goes to an integer. -2.345
  // rounds to -2.34 under both: its half goes toward +infinity, and 4 is even. -2.355 gives -2.35
  // by round but -2.36 by half-even. -0.005 rounds to 0 under both and floors to -1.
  const std::vector<Case> cases = {
      {"2.345", "2.35", "2.34", "2"},      {"-2.345", "-2.34", "-2.34", "-3"},
      {"2.355", "2.36", "2.36", "2"},      {"-2.355", "-2.35", "-2.36", "-3"},
      {"2.3", "2.3", "2.3", "2"},          {"-0.005", "0", "0", "-1"},
      {"0.005", "0.01", "0", "0"},         {"-0.0051", "-0.01", "-0.01", "-1"},
      {"0.125", "0.13", "0.12", "0"},      {"0.135", "0.14", "0.14", "0"},
      {"2.3449", "2.34", "2.34", "2"},     {"-2.3451", "-2.35", "-2.35", "-3"},
      {"1.995", "2", "2", "1"},            {"-1.2", "-1.2", "-1.2", "-2"},
      {"-1", "-1", "-1", "-1"},            {"1.9", "1.9", "1.9", "1"},
      {"100", "100", "100", "100"},        {"12345.6789", "12345.68", "12345.68", "12345"},
  };
  for (const Case& c : cases) {
    const ExactDecimal x = dec(c.x);
    EXPECT_EQ(ExactDecimal::round(x).to_string(), c.round) << "round " << c.x;
    EXPECT_EQ(ExactDecimal::round_half_even(x).to_string(), c.round_half_even)
        << "round_half_even " << c.x;
    EXPECT_EQ(ExactDecimal::floor(x).to_string(), c.floor) << "floor " << c.x;
    // In every row, floor yields scale 0 and round at most 2, because trailing zeros are dropped:
    // 1.995 rounds to 2, not 2.00.
    EXPECT_EQ(ExactDecimal::floor(x).scale(), 0u);
    EXPECT_LE(ExactDecimal::round(x).scale(), 2u);
  }
}

// ---------------------------------------------------------------------------------------
// Doubles

struct DoubleCase {
  std::string text;
  double value;
};

// NaN never equals itself, so it is checked with isnan. == treats -0.0 and 0.0 as equal, so the
// sign bit is compared separately.
void expect_same_double(double got, double want, const std::string& what) {
  if (std::isnan(want)) {
    EXPECT_TRUE(std::isnan(got)) << what;
    return;
  }
  EXPECT_EQ(got, want) << what;
  EXPECT_EQ(std::signbit(got), std::signbit(want)) << what;
}

TEST_P(Numbers, ParseDoubleAcceptsTheXsDoubleLexicalSpace) {
  const double inf = std::numeric_limits<double>::infinity();
  const double min_subnormal = std::numeric_limits<double>::denorm_min();
  // "1e400" overflows to infinity, and "1e-400" underflows to a zero that keeps its sign.
  // Exponents of 26 digits are read without error, and long mantissas balanced by their exponents
  // give exactly 1, 10 and 0.1.
  const std::vector<DoubleCase> cases = {
      {"1e3", 1000.0},
      {"1.E3", 1000.0},
      {".5e-2", 0.005},
      {"-0", -0.0},
      {"+0", 0.0},
      {" 7 ", 7.0},
      {"\n7\t", 7.0},
      {"+1.5", 1.5},
      {"1E+2", 100.0},
      {"0.1", 0.1},
      {"-2.5E-1", -0.25},
      {"007.50", 7.5},
      {"INF", inf},
      {"-INF", -inf},
      {"NaN", std::numeric_limits<double>::quiet_NaN()},
      {" INF\n", inf},
      {"1e400", inf},
      {"-1e400", -inf},
      {"1e-400", 0.0},
      {"-1e-400", -0.0},
      {"1e99999999999999999999999999", inf},
      {"0e99999999999999999999999999", 0.0},
      {"0.00000000000000000000000000001e29", 1.0},
      {"100000000000000000000000000000e-28", 10.0},
      {"10000000000000000000000000000e-29", 0.1},
      // Correct rounding at the edges of the double range.
      {"4.9e-324", min_subnormal},
      {"2.4703282292062327e-324", 0.0},
      {"2.4703282292062328e-324", min_subnormal},
      {"1.7976931348623158e308", std::numeric_limits<double>::max()},
      {"1.7976931348623159e308", inf},
      {"2.2250738585072011e-308", 2.225073858507201e-308},
      // Ties go to the even neighbour; anything above a tie goes up.
      {"9007199254740993", 9007199254740992.0},
      {"9007199254740995", 9007199254740996.0},
      {"9007199254740993.00000000000000000000000000000000000001", 9007199254740994.0},
  };
  // 9007199254740993 is 2^53 + 1, halfway between the doubles 2^53 and 2^53 + 2. The tie goes to
  // 2^53, whose last mantissa bit is even, and 9007199254740995 likewise goes up to ...996.
  for (const DoubleCase& c : cases) {
    RuleResult<double> r = decimal::parse_double(c.text);
    ASSERT_TRUE(r) << '[' << c.text << ']';
    expect_same_double(*r, c.value, c.text);
  }
  // Hundreds of digits still decide the rounding: just above a tie, and the tie itself.
  const std::string zeros(300, '0');
  // above is 2^53 + 1 plus 10^-301, just above the tie, so it rounds up. tie is exactly 2^53 + 1,
  // written with 300 extra zeros and an exponent that cancels them, so it rounds to even.
  const std::string above = "9007199254740993." + zeros + "1";
  const std::string tie = "9007199254740993" + zeros + "e-300";
  RuleResult<double> up = decimal::parse_double(above);
  RuleResult<double> even = decimal::parse_double(tie);
  ASSERT_TRUE(up && even);
  expect_same_double(*up, 9007199254740994.0, above);
  expect_same_double(*even, 9007199254740992.0, tie);
}

TEST_P(Numbers, ParseDoubleRejectsOtherForms) {
  // INF and NaN are case-sensitive, and only -INF takes a sign. The comma form fails under the
  // comma locale too, so the parser does not follow the locale.
  for (const char* text : {"1e", "e5", "1e+", "+INF", "1.5f", "0x10", "", " ", "inf", "Infinity",
                           "nan", "-NaN", "+NaN", "1,5", "1 e3", "1e3.0", ".", "-", ".e1",
                           "1e--1", "++1", "1e 3", "1.2.3", "\xC2\xA0" "1"}) {
    RuleResult<double> r = decimal::parse_double(text);
    ASSERT_FALSE(r) << '[' << text << ']';
    EXPECT_EQ(r.error().to_string(), kInvalidDouble) << '[' << text << ']';
  }
}

TEST_P(Numbers, ExactDecimalToDoubleIsTheNearestDouble) {
  // 0.333333333333333333 has 18 threes and becomes the double nearest it. 400 nines overflow to an
  // infinity of matching sign, and 10^-401 underflows to a zero of matching sign.
  const std::vector<DoubleCase> cases = {
      {"0", 0.0},
      {"0.1", 0.1},
      {"-2.5", -2.5},
      {"0.333333333333333333", 0.3333333333333333},
      {"9007199254740993", 9007199254740992.0},
      {"9007199254740993.000000000000000000001", 9007199254740994.0},
      {digits(400, '9'), std::numeric_limits<double>::infinity()},
      {"-" + digits(400, '9'), -std::numeric_limits<double>::infinity()},
      {"0." + digits(400, '0') + "1", 0.0},
      {"-0." + digits(400, '0') + "1", -0.0},
  };
  for (const DoubleCase& c : cases) {
    expect_same_double(ExactDecimal::to_double(dec(c.text)), c.value, c.text);
  }
  // -5 at scale 4294967295 is a tiny negative value, so it converts to -0.0.
  expect_same_double(ExactDecimal::to_double(ExactDecimal::normalized(BigInt(-5), 4294967295u)),
                     -0.0, "deep scale");
}

TEST_P(Numbers, ShortestTextOfADoubleIsPositional) {
  struct Case {
    double x;
    std::string text;
  };
  // shortest_fixed writes the shortest digits without an exponent in every row. 1.5e-7 becomes
  // 0.00000015, 1e21 becomes 1 followed by 21 zeros, and denorm_min becomes 5 at the 324th
  // fraction place.
  const std::vector<Case> cases = {
      {0.0, "0"},
      {-0.0, "-0"},
      {0.1, "0.1"},
      {-0.1 - 0.2, "-0.30000000000000004"},
      {123.456, "123.456"},
      {1.5e-7, "0.00000015"},
      {2.675, "2.675"},
      {1e21, "1" + digits(21, '0')},
      {9007199254740994.0, "9007199254740994"},
      {1e23, "1" + digits(23, '0')},  // the double is 99999999999999991611392 exactly
      {std::numeric_limits<double>::denorm_min(), "0." + digits(323, '0') + "5"},
      {-std::numeric_limits<double>::max(), "-17976931348623157" + digits(292, '0')},
  };
  for (const Case& c : cases) EXPECT_EQ(number_text::shortest_fixed(c.x), c.text);
}

// ---------------------------------------------------------------------------------------
// Formatted numbers and decimal text equality

FormattedNumber formatted(double x) {
  // Throws on failure, as dec does, so it can be used inside expressions.
  RuleResult<FormattedNumber> r = FormattedNumber::from_double(x, kLimit);
  if (!r) throw std::runtime_error("from_double failed");
  return *r;
}

TEST_P(Numbers, FormattedNumbersFromDoubles) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Finite numbers are compared after rounding the double's shortest text to two fraction digits,
  // halves to even. 0.125 becomes 0.12, 2.675 becomes 2.68, and 0.001 and 0.004 both become 0.
  EXPECT_EQ(formatted(0.125), formatted(0.12));
  EXPECT_NE(formatted(0.125), formatted(0.13));
  EXPECT_EQ(formatted(2.675), formatted(2.68));  // rounds the text 2.675, not the binary value
  EXPECT_EQ(formatted(0.001), formatted(0.004));
  // A zero result keeps its sign, so -0.001 becomes a negative zero that equals -0.0 but not 0.
  // NaN equals NaN here, unlike with doubles.
  EXPECT_NE(formatted(-0.001), formatted(0.001));  // "-0" against "0"
  EXPECT_EQ(formatted(-0.001), formatted(-0.0));
  EXPECT_NE(formatted(-0.0), formatted(0.0));
  EXPECT_EQ(formatted(nan), formatted(nan));
  EXPECT_EQ(formatted(inf), formatted(inf));
  EXPECT_NE(formatted(inf), formatted(-inf));
  EXPECT_NE(formatted(nan), formatted(inf));
  EXPECT_NE(formatted(0.0), formatted(nan));

  const FormattedNumber negative_zero = formatted(-0.0);
  const auto* zero = negative_zero.get_if<FormattedNumber::Finite>();
  ASSERT_NE(zero, nullptr);
  EXPECT_TRUE(zero->value.is_zero());
  EXPECT_TRUE(zero->negative);

  struct Case {
    double x;
    std::string value;
    bool negative;
  };
  // In these rows the negative flag is set only when the rounded value is zero. -1234.565 keeps
  // its sign in the value (-1234.56, flag false), while -0.004 becomes 0 with the flag set;
  // denorm_min rounds to an unsigned 0.
  const std::vector<Case> cases = {
      {0.1 + 0.2, "0.3", false},
      {1e21, "1" + digits(21, '0'), false},
      {-1234.565, "-1234.56", false},
      {-0.004, "0", true},
      {std::numeric_limits<double>::denorm_min(), "0", false},
      {std::numeric_limits<double>::max(), "17976931348623157" + digits(292, '0'), false},
  };
  for (const Case& c : cases) {
    const FormattedNumber number = formatted(c.x);
    const auto* f = number.get_if<FormattedNumber::Finite>();
    ASSERT_NE(f, nullptr) << c.value;
    EXPECT_EQ(f->value.to_string(), c.value);
    EXPECT_EQ(f->negative, c.negative) << c.value;
  }
  // The shortest text of 1e21 has 22 digits: beyond a limit of 10.
  RuleResult<FormattedNumber> limited = FormattedNumber::from_double(1e21, 10);
  ASSERT_FALSE(limited);
  EXPECT_EQ(limited.error().to_string(), kDigits);
}

TEST_P(Numbers, FormattedNumbersFromDecimals) {
  // from_decimal rounds the same way: 2.345 and 2.34 agree, -0.004 is a zero with the negative
  // flag, and the decimal 0.125 matches the double 0.125.
  EXPECT_EQ(FormattedNumber::from_decimal(dec("-0.004")),
            FormattedNumber(FormattedNumber::Finite{ExactDecimal(), true}));
  EXPECT_EQ(FormattedNumber::from_decimal(dec("0.004")),
            FormattedNumber(FormattedNumber::Finite{ExactDecimal(), false}));
  EXPECT_EQ(FormattedNumber::from_decimal(dec("2.345")), FormattedNumber::from_decimal(dec("2.34")));
  EXPECT_EQ(FormattedNumber::from_decimal(dec("0.125")), formatted(0.125));
  EXPECT_NE(FormattedNumber::from_decimal(dec("-0.001")), FormattedNumber::from_decimal(dec("0")));
}

TEST_P(Numbers, DecimalEqualComparesValues) {
  struct Case {
    std::string a;
    std::string b;
    std::string result;  // "true", "false" or the failure text
  };
  // Both texts are read as xs:decimal, white space trimmed, and compared by value. An exponent
  // makes either side invalid, and a text beyond the digit limit fails even against a short valid
  // one.
  const std::vector<Case> cases = {
      {"100.00", "100", "true"},
      {"1.50", "1.5", "true"},
      {"+1", "1", "true"},
      {"-0", "0", "true"},
      {" 15.00\n", "15", "true"},
      {"1", "2", "false"},
      {"0.1", "-0.1", "false"},
      {"1e2", "100", kInvalidDecimal},
      {"100", "1e2", kInvalidDecimal},
      {digits(4097), "1", kDigits},
      {digits(4096), digits(4096), "true"},
      // Both fail: the first text's failure wins.
      {"x", digits(4097), kInvalidDecimal},
      {digits(4097), "x", kDigits},
  };
  for (const Case& c : cases) {
    RuleResult<bool> r = decimal_equal(c.a, c.b);
    // Folds the boolean result or the failure text into one string, so one column holds all three
    // outcomes.
    const std::string got = r ? (*r ? "true" : "false") : r.error().to_string();
    EXPECT_EQ(got, c.result) << c.a.substr(0, 20) << " = " << c.b.substr(0, 20);
  }
}

}  // namespace
}  // namespace zerqana::rules
