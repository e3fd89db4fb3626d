// Number texts of the business rules: the xs:decimal lexical scanner and the correctly
// rounded conversions between decimal text and IEEE doubles.
//
// The conversions use std::from_chars and std::to_chars only, which never consult the C
// locale: a host application that runs under a locale with a decimal comma sees the same
// results as one under "C". Nothing here may call strtod, printf or the iostreams.
//
// Internal to the rule engine's number layer (decimal.cpp); rule code uses decimal.h.
//
// Thread safety: pure functions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zerqana::rules::number_text {

// The digits of an unsigned xs:decimal: one or more digits with an optional point and
// fraction, or a point and one or more digits.
struct DecimalDigits {
  std::string_view integer;   // may be empty (".5")
  std::string_view fraction;  // may be empty ("1", "1.")
};

// Scans `body` (no sign, no white space) as the unsigned xs:decimal form above.
std::optional<DecimalDigits> scan_decimal(std::string_view body) noexcept;

// Decimal exponents beyond which every value is an infinity or a zero as a double: the
// largest double is about 1.8e308 and the smallest subnormal about 4.9e-324.
inline constexpr std::int64_t kOverflowExponent = 400;
inline constexpr std::int64_t kUnderflowExponent = -400;

// The double nearest to 0.d1d2d3... x 10^(lead_exponent + 1), i.e. the value whose first
// significant digit `significant[0]` (not '0') stands at the power lead_exponent; ties to
// even, negated when `negative`. Out of the double range: an infinity or a zero.
double nearest_double(bool negative, std::string_view significant, std::int64_t lead_exponent);

// The shortest digits that read back as `x`, laid out in positional notation without
// exponent and padded with zeros ("0.1"; 1e21 as 1 followed by 21 zeros; the largest
// double as its 17 digits and 292 zeros; "-0"). `x` must be finite.
std::string shortest_fixed(double x);

}  // namespace zerqana::rules::number_text
