/*
 * Helpers that build the context lists families return. joined and lines merge two element spans,
 * and in_document_order sorts the merged list ascending by element index and drops repeats. The
 * result follows document order even when the inputs interleave or overlap.
 */
#include "invoice/validation/business_rules/contexts.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace zerqana::rules {

bool is_invoice_root(const XmlView& view) {
  return view.size() > 0 && view.is(0, qname(kInvoiceNamespace, "Invoice"));
}

ContextList document_root(const XmlView& view) {
  if (view.size() > 0 && view.is_document_root(0)) return {0};
  return {};
}

ContextList lines(const XmlView& view) {
  return joined(view.all(qname(zerqana::xml::ns::kCac, "InvoiceLine")),
                view.all(qname(zerqana::xml::ns::kCac, "CreditNoteLine")));
}

ContextList joined(std::span<const ElementIndex> a, std::span<const ElementIndex> b) {
  ContextList out;
  out.reserve(a.size() + b.size());
  out.append(a);
  out.append(b);
  return in_document_order(std::move(out));
}

ContextList in_document_order(ContextList list) {
  const std::span<ElementIndex> items = list.writable();
  std::sort(items.begin(), items.end());
  // std::unique only removes adjacent repeats, so it must follow the sort, and erase then cuts the
  // leftover tail; for example {5, 2, 5} sorts to {2, 5, 5} and ends as {2, 5}.
  list.erase(std::unique(items.data(), items.data() + items.size()), list.end());
  return list;
}

}  // namespace zerqana::rules
