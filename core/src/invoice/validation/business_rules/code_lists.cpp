#include "invoice/validation/business_rules/code_lists.h"

#include <algorithm>

#include "invoice/validation/business_rules/whitespace.h"

namespace zerqana::rules::code_lists {

bool listed(std::string_view list, std::string_view value) {
  // The normalised value holds no space exactly when the trimmed value holds no white
  // space, and then it is the trimmed value itself: no copy is needed.
  const std::string_view v = trim_xml_whitespace(value);
  if (std::any_of(v.begin(), v.end(), is_xml_whitespace)) return false;
  if (v.empty()) return list.find("  ") != std::string_view::npos;
  // Searching for the code itself meets far fewer candidates than searching for its
  // leading space, which every code of the list carries.
  for (std::size_t at = list.find(v, 1); at != std::string_view::npos; at = list.find(v, at + 1)) {
    const std::size_t end = at + v.size();
    if (end >= list.size()) return false;
    if (list[at - 1] == ' ' && list[end] == ' ') return true;
  }
  return false;
}

}  // namespace zerqana::rules::code_lists
