// Facts: the evaluation context of one rule run.
//
// One Facts belongs to one run over one element view. It holds what every rule may read
// (the view, the instant of the evaluation, the digit limit of exact decimals, the
// document and tax currency elements), the run's cache of pattern matches, the operations
// the families share (amounts, sums, the two-decimals test, the charge indicator), and
// everything computed once per run.
//
// Computed once per run. A value that does not depend on the context element (a
// document-wide predicate, an element count, a sum over all lines, a list of codes) is
// never recomputed per context: a document may carry any number of elements inside its
// extensions, and a per-context recomputation would make the run quadratic. Facts keeps
// such values in lazy cells, filled at first use and kept for the rest of the run, a
// failure included (every later use gets a copy of the same failure):
// - the line net total and the inclusive total (shared by the document checks), and the
//   cell of the totals checks' line net sum (filled by that family);
// - the document-wide transaction predicates (`has_transaction`, `is_simplified`,
//   `has_summary`) and element counts;
// - a typed memo, `memo<T>()`: each family declares a struct of its own document-wide
//   values in its own source file and reaches it through the memo, so families extend
//   Facts without editing a shared file.
//
// `contexts` and `passes` dispatch a row's check to its family by tag (family.h).
//
// Thread safety: not shareable; a run and its Facts belong to one thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "invoice/validation/business_rules/decimal.h"
#include "invoice/validation/business_rules/failure.h"
#include "invoice/validation/business_rules/family.h"
#include "invoice/validation/business_rules/patterns.h"
#include "invoice/validation/business_rules/rule.h"
#include "invoice/validation/business_rules/xml.h"

namespace zerqana::rules {

// The instant of an evaluation: a UTC date-time and the default UTC offset, both given by
// the caller (the date rules read it; nothing in a run reads the clock).
struct EvaluationInstant {
  std::int64_t utc_seconds = 0;     // seconds since 1970-01-01T00:00:00Z
  std::uint32_t nanoseconds = 0;    // 0 to 999,999,999
  std::int32_t offset_seconds = 0;  // east of UTC

  friend bool operator==(const EvaluationInstant&, const EvaluationInstant&) = default;
};

// A value computed at its first use and kept, a failure as well.
template <class T>
class Lazy {
 public:
  // The kept value, computing it with `compute()` (returning RuleResult<T>) the first time.
  template <class Compute>
  const RuleResult<T>& get(Compute&& compute) {
    if (!cell_) cell_.emplace(std::forward<Compute>(compute)());
    return *cell_;
  }
  bool filled() const noexcept { return cell_.has_value(); }

 private:
  std::optional<RuleResult<T>> cell_;
};

// The value kept in `map` under `key`, computing it with `compute()` the first time: a value
// per element (or per text) that many contexts share, a failure as well.
template <class Map, class Key, class Compute>
const typename Map::mapped_type& kept_in(Map& map, const Key& key, Compute&& compute) {
  auto at = map.find(key);
  if (at == map.end()) at = map.emplace(key, std::forward<Compute>(compute)()).first;
  return at->second;
}

class Facts {
 public:
  Facts(const XmlView& view, EvaluationInstant evaluated_at, std::uint64_t max_decimal_digits);
  ~Facts();
  Facts(const Facts&) = delete;
  Facts& operator=(const Facts&) = delete;

  const XmlView& view() const noexcept { return *view_; }
  const EvaluationInstant& evaluated_at() const noexcept { return evaluated_at_; }
  std::size_t max_decimal_digits() const noexcept { return max_decimal_digits_; }
  // Every cbc:DocumentCurrencyCode and every cbc:TaxCurrencyCode, in document order.
  std::span<const ElementIndex> document_currency_nodes() const noexcept { return document_currencies_; }
  std::span<const ElementIndex> tax_currency_nodes() const noexcept { return tax_currencies_; }
  // XPath matches tests of patterns taken from the document, cached for this run.
  MatchCache& match_cache() noexcept { return match_cache_; }

  // ---- Dispatch of a row's check to its family (family.h). The family must be built.
  RuleResult<ContextList> contexts(const RuleCheck& check);
  RuleResult<bool> passes(const RuleCheck& check, ElementIndex context);

