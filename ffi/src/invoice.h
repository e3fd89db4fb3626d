// The objects behind the invoice handles of zerqana/invoice.h: the builder, the
// finalized invoice and the view classes of the invoice model.
//
// Each view object holds its own copy of one model record, so an object handed out by an
// accessor never depends on the object it came from. The finalized invoice is optional
// because signing uses it up (the handle stays valid, its methods then answer "invoice
// has been consumed"); the builder is optional because building uses it up.
//
// Thread safety: plain objects; one handle must not be used by two threads at once.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "common.h"
#include "invoice/builder.h"
#include "invoice/finalized_invoice.h"
#include "invoice/invoice_data.h"
#include "invoice/party.h"
#include "invoice/totals.h"
#include "zerqana/invoice.h"

struct zerqana_InvoiceBuilder {
  std::optional<zerqana::invoice::InvoiceBuilder> builder;  // empty once built
};
struct zerqana_FinalizedInvoice {
  std::optional<zerqana::invoice::FinalizedInvoice> invoice;  // empty once signed
};
struct zerqana_InvoiceData {
  zerqana::invoice::InvoiceData value;
};
struct zerqana_InvoiceTotals {
  zerqana::invoice::InvoiceTotals value;
};
struct zerqana_InvoiceLineItem {
  zerqana::invoice::LineItem value;
};
// A seller or a buyer: the two roles read the same from C.
struct zerqana_Party {
  std::string name;
  zerqana::invoice::Address address;
  std::optional<zerqana::invoice::VatId> vat_id;
  std::optional<zerqana::invoice::OtherId> other_id;
};
struct zerqana_Address {
  zerqana::invoice::Address value;
};
struct zerqana_VatId {
  zerqana::invoice::VatId value;
};
struct zerqana_OtherId {
  zerqana::invoice::OtherId value;
};
struct zerqana_InvoiceNote {
  zerqana::invoice::InvoiceNote value;
};
struct zerqana_OriginalInvoiceRef {
  zerqana::invoice::OriginalInvoiceRef value;
};

namespace zerqana::ffi {

using InvoiceBuilder = ::zerqana_InvoiceBuilder;
using FinalizedInvoice = ::zerqana_FinalizedInvoice;
using InvoiceData = ::zerqana_InvoiceData;
using InvoiceTotals = ::zerqana_InvoiceTotals;
using InvoiceLineItem = ::zerqana_InvoiceLineItem;
using Party = ::zerqana_Party;
using Address = ::zerqana_Address;
using VatId = ::zerqana_VatId;
using OtherId = ::zerqana_OtherId;
using InvoiceNote = ::zerqana_InvoiceNote;
using OriginalInvoiceRef = ::zerqana_OriginalInvoiceRef;

// Answered by every method of a finalized invoice that signing has used up.
inline constexpr std::string_view kInvoiceConsumed = "invoice has been consumed";

// The invoice a handle holds (a finalized or a signed one), or code 1 "invoice has been
// consumed" once signing has used it up.
template <class Handle>
common::Checked<const typename decltype(Handle::invoice)::value_type*> held(const Handle* handle) {
  if (!handle->invoice) return common::fail(common::kInvalidArgument, kInvoiceConsumed);
  return &*handle->invoice;
}

}  // namespace zerqana::ffi
