/*
 * Writes one document-level allowance or charge as a cac:AllowanceCharge element, passing the
 * amount and the tax category to their own writer records.
 */
#include "invoice/xml/allowance_charge.h"

#include "invoice/xml/tax_total.h"

namespace zerqana::xml {

void AllowanceChargeSer::write(XmlWriter& out) const {
  out.start("cac:AllowanceCharge");
  // The indicator is written as the words true or false.
  out.text_element("cbc:ChargeIndicator", charge_indicator ? "true" : "false");
  out.text_element("cbc:AllowanceChargeReason", reason);
  CurrencyAmountSer{"cbc:Amount", currency, amount}.write(out);
  TaxCategoryXml{"cac:TaxCategory", category, rate}.write(out);
  out.end("cac:AllowanceCharge");
}

}  // namespace zerqana::xml
