// Text helpers every rule family shares: character counts, code-point walks, Unicode
// decimal digits and upper-casing.
//
// Texts of the element view are valid UTF-8 (the loader refuses anything else), so a
// character is a code point and counting characters is counting lead bytes. Lengths in
// the rules count characters of the raw text unless a rule says bytes. Upper-casing is
// the full Unicode mapping of the root locale, never the process locale.
//
// Thread safety: pure functions.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zerqana::rules::text {

// The number of characters (code points) of a valid UTF-8 text.
constexpr std::size_t characters(std::string_view text) noexcept {
  std::size_t n = 0;
  for (char c : text) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

// Decodes the code point starting at byte `at` of a valid UTF-8 text and moves `at`
// past it. `at` must be below text.size().
char32_t next_code_point(std::string_view text, std::size_t& at) noexcept;

// True for a code point of the general category Nd (any script's decimal digits).
bool is_decimal_digit(char32_t code_point);

// Full Unicode upper-casing ("ß" becomes "SS").
std::string upper(std::string_view text);

// Whether `text` upper-cased and then normalised (XML white space, xml::normalize_space)
// equals `expected`; an ASCII text is compared in place, without copies.
bool upper_normalized_equals(std::string_view text, std::string_view expected);

}  // namespace zerqana::rules::text
