// XmlError: why the bounded XML loader refused a text.
//
// Three kinds, in this order: InvalidXml (the text is not well-formed, or breaks a
// namespace rule the loader checks), UnsupportedXml (well-formed but outside what the
// library accepts: a DOCTYPE, a version other than 1.0, an encoding other than UTF-8)
// and Limit (one of the loader's bounds was passed; the payload is the bound's fixed
// name). `to_string` gives the display text that callers pass on unchanged;
// `debug_string` gives the short form "InvalidXml(\"unclosed element\")" that the
// invoice reader embeds in its own message.
//
// Thread safety: a plain value; copies are independent.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace zerqana::xml {

class XmlError {
 public:
  enum class Kind : std::uint8_t { InvalidXml = 0, UnsupportedXml = 1, Limit = 2 };

  static XmlError invalid_xml(std::string message) {
    return XmlError(Kind::InvalidXml, std::move(message));
  }
  static XmlError unsupported_xml(std::string message) {
    return XmlError(Kind::UnsupportedXml, std::move(message));
  }
  // `limit_name` is one of the fixed limit names of the loader ("XML input bytes", ...).
  static XmlError limit(std::string_view limit_name) {
    return XmlError(Kind::Limit, std::string(limit_name));
  }

  Kind kind() const noexcept { return kind_; }
  // The payload: the message, or the limit's name for Kind::Limit.
  const std::string& message() const noexcept { return message_; }

  // Display form: "invalid XML: {}", "unsupported XML: {}", "XML capacity exceeded: {}".
  std::string to_string() const {
    std::string out(display_prefix(kind_));
    out += message_;
    return out;
  }

  // Debug form: the kind's short name and the payload as a quoted, escaped literal.
  std::string debug_string() const {
    std::string out(kind_name(kind_));
    out += '(';
    out += quote_literal(message_);
    out += ')';
    return out;
  }

  static constexpr std::string_view kind_name(Kind kind) noexcept {
    switch (kind) {
      case Kind::InvalidXml: return "InvalidXml";
      case Kind::UnsupportedXml: return "UnsupportedXml";
      case Kind::Limit: return "Limit";
    }
    return "InvalidXml";
  }

  // Quotes `text` the way the debug form writes payloads: backslash escapes for the
  // double quote, backslash, LF, CR, TAB and NUL; other non-printable characters as
  // \u{hex}; everything else as it stands. Bytes that are not UTF-8 come out as \u{fffd}.
  static std::string quote_literal(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
    std::size_t i = 0;
    while (i < text.size()) {
      std::size_t len = 0;
      char32_t cp = decode_one(text, i, len);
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
          } else if (!printable(cp)) {
            out += "\\u{";
            out += hex(cp);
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

  friend bool operator==(const XmlError& a, const XmlError& b) {
    return a.kind_ == b.kind_ && a.message_ == b.message_;
  }

 private:
  XmlError(Kind kind, std::string message) : kind_(kind), message_(std::move(message)) {}

  static constexpr std::string_view display_prefix(Kind kind) noexcept {
    switch (kind) {
      case Kind::InvalidXml: return "invalid XML: ";
      case Kind::UnsupportedXml: return "unsupported XML: ";
      case Kind::Limit: return "XML capacity exceeded: ";
    }
    return "invalid XML: ";
  }

  // Control characters, line and paragraph separators and the invisible format
  // characters are written as escapes so a debug text never hides its content.
  static constexpr bool printable(char32_t cp) noexcept {
    if (cp < 0x20 || (cp >= 0x7F && cp <= 0x9F)) return false;
    if (cp == 0xAD || cp == 0x2028 || cp == 0x2029 || cp == 0xFEFF) return false;
    if (cp >= 0x200B && cp <= 0x200F) return false;
    if (cp >= 0x202A && cp <= 0x202E) return false;
    if (cp >= 0x2060 && cp <= 0x2064) return false;
    return true;
  }

  static std::string hex(char32_t cp) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string digits;
    do {
      digits.insert(digits.begin(), kDigits[cp & 0xF]);
      cp >>= 4;
    } while (cp != 0);
    return digits;
  }

  // Decodes one UTF-8 character at `pos`; a malformed sequence yields U+FFFD with len 1.
  static char32_t decode_one(std::string_view s, std::size_t pos, std::size_t& len) {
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

  Kind kind_;
  std::string message_;
};

}  // namespace zerqana::xml
