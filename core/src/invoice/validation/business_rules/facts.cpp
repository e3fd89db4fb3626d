/*
 * Holds the state of one rule run and the operations the rule families share. The constructor
 * keeps the view's address, the instant, the digit limit and both currency element lists.
 * `contexts` and `passes` forward a row's check to the family chosen by its tag. Amounts are read
 * as exact decimals and summed, and document-wide values are computed at first use and then kept
 * in members (lazy cells, optionals, a byte per element). One name-attribute scan fills the tax,
 * simplified and summary flags together, so `has_transaction` and `has_summary` share that pass.
 */
#include "invoice/validation/business_rules/facts.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "invoice/validation/business_rules/contexts.h"
#include "invoice/validation/business_rules/structural.h"

namespace zerqana::rules {
namespace {

namespace ns = zerqana::xml::ns;

constexpr std::string_view kTaxCode = "01";
constexpr std::string_view kSimplifiedCode = "02";
// Tails that structural::holds_transaction_code looks for after the two-character code; NameCodes
// reads "ddd1d" as the summary form: three digits, a 1, then a digit.
constexpr std::string_view kFiveDigits = "ddddd";
constexpr std::string_view kSummaryTail = "ddd1d";  // position 6 of the transaction code

const Family& built_family(const RuleCheck& check) {
  const Family& family = family_of(check.tag);
  // The runner never dispatches a row whose family is missing; reaching here is a bug.
  if (!family.built()) throw std::logic_error("rule family not built");
  return family;
}

}  // namespace

// Only the view's address is stored, so the view must outlive this Facts.
Facts::Facts(const XmlView& view, EvaluationInstant evaluated_at, std::uint64_t max_decimal_digits)
    : view_(&view),
      evaluated_at_(evaluated_at),
      max_decimal_digits_(static_cast<std::size_t>(max_decimal_digits)),
      document_currencies_(view.all(qname(ns::kCbc, "DocumentCurrencyCode"))),
      tax_currencies_(view.all(qname(ns::kCbc, "TaxCurrencyCode"))) {}

Facts::~Facts() = default;

RuleResult<ContextList> Facts::contexts(const RuleCheck& check) {
  return built_family(check).contexts(*this, check);
}

RuleResult<bool> Facts::passes(const RuleCheck& check, ElementIndex context) {
  return built_family(check).passes(*this, check, context);
}

RuleResult<bool> Facts::has_indicator(ElementIndex element, bool expected) const {
  // Each answer is kept for the run: many contexts ask about one allowance or charge (its
  // tax categories, for one), which may hold many indicators, each of them megabytes of
  // white space.
  enum : std::uint8_t { kUnknown, kFalse, kTrue, kInvalid };
  // All zeros means every element is unasked for both values; the table is rebuilt only when its
  // size differs from the view's element count.
  if (indicator_answers_.size() != view_->size()) indicator_answers_.assign(view_->size(), 0);
  // Each element's byte holds two 2-bit answers: bits 0-1 for expected false, bits 2-3 for true.
  // For example, 9 (binary 1001) gives (9 >> 2) & 3 = 2, so kTrue for true, and 9 & 3 = 1, so
  // kFalse for false.
  const unsigned shift = expected ? 2 : 0;
  std::uint8_t& kept = indicator_answers_[element];
  std::uint8_t answer = (kept >> shift) & 3;
  if (answer == kUnknown) {
    answer = kFalse;
    // The loop stops at the first match or the first non-boolean, so an invalid indicator after a
    // match is never read and the answer is true.
    for (ElementIndex child : view_->children(element, qname(ns::kCbc, "ChargeIndicator"))) {
      const std::optional<bool> value = structural::indicator_value(view_->element(child).text);
      if (!value) {
        answer = kInvalid;
        break;
      }
      if (*value == expected) {
        answer = kTrue;
        break;
      }
    }
    // The new answer is ORed in so that the other value's two bits stay as they were.
    kept = static_cast<std::uint8_t>(kept | (answer << shift));
  }
  if (answer == kInvalid) return Err(FailureKind::InvalidBoolean{});
  return answer == kTrue;
}

RuleResult<std::optional<ExactDecimal>> Facts::amount(ElementIndex element,
                                                      std::string_view local_name) const {
  const std::span<const ElementIndex> nodes = view_->children(element, ns::kCbc, local_name);
  // A missing child is an empty optional, not a failure; two or more fail with MultipleValues
  // before any text is parsed.
  if (nodes.empty()) return std::optional<ExactDecimal>();
  if (nodes.size() > 1) return Err(FailureKind::MultipleValues{});
  ZQ_ASSIGN_OR_RETURN(ExactDecimal value, ExactDecimal::parse(view_->element(nodes[0]).text, max_decimal_digits_));
  return std::optional<ExactDecimal>(std::move(value));
}

RuleResult<ExactDecimal> Facts::sum(std::span<const ElementIndex> elements,
                                    std::string_view local_name) const {
  // Starts at zero, so an empty span or all-absent amounts give zero. A parse or MultipleValues
  // failure of any element, or a CapacityExceeded from add, ends the sum at once.
  ExactDecimal total;
  for (ElementIndex element : elements) {
    ZQ_ASSIGN_OR_RETURN(std::optional<ExactDecimal> value, amount(element, local_name));
    if (!value.has_value()) continue;
    RuleResult<ExactDecimal> next = ExactDecimal::add(total, *value, max_decimal_digits_);
    if (!next) return next;
    total = std::move(*next);
  }
  return total;
}

RuleResult<bool> Facts::scale(std::span<const ElementIndex> elements) const {
  return structural::scale(*view_, elements);
}

const RuleResult<ExactDecimal>& Facts::line_net_total() {
  return line_net_total_.get([&] { return sum(lines(*view_), "LineExtensionAmount"); });
}

// The lazy cell ignores later arguments: a second call with other tax totals gets the first call's
// sum or failure.
const RuleResult<ExactDecimal>& Facts::inclusive_total(std::span<const ElementIndex> tax_totals) {
  return inclusive_total_.get([&] {
    std::vector<ElementIndex> subtotals;
    for (ElementIndex total : tax_totals) {
      const std::span<const ElementIndex> children = view_->children(total, ns::kCac, "TaxSubtotal");
      subtotals.insert(subtotals.end(), children.begin(), children.end());
    }
    return sum(subtotals, "TaxAmount");
  });
}

void Facts::scan_name_attributes() {
  // One pass answers the three name-attribute predicates the rules ask for; it stops once
  // all three are known to hold.
  NameCodes found{};
  // The loop ends early once all three flags are true; otherwise it visits every element.
  for (ElementIndex i = 0; i < view_->size() && !(found.tax && found.simplified && found.summary); ++i) {
    const std::optional<std::string_view> name = view_->attribute(i, "name");
    if (!name) continue;
    found.tax = found.tax || structural::holds_transaction_code(*name, kTaxCode, kFiveDigits);
    found.simplified = found.simplified || structural::holds_transaction_code(*name, kSimplifiedCode, kFiveDigits);
    // The summary form starts with the simplified code "02" but has a different tail, so one
    // attribute can set both flags.
    found.summary = found.summary || structural::holds_transaction_code(*name, kSimplifiedCode, kSummaryTail);
  }
  name_codes_ = found;
}

bool Facts::has_transaction(std::string_view code) {
  // Only "01" and "02" are cached; any other code runs a full structural scan at each call.
  if (code != kTaxCode && code != kSimplifiedCode) return structural::has_transaction(*view_, code);
  if (!name_codes_) scan_name_attributes();
  return code == kTaxCode ? name_codes_->tax : name_codes_->simplified;
}

bool Facts::is_simplified() {
  // This check reads only cbc:InvoiceTypeCode attributes, while the name-code scan reads every
  // element, so it keeps its own cache.
  if (!simplified_) {
    bool found = false;
    for (ElementIndex type_code : view_->all(ns::kCbc, "InvoiceTypeCode")) {
      const std::optional<std::string_view> name = view_->attribute(type_code, "name");
      if (name && structural::holds_transaction_code(*name, kSimplifiedCode, kFiveDigits)) {
        found = true;
        break;
      }
    }
    simplified_ = found;
  }
  return *simplified_;
}

bool Facts::has_summary() {
  if (!name_codes_) scan_name_attributes();
  return name_codes_->summary;
}

std::size_t Facts::count(std::string_view namespace_uri, std::string_view local_name) const {
  // The view answers from its name index, built once with the view.
  return view_->all(namespace_uri, local_name).size();
}

}  // namespace zerqana::rules
