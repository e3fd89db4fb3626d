// InvoiceData: every field of one built invoice, as the XML writer, the invoice hash and
// the signer read it.
//
// Made by InvoiceBuilder::build (builder.h), which has checked the fields. All members
// are values, so copying an InvoiceData (clone) copies everything and shares nothing.
// Texts marked untrimmed are stored exactly as the caller gave them.
//
// Thread safety: plain value.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "decimal/decimal.h"
#include "invoice/currency_code.h"
#include "invoice/flags.h"
#include "invoice/invoice_type.h"
#include "invoice/line_item.h"
#include "invoice/party.h"
#include "invoice/timestamp.h"
#include "invoice/vat_category.h"

namespace zerqana::invoice {

// A free-text note of the invoice and its language code; stored untrimmed, unchecked.
struct InvoiceNote {
  std::string text;
  std::string language;

  friend bool operator==(const InvoiceNote&, const InvoiceNote&) = default;
};

struct InvoiceData {
  std::string id;                     // invoice number, untrimmed
  std::string uuid;                   // untrimmed
  InvoiceTimestamp issue_datetime;    // UTC
  CurrencyCode currency;
  std::string previous_invoice_hash;  // untrimmed
  std::uint64_t invoice_counter = 0;
  Party<SellerRole> seller;
  std::optional<Party<BuyerRole>> buyer;
  std::vector<LineItem> line_items;   // at least one
  std::string payment_means_code;     // untrimmed
  // Document VAT category; also the category of the document-level allowance and charge.
  VatCategory vat_category = VatCategory::Standard;
  InvoiceType invoice_type;
  InvoiceFlags flags;
  std::optional<InvoiceNote> note;
  std::optional<std::string> allowance_reason;
  // Reason of the document-level charge; when absent the charge takes allowance_reason (or
  // "charge"). Set only for invoices read back from XML, whose two reasons may differ.
  std::optional<std::string> charge_reason;
  Decimal invoice_level_charge;       // 0 when none
  Decimal invoice_level_discount;     // 0 when none
  // VAT rate of the document-level allowance and charge; set only for invoices read back
  // from XML.
  std::optional<Decimal> adjustment_vat_rate;

  InvoiceData clone() const { return *this; }
  friend bool operator==(const InvoiceData&, const InvoiceData&) = default;
};

}  // namespace zerqana::invoice
