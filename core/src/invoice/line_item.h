// LineItem: one invoice line as the builder receives it and the writer reads it.
//
// The record holds what it is given; InvoiceBuilder::build checks it (amounts not
// negative, the line amount equal to quantity x price rounded to two places, at most two
// decimals in rate and VAT amount, a rate of 0 outside category "S").
//
// Thread safety: plain value.
#pragma once

#include <string>

#include "decimal/decimal.h"
#include "invoice/vat_category.h"

namespace zerqana::invoice {

struct LineItem {
  std::string description;   // item name
  std::string unit_code;     // unit of measure code
  Decimal quantity;
  Decimal unit_price;        // net price per unit
  Decimal total_amount;      // quantity x unit price rounded to two places
  Decimal vat_rate;          // percent, 0 to 100
  Decimal vat_amount;        // line VAT, at most two decimals
  VatCategory vat_category = VatCategory::Standard;

  friend bool operator==(const LineItem&, const LineItem&) = default;
};

}  // namespace zerqana::invoice
