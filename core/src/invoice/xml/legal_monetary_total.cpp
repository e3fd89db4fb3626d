/*
 * Writes cac:LegalMonetaryTotal by walking a table that pairs each element name with a pointer to
 * an InvoiceTotals member. The eight amounts therefore always appear, in table order, each with
 * the document currency.
 */
#include "invoice/xml/legal_monetary_total.h"

#include <array>
#include <utility>

namespace zerqana::xml {
namespace {

using invoice::InvoiceTotals;

// The elements in document order and the total each one carries.
constexpr std::array<std::pair<std::string_view, Decimal InvoiceTotals::*>, 8> kTotals = {{
    {"cbc:LineExtensionAmount", &InvoiceTotals::line_extension},
    {"cbc:TaxExclusiveAmount", &InvoiceTotals::taxable_amount},
    {"cbc:TaxInclusiveAmount", &InvoiceTotals::tax_inclusive},
    {"cbc:AllowanceTotalAmount", &InvoiceTotals::allowance_total},
    {"cbc:ChargeTotalAmount", &InvoiceTotals::charge_total},
    {"cbc:PrepaidAmount", &InvoiceTotals::prepaid_amount},
    {"cbc:PayableRoundingAmount", &InvoiceTotals::payable_rounding_amount},
    {"cbc:PayableAmount", &InvoiceTotals::payable_amount},
}};

}  // namespace

void LegalMonetaryTotalSer::write(XmlWriter& out) const {
  out.start("cac:LegalMonetaryTotal");
  // totals.*member reads the member the pointer names: the first entry writes
  // totals.line_extension as cbc:LineExtensionAmount.
  for (const auto& [name, member] : kTotals) CurrencyAmountSer{name, currency, totals.*member}.write(out);
  out.end("cac:LegalMonetaryTotal");
}

}  // namespace zerqana::xml
