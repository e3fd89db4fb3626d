/*
 * Writes a line's cac:Item: the name as text, then the classified tax category carrying the line's
 * rate.
 */
#include "invoice/xml/invoice_item.h"

#include "invoice/xml/tax_total.h"

namespace zerqana::xml {

void InvoiceItemSer::write(XmlWriter& out) const {
  out.start("cac:Item");
  out.text_element("cbc:Name", name);
  TaxCategoryXml{"cac:ClassifiedTaxCategory", category, rate}.write(out);
  out.end("cac:Item");
}

}  // namespace zerqana::xml
