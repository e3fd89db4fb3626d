// FinalizedInvoice: a built, checked and totalled invoice that is not signed yet.
//
// Only InvoiceBuilder::build makes one, so its data has passed every check and its totals
// belong to its data. It is immutable; the XML writer, the invoice hash and the signer
// read it.
//
// Thread safety: immutable value; may be read from several threads at once.
#pragma once

#include <utility>

#include "invoice/invoice_data.h"
#include "invoice/totals.h"

namespace zerqana::invoice {

class InvoiceBuilder;

class FinalizedInvoice {
 public:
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
