// XML white space trimming shared by the number parsers, the rule families and the
// integrity checks.
//
// The business rules know exactly four white-space characters, those of XML: TAB, LF,
// CR and SPACE. A no-break space, a form feed or any other Unicode space is content here
// (the invoice model trims Unicode white space instead; the two trims are never mixed).
//
// Thread safety: pure functions.
#pragma once

#include <string_view>

namespace zerqana::rules {

// True for TAB (9), LF (10), CR (13) and SPACE (32).
constexpr bool is_xml_whitespace(char c) noexcept {
  return c == '\t' || c == '\n' || c == '\r' || c == ' ';
}

// `text` without its leading and trailing XML white space; nothing inside is changed.
// The result views the argument's storage.
std::string_view trim_xml_whitespace(std::string_view text) noexcept;

}  // namespace zerqana::rules
