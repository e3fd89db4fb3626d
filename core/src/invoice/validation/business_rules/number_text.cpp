#include "invoice/validation/business_rules/number_text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <system_error>

#include "invoice/validation/business_rules/decimal.h"
#include "invoice/validation/business_rules/whitespace.h"

namespace zerqana::rules::number_text {

namespace {

constexpr bool is_digit(char c) noexcept { return c >= '0' && c <= '9'; }

constexpr bool all_digits(std::string_view s) noexcept {
  for (char c : s) {
    if (!is_digit(c)) return false;
  }
  return true;
}

// Exponent magnitudes are saturated here: far beyond any double's range, small enough that
// adding a digit count (at most a document's size) cannot overflow.
constexpr std::int64_t kExponentSaturation = std::int64_t{1} << 50;

// The value of an exponent's digits, saturated at kExponentSaturation.
std::int64_t saturated_digits_value(std::string_view digits) noexcept {
  std::int64_t value = 0;
  for (char c : digits) {
    value = value * 10 + (c - '0');
    if (value >= kExponentSaturation) return kExponentSaturation;
  }
  return value;
}

// Room for the longest scientific text of a double: sign, 17 digits, point, "e-324".
constexpr std::size_t kScientificBufferBytes = 32;

}  // namespace

std::optional<DecimalDigits> scan_decimal(std::string_view body) noexcept {
  const std::size_t point = body.find('.');
  if (point == std::string_view::npos) {
    if (body.empty() || !all_digits(body)) return std::nullopt;
    return DecimalDigits{body, {}};
  }
  DecimalDigits out{body.substr(0, point), body.substr(point + 1)};
  if (out.integer.empty() && out.fraction.empty()) return std::nullopt;  // a lone point
  // A second point is no digit, so this also refuses "1.2.3".
  if (!all_digits(out.integer) || !all_digits(out.fraction)) return std::nullopt;
  return out;
}

double nearest_double(bool negative, std::string_view significant, std::int64_t lead_exponent) {
  const double inf = std::numeric_limits<double>::infinity();
  if (lead_exponent > kOverflowExponent) return negative ? -inf : inf;
  if (lead_exponent < kUnderflowExponent) return negative ? -0.0 : 0.0;

  // Hand std::from_chars a clean scientific text "-d.ddde-12"; it rounds correctly for
  // any number of digits.
  // Sign, point, 'e' and a 64-bit exponent take at most 23 bytes besides the digits. The
  // rules read amounts by the thousand: a usual one is written on the stack.
  const std::size_t room = significant.size() + 32;
  std::array<char, 128> stack;
  std::string heap;
  char* const text = room <= stack.size() ? stack.data() : (heap.resize(room), heap.data());
  char* at = text;
  if (negative) *at++ = '-';
  *at++ = significant.front();
  if (significant.size() > 1) {
    *at++ = '.';
    at = std::copy(significant.begin() + 1, significant.end(), at);
  }
  *at++ = 'e';
  at = std::to_chars(at, text + room, lead_exponent).ptr;

  double value = 0.0;
  const auto [end, ec] = std::from_chars(text, at, value, std::chars_format::scientific);
  if (ec == std::errc::result_out_of_range) {
    // from_chars leaves `value` untouched here; the exponent says which side we fell off.
    if (lead_exponent > 0) return negative ? -inf : inf;
    return negative ? -0.0 : 0.0;
  }
  if (ec != std::errc() || end != at) {
    throw std::logic_error("number_text: a well-formed number text was refused");
  }
  return value;
}

std::string shortest_fixed(double x) {
  if (x == 0.0) return std::signbit(x) ? "-0" : "0";
  // std::to_chars in fixed notation would write the exact binary value of large integers
  // (the standard's tie-break for equally short texts), so take the shortest digits in
  // scientific notation and lay them out positionally, padding with zeros.
  char buffer[kScientificBufferBytes];
  const auto [end, ec] =
      std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::scientific);
  if (ec != std::errc()) throw std::logic_error("number_text: double text does not fit");
  const std::string_view text(buffer, static_cast<std::size_t>(end - buffer));

