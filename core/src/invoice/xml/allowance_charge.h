// Writer record of a document-level allowance or charge (<cac:AllowanceCharge>).
//
// The document writes at most one allowance and one charge; both carry the invoice's VAT
// category and one rate chosen per document (invoice_xml.cpp).
//
// Thread safety: a plain value holding references to the invoice being written.
#pragma once

#include <string_view>

#include "decimal/decimal.h"
#include "invoice/vat_category.h"
#include "invoice/xml/helpers.h"

namespace zerqana::xml {

struct AllowanceChargeSer {
  bool charge_indicator;  // true for a charge, false for an allowance
  std::string_view reason;
  std::string_view currency;
  const Decimal& amount;
  invoice::VatCategory category;
  const Decimal& rate;

  // ChargeIndicator, AllowanceChargeReason, Amount, TaxCategory.
  void write(XmlWriter& out) const;
};

}  // namespace zerqana::xml
