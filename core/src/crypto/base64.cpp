// Strict standard base64; see base64.h.
#include "crypto/base64.h"

#include <array>

namespace zerqana::crypto {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char kPad = '=';
constexpr std::uint8_t kNotInAlphabet = 0xFF;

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
  return "InvalidEncoding";
}

std::string base64_encode(std::span<const std::uint8_t> in) {
  std::string out;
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

std::string base64_encode(std::string_view bytes) {
  return base64_encode(std::span<const std::uint8_t>(
      reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

namespace {

template <class Out>
Result<void, Base64Error> decode_into(std::string_view text, Out& out) {
  out.clear();
  if (text.size() % 4 != 0) return Err(Base64Error::InvalidLength);
  if (text.empty()) return {};
  std::size_t pad = 0;
  if (text[text.size() - 1] == kPad) pad = (text[text.size() - 2] == kPad) ? 2 : 1;
  out.reserve(text.size() / 4 * 3 - pad);
  const std::size_t data_chars = text.size() - pad;
  std::uint32_t acc = 0;
  int bits = 0;
  for (std::size_t i = 0; i < data_chars; ++i) {
    const std::uint8_t v = kDecode[static_cast<unsigned char>(text[i])];
    if (v == kNotInAlphabet) {
      out.clear();
      return Err(Base64Error::InvalidEncoding);
    }
    acc = (acc << 6) | v;
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<std::uint8_t>(acc >> bits));
      acc &= (1u << bits) - 1;
    }
  }
  // What is left are the unused low bits of the last symbol; the encoder writes them as zero.
  if (acc != 0) {
    out.clear();
    return Err(Base64Error::InvalidEncoding);
  }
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
