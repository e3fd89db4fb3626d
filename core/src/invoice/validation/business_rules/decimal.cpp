#include "invoice/validation/business_rules/decimal.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "invoice/validation/business_rules/number_text.h"
#include "invoice/validation/business_rules/whitespace.h"

namespace zerqana::rules {

namespace {

constexpr std::uint64_t kMaxScale = std::numeric_limits<std::uint32_t>::max();

// The precision of XPath round and round-half-to-even as the rules call them.
constexpr std::uint32_t kRoundingScale = 2;

Err<FailureKind::CapacityExceeded> digits_exceeded() {
  return Err(FailureKind::CapacityExceeded{capacity::kDecimalDigits});
}

// Fraction digits of a canonical value as the XPath division counts them: the scale, or
// minus the trailing zeros of an integer (1000 gives -3).
std::int64_t fraction_digits(const ExactDecimal& x) {
  if (x.scale() > 0) return x.scale();
  BigInt stripped = x.coefficient();
  const std::uint64_t zeros = stripped.remove_factors_of_ten(std::numeric_limits<std::uint64_t>::max());
  return -static_cast<std::int64_t>(zeros);
}

// True when |x| < 0.001, so both roundings to two places give zero; spares building the
// divisor 10^(scale - 2) for values with very large scales.
bool below_rounding_half(const ExactDecimal& x) {
  return x.coefficient().decimal_digits() + kRoundingScale < x.scale();
}

}  // namespace

RuleResult<ExactDecimal> ExactDecimal::parse(std::string_view text, std::size_t max_digits) {
  std::string_view body = trim_xml_whitespace(text);
  bool negative = false;
  if (!body.empty() && (body.front() == '-' || body.front() == '+')) {
    negative = body.front() == '-';
    body.remove_prefix(1);
  }
  const std::optional<number_text::DecimalDigits> digits = number_text::scan_decimal(body);
  if (!digits) return Err(FailureKind::InvalidDecimal{});
  if (digits->integer.size() + digits->fraction.size() > max_digits) return digits_exceeded();
  if (digits->fraction.size() > kMaxScale) return digits_exceeded();

  std::string all(digits->integer);
  all.append(digits->fraction);
  std::optional<BigInt> coefficient = BigInt::from_digits(all, negative);
  if (!coefficient) return Err(FailureKind::InvalidDecimal{});  // unreachable: scanned above
  return normalized(std::move(*coefficient), static_cast<std::uint32_t>(digits->fraction.size()));
}

ExactDecimal ExactDecimal::from_i64(std::int64_t n) { return ExactDecimal(BigInt(n), 0); }

ExactDecimal ExactDecimal::normalized(BigInt coefficient, std::uint32_t scale) {
  if (coefficient.is_zero()) return ExactDecimal();
  const std::uint64_t removed = coefficient.remove_factors_of_ten(scale);
  return ExactDecimal(std::move(coefficient), scale - static_cast<std::uint32_t>(removed));
}

RuleResult<ExactDecimal> ExactDecimal::bounded(ExactDecimal value, std::size_t max_digits) {
  if (value.scale_ > max_digits) return digits_exceeded();
  if (value.coefficient_.decimal_digits_bound() <= max_digits) return value;
  if (value.coefficient_.decimal_digits() > max_digits) return digits_exceeded();
  return value;
}

ExactDecimal::Aligned ExactDecimal::aligned_coefficients(const ExactDecimal& a,
                                                         const ExactDecimal& b) {
  const std::uint32_t s = std::max(a.scale_, b.scale_);
  return Aligned{a.coefficient_.times_pow10(s - a.scale_), b.coefficient_.times_pow10(s - b.scale_),
                 s};
}

namespace {
// With different scales the operand of the larger scale ends in a non-zero digit that the
// other cannot cancel, so a sum or difference keeps that scale: above the limit it is sure
// to fail, and failing first avoids aligning to an arbitrarily large power of ten.
bool sum_scale_exceeds(const ExactDecimal& a, const ExactDecimal& b, std::size_t max_digits) {
  return a.scale() != b.scale() && std::max(a.scale(), b.scale()) > max_digits;
}
}  // namespace

RuleResult<ExactDecimal> ExactDecimal::add(const ExactDecimal& a, const ExactDecimal& b,
                                           std::size_t max_digits) {
  if (sum_scale_exceeds(a, b, max_digits)) return digits_exceeded();
  Aligned al = aligned_coefficients(a, b);
  return bounded(normalized(al.a + al.b, al.scale), max_digits);
}

RuleResult<ExactDecimal> ExactDecimal::subtract(const ExactDecimal& a, const ExactDecimal& b,
                                                std::size_t max_digits) {
  if (sum_scale_exceeds(a, b, max_digits)) return digits_exceeded();
  Aligned al = aligned_coefficients(a, b);
  return bounded(normalized(al.a - al.b, al.scale), max_digits);
}

RuleResult<ExactDecimal> ExactDecimal::multiply(const ExactDecimal& a, const ExactDecimal& b,
                                                std::size_t max_digits) {
  if (a.is_zero() || b.is_zero()) return bounded(ExactDecimal(), max_digits);
  const std::uint64_t s = std::uint64_t{a.scale_} + b.scale_;
  if (s > kMaxScale) return digits_exceeded();
  return bounded(normalized(a.coefficient_ * b.coefficient_, static_cast<std::uint32_t>(s)),
                 max_digits);
}

RuleResult<ExactDecimal> ExactDecimal::divide_sdk(const ExactDecimal& a, const ExactDecimal& b,
                                                  std::size_t max_digits) {
  if (b.is_zero()) return Err(FailureKind::DivisionByZero{});
  if (a.is_zero()) return ExactDecimal();

  const std::int64_t d = fraction_digits(a) - fraction_digits(b) + kDivisionMinScale;
  if (d > static_cast<std::int64_t>(kMaxScale)) return digits_exceeded();
  const std::int64_t result_scale = std::max(kDivisionMinScale, d);
  const std::int64_t k =
      static_cast<std::int64_t>(b.scale_) + result_scale - static_cast<std::int64_t>(a.scale_);

  BigInt numerator;
  BigInt denominator;
  if (k >= 0) {
    // The quotient has at least digits(numerator) - digits(denominator) digits, and
    // normalising at result_scale removes at most result_scale of them; when even that
    // is above the limit, fail before building a numerator of that size.
    const auto numerator_digits = static_cast<std::int64_t>(a.coefficient_.decimal_digits()) + k;
    const auto denominator_digits = static_cast<std::int64_t>(b.coefficient_.decimal_digits());
    const std::int64_t least = numerator_digits - denominator_digits - result_scale;
    if (least > 0 && static_cast<std::uint64_t>(least) > max_digits) return digits_exceeded();
    numerator = a.coefficient_.times_pow10(static_cast<std::uint64_t>(k));
    denominator = b.coefficient_;
  } else {
    numerator = a.coefficient_;
    denominator = b.coefficient_.times_pow10(static_cast<std::uint64_t>(-k));
  }

  BigInt::Division div = BigInt::divide_truncated(numerator, denominator);
  // Round the last kept digit half toward zero: only a remainder above one half moves
  // the quotient away from zero.
  if (BigInt::compare_magnitude(div.remainder.doubled(), denominator) > 0) {
    div.quotient = div.quotient.plus(numerator.sign() * denominator.sign());
  }
  return bounded(normalized(std::move(div.quotient), static_cast<std::uint32_t>(result_scale)),
                 max_digits);
}

RuleResult<ExactDecimal> ExactDecimal::scale_down(const ExactDecimal& x, std::uint32_t n,
                                                  std::size_t max_digits) {
  if (x.is_zero()) return ExactDecimal();
  const std::uint64_t s = std::uint64_t{x.scale_} + n;
  if (s > kMaxScale) return digits_exceeded();
  return bounded(normalized(x.coefficient_, static_cast<std::uint32_t>(s)), max_digits);
}

ExactDecimal ExactDecimal::floor(const ExactDecimal& x) {
  if (x.scale_ == 0) return x;
  // Below one in magnitude: answer without building 10^scale.
  if (x.coefficient_.decimal_digits() < x.scale_) return from_i64(x.sign() < 0 ? -1 : 0);
  BigInt::Division div = BigInt::divide_truncated(x.coefficient_, BigInt::pow10(x.scale_));
  if (x.sign() < 0 && !div.remainder.is_zero()) div.quotient = div.quotient.plus(-1);
  return ExactDecimal(std::move(div.quotient), 0);
}

ExactDecimal ExactDecimal::round(const ExactDecimal& x) {
  if (x.scale_ <= kRoundingScale) return x;
  if (below_rounding_half(x)) return ExactDecimal();
  const BigInt unit = BigInt::pow10(x.scale_ - kRoundingScale);
  BigInt::Division div = BigInt::divide_truncated(x.coefficient_, unit);
  const int r = div.remainder.sign();
  const int half = BigInt::compare_magnitude(div.remainder.doubled(), unit);
  // Halves toward positive infinity: a positive half rounds up, a negative half stays.
  if (r > 0 && half >= 0) div.quotient = div.quotient.plus(1);
  if (r < 0 && half > 0) div.quotient = div.quotient.plus(-1);
  return normalized(std::move(div.quotient), kRoundingScale);
}

ExactDecimal ExactDecimal::round_half_even(const ExactDecimal& x) {
  if (x.scale_ <= kRoundingScale) return x;
  if (below_rounding_half(x)) return ExactDecimal();
  const BigInt unit = BigInt::pow10(x.scale_ - kRoundingScale);
  BigInt::Division div = BigInt::divide_truncated(x.coefficient_, unit);
  const int half = BigInt::compare_magnitude(div.remainder.doubled(), unit);
  if (half > 0 || (half == 0 && div.quotient.is_odd())) {
    div.quotient = div.quotient.plus(div.remainder.sign());
  }
  return normalized(std::move(div.quotient), kRoundingScale);
}

double ExactDecimal::to_double(const ExactDecimal& x) {
  if (x.is_zero()) return 0.0;
  const std::string digits = x.coefficient_.magnitude_text();
  const std::int64_t lead =
      static_cast<std::int64_t>(digits.size()) - 1 - static_cast<std::int64_t>(x.scale_);
  return number_text::nearest_double(x.sign() < 0, digits, lead);
}

std::string ExactDecimal::to_string() const {
  std::string digits = coefficient_.magnitude_text();
  if (scale_ > 0) {
    if (digits.size() <= scale_) digits.insert(0, scale_ + 1 - digits.size(), '0');
    digits.insert(digits.size() - scale_, 1, '.');
  }
  if (sign() < 0) digits.insert(0, 1, '-');
  return digits;
}

std::strong_ordering operator<=>(const ExactDecimal& a, const ExactDecimal& b) {
  const int sa = a.sign();
  const int sb = b.sign();
  if (sa != sb) return sa <=> sb;
  if (a.scale_ == b.scale_) return BigInt::compare(a.coefficient_, b.coefficient_) <=> 0;
  // Same sign, different scales: the position of the leading digit decides unless it is
  // the same, and then the scales differ by no more than the operands' digit counts.
  const auto lead_a = static_cast<std::int64_t>(a.coefficient_.decimal_digits()) - a.scale_;
  const auto lead_b = static_cast<std::int64_t>(b.coefficient_.decimal_digits()) - b.scale_;
  if (lead_a != lead_b) return sa > 0 ? lead_a <=> lead_b : lead_b <=> lead_a;
  ExactDecimal::Aligned al = ExactDecimal::aligned_coefficients(a, b);
  return BigInt::compare(al.a, al.b) <=> 0;
}

RuleResult<FormattedNumber> FormattedNumber::from_double(double x, std::size_t max_digits) {
  if (std::isnan(x)) return FormattedNumber(NaN{});
  if (std::isinf(x)) return FormattedNumber(Infinite{std::signbit(x)});
  ZQ_ASSIGN_OR_RETURN(ExactDecimal parsed, ExactDecimal::parse(number_text::shortest_fixed(x), max_digits));
  ExactDecimal rounded = ExactDecimal::round_half_even(parsed);
  const bool negative = std::signbit(x) && rounded.is_zero();
  return FormattedNumber(Finite{std::move(rounded), negative});
}

FormattedNumber FormattedNumber::from_decimal(const ExactDecimal& d) {
  ExactDecimal rounded = ExactDecimal::round_half_even(d);
  const bool negative = d.sign() < 0 && rounded.is_zero();
  return FormattedNumber(Finite{std::move(rounded), negative});
}

bool operator==(const FormattedNumber& a, const FormattedNumber& b) noexcept {
  if (a.value_.index() != b.value_.index()) return false;
  if (const auto* fa = a.get_if<FormattedNumber::Finite>()) {
    const auto* fb = b.get_if<FormattedNumber::Finite>();
    return fa->negative == fb->negative && fa->value == fb->value;
  }
  if (const auto* ia = a.get_if<FormattedNumber::Infinite>()) {
    return ia->negative == b.get_if<FormattedNumber::Infinite>()->negative;
  }
  return true;  // NaN equals NaN here: both texts read "NaN"
}

RuleResult<bool> decimal_equal(std::string_view a, std::string_view b) {
  ZQ_ASSIGN_OR_RETURN(ExactDecimal pa, ExactDecimal::parse(a, kDecimalEqualMaxDigits));
  ZQ_ASSIGN_OR_RETURN(ExactDecimal pb, ExactDecimal::parse(b, kDecimalEqualMaxDigits));
  return pa == pb;
}

}  // namespace zerqana::rules
