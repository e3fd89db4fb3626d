// DER ECDSA signatures; see ecdsa_signature.h.
#include "crypto/ecdsa_signature.h"

#include <algorithm>

#include "crypto/der.h"

namespace zerqana::crypto {
namespace {

// Big-endian comparison: the first differing byte decides, and equal arrays give 0.
int compare(const Scalar256& a, const Scalar256& b) noexcept {
  for (std::size_t i = 0; i < kScalarBytes; ++i) {
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
  }
  return 0;
}

// n / 2, rounded down.
constexpr Scalar256 half_order() {
  Scalar256 h{};
  unsigned carry = 0;
  // Shifts right one bit, carrying each byte's low bit into the top of the next; {0x03, 0x05}
  // gives {0x01, 0x82}.
  for (std::size_t i = 0; i < kScalarBytes; ++i) {
    const unsigned v = (carry << 8) | kSecp256k1Order[i];
    h[i] = static_cast<std::uint8_t>(v >> 1);
    carry = v & 1;
  }
  return h;
}
// Computed at compile time from the order constant.
constexpr Scalar256 kHalfOrder = half_order();

// Reads a DER INTEGER that must be a positive value below 2^256 into a 32-byte big-endian array.
Result<Scalar256, SignatureDecodeError> read_component(der::Reader& r, const char* name) {
  auto c = r.read_integer();
  if (!c) return Err(SignatureDecodeError{std::string(name) + ": " + c.error().to_string()});
  der::Bytes v = *c;
  // In DER the top bit of the first content octet is the sign.
  if ((v[0] & 0x80) != 0) return Err(SignatureDecodeError{std::string(name) + " is negative"});
  // One leading zero is removed, so a 33-byte 00 FF... fits 32 bytes. A zero value "00" keeps size
  // 1 and fails the range check.
  if (v[0] == 0 && v.size() > 1) v = v.subspan(1);
  if (v.size() > kScalarBytes) return Err(SignatureDecodeError{std::string(name) + " is too large"});
  Scalar256 out{};
  // Right-aligns into 32 bytes; a 31-byte value leaves out[0] zero.
  std::copy(v.begin(), v.end(), out.begin() + static_cast<std::ptrdiff_t>(kScalarBytes - v.size()));
  if (!in_scalar_range(out)) {
    return Err(SignatureDecodeError{std::string(name) + " is out of range"});
  }
  return out;
}

}  // namespace

bool in_scalar_range(const Scalar256& v) noexcept {
  const bool zero = std::all_of(v.begin(), v.end(), [](std::uint8_t b) { return b == 0; });
  // Zero and every value at or above n are refused.
  return !zero && compare(v, kSecp256k1Order) < 0;
}

// n is odd, so s > (n-1)/2 means s >= (n+1)/2.
bool is_high_s(const EcdsaSignature& sig) noexcept { return compare(sig.s, kHalfOrder) > 0; }

EcdsaSignature normalize_s(const EcdsaSignature& sig) noexcept {
  if (!is_high_s(sig)) return sig;
  EcdsaSignature out = sig;
  int borrow = 0;
  // Subtracts byte by byte from the least significant end with borrow, giving n - s. When 0x41 -
  // 0x42 = -1, the byte becomes 0xFF with borrow 1. This assumes s < n, as decode_der_signature
  // ensures.
  for (std::size_t i = kScalarBytes; i-- > 0;) {
    int v = int{kSecp256k1Order[i]} - int{sig.s[i]} - borrow;
    borrow = v < 0 ? 1 : 0;
    out.s[i] = static_cast<std::uint8_t>(v + (borrow << 8));
  }
  return out;
}

Result<EcdsaSignature, SignatureDecodeError> decode_der_signature(std::span<const std::uint8_t> der) {
  der::Reader outer(der);
  // The signature must be one SEQUENCE filling the input, with r then s and nothing after them.
  // Component errors carry an "r" or "s" prefix.
  auto seq = outer.enter(der::tag::kSequence);
  if (!seq) return Err(SignatureDecodeError{seq.error().to_string()});
  if (auto f = outer.finish(); !f) return Err(SignatureDecodeError{f.error().to_string()});
  EcdsaSignature sig;
  auto r = read_component(*seq, "r");
  if (!r) return Err(r.error());
  auto s = read_component(*seq, "s");
  if (!s) return Err(s.error());
  if (auto f = seq->finish(); !f) return Err(SignatureDecodeError{f.error().to_string()});
  sig.r = *r;
  sig.s = *s;
  return sig;
}

std::vector<std::uint8_t> encode_der_signature(const EcdsaSignature& sig) {
  std::vector<std::uint8_t> body;
  // Each minimal INTEGER is at most 2 + 33 bytes, so the body is at most 70 bytes and the whole
  // 72.
  body.reserve(kMaxDerSignatureBytes);
  der::append_unsigned_integer(body, sig.r);
  der::append_unsigned_integer(body, sig.s);
  return der::tlv(der::tag::kSequence, body);
}

}  // namespace zerqana::crypto
