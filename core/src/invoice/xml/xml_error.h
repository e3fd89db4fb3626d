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

#include "debug_text.h"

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
    out += debug_quoted(message_);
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

  Kind kind_;
  std::string message_;
};

}  // namespace zerqana::xml
