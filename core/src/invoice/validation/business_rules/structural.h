// The structural requirements (families 0 to 6) and the predicates all families share.
//
// Fifty-three rules are data rather than code: a context kind (the family tag, see
// `StructuralContext`) and a `Requirement` interpreted by `Requirement::passes`. The
// family object `families::kStructural` selects their contexts and applies, before the
// requirement, the allowance and charge gate of kinds 4 to 6 (an allowance rule does not
// look at a charge, and the reverse).
//
// Shared with every family:
// - structural::has_transaction: some `name` attribute holds a two-character code
//   followed by five decimal digits ("01" tax invoice, "02" simplified invoice). A
//   document-wide value: in a rule, ask Facts::has_transaction, which computes it once.
// - structural::indicator: the xs:boolean test of cbc:ChargeIndicator children.
// - structural::is_vat: whether a tax category belongs to the VAT scheme.
// - structural::scale: at most two characters after the first full stop.
// - digits::DIGITS: "the whole text is one or more Unicode decimal digits".
//
// Thread safety: pure functions over an immutable view.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

#include "invoice/validation/business_rules/failure.h"
#include "invoice/validation/business_rules/xml.h"

namespace zerqana::rules {

namespace digits {
// The test "^\p{Nd}+$": the text is one or more code points of the general category Nd.
struct Digits {
  bool matches(std::string_view text) const;
};
inline constexpr Digits DIGITS{};
}  // namespace digits

namespace structural {

// Whether `value` holds `prefix` followed by one code point per character of `tail`: 'd'
// stands for any Unicode decimal digit, any other character for itself. Every occurrence
// of the prefix is tried (unanchored search).
bool holds_transaction_code(std::string_view value, std::string_view prefix, std::string_view tail);

// Some element's `name` attribute (no namespace) holds `code` followed by five Unicode
// decimal digits. Scans the whole view: in a rule use Facts::has_transaction.
bool has_transaction(const XmlView& view, std::string_view code);

// No element: true. Two or more: MultipleValues. One: true when at most two characters
// (white space included) follow the first full stop of its untrimmed text.
RuleResult<bool> scale(const XmlView& view, std::span<const ElementIndex> elements);

// Whether the element is a VAT tax category: some cac:TaxScheme child whose cbc:ID
// (none counts as empty; two or more: MultipleValues), upper-cased and with its XML white
// space normalised, is "VAT".
RuleResult<bool> is_vat(const XmlView& view, ElementIndex element);

// A cbc:ChargeIndicator's text, normalised and read as xs:boolean ("true", "1", "false",
// "0"); nothing when it is no boolean. Facts::has_indicator reads each one once per run.
std::optional<bool> indicator_value(std::string_view text);

}  // namespace structural
}  // namespace zerqana::rules
