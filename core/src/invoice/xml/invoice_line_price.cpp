/*
 * Writes a line's cac:Price: one PriceAmount with the currency attribute and the unit price's own
 * decimal text.
 */
#include "invoice/xml/invoice_line_price.h"

namespace zerqana::xml {

void InvoiceLinePriceSer::write(XmlWriter& out) const {
  out.start("cac:Price");
  out.start("cbc:PriceAmount");
  out.attribute("currencyID", currency);
  out.text(unit_price.to_string());
  out.end("cbc:PriceAmount");
  out.end("cac:Price");
}

}  // namespace zerqana::xml
