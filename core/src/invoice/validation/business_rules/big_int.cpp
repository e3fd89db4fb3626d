/*
 * Implements BigInt over GMP's mpz integers by building an __mpz_struct inside the object's byte
 * slot. BigIntAccess is the one friend that turns the slot into an mpz pointer. Every constructor
 * placement-constructs and initializes the handle, and the destructor clears it. Arithmetic writes
 * into a fresh result returned by value; only the assignments and remove_factors_of_ten change an
 * existing value. Small magnitudes take machine-word shortcuts in from_digits and
 * remove_factors_of_ten.
 */
#include "invoice/validation/business_rules/big_int.h"

#include <gmp.h>

#include <cstring>
#include <new>
#include <stdexcept>

namespace zerqana::rules {

// These checks make the header's 16-byte, pointer-aligned slot valid storage for the handle; a GMP
// build with another layout fails to compile instead of overrunning the slot.
static_assert(sizeof(__mpz_struct) == 16, "BigInt's slot must hold one mpz handle");
// The word shortcuts below pass a uint64_t to mpz_set_ui and read a limb as a uint64_t, so both
// types must be 64 bits wide.
static_assert(sizeof(mp_limb_t) == sizeof(std::uint64_t) && sizeof(unsigned long) == sizeof(std::uint64_t),
              "one limb and mpz_set_ui must hold 64 bits");
static_assert(alignof(__mpz_struct) <= alignof(void*), "BigInt's slot is under-aligned");

struct BigIntAccess {
  static mpz_ptr get(BigInt& b) noexcept {
    // launder is needed because the struct was created by placement new in a byte array, so a
    // plain cast of the slot's address does not formally reach that object.
    return std::launder(static_cast<mpz_ptr>(b.raw()));
  }
  static mpz_srcptr get(const BigInt& b) noexcept {
    return std::launder(static_cast<mpz_srcptr>(b.raw()));
  }
};

namespace {
mpz_ptr z(BigInt& b) noexcept { return BigIntAccess::get(b); }
mpz_srcptr z(const BigInt& b) noexcept { return BigIntAccess::get(b); }
int unit(int c) noexcept { return (c > 0) - (c < 0); }
}  // namespace

// mpz_init does not allocate (GMP 6.2 and later), so the default and move constructors
// cannot fail.
BigInt::BigInt() noexcept {
  ::new (static_cast<void*>(slot_)) __mpz_struct;
  mpz_init(z(*this));
}

BigInt::BigInt(std::int64_t value) : BigInt() {
  static_assert(sizeof(long) == sizeof(std::int64_t), "mpz_set_si must take 64-bit values");
  mpz_set_si(z(*this), static_cast<long>(value));
}

BigInt::BigInt(const BigInt& other) {
  ::new (static_cast<void*>(slot_)) __mpz_struct;
  mpz_init_set(z(*this), z(other));
}

// The delegated default constructor makes a zero, which the swap leaves in other.
BigInt::BigInt(BigInt&& other) noexcept : BigInt() { mpz_swap(z(*this), z(other)); }

BigInt& BigInt::operator=(const BigInt& other) {
  if (this != &other) mpz_set(z(*this), z(other));
  return *this;
}

BigInt& BigInt::operator=(BigInt&& other) noexcept {
  if (this != &other) {
    // After the swap, other holds this object's old value; setting it to zero gives moved-from
    // objects the zero the header promises.
    mpz_swap(z(*this), z(other));
    mpz_set_ui(z(other), 0);
  }
  return *this;
}

BigInt::~BigInt() { mpz_clear(z(*this)); }

std::optional<BigInt> BigInt::from_digits(std::string_view digits, bool negative) {
  if (digits.empty()) return std::nullopt;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  // Amounts mostly fit one machine word: 19 digits always do.
  constexpr std::size_t kWordDigits = 19;
  // The largest 19-digit number, 9999999999999999999, is below 2^64 (about 1.8e19), so the loop
  // cannot overflow.
  if (digits.size() <= kWordDigits) {
    std::uint64_t value = 0;
    for (char c : digits) value = value * 10 + static_cast<std::uint64_t>(c - '0');
    BigInt out;
    mpz_set_ui(z(out), value);
    if (negative) mpz_neg(z(out), z(out));
    return out;
  }
  // mpz_set_str wants a NUL-terminated text (and would skip inner blanks, which the
  // check above has ruled out).
  std::string text(digits);
  BigInt out;
  if (mpz_set_str(z(out), text.c_str(), 10) != 0) return std::nullopt;
  if (negative) mpz_neg(z(out), z(out));
  return out;
}

BigInt BigInt::pow10(std::uint64_t exponent) {
  BigInt out;
  mpz_ui_pow_ui(z(out), 10, exponent);
  return out;
}

int BigInt::sign() const noexcept { return mpz_sgn(z(*this)); }

bool BigInt::is_odd() const noexcept { return mpz_odd_p(z(*this)) != 0; }

std::size_t BigInt::decimal_digits() const {
  // mpz_sizeinbase is exact or one too large for base 10.
  std::size_t n = mpz_sizeinbase(z(*this), 10);
  // Example: 99 may be reported as 3 digits; the bound is 10^2 = 100, and since |99| < 100 the
  // count drops to 2.
  if (n > 1) {
    BigInt bound = pow10(n - 1);
    if (mpz_cmpabs(z(*this), z(bound)) < 0) --n;
  }
  return n;
}

std::size_t BigInt::decimal_digits_bound() const noexcept { return mpz_sizeinbase(z(*this), 10); }

std::string BigInt::to_string() const {
  // The buffer has room for a minus sign and the terminating NUL; because the size estimate may be
  // one too large, the string is cut back at the NUL afterwards.
  std::string out(mpz_sizeinbase(z(*this), 10) + 2, '\0');
  mpz_get_str(out.data(), 10, z(*this));
  out.resize(std::strlen(out.c_str()));
  return out;
}

std::string BigInt::magnitude_text() const {
  std::string out = to_string();
  if (!out.empty() && out.front() == '-') out.erase(0, 1);
  return out;
}

BigInt BigInt::negated() const {
  BigInt out;
  mpz_neg(z(out), z(*this));
  return out;
}

BigInt BigInt::abs() const {
  BigInt out;
  mpz_abs(z(out), z(*this));
  return out;
}

BigInt BigInt::times_pow10(std::uint64_t exponent) const {
  if (exponent == 0 || is_zero()) return *this;
  BigInt out = pow10(exponent);
  mpz_mul(z(out), z(out), z(*this));
  return out;
}

BigInt BigInt::doubled() const {
  BigInt out;
  mpz_mul_2exp(z(out), z(*this), 1);
  return out;
}

std::uint64_t BigInt::remove_factors_of_ten(std::uint64_t max_count) {
  if (max_count == 0 || is_zero()) return 0;
  if (mpz_size(z(*this)) == 1) {
    // One limb, the usual amount: divide in machine arithmetic.
    std::uint64_t magnitude = mpz_getlimbn(z(*this), 0);
    std::uint64_t removed = 0;
    // Example: -1200 with max_count 1 divides the magnitude once to 120; the sign is then
    // restored, giving -120, and the method answers 1.
    while (removed < max_count && magnitude % 10 == 0) {
      magnitude /= 10;
      ++removed;
    }
    if (removed == 0) return 0;
    const bool negative = sign() < 0;
    mpz_set_ui(z(*this), magnitude);
    if (negative) mpz_neg(z(*this), z(*this));
    return removed;
  }
  BigInt ten(10);
  // mpz_remove strips every factor of ten and answers the count, so a surplus is multiplied back.
  // For example, 5 removed with max_count 3 multiplies by 10^2.
  const std::uint64_t removed = mpz_remove(z(*this), z(*this), z(ten));
  if (removed <= max_count) return removed;
  // Too many: put the surplus back (rare; an integer with more zeros than the scale).
  *this = times_pow10(removed - max_count);
  return max_count;
}

BigInt::Division BigInt::divide_truncated(const BigInt& dividend, const BigInt& divisor) {
  // The divisor is checked here so that zero never reaches mpz_tdiv_qr.
  if (divisor.is_zero()) throw std::domain_error("BigInt: division by zero");
  Division out;
  mpz_tdiv_qr(z(out.quotient), z(out.remainder), z(dividend), z(divisor));
  return out;
}

BigInt operator+(const BigInt& a, const BigInt& b) {
  BigInt out;
  mpz_add(z(out), z(a), z(b));
  return out;
}

BigInt operator-(const BigInt& a, const BigInt& b) {
  BigInt out;
  mpz_sub(z(out), z(a), z(b));
  return out;
}

BigInt operator*(const BigInt& a, const BigInt& b) {
  BigInt out;
  mpz_mul(z(out), z(a), z(b));
  return out;
}

BigInt BigInt::plus(long delta) const {
  BigInt out;
  if (delta >= 0) {
    mpz_add_ui(z(out), z(*this), static_cast<unsigned long>(delta));
  } else {
    // Negate in unsigned arithmetic so the most negative long is handled too.
    mpz_sub_ui(z(out), z(*this), 0UL - static_cast<unsigned long>(delta));
  }
  return out;
}

int BigInt::compare(const BigInt& a, const BigInt& b) noexcept { return unit(mpz_cmp(z(a), z(b))); }

int BigInt::compare_magnitude(const BigInt& a, const BigInt& b) noexcept {
  return unit(mpz_cmpabs(z(a), z(b)));
}

}  // namespace zerqana::rules
