#include "invoice/validation/business_rules/rule_text.h"

#include <algorithm>

#include "invoice/validation/business_rules/xml.h"
#include "text/unicode_text.h"

namespace zerqana::rules::text {

char32_t next_code_point(std::string_view text, std::size_t& at) noexcept {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  std::size_t length = 1;
  char32_t cp = lead;
  if (lead >= 0xF0) {
    length = 4;
    cp = lead & 0x07;
  } else if (lead >= 0xE0) {
    length = 3;
    cp = lead & 0x0F;
  } else if (lead >= 0xC0) {
    length = 2;
    cp = lead & 0x1F;
  }
  // A truncated sequence cannot come from the loader; stop at the text's end regardless.
  std::size_t i = 1;
  for (; i < length && at + i < text.size(); ++i) cp = (cp << 6) | (byte(at + i) & 0x3F);
  at += i;
  return cp;
}

bool is_decimal_digit(char32_t code_point) { return zerqana::text::is_decimal_digit(code_point); }

namespace {
bool is_ascii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}
}  // namespace

std::string upper(std::string_view text) {
  // In the root locale's mapping an ASCII letter's upper case is one ASCII letter: no
  // call into ICU for an ASCII text.
  if (!is_ascii(text)) return zerqana::text::to_upper(text);
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

bool upper_normalized_equals(std::string_view text, std::string_view expected) {
  if (!is_ascii(text)) return xml::normalize_space(upper(text)) == expected;
  // ASCII upper-cases byte for byte and keeps white space.
  return xml::normalized_equals(text, expected, xml::Letters::kAsciiUpper);
}

}  // namespace zerqana::rules::text
