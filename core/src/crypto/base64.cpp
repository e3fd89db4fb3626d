// Strict standard base64; see base64.h.
#include "crypto/base64.h"

#include <array>

namespace zerqana::crypto {
namespace {

// Index i holds the symbol for the 6-bit value i; the encoder indexes it directly and
// make_decode_table inverts it.
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char kPad = '=';
constexpr std::uint8_t kNotInAlphabet = 0xFF;

// Every byte outside the alphabet, '=' included, maps to 0xFF, so a decoder can catch any bad
// symbol by OR-ing its lookups and testing one bit.
constexpr std::array<std::uint8_t, 256> make_decode_table() {
  std::array<std::uint8_t, 256> t{};
  for (auto& v : t) v = kNotInAlphabet;
  for (std::uint8_t i = 0; i < 64; ++i) t[static_cast<unsigned char>(kAlphabet[i])] = i;
  return t;
}
constexpr std::array<std::uint8_t, 256> kDecode = make_decode_table();
static_assert(kDecode['A'] == 0 && kDecode['/'] == 63 && kDecode['='] == kNotInAlphabet);

}  // namespace

std::string_view to_string(Base64Error e) noexcept {
  switch (e) {
    case Base64Error::InvalidEncoding: return "InvalidEncoding";
    case Base64Error::InvalidLength: return "InvalidLength";
  }
  // Reached only for a value outside the two enumerators, such as one cast from an integer.
  return "InvalidEncoding";
}

std::string base64_encode(std::span<const std::uint8_t> in) {
  std::string out;
  // Sized up front, so every write below stays inside the string: 5 bytes give (5 + 2) / 3 * 4 = 8
  // characters.
  out.resize(base64_encoded_length(in.size()));
  std::size_t o = 0, i = 0;
  for (; i + 3 <= in.size(); i += 3) {
    const std::uint32_t v = (std::uint32_t{in[i]} << 16) | (std::uint32_t{in[i + 1]} << 8) | in[i + 2];
    out[o++] = kAlphabet[(v >> 18) & 63];
    out[o++] = kAlphabet[(v >> 12) & 63];
    out[o++] = kAlphabet[(v >> 6) & 63];
    out[o++] = kAlphabet[v & 63];
  }
  const std::size_t rest = in.size() - i;
  // One leftover byte gives two symbols and two pads: 0xFF gives "/w==", the second symbol holding
  // its low 2 bits followed by four zero bits.
  if (rest == 1) {
    const std::uint32_t v = std::uint32_t{in[i]} << 16;
    out[o++] = kAlphabet[(v >> 18) & 63];
    out[o++] = kAlphabet[(v >> 12) & 63];
    out[o++] = kPad;
    out[o++] = kPad;
  } else if (rest == 2) {
    const std::uint32_t v = (std::uint32_t{in[i]} << 16) | (std::uint32_t{in[i + 1]} << 8);
    out[o++] = kAlphabet[(v >> 18) & 63];
    out[o++] = kAlphabet[(v >> 12) & 63];
    out[o++] = kAlphabet[(v >> 6) & 63];
    out[o++] = kPad;
  }
  return out;
}

// The characters are read as raw bytes, so char values of any sign are encoded.
std::string base64_encode(std::string_view bytes) {
  return base64_encode(std::span<const std::uint8_t>(
      reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

namespace {

// Whether any of the symbols read was outside the alphabet (kNotInAlphabet has the high bit,
// every symbol value is below 64).
constexpr bool any_invalid(std::uint32_t ored) noexcept { return (ored & 0x80) != 0; }

template <class Out>
Result<void, Base64Error> decode_into(std::string_view text, Out& out) {
  // Cleared first, so a failure never leaves earlier contents in out; empty text succeeds with
  // empty out.
  out.clear();
  // The length test comes first: "abc" reports InvalidLength although its characters are valid.
  if (text.size() % 4 != 0) return Err(Base64Error::InvalidLength);
  if (text.empty()) return {};
  std::size_t pad = 0;
  // Only the last two characters are looked at for padding; a '=' anywhere else decodes to 0xFF
  // and is refused as InvalidEncoding, as is a third '='.
  if (text[text.size() - 1] == kPad) pad = (text[text.size() - 2] == kPad) ? 2 : 1;
  // Exact output size: "QUI=" is one group, 3 bytes less one pad, so 2 bytes.
  out.resize(text.size() / 4 * 3 - pad);
  auto symbol = [&text](std::size_t i) -> std::uint32_t { return kDecode[static_cast<unsigned char>(text[i])]; };
  auto refuse = [&out] {
    out.clear();
    return Err(Base64Error::InvalidEncoding);
  };
  // Whole groups of four symbols, three bytes each; the last group is left for below when
  // it is padded.
  const std::size_t groups = text.size() / 4 - (pad == 0 ? 0 : 1);
  std::uint8_t* o = out.data();
  for (std::size_t g = 0; g < groups; ++g, o += 3) {
    const std::size_t i = 4 * g;
    const std::uint32_t a = symbol(i), b = symbol(i + 1), c = symbol(i + 2), d = symbol(i + 3);
    if (any_invalid(a | b | c | d)) return refuse();
    const std::uint32_t v = (a << 18) | (b << 12) | (c << 6) | d;
    o[0] = static_cast<std::uint8_t>(v >> 16);
    o[1] = static_cast<std::uint8_t>(v >> 8);
    o[2] = static_cast<std::uint8_t>(v);
  }
  if (pad == 0) return {};
  // The padded group: its unused low bits must be zero, as the encoder writes them.
  const std::size_t i = 4 * groups;
  const std::uint32_t a = symbol(i), b = symbol(i + 1);
  if (pad == 2) {
    // Two pads leave 12 bits, 8 of them data, so the low 4 bits of the second symbol must be zero.
    if (any_invalid(a | b) || (b & 0x0F) != 0) return refuse();
    o[0] = static_cast<std::uint8_t>((a << 2) | (b >> 4));
    return {};
  }
  const std::uint32_t c = symbol(i + 2);
  // One pad leaves 18 bits, 16 of them data, so the low 2 bits of the third symbol must be zero.
  if (any_invalid(a | b | c) || (c & 0x03) != 0) return refuse();
  const std::uint32_t v = (a << 18) | (b << 12) | (c << 6);
  o[0] = static_cast<std::uint8_t>(v >> 16);
  o[1] = static_cast<std::uint8_t>(v >> 8);
  return {};
}

}  // namespace

Result<void, Base64Error> base64_decode_into(std::string_view text, std::vector<std::uint8_t>& out) {
  return decode_into(text, out);
}

Result<void, Base64Error> base64_decode_into(std::string_view text, SecureBytes& out) {
  return decode_into(text, out);
}

Result<std::vector<std::uint8_t>, Base64Error> base64_decode(std::string_view text) {
  std::vector<std::uint8_t> out;
  auto r = base64_decode_into(text, out);
  if (!r) return Err(r.error());
  return out;
}

}  // namespace zerqana::crypto
