// UTF-8 helpers: strict validation (RFC 3629: no overlong forms, no surrogates, nothing
// above U+10FFFF, no truncated sequences), encoding one code point, and UTF-16 to UTF-8.
//
// Thread safety: a pure function.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace zerqana {

// What a lead byte at or above 0x80 allows: the sequence length (0 for a byte that cannot
// start one) and the range of the second byte. The second byte's range is what rules out
// overlong forms (C0, C1, E0 80..9F, F0 80..8F), surrogates (ED A0..BF) and code points above
// U+10FFFF (F4 90..BF, F5..FF); later bytes are 80..BF.
struct Utf8Lead {
  std::size_t length = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
};

constexpr Utf8Lead utf8_lead(unsigned char lead) noexcept {
  if (lead >= 0xC2 && lead <= 0xDF) return {2, 0x80, 0xBF};
  if (lead >= 0xE0 && lead <= 0xEF) return {3, lead == 0xE0 ? (unsigned char)0xA0 : (unsigned char)0x80,
                                            lead == 0xED ? (unsigned char)0x9F : (unsigned char)0xBF};
  if (lead >= 0xF0 && lead <= 0xF4) return {4, lead == 0xF0 ? (unsigned char)0x90 : (unsigned char)0x80,
                                            lead == 0xF4 ? (unsigned char)0x8F : (unsigned char)0xBF};
  return {};
}

// The length of the longest prefix of `bytes` that is valid UTF-8: the index of the first
// byte that starts no valid sequence, or the size when there is none.
inline std::size_t valid_utf8_prefix(std::string_view bytes) noexcept {
  const auto* begin = reinterpret_cast<const unsigned char*>(bytes.data());
  const auto* p = begin;
  const auto* end = p + bytes.size();
  while (p < end) {
    // Runs of ASCII are the common case: take eight bytes at a time.
    while (end - p >= 8) {
      std::uint64_t chunk;
      std::memcpy(&chunk, p, sizeof chunk);
      if (chunk & 0x8080808080808080ULL) break;
      p += 8;
    }
    if (p == end) break;
    const unsigned char lead = *p;
    if (lead < 0x80) {
      ++p;
      continue;
    }
    const Utf8Lead rule = utf8_lead(lead);
    const std::size_t length = rule.length;
    const unsigned char low = rule.low, high = rule.high;
    const auto at = static_cast<std::size_t>(p - begin);
    if (length == 0) return at;
    if (static_cast<std::size_t>(end - p) < length) return at;
    if (p[1] < low || p[1] > high) return at;
    for (std::size_t i = 2; i < length; ++i) {
      if ((p[i] & 0xC0) != 0x80) return at;
    }
    p += length;
  }
  return bytes.size();
}

inline bool is_valid_utf8(std::string_view bytes) noexcept { return valid_utf8_prefix(bytes) == bytes.size(); }

// Whether valid UTF-8 `text` holds only characters XML 1.0 allows: no C0 control other than
// tab, line feed and carriage return, and neither U+FFFE nor U+FFFF (EF BF BE, EF BF BF).
// Surrogates and code points above U+10FFFF cannot occur in valid UTF-8.
inline bool is_xml_text(std::string_view text) noexcept {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r') return false;
    if (byte == 0xEF && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0xBF &&
        (static_cast<unsigned char>(text[i + 2]) & 0xFE) == 0xBE) {
      return false;
    }
  }
  return true;
}

// Appends the UTF-8 encoding of a code point (at most U+10FFFF; callers refuse surrogates).
inline void append_utf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Appends UTF-16 text (as XML parsers report it) in UTF-8. A surrogate without its pair
// becomes U+FFFD; a parser reading valid UTF-8 never reports one.
inline void append_utf16_as_utf8(std::string& out, std::u16string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (c < 0x80) {
      out += static_cast<char>(c);
      continue;
    }
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<char32_t>(text[i + 1]) - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    append_utf8(out, c);
  }
}

}  // namespace zerqana
