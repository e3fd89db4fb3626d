// Quoting for the debug forms of failures: a text in double quotes with backslash escapes for
// the double quote, backslash, LF, CR, TAB and NUL, other non-printable characters as \u{hex},
// and bytes that are not UTF-8 as \u{fffd}, so that nested renderings stay readable and a debug
// text never hides its content ("Pkcs8Error(\"unexpected PEM label \\\"X\\\"\")").
//
// Thread safety: pure functions.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zerqana {
namespace detail {

// Not printable, after Unicode 17's general categories: the controls (Cc), the format
// characters (Cf: soft hyphen, bidi marks, embeddings and isolates, zero-width characters,
// tags), the separators (Zl, Zp), the spaces other than U+0020 (Zs) and the private-use
// code points (Co). They are written as escapes so a debug text never hides or reorders its
// content.
constexpr bool printable(char32_t cp) noexcept {
  struct Range {
    char32_t first, last;
  };
  constexpr Range kNotPrintable[] = {
      {0x00, 0x1F},       {0x7F, 0xA0},       {0xAD, 0xAD},       {0x600, 0x605},     {0x61C, 0x61C},
      {0x6DD, 0x6DD},     {0x70F, 0x70F},     {0x890, 0x891},     {0x8E2, 0x8E2},     {0x1680, 0x1680},
      {0x180E, 0x180E},   {0x2000, 0x200F},   {0x2028, 0x202F},   {0x205F, 0x2064},   {0x2066, 0x206F},
      {0x3000, 0x3000},   {0xE000, 0xF8FF},   {0xFEFF, 0xFEFF},   {0xFFF9, 0xFFFB},   {0x110BD, 0x110BD},
      {0x110CD, 0x110CD}, {0x13430, 0x1343F}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A}, {0xE0001, 0xE0001},
      {0xE0020, 0xE007F}, {0xF0000, 0xFFFFD}, {0x100000, 0x10FFFD},
  };
  for (const Range& r : kNotPrintable) {
    if (cp < r.first) return true;
    if (cp <= r.last) return false;
  }
  return true;
}

inline std::string hex(char32_t cp) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string digits;
  do {
    digits.insert(digits.begin(), kDigits[cp & 0xF]);
    cp >>= 4;
  } while (cp != 0);
  return digits;
}

// Decodes one UTF-8 character at `pos`; a malformed sequence yields U+FFFD with len 1.
inline char32_t decode_one(std::string_view s, std::size_t pos, std::size_t& len) {
  const auto b0 = static_cast<unsigned char>(s[pos]);
  if (b0 < 0x80) { len = 1; return b0; }
  std::size_t need = 0;
  char32_t cp = 0;
  char32_t min = 0;
  if ((b0 & 0xE0) == 0xC0) { need = 1; cp = b0 & 0x1F; min = 0x80; }
  else if ((b0 & 0xF0) == 0xE0) { need = 2; cp = b0 & 0x0F; min = 0x800; }
  else if ((b0 & 0xF8) == 0xF0) { need = 3; cp = b0 & 0x07; min = 0x10000; }
  else { len = 1; return 0xFFFD; }
  if (pos + need >= s.size()) { len = 1; return 0xFFFD; }
  for (std::size_t k = 1; k <= need; ++k) {
    const auto b = static_cast<unsigned char>(s[pos + k]);
    if ((b & 0xC0) != 0x80) { len = 1; return 0xFFFD; }
    cp = (cp << 6) | (b & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) { len = 1; return 0xFFFD; }
  len = need + 1;
  return cp;
}

}  // namespace detail

// Quotes `text` the way the debug form writes payloads: backslash escapes for the
// double quote, backslash, LF, CR, TAB and NUL; other non-printable characters as
// \u{hex}; everything else as it stands. Bytes that are not UTF-8 come out as \u{fffd}.
inline std::string debug_quoted(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  out += '"';
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t len = 0;
    char32_t cp = detail::decode_one(text, i, len);
    switch (cp) {
      case U'"': out += "\\\""; break;
      case U'\\': out += "\\\\"; break;
      case U'\n': out += "\\n"; break;
      case U'\r': out += "\\r"; break;
      case U'\t': out += "\\t"; break;
      case U'\0': out += "\\0"; break;
      default:
        if (cp == 0xFFFD && len == 1) {
          out += "\\u{fffd}";
        } else if (!detail::printable(cp)) {
          out += "\\u{";
          out += detail::hex(cp);
          out += '}';
        } else {
          out.append(text.substr(i, len));
        }
    }
    i += len;
  }
  out += '"';
  return out;
}

}  // namespace zerqana
