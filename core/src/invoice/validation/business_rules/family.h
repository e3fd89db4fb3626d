// The rule families: how a row's check is evaluated, dispatched by its family tag.
//
// A family is a pair of functions. `contexts` picks the elements at which a row is
// evaluated (element indices of the view, in the order the findings are to come, an
// element possibly more than once); `passes` decides whether the row holds at one of
// them. Both read the row's `RuleCheck` (the sub-index says which rule of the family it
// is) and the run's `Facts`; both answer a value or a FailureKind, which ends the run.
// Neither records findings: the runner does that for every context where `passes` says
// false. Two selections stand for their list repeated once for each element of a second
// list; their family also has `repeats`, which says how many times, and the runner
// evaluates the list once and records what it found that many times.
//
// Each family lives in its own source file and defines one `Family` object declared
// below; the dispatch table (families.cpp) maps every tag to one of them. A family whose
// functions are null is not built yet: the runner skips its rows (they are not evaluated,
// so their stage ends with status 1, never as a clean status 2).
//
// Thread safety: the objects are constants; the functions touch only the Facts they get.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "invoice/validation/business_rules/failure.h"
#include "invoice/validation/business_rules/rule.h"
#include "invoice/validation/business_rules/xml.h"

namespace zerqana::rules {

class Facts;

// Element indices of the view at which a row is evaluated, in evaluation order: most
// often the view's own list of a name, borrowed, or a short list kept inline.
using ContextList = ElementList;

struct Family {
  using Contexts = RuleResult<ContextList> (*)(Facts& facts, const RuleCheck& check);
  using Passes = RuleResult<bool> (*)(Facts& facts, const RuleCheck& check,
                                      std::size_t context);

  // How many times in a row the row's context list stands for its contexts (the list,
  // the list again, ...); a family without it: once.
  using Repeats = RuleResult<std::size_t> (*)(Facts& facts, const RuleCheck& check);

  Contexts contexts = nullptr;
  Passes passes = nullptr;
  Repeats repeats = nullptr;

  constexpr bool built() const { return contexts != nullptr && passes != nullptr; }
};

// One object per family source file.
namespace families {
extern const Family kStructural;       // tags 0 to 6, structural.cpp
extern const Family kIdentity;         // tag 7, identity.cpp
extern const Family kKsaFields;        // tag 8, ksa_fields.cpp
extern const Family kCodeLists;        // tag 10, code_list_rules.cpp
extern const Family kTotals;           // tag 11, totals.cpp
extern const Family kKsaBuyer;         // tag 12, ksa_buyer.cpp
extern const Family kKsaCommon;        // tag 13, ksa_common.cpp
extern const Family kVat;              // tag 14, vat.cpp
extern const Family kKsaAdjustments;   // tag 15, ksa_adjustments.cpp
extern const Family kKsaExemptions;    // tag 16, ksa_exemptions.cpp
extern const Family kKsaCurrency;      // tag 17, ksa_currency.cpp
extern const Family kKsaDates;         // tag 18, ksa_dates.cpp
extern const Family kKsaPrepayment;    // tag 19, ksa_prepayment.cpp
extern const Family kKsaArithmetic;    // tag 20, ksa_arithmetic.cpp
extern const Family kCenDocument;      // tags 21 to 29, cen_document.cpp
}  // namespace families

// The family that evaluates rows of `tag`; an unbuilt family for tag 9 and for tags
// beyond the last.
const Family& family_of(std::uint8_t tag) noexcept;

// The tags that some row of the table uses and whose family is not built yet, ascending.
// Empty once every family is in place.
std::vector<std::uint8_t> unbuilt_family_tags();

}  // namespace zerqana::rules
