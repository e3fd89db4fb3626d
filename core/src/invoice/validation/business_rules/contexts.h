// Building blocks of rule context selection, shared by every family.
//
// A family's `contexts` function returns the elements at which a row is evaluated, in
// the order its findings are to come. Most selections are one of a few shapes: the root
// alone, every element of a name, a path below the root or anywhere, several such lists
// joined in document order; some only for an Invoice root. Two selections repeat a list
// once for every element of a second list, so an element may be evaluated (and
// reported) more than once; `repeated_contexts` builds those under the occurrence bound.
//
// Thread safety: pure functions over an immutable view.
#pragma once

#include <cstddef>
#include <span>

#include "invoice/validation/business_rules/family.h"
#include "invoice/validation/business_rules/xml.h"

namespace zerqana::rules {

// The most context occurrences one row may have: a repeated list longer than this fails
// the run with CapacityExceeded "rule context occurrences".
inline constexpr std::size_t kMaxContextOccurrences = 100'000;

// True when element 0 is UBL Invoice (a credit note root is not).
bool is_invoice_root(const XmlView& view);

// [0] when element 0 is a UBL Invoice or CreditNote root, else empty.
ContextList document_root(const XmlView& view);

// Every cac:InvoiceLine and cac:CreditNoteLine, in document order.
ContextList lines(const XmlView& view);

// The lists joined, sorted ascending and without duplicates (document order).
ContextList joined(std::span<const ElementIndex> a, std::span<const ElementIndex> b);
// `list` sorted ascending and without duplicates, in its own buffer.
ContextList in_document_order(ContextList list);

// `list` repeated `times` times in a row (list, list, ...). Fails with CapacityExceeded
// "rule context occurrences" when times x list size overflows or exceeds
// kMaxContextOccurrences; exactly that many pass. Nothing is allocated before the check.
RuleResult<ContextList> repeated_contexts(std::span<const ElementIndex> list, std::size_t times);

}  // namespace zerqana::rules