  // ---- Shared operations.
  // Whether some cbc:ChargeIndicator child of the element reads (normalised, as
  // xs:boolean) as `expected`; InvalidBoolean at the first child that is no boolean
  // before a match.
  RuleResult<bool> has_indicator(ElementIndex element, bool expected) const;
  // The single cbc:<local_name> child as an exact decimal; none without such a child;
  // MultipleValues for two or more; the parse failure of an invalid value.
  RuleResult<std::optional<ExactDecimal>> amount(ElementIndex element, std::string_view local_name) const;
  // The exact sum of `amount` over the elements (absent ones skipped); the first failure.
  RuleResult<ExactDecimal> sum(std::span<const ElementIndex> elements, std::string_view local_name) const;
  // structural::scale: no element true, two or more MultipleValues, one element true when
  // at most two characters follow the first full stop of its text.
  RuleResult<bool> scale(std::span<const ElementIndex> elements) const;

  // ---- Lazy values of the run.
  // Exact sum of cbc:LineExtensionAmount over every InvoiceLine and CreditNoteLine.
  const RuleResult<ExactDecimal>& line_net_total();
  // Exact sum of cbc:TaxAmount over the cac:TaxSubtotal children of `tax_totals`; the
  // first call's tax totals decide the value for the whole run.
  const RuleResult<ExactDecimal>& inclusive_total(std::span<const ElementIndex> tax_totals);
  // The totals checks' line net sum; that family fills it with its own computation.
  Lazy<ExactDecimal>& totals_line_net_sum() noexcept { return totals_line_net_sum_; }

  // ---- Document-wide predicates, computed once per run.
  // Some element's `name` attribute holds `code` (two characters) followed by five
  // Unicode decimal digits ("01": a tax invoice, "02": a simplified invoice). Those two are
  // computed once per run; any other code scans the document at each call.
  bool has_transaction(std::string_view code);
  // Some cbc:InvoiceTypeCode's `name` attribute holds "02" followed by five decimal digits.
  bool is_simplified();
  // Some element's `name` attribute holds "02", three decimal digits, "1" and a decimal
  // digit (a simplified summary invoice).
  bool has_summary();
  // The number of elements of that name in the document.
  std::size_t count(std::string_view namespace_uri, std::string_view local_name) const;

  // ---- The typed memo: one value of type T per run, default-constructed (or made by
  // `make()`) at first use. T is a family's own struct of document-wide values.
  template <class T>
  T& memo() {
    return memo<T>([] { return T{}; });
  }
  template <class T, class Make>
  T& memo(Make&& make) {
    const void* key = &MemoKey<T>::key;
    for (const MemoSlot& slot : memo_) {
      if (slot.key == key) return *static_cast<T*>(slot.value.get());
    }
    auto value = std::make_unique<T>(std::forward<Make>(make)());
    T& ref = *value;
    memo_.push_back(MemoSlot{key, Erased(value.release(), [](void* p) { delete static_cast<T*>(p); })});
    return ref;
  }

 private:
  template <class T>
  struct MemoKey {
    static constexpr char key = 0;
  };
  using Erased = std::unique_ptr<void, void (*)(void*)>;
  struct MemoSlot {
    const void* key;
    Erased value;
  };

  const XmlView* view_;
  EvaluationInstant evaluated_at_;
  std::size_t max_decimal_digits_;
  std::span<const ElementIndex> document_currencies_;
  std::span<const ElementIndex> tax_currencies_;
  MatchCache match_cache_;
  Lazy<ExactDecimal> line_net_total_;
  Lazy<ExactDecimal> inclusive_total_;
  Lazy<ExactDecimal> totals_line_net_sum_;
  // Which of the rules' transaction codes some `name` attribute holds.
  struct NameCodes {
    bool tax;         // "01" and five decimal digits
    bool simplified;  // "02" and five decimal digits
    bool summary;     // "02", three decimal digits, "1" and a decimal digit
  };
  void scan_name_attributes();

  std::optional<NameCodes> name_codes_;
  std::optional<bool> simplified_;
  std::vector<MemoSlot> memo_;
  // has_indicator's answers, by element: two bits for `expected` false, two for true (not
  // asked yet, false, true, InvalidBoolean).
  mutable std::vector<std::uint8_t> indicator_answers_;
};

}  // namespace zerqana::rules
