// Small reads shared by the field-level families (identity, KSA fields, code lists, KSA
// common): single values, character limits, fixed digit forms and child presence.
//
// Thread safety: pure functions over an immutable view.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>
#include <utility>

#include "invoice/validation/business_rules/failure.h"
#include "invoice/validation/business_rules/rule_text.h"
#include "invoice/validation/business_rules/xml.h"
#include "invoice/xml/nav.h"

namespace zerqana::rules::fields {

// The text of the single node, the empty text for none, MultipleValues for more.
inline RuleResult<std::string_view> text_or_empty(const XmlView& view,
                                                  std::span<const ElementIndex> nodes) {
  ZQ_ASSIGN_OR_RETURN(std::optional<std::string_view> text, view.singleton_text(nodes));
  return text.value_or(std::string_view());
}

// No node: true; one node: min <= characters of its raw text <= max; more: MultipleValues.
inline RuleResult<bool> optional_length(const XmlView& view, std::span<const ElementIndex> nodes,
                                        std::size_t min, std::size_t max) {
  if (nodes.empty()) return true;
  if (nodes.size() > 1) return Err(FailureKind::MultipleValues{});
  const std::size_t n = text::characters(view.element(nodes[0]).text);
  return min <= n && n <= max;
}

// The value of `attribute` on the single node that carries it: empty text when none does,
// MultipleValues when two or more do.
inline RuleResult<std::string_view> single_attribute(const XmlView& view,
                                                     std::span<const ElementIndex> nodes,
                                                     std::string_view attribute) {
  std::optional<std::string_view> value;
  for (ElementIndex node : nodes) {
    std::optional<std::string_view> v = view.attribute(node, attribute);
    if (!v) continue;
    if (value) return Err(FailureKind::MultipleValues{});
    value = v;
  }
  return value.value_or(std::string_view());
}

// Party paths both identity and KSA common rules read (child steps; from the root, or as
// //-paths anywhere).
namespace ns = zerqana::xml::ns;
constexpr QName kSellerCompanyId[] = {{ns::kCac, "AccountingSupplierParty"}, {ns::kCac, "Party"},
                                      {ns::kCac, "PartyTaxScheme"}, {ns::kCbc, "CompanyID"}};
constexpr QName kBuyerCompanyId[] = {{ns::kCac, "AccountingCustomerParty"}, {ns::kCac, "Party"},
                                     {ns::kCac, "PartyTaxScheme"}, {ns::kCbc, "CompanyID"}};
constexpr QName kSellerTaxScheme[] = {{ns::kCac, "AccountingSupplierParty"}, {ns::kCac, "Party"},
                                      {ns::kCac, "PartyTaxScheme"}, {ns::kCac, "TaxScheme"}};
constexpr QName kBuyerIds[] = {{ns::kCac, "AccountingCustomerParty"}, {ns::kCac, "Party"},
                               {ns::kCac, "PartyIdentification"}, {ns::kCbc, "ID"}};

constexpr bool is_ascii_digit(char c) noexcept { return c >= '0' && c <= '9'; }

// Exactly `size` bytes, every one an ASCII digit.
constexpr bool ascii_digits(std::string_view text, std::size_t size) noexcept {
  if (text.size() != size) return false;
  for (char c : text) {
    if (!is_ascii_digit(c)) return false;
  }
  return true;
}

inline bool has_child(const XmlView& view, ElementIndex element, std::string_view namespace_uri,
                      std::string_view local_name) {
  for (ElementIndex child : view.element(element).children) {
    if (view.is(child, namespace_uri, local_name)) return true;
  }
  return false;
}

// Some node has a text of at least one byte.
inline bool some_non_empty(const XmlView& view, std::span<const ElementIndex> nodes) {
  for (ElementIndex node : nodes) {
    if (!view.element(node).text.empty()) return true;
  }
  return false;
}

}  // namespace zerqana::rules::fields
