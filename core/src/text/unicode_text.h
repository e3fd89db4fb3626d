// Unicode text helpers of the invoice model and the CSR settings: white-space trimming and
// upper-casing.
//
// The model trims Unicode White_Space (so NO-BREAK SPACE and IDEOGRAPHIC SPACE go, while
// ZERO WIDTH SPACE, which is not White_Space, stays) and upper-cases with the full Unicode
// mapping of the root locale, never with the process locale. This is the only file that
// includes ICU headers; texts are UTF-8 in and out. Texts that are not valid UTF-8 are not
// expected here (the C interface refuses them); trimming stops at an invalid sequence and
// upper-casing replaces it with U+FFFD.
//
// Thread safety: pure functions, safe from any thread.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zerqana::text {

// The text without Unicode White_Space at either end (a view into `text`).
std::string_view trim_whitespace(std::string_view text);

// True when the text is empty or consists only of Unicode White_Space.
bool is_blank(std::string_view text);

// Full Unicode upper-casing in the root locale ("ß" becomes "SS").
std::string to_upper(std::string_view text);

// `to_upper` casing the text in pieces of at most `piece` bytes (at least 4), as it does
// past 512 MiB; the result is the same for any piece size.
std::string to_upper_in_pieces(std::string_view text, std::size_t piece);

// True for a code point of the general category Nd (decimal digit, any script: "0" to
// "9", the Arabic-Indic digits, ...).
bool is_decimal_digit(char32_t code_point);

}  // namespace zerqana::text
