// Building blocks of rule context selection, shared by every family.
//
// A family's `contexts` function returns the elements at which a row is evaluated, in
// the order its findings are to come. Most selections are one of a few shapes: the root
// alone, every element of a name, a path below the root or anywhere, several such lists
// joined in document order; some only for an Invoice root. Two selections repeat a list
// once for every element of a second list, so an element is reported more than once;
// those return the list once and say how often it stands (Family::repeats).
//
// Thread safety: pure functions over an immutable view.
#pragma once

#include <cstddef>
#include <span>

#include "invoice/validation/business_rules/family.h"
#include "invoice/validation/business_rules/xml.h"

namespace zerqana::rules {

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

}  // namespace zerqana::rules