  const std::size_t e = text.find('e');
  std::string_view mantissa = text.substr(0, e);
  const bool negative = !mantissa.empty() && mantissa.front() == '-';
  if (negative) mantissa.remove_prefix(1);
  std::string digits;
  for (char c : mantissa) {
    if (c != '.') digits += c;
  }
  std::int64_t exponent = 0;
  const std::string_view exp_text = text.substr(e + 1);
  const auto [exp_end, exp_ec] = std::from_chars(
      exp_text.data() + (exp_text.front() == '+' ? 1 : 0), exp_text.data() + exp_text.size(), exponent);
  if (exp_ec != std::errc() || exp_end != exp_text.data() + exp_text.size()) {
    throw std::logic_error("number_text: unexpected exponent in double text");
  }

  std::string out;
  if (negative) out += '-';
  const auto count = static_cast<std::int64_t>(digits.size());
  if (exponent >= count - 1) {
    out += digits;
    out.append(static_cast<std::size_t>(exponent - (count - 1)), '0');
  } else if (exponent >= 0) {
    out.append(digits, 0, static_cast<std::size_t>(exponent + 1));
    out += '.';
    out.append(digits, static_cast<std::size_t>(exponent + 1));
  } else {
    out += "0.";
    out.append(static_cast<std::size_t>(-exponent - 1), '0');
    out += digits;
  }
  return out;
}

}  // namespace zerqana::rules::number_text

namespace zerqana::rules::decimal {

namespace {
constexpr std::string_view kPositiveInfinity = "INF";
constexpr std::string_view kNegativeInfinity = "-INF";
constexpr std::string_view kNotANumber = "NaN";
}  // namespace

RuleResult<double> parse_double(std::string_view text) {
  using number_text::DecimalDigits;
  const std::string_view trimmed = trim_xml_whitespace(text);
  if (trimmed == kPositiveInfinity) return std::numeric_limits<double>::infinity();
  if (trimmed == kNegativeInfinity) return -std::numeric_limits<double>::infinity();
  if (trimmed == kNotANumber) return std::numeric_limits<double>::quiet_NaN();

  std::string_view rest = trimmed;
  bool negative = false;
  if (!rest.empty() && (rest.front() == '+' || rest.front() == '-')) {
    negative = rest.front() == '-';
    rest.remove_prefix(1);
  }

  const std::size_t e = rest.find_first_of("eE");
  const std::string_view mantissa = rest.substr(0, e);
  std::int64_t exponent = 0;
  if (e != std::string_view::npos) {
    std::string_view exp_text = rest.substr(e + 1);
    bool exp_negative = false;
    if (!exp_text.empty() && (exp_text.front() == '+' || exp_text.front() == '-')) {
      exp_negative = exp_text.front() == '-';
      exp_text.remove_prefix(1);
    }
    if (exp_text.empty() || !number_text::all_digits(exp_text)) return Err(FailureKind::InvalidDouble{});
    exponent = number_text::saturated_digits_value(exp_text);
    if (exp_negative) exponent = -exponent;
  }

  const std::optional<DecimalDigits> digits = number_text::scan_decimal(mantissa);
  if (!digits) return Err(FailureKind::InvalidDouble{});

  // Find the first significant digit across the integer and fraction parts.
  std::string all(digits->integer);
  all.append(digits->fraction);
  const std::size_t first = all.find_first_not_of('0');
  if (first == std::string::npos) return negative ? -0.0 : 0.0;

  // The power of ten of the first significant digit.
  const auto integer_digits = static_cast<std::int64_t>(digits->integer.size());
  const std::int64_t lead = integer_digits - 1 - static_cast<std::int64_t>(first) + exponent;
  return number_text::nearest_double(negative, std::string_view(all).substr(first), lead);
}

}  // namespace zerqana::rules::decimal
