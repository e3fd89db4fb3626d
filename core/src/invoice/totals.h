// InvoiceTotals: the VAT breakdown and the document totals that InvoiceBuilder::build
// computes, and VatBreakdown, one VAT group.
//
// Every amount has at most two decimals: line amounts and document-level amounts are
// checked to have at most two, and each group's VAT is rounded to two places.
//
// Thread safety: plain values.
#pragma once

#include <vector>

#include "decimal/decimal.h"
#include "invoice/vat_category.h"

namespace zerqana::invoice {

// The lines of one (category, rate) pair.
struct VatBreakdown {
  Decimal rate;            // percent, from the group's first line
  Decimal taxable_amount;  // sum of line amounts, adjusted by the allowance and charge for the target group
  Decimal tax_amount;      // taxable_amount x rate / 100, rounded to two places
  VatCategory category = VatCategory::Standard;

  friend bool operator==(const VatBreakdown&, const VatBreakdown&) = default;
};

struct InvoiceTotals {
  std::vector<VatBreakdown> vat_breakdowns;  // in order of first appearance among the lines
  Decimal line_extension;                    // sum of line amounts
  Decimal tax_amount;                        // sum of the groups' VAT
  Decimal allowance_total;                   // the document-level allowance
  Decimal charge_total;                      // the document-level charge
  Decimal taxable_amount;                    // line_extension - allowance_total + charge_total
  Decimal tax_inclusive;                     // taxable_amount + tax_amount
  Decimal prepaid_amount;                    // always 0
  Decimal payable_rounding_amount;           // always 0
  Decimal payable_amount;                    // equal to tax_inclusive

  friend bool operator==(const InvoiceTotals&, const InvoiceTotals&) = default;
};

}  // namespace zerqana::invoice
