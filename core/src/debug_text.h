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

// Control characters, line and paragraph separators and the invisible format
// characters are written as escapes so a debug text never hides its content.
constexpr bool printable(char32_t cp) noexcept {
  if (cp < 0x20 || (cp >= 0x7F && cp <= 0x9F)) return false;
  if (cp == 0xAD || cp == 0x2028 || cp == 0x2029 || cp == 0xFEFF) return false;
  if (cp >= 0x200B && cp <= 0x200F) return false;
  if (cp >= 0x202A && cp <= 0x202E) return false;
  if (cp >= 0x2060 && cp <= 0x2064) return false;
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
