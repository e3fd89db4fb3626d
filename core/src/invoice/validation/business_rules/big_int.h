// BigInt: the arbitrary-precision signed integer under the rules' exact decimals.
//
// A thin value wrapper over GMP's mpz integers; this file and big_int.cpp are the only
// places of the rule engine that see GMP, so the library's headers never include gmp.h.
// The integer lives in a fixed inline slot of the size of GMP's handle (checked in the
// .cpp), so a BigInt is a plain value: copy deep-copies, move steals the digits and
// leaves zero behind.
//
// Sizes are the caller's business: every operation is exact and allocates as needed;
// the exact decimals bound their operands with a digit limit before they get large.
//
// Thread safety: a plain value; distinct objects may be used from different threads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zerqana::rules {

class BigInt {
 public:
  BigInt() noexcept;  // zero
  explicit BigInt(std::int64_t value);
  BigInt(const BigInt& other);
  BigInt(BigInt&& other) noexcept;
  BigInt& operator=(const BigInt& other);
  BigInt& operator=(BigInt&& other) noexcept;
  ~BigInt();

  // The integer of a run of ASCII digits (at least one, nothing else), negated when
  // `negative` is set. Nothing for an empty text or any other character.
  static std::optional<BigInt> from_digits(std::string_view digits, bool negative);
  // 10 to the power `exponent`.
  static BigInt pow10(std::uint64_t exponent);

  int sign() const noexcept;  // -1, 0 or 1
  bool is_zero() const noexcept { return sign() == 0; }
  bool is_odd() const noexcept;
  // Number of decimal digits of the magnitude; zero has one digit.
  std::size_t decimal_digits() const;
  // The same or one more; cheap (no arithmetic), for limit checks far from the limit.
  std::size_t decimal_digits_bound() const noexcept;
  // Decimal text of the magnitude (no sign).
  std::string magnitude_text() const;
  // Decimal text with a leading "-" when negative.
  std::string to_string() const;

  BigInt negated() const;
  BigInt abs() const;
  // This value times 10 to the power `exponent`.
  BigInt times_pow10(std::uint64_t exponent) const;
  // This value times 2 (used for the half-way comparisons of rounding).
  BigInt doubled() const;
  // Removes up to `max_count` factors of ten and answers how many it removed.
  std::uint64_t remove_factors_of_ten(std::uint64_t max_count);

  struct Division;
  // Truncating division: the quotient rounded toward zero and the remainder with the sign
  // of the dividend. The divisor must not be zero (a broken invariant: throws).
  static Division divide_truncated(const BigInt& dividend, const BigInt& divisor);

  friend BigInt operator+(const BigInt& a, const BigInt& b);
  friend BigInt operator-(const BigInt& a, const BigInt& b);
  friend BigInt operator*(const BigInt& a, const BigInt& b);
  // Adds a small signed number (a rounding step of one unit).
  BigInt plus(long delta) const;

  // -1, 0, 1 as a is below, equal to or above b.
  static int compare(const BigInt& a, const BigInt& b) noexcept;
  // The same on the magnitudes.
  static int compare_magnitude(const BigInt& a, const BigInt& b) noexcept;
  friend bool operator==(const BigInt& a, const BigInt& b) noexcept { return compare(a, b) == 0; }

 private:
  // Storage of GMP's __mpz_struct: an int allocation count, an int signed size and a limb
  // pointer. big_int.cpp checks size and alignment against gmp.h.
  static constexpr std::size_t kSlotBytes = 16;
  alignas(void*) unsigned char slot_[kSlotBytes];

  void* raw() noexcept { return slot_; }
  const void* raw() const noexcept { return slot_; }
  friend struct BigIntAccess;
};

struct BigInt::Division {
  BigInt quotient;
  BigInt remainder;
};

}  // namespace zerqana::rules
