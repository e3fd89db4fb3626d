// Decimal: the exact number type of the invoice model (quantities, prices, rates,
// amounts and totals), and DecimalError, why a text or an operation was refused.
//
// A Decimal is a sign, an unsigned coefficient of at most 96 bits and a scale of 0 to 28;
// its value is coefficient / 10^scale. Every Decimal is kept in normal form: no trailing
// zero among the fractional digits (1.50 is held as 1.5, 2.00 as 2) and zero has no sign.
// Because the form is unique, equality of representation is numeric equality.
//
// Nothing here ever wraps around or drops digits silently: an operation whose exact result
// does not fit is DecimalError::OutOfRange. The only rounding is the money rule, to two
// places with ties away from zero (product_rounded, round_coefficient, line_vat).
//
// Thread safety: plain values; every function is pure and may be called from any thread.
#pragma once

#include <compare>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "result.h"

namespace zerqana {

// Why a decimal text or operation was refused. Compares and converts like its Kind, so
// `Err(DecimalError::OutOfRange)` and `r.error() == DecimalError::InvalidNotation` read
// naturally.
class DecimalError {
 public:
  enum Kind : std::uint8_t {
    // The text is not plain decimal notation (optional sign, digits, optional point
    // followed by digits).
    InvalidNotation = 0,
    // The value needs more than 96 bits of coefficient or more than 28 fractional digits.
    OutOfRange = 1,
  };

  constexpr DecimalError(Kind kind) noexcept : kind_(kind) {}  // NOLINT: implicit by design

  constexpr Kind kind() const noexcept { return kind_; }

  // Display text: "expected decimal notation with digits before and after any decimal
  // point" or "decimal precision or range exceeded".
  std::string_view message() const noexcept;
  std::string to_string() const { return std::string(message()); }
  // The C error code: invalid argument (1), for both kinds.
  std::uint32_t code() const noexcept;
  // {"type":"invalid_decimal"} or {"type":"decimal_out_of_range"}.
  nlohmann::json details() const;

  friend constexpr bool operator==(DecimalError a, DecimalError b) noexcept {
    return a.kind_ == b.kind_;
  }

 private:
  Kind kind_;
};

std::ostream& operator<<(std::ostream& out, DecimalError error);

class Decimal {
 public:
  // Largest scale (number of fractional digits) a Decimal can hold.
  static constexpr std::uint32_t kMaxScale = 28;
  // Width of the coefficient; the largest coefficient is 2^96 - 1.
  static constexpr unsigned kCoefficientBits = 96;
  static constexpr unsigned __int128 kMaxCoefficient =
      (static_cast<unsigned __int128>(1) << kCoefficientBits) - 1;

  // Zero.
  constexpr Decimal() noexcept = default;

  // The integer `value`, scale 0 (every 64-bit integer fits).
  static Decimal from_integer(std::int64_t value) noexcept;

  // Parses plain decimal notation: an optional "+" or "-", one or more ASCII digits, and
  // optionally "." followed by one or more ASCII digits. No blanks, exponent, grouping or
  // bare point. The value is taken exactly (never rounded): a value that needs more than
  // 96 bits of coefficient or more than 28 fractional digits once trailing fractional
  // zeros are dropped is OutOfRange. The result is in normal form ("-0.00" is 0).
  static Result<Decimal, DecimalError> from_str(std::string_view text);
  // Same as from_str.
  static Result<Decimal, DecimalError> parse(std::string_view text) { return from_str(text); }

  // Normal-form text: optional "-", the integer digits ("0" when the integer part is zero)
  // and, when the scale is positive, "." and exactly `scale()` digits. Never an exponent or
  // a plus sign. This is the text of decimal fields in XML and of decimals in JSON.
  std::string to_string() const;

  // Fixed-point text with exactly `places` fractional digits, as amounts are written in
  // invoice XML and QR codes: further digits are cut off (never rounded), missing ones are
  // filled with zeros, a zero integer part is written "0", a negative value starts with
  // "-" (also when the digits that remain are all zero). to_fixed(2) of 12.3 is "12.30",
  // of -5 is "-5.00", of 1.005 is "1.00".
  std::string to_fixed(std::uint16_t places) const;

  // Number of fractional digits of the normal form (10.50 has scale 1, 7.000 scale 0).
  constexpr std::uint32_t scale() const noexcept { return scale_; }
  // Magnitude of the coefficient: the value is +/- coefficient() / 10^scale().
  constexpr unsigned __int128 coefficient() const noexcept { return coefficient_; }
  // Signed coefficient: the value is mantissa() / 10^scale().
  constexpr __int128 mantissa() const noexcept {
    return negative_ ? -static_cast<__int128>(coefficient_) : static_cast<__int128>(coefficient_);
  }
  constexpr bool is_zero() const noexcept { return coefficient_ == 0; }
  constexpr bool is_negative() const noexcept { return negative_; }

  // The value with its sign flipped (zero stays zero); always representable.
  constexpr Decimal operator-() const noexcept {
    Decimal d = *this;
    d.negative_ = !negative_ && coefficient_ != 0;
    return d;
  }

  // Exact sum; OutOfRange when it does not fit.
  static Result<Decimal, DecimalError> add(const Decimal& a, const Decimal& b);
  // Exact difference a - b; OutOfRange when it does not fit.
  static Result<Decimal, DecimalError> sub(const Decimal& a, const Decimal& b);

  // a x b rounded to two places, ties away from zero. OutOfRange when the product of the
  // two coefficients exceeds signed 128 bits or the rounded result does not fit.
  static Result<Decimal, DecimalError> product_rounded(const Decimal& a, const Decimal& b);

  // The value coefficient / 10^scale rounded to two places, ties away from zero, in normal
  // form. Any scale is accepted (above 40 the result is zero). OutOfRange when the rounded
  // coefficient needs more than 96 bits.
  static Result<Decimal, DecimalError> round_coefficient(__int128 coefficient, std::uint32_t scale);

  // VAT of an invoice line: quantity x unit_price x rate / 100 (rate in percent), rounded
  // to two places with ties away from zero. Computed from the unrounded product of quantity
  // and price, never from a rounded line amount. OutOfRange when either product of
  // coefficients exceeds signed 128 bits or the result does not fit.
  static Result<Decimal, DecimalError> line_vat(const Decimal& quantity, const Decimal& unit_price,
                                                const Decimal& rate);

  // Numeric comparison (1.5 == 1.50, since both are held as 1.5).
  friend constexpr bool operator==(const Decimal& a, const Decimal& b) noexcept = default;
  friend std::strong_ordering operator<=>(const Decimal& a, const Decimal& b) noexcept;

 private:
  constexpr Decimal(bool negative, unsigned __int128 coefficient, std::uint32_t scale) noexcept
      : coefficient_(coefficient), scale_(scale), negative_(negative) {}

  // Drops trailing fractional zeros and the sign of zero, then checks the bounds.
  static Result<Decimal, DecimalError> normalized(bool negative, unsigned __int128 coefficient,
                                                  std::uint32_t scale);

  unsigned __int128 coefficient_ = 0;
  std::uint32_t scale_ = 0;
  bool negative_ = false;
};

// Writes the normal-form text (as to_string).
std::ostream& operator<<(std::ostream& out, const Decimal& value);

}  // namespace zerqana
