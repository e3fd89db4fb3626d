#include "decimal/decimal.h"

#include <algorithm>
#include <array>
#include <ostream>

namespace zerqana {
namespace {

using u128 = unsigned __int128;
using i128 = __int128;

// Money is rounded to this many fractional digits.
constexpr std::uint32_t kMoneyScale = 2;
// 10^38 is the largest power of ten in 128 bits; rounding divides by at most that much.
constexpr std::uint32_t kMaxPow10 = 38;
// Above this scale no signed 128-bit coefficient reaches half a cent: the value rounds to 0.
constexpr std::uint32_t kMaxRoundingScale = kMaxPow10 + kMoneyScale;

constexpr std::array<u128, kMaxPow10 + 1> kPow10 = [] {
  std::array<u128, kMaxPow10 + 1> table{};
  u128 p = 1;
  for (auto& entry : table) {
    entry = p;
    p *= 10;
  }
  return table;
}();
static_assert(kPow10[kMaxPow10] / 10 == kPow10[kMaxPow10 - 1]);
static_assert(kPow10[Decimal::kMaxScale] > Decimal::kMaxCoefficient / 10);

constexpr u128 magnitude(i128 value) noexcept {
  // Negating in unsigned arithmetic keeps the most negative value well defined.
  return value < 0 ? u128{0} - static_cast<u128>(value) : static_cast<u128>(value);
}

constexpr bool is_digit(char c) noexcept { return c >= '0' && c <= '9'; }

bool all_digits(std::string_view text) noexcept {
  for (char c : text) {
    if (!is_digit(c)) return false;
  }
  return true;
}

// Decimal digits of `value`, most significant first; "0" for zero.
std::string digits_of(u128 value) {
  char buffer[40];  // 2^128 has 39 digits
  char* end = buffer + sizeof buffer;
  char* p = end;
  do {
    *--p = static_cast<char>('0' + static_cast<int>(value % 10));
    value /= 10;
  } while (value != 0);
  return std::string(p, end);
}

// Magnitude comparison of a / 10^sa and b / 10^sb (both scales at most kMaxScale).
std::strong_ordering compare_magnitudes(u128 a, std::uint32_t sa, u128 b, std::uint32_t sb) noexcept {
  if (sa < sb) {
    u128 scaled;
    if (__builtin_mul_overflow(a, kPow10[sb - sa], &scaled)) return std::strong_ordering::greater;
    return scaled <=> b;
  }
  if (sb < sa) {
    u128 scaled;
    if (__builtin_mul_overflow(b, kPow10[sa - sb], &scaled)) return std::strong_ordering::less;
    return a <=> scaled;
  }
  return a <=> b;
}

}  // namespace

std::string_view DecimalError::message() const noexcept {
  switch (kind_) {
    case InvalidNotation:
      return "expected decimal notation with digits before and after any decimal point";
    case OutOfRange:
      return "decimal precision or range exceeded";
  }
  return "decimal precision or range exceeded";
}

std::ostream& operator<<(std::ostream& out, DecimalError error) { return out << error.message(); }

Result<Decimal, DecimalError> Decimal::normalized(bool negative, u128 coefficient,
                                                  std::uint32_t scale) {
  while (scale > 0 && coefficient % 10 == 0) {
    coefficient /= 10;
    --scale;
  }
  if (scale > kMaxScale || coefficient > kMaxCoefficient) return Err(DecimalError::OutOfRange);
  return Decimal(negative && coefficient != 0, coefficient, scale);
}

Decimal Decimal::from_integer(std::int64_t value) noexcept {
  return Decimal(value < 0, magnitude(value), 0);
}

Result<Decimal, DecimalError> Decimal::from_str(std::string_view text) {
  bool negative = false;
  std::string_view rest = text;
  if (!rest.empty() && (rest.front() == '-' || rest.front() == '+')) {
    negative = rest.front() == '-';
    rest.remove_prefix(1);
  }
  // The whole notation is checked before any digit is converted, so a malformed text is
  // always InvalidNotation, however long its digit runs are.
  const std::size_t point = rest.find('.');
  const std::string_view integer = rest.substr(0, point);
  std::string_view fraction;
  if (integer.empty() || !all_digits(integer)) return Err(DecimalError::InvalidNotation);
  if (point != std::string_view::npos) {
    fraction = rest.substr(point + 1);
    if (fraction.empty() || !all_digits(fraction)) return Err(DecimalError::InvalidNotation);
  }

  // Trailing fractional zeros carry no value; only the rest must fit.
  while (!fraction.empty() && fraction.back() == '0') fraction.remove_suffix(1);
  if (fraction.size() > kMaxScale) return Err(DecimalError::OutOfRange);

  u128 coefficient = 0;
  for (std::string_view part : {integer, fraction}) {
    for (char c : part) {
      // Never exceeds 10 * 2^96 + 9 before the check, far inside 128 bits.
      coefficient = coefficient * 10 + static_cast<unsigned>(c - '0');
      if (coefficient > kMaxCoefficient) return Err(DecimalError::OutOfRange);
    }
  }
  return normalized(negative, coefficient, static_cast<std::uint32_t>(fraction.size()));
}

std::string Decimal::to_string() const {
  std::string digits = digits_of(coefficient_);
  if (digits.size() <= scale_) digits.insert(0, scale_ + 1 - digits.size(), '0');
  std::string out;
  out.reserve(digits.size() + 2);
  if (negative_) out += '-';
  const std::size_t integer_digits = digits.size() - scale_;
  out.append(digits, 0, integer_digits);
  if (scale_ > 0) {
    out += '.';
    out.append(digits, integer_digits, std::string::npos);
  }
  return out;
}

std::string Decimal::to_fixed(std::uint16_t places) const {
  std::string digits = digits_of(coefficient_);
  if (digits.size() <= scale_) digits.insert(0, scale_ + 1 - digits.size(), '0');
  const std::size_t integer_digits = digits.size() - scale_;
  std::string out;
  out.reserve(integer_digits + places + 2);
  if (negative_) out += '-';
  out.append(digits, 0, integer_digits);
  if (places > 0) {
    out += '.';
    const std::size_t kept = std::min<std::size_t>(places, scale_);
    out.append(digits, integer_digits, kept);
    out.append(places - kept, '0');
  }
  return out;
}

Result<Decimal, DecimalError> Decimal::add(const Decimal& a, const Decimal& b) {
  const std::uint32_t scale = a.scale_ > b.scale_ ? a.scale_ : b.scale_;
  u128 ca;
  u128 cb;
  if (__builtin_mul_overflow(a.coefficient_, kPow10[scale - a.scale_], &ca) ||
      __builtin_mul_overflow(b.coefficient_, kPow10[scale - b.scale_], &cb)) {
    return Err(DecimalError::OutOfRange);
  }
  if (a.negative_ == b.negative_) {
    u128 sum;
    if (__builtin_add_overflow(ca, cb, &sum)) return Err(DecimalError::OutOfRange);
    return normalized(a.negative_, sum, scale);
  }
  // Opposite signs: the larger magnitude decides the sign.
  if (ca >= cb) return normalized(a.negative_, ca - cb, scale);
  return normalized(b.negative_, cb - ca, scale);
}

Result<Decimal, DecimalError> Decimal::sub(const Decimal& a, const Decimal& b) { return add(a, -b); }

Result<Decimal, DecimalError> Decimal::round_coefficient(i128 coefficient, std::uint32_t scale) {
  const bool negative = coefficient < 0;
  u128 m = magnitude(coefficient);
  if (scale <= kMoneyScale) return normalized(negative, m, scale);
  if (scale > kMaxRoundingScale) return Decimal();
  const u128 divisor = kPow10[scale - kMoneyScale];
  u128 quotient = m / divisor;
  // The divisor is a positive power of ten, hence even: half of it is exact, and a
  // remainder of at least half moves the magnitude up (ties away from zero).
  if (m % divisor >= divisor / 2) ++quotient;
  return normalized(negative, quotient, kMoneyScale);
}

Result<Decimal, DecimalError> Decimal::product_rounded(const Decimal& a, const Decimal& b) {
  i128 product;
  if (__builtin_mul_overflow(a.mantissa(), b.mantissa(), &product)) {
    return Err(DecimalError::OutOfRange);
  }
  return round_coefficient(product, a.scale_ + b.scale_);
}

Result<Decimal, DecimalError> Decimal::line_vat(const Decimal& quantity, const Decimal& unit_price,
                                                const Decimal& rate) {
  i128 net;
  i128 product;
  if (__builtin_mul_overflow(quantity.mantissa(), unit_price.mantissa(), &net) ||
      __builtin_mul_overflow(net, rate.mantissa(), &product)) {
    return Err(DecimalError::OutOfRange);
  }
  // The extra two places divide by 100: the rate is a percentage.
  return round_coefficient(product, quantity.scale_ + unit_price.scale_ + rate.scale_ + kMoneyScale);
}

std::strong_ordering operator<=>(const Decimal& a, const Decimal& b) noexcept {
  if (a.negative_ != b.negative_) {
    return a.negative_ ? std::strong_ordering::less : std::strong_ordering::greater;
  }
  const auto order = compare_magnitudes(a.coefficient_, a.scale_, b.coefficient_, b.scale_);
  return a.negative_ ? 0 <=> order : order;
}

std::ostream& operator<<(std::ostream& out, const Decimal& value) { return out << value.to_string(); }

}  // namespace zerqana
