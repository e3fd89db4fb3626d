// Tags 21 to 29, the EN 16931 document checks: 18 rows (BR-CO-10, BR-DEC-09 to BR-DEC-18,
// BR-CO-15, BR-25, BR-DEC-24/25, BR-CO-14, BR-DEC-13/15, BR-KSA-EN16931-02/09). One
// Family object serves the nine tags; dispatch on check.tag inside. Tags 22, 25 and 27
// read check.parameter (an element local name, or the currency list's element name).
//
// NOT BUILT YET: the object below has no functions, so the rule run skips every row of
// this family (its stage then ends with status 1). Replace this file, and only this file,
// with the family: define the object with its two functions,
//
//   const Family kCenDocument{&contexts, &passes};
//
// where `contexts(Facts&, const RuleCheck&)` returns the context element indices of the
// row (check.sub says which rule of the family) and `passes(Facts&, const RuleCheck&,
// std::size_t)` answers true, false (a finding) or a FailureKind (the run ends).
//
// What is there to build on:
// - facts.h: `Facts` (the view, evaluated_at, max_decimal_digits, the two currency lists,
//   amount, sum, scale, has_indicator, the lazy totals) and its per-run memo: keep every
//   value that does not depend on the context (document-wide predicates, element counts,
//   per-category sums, lists of codes) in a struct of this file and reach it with
//   `facts.memo<YourMemo>()`, so it is computed once per run, never once per context.
//   Facts already memoises has_transaction("01"/"02"), is_simplified, has_summary and
//   element counts.
// - structural.h: structural::has_transaction, is_vat, indicator, scale; digits::DIGITS.
// - contexts.h: is_invoice_root, document_root, lines, joined (sorted union), and
//   repeated_contexts, the bounded "list once per element of another list" builder.
// - code_lists.h: code_lists::listed (space-padded membership), code_lists::kIso4217.
// - rule_text.h: upper-casing (full Unicode), character counts, Unicode decimal digits.
// - xpath_number.h: xpath_round (XPath round on doubles).
// - decimal.h: ExactDecimal, FormattedNumber, decimal::parse_double.
// - Tests: tests/rules/rules_test_support.h runs one row or one family over a document
//   text and returns its findings.
#include "invoice/validation/business_rules/family.h"

namespace zerqana::rules::families {

const Family kCenDocument{};

}  // namespace zerqana::rules::families
