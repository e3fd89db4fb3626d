// Exact decimal and number arithmetic of the business rules.
//
// The rules are XPath assertions over UBL amounts and use XPath's two number kinds; each
// rule family states which one a check reads:
//   - xs:decimal, exact: `ExactDecimal` with add, subtract, multiply, the XPath division
//     `divide_sdk`, scale_down, floor and the two rounding functions, equality and order;
//     `decimal_equal` compares two decimal texts (also used by the QR checks);
//   - xs:double, IEEE 754: `decimal::parse_double` and `ExactDecimal::to_double`;
//   - `FormattedNumber`: a number reduced to the value its two-decimal text would show.
//
// Every ExactDecimal is canonical: zero is coefficient 0 at scale 0, and a non-zero value
// with a positive scale never has a coefficient divisible by ten (integers keep their
// trailing zeros at scale 0). So two values are numerically equal exactly when their
// coefficients and scales are equal.
//
// Operations that can grow a value take a digit limit (the evaluation's maximum decimal
// digits, 4096 by default) and fail with CapacityExceeded "decimal digits" rather than
// compute an unbounded result; that bound also bounds the cost of each operation.
// Conversions between text and double are correctly rounded and never consult the C
// locale.
//
// Thread safety: pure functions over values; no state is kept.
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "invoice/validation/business_rules/big_int.h"
#include "invoice/validation/business_rules/failure.h"

namespace zerqana::rules {

// Digit limit of `decimal_equal`, the same as the rule evaluation's default.
inline constexpr std::size_t kDecimalEqualMaxDigits = 4096;

// Fraction digits the XPath division keeps at least.
inline constexpr std::int64_t kDivisionMinScale = 18;

class ExactDecimal {
 public:
  ExactDecimal() = default;  // zero

  // The xs:decimal lexical form, XML white space around it allowed: an optional sign,
  // then digits with an optional point and fraction ("1.", ".5", "007", "-0" pass; "",
  // "-", ".", "1e3", "1,5" do not). More digits than `max_digits` (leading zeros and
  // fraction digits count) fail with CapacityExceeded "decimal digits".
  static RuleResult<ExactDecimal> parse(std::string_view text, std::size_t max_digits);
  // n at scale 0; the most negative value is represented exactly.
  static ExactDecimal from_i64(std::int64_t n);
  // The canonical form of coefficient x 10^-scale.
  static ExactDecimal normalized(BigInt coefficient, std::uint32_t scale);
  // `value` unchanged, or CapacityExceeded when its digits or its scale exceed the limit.
  static RuleResult<ExactDecimal> bounded(ExactDecimal value, std::size_t max_digits);

  struct Aligned {
    BigInt a;
    BigInt b;
    std::uint32_t scale = 0;
  };
  // Both coefficients brought to the larger of the two scales.
  static Aligned aligned_coefficients(const ExactDecimal& a, const ExactDecimal& b);

  static RuleResult<ExactDecimal> add(const ExactDecimal& a, const ExactDecimal& b,
                                      std::size_t max_digits);
  static RuleResult<ExactDecimal> subtract(const ExactDecimal& a, const ExactDecimal& b,
                                           std::size_t max_digits);
  static RuleResult<ExactDecimal> multiply(const ExactDecimal& a, const ExactDecimal& b,
                                           std::size_t max_digits);
  // XPath decimal division as the authority's validator computes it: at least 18 fraction
  // digits (more when the dividend has more fraction digits than the divisor), the last
  // digit rounded half toward zero. DivisionByZero for a zero divisor.
  static RuleResult<ExactDecimal> divide_sdk(const ExactDecimal& dividend,
                                             const ExactDecimal& divisor,
                                             std::size_t max_digits);
  // x / 10^n (n = 1 for a tenth, 2 for a percentage).
  static RuleResult<ExactDecimal> scale_down(const ExactDecimal& x, std::uint32_t n,
                                             std::size_t max_digits);

  // The greatest integer not above x.
  static ExactDecimal floor(const ExactDecimal& x);
  // XPath round(x, 2): halves go toward positive infinity (2.345 -> 2.35, -2.345 -> -2.34).
  static ExactDecimal round(const ExactDecimal& x);
  // XPath round-half-to-even(x, 2): halves go to the even neighbour (2.345 -> 2.34).
  static ExactDecimal round_half_even(const ExactDecimal& x);
  // The IEEE double nearest to x (ties to even); beyond the double range an infinity or
  // a zero of x's sign.
  static double to_double(const ExactDecimal& x);

  const BigInt& coefficient() const noexcept { return coefficient_; }
  std::uint32_t scale() const noexcept { return scale_; }
  int sign() const noexcept { return coefficient_.sign(); }
  bool is_zero() const noexcept { return coefficient_.is_zero(); }

  // Plain positional text: "-12.5", "100", "0.001" (as long as the scale, so meant for
  // values of the rule evaluation, which the digit limit keeps short).
  std::string to_string() const;

  friend bool operator==(const ExactDecimal& a, const ExactDecimal& b) noexcept {
    return a.scale_ == b.scale_ && a.coefficient_ == b.coefficient_;
  }
  friend std::strong_ordering operator<=>(const ExactDecimal& a, const ExactDecimal& b);

 private:
  ExactDecimal(BigInt coefficient, std::uint32_t scale)
      : coefficient_(std::move(coefficient)), scale_(scale) {}

  BigInt coefficient_;
  std::uint32_t scale_ = 0;
};

// A number reduced to what its text with at most two fraction digits shows: the rounded
// value, and whether that text reads "-0".
class FormattedNumber {
 public:
  struct Finite {
    ExactDecimal value;     // rounded half to even to at most two fraction digits
    bool negative = false;  // the number was below zero (or -0) and rounds to zero
  };
  struct NaN {};
  struct Infinite {
    bool negative = false;
  };
  using Variant = std::variant<Finite, NaN, Infinite>;

  FormattedNumber(Finite v) : value_(std::move(v)) {}  // NOLINT: implicit by design
  FormattedNumber(NaN v) : value_(v) {}                // NOLINT
  FormattedNumber(Infinite v) : value_(v) {}           // NOLINT

  // Rounds the shortest round-trip text of x (not its exact binary value: the double
  // nearest 2.675 reads 2.675 and rounds to 2.68). Fails as ExactDecimal::parse does when
  // that text has more than `max_digits` digits.
  static RuleResult<FormattedNumber> from_double(double x, std::size_t max_digits);
  static FormattedNumber from_decimal(const ExactDecimal& d);

  const Variant& value() const noexcept { return value_; }
  template <class V>
  const V* get_if() const noexcept { return std::get_if<V>(&value_); }

  // NaN equals NaN; finite numbers are equal when value and "-0" flag are.
  friend bool operator==(const FormattedNumber& a, const FormattedNumber& b) noexcept;

 private:
  Variant value_;
};

namespace decimal {
// The xs:double lexical space of XSD 1.0 (XML white space around it allowed): "INF",
// "-INF", "NaN", or an optionally signed xs:decimal mantissa with an optional exponent
// ("1e3", "1.E3", ".5e-2", "-0"). The nearest double, ties to even; overflow gives an
// infinity, underflow a subnormal or zero. InvalidDouble for anything else ("+INF",
// "inf", "1e", "0x10", "1.5f").
RuleResult<double> parse_double(std::string_view text);
}  // namespace decimal

// Whether two xs:decimal texts have the same value ("1.50" and "1.5", "-0" and "0"); the
// first parse failure (a's when both fail) otherwise.
RuleResult<bool> decimal_equal(std::string_view a, std::string_view b);

}  // namespace zerqana::rules
