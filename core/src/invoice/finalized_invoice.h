// FinalizedInvoice: a built, checked and totalled invoice that is not signed yet.
//
// Only InvoiceBuilder::build makes one, so its data has passed every check and its totals
// belong to its data. It is immutable; the XML writer, the invoice hash and the signer
// read it.
//
// Thread safety: immutable value; may be read from several threads at once. When one goes,
// its list of lines (emptied) is kept by the thread that destroys it for the next builder
// the thread makes, within the thread's budget of kept memory (kept_memory.h), so that a
// thread building large invoice after large invoice does not grow a new list every time.
#pragma once

#include <utility>
#include <vector>

#include "invoice/invoice_data.h"
#include "invoice/totals.h"
#include "kept_memory.h"

namespace zerqana::invoice {

class InvoiceBuilder;

// The list of lines of the last invoice a thread was done with.
struct LineList;
using KeptLines = KeptSlot<std::vector<LineItem>, LineList>;

class FinalizedInvoice {
 public:
  FinalizedInvoice(const FinalizedInvoice&) = default;
  FinalizedInvoice(FinalizedInvoice&&) noexcept = default;
  FinalizedInvoice& operator=(const FinalizedInvoice&) = default;
  FinalizedInvoice& operator=(FinalizedInvoice&&) noexcept = default;
  ~FinalizedInvoice() { KeptLines::give(data_.line_items); }

  const InvoiceData& data() const noexcept { return data_; }
  const InvoiceTotals& totals() const noexcept { return totals_; }

  // The invoice with the prepaid, payable rounding and payable amounts of its totals
  // replaced. Only the reader of invoice documents uses it: the builder leaves them 0, 0
  // and tax_inclusive, while a document may state a prepaid or rounding amount.
  FinalizedInvoice with_payment_amounts(Decimal prepaid, Decimal rounding, Decimal payable) && {
    totals_.prepaid_amount = prepaid;
    totals_.payable_rounding_amount = rounding;
    totals_.payable_amount = payable;
    return std::move(*this);
  }

  friend bool operator==(const FinalizedInvoice&, const FinalizedInvoice&) = default;

 private:
  friend class InvoiceBuilder;
  FinalizedInvoice(InvoiceData data, InvoiceTotals totals)
      : data_(std::move(data)), totals_(std::move(totals)) {}

  InvoiceData data_;
  InvoiceTotals totals_;
};

}  // namespace zerqana::invoice
