// InvoiceBuilder: collects the fields of one invoice in any order and builds it into a
// FinalizedInvoice with its VAT breakdown and totals.
//
// The C class and the reader of finalized invoice documents fill the public fields
// directly; the with_* operations take the builder by value and return it changed (a
// member cannot share its name with a method in C++, hence the prefix). build() consumes
// the builder whatever its outcome. It
//   1. checks every field and every line in a fixed order, collecting all issues;
//   2. returns InvoiceError::Validation with them when there are any;
//   3. groups the lines by (category, numerically equal rate) in order of first
//      appearance, applies the document-level allowance and charge to the one group of the
//      document category (and of adjustment_vat_rate, when set), computes each group's VAT
//      rounded to two places, half away from zero, and the document totals.
// An amount beyond the decimal range is InvoiceError::Decimal.
//
// Thread safety: a plain value, used by one thread at a time.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "decimal/decimal.h"
#include "invoice/invoice_error.h"
#include "invoice/finalized_invoice.h"
#include "invoice/flags.h"
#include "invoice/invoice_data.h"
#include "invoice/invoice_type.h"
#include "invoice/line_item.h"
#include "invoice/party.h"
#include "invoice/vat_category.h"
#include "result.h"

namespace zerqana::invoice {

// Largest VAT rate in percent a line may carry.
inline constexpr std::int64_t kMaxVatRatePercent = 100;
// Most fractional digits of an amount or rate of the model.
inline constexpr std::uint32_t kMaxAmountScale = 2;

class InvoiceBuilder {
 public:
  // The list of lines starts from the thread's kept one (finalized_invoice.h), empty.
  explicit InvoiceBuilder(InvoiceType type) : line_items(KeptLines::take()), invoice_type(std::move(type)) {}

  std::optional<std::uint64_t> invoice_counter;
  std::vector<LineItem> line_items;                 // in the order added
  std::optional<std::string> id;
  std::optional<std::string> uuid;
  std::optional<std::string> issue_datetime;        // parsed by build()
  std::optional<std::string> currency;              // parsed by build()
  std::optional<std::string> previous_invoice_hash;
  std::optional<InvoiceNote> note;
  std::optional<Party<SellerRole>> seller;
  std::optional<Party<BuyerRole>> buyer;
  std::optional<std::string> payment_means_code;
  std::optional<std::string> allowance_reason;
  // Reason of the document-level charge when it differs from the allowance's; only the XML
  // reader sets it, so that a document keeps the reasons it was written with.
  std::optional<std::string> charge_reason;
  InvoiceType invoice_type;
  Decimal invoice_level_charge;                     // 0 when not set
  Decimal invoice_level_discount;                   // 0 when not set
  // VAT rate of the document-level allowance and charge; only the XML reader sets it.
  std::optional<Decimal> adjustment_vat_rate;
  std::optional<VatCategory> vat_category;
  InvoiceFlags flags;

  // Replace the note / the seller / the buyer; append a line (unchecked until build()).
  InvoiceBuilder with_note(InvoiceNote value) && {
    note = std::move(value);
    return std::move(*this);
  }
  InvoiceBuilder with_seller(Party<SellerRole> value) && {
    seller = std::move(value);
    return std::move(*this);
  }
  InvoiceBuilder with_buyer(Party<BuyerRole> value) && {
    buyer = std::move(value);
    return std::move(*this);
  }
  InvoiceBuilder with_line_item(LineItem value) && {
    line_items.push_back(std::move(value));
    return std::move(*this);
  }

  // Checks, groups and totals the invoice (see the top of this file). The builder is left
  // moved-from: do not use it afterwards.
  Result<FinalizedInvoice, InvoiceError> build() &&;
};

}  // namespace zerqana::invoice
