#include "invoice/validation/business_rules/code_lists.h"

#include <string>

#include "invoice/validation/business_rules/xml.h"

namespace zerqana::rules::code_lists {

bool listed(std::string_view list, std::string_view value) {
  const std::string v = xml::normalize_space(value);
  if (v.find(' ') != std::string::npos) return false;
  std::string needle;
  needle.reserve(v.size() + 2);
  needle += ' ';
  needle += v;
  needle += ' ';
  return list.find(needle) != std::string_view::npos;
}

}  // namespace zerqana::rules::code_lists
