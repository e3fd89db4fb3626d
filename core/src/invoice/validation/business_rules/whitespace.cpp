/*
 * Trims leading and trailing XML white space from a string view without copying and without
 * touching any inner characters.
 */
#include "invoice/validation/business_rules/whitespace.h"

namespace zerqana::rules {

std::string_view trim_xml_whitespace(std::string_view text) noexcept {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && is_xml_whitespace(text[begin])) ++begin;
  while (end > begin && is_xml_whitespace(text[end - 1])) --end;
  // Text that is all white space, or empty, returns an empty view because begin meets end.
  return text.substr(begin, end - begin);
}

}  // namespace zerqana::rules
