/*
 * Builds and writes a line's cac:TaxTotal. from_line does the one step that can fail, so write
 * itself never fails.
 */
#include "invoice/xml/invoice_line_tax_total.h"

namespace zerqana::xml {

Result<InvoiceLineTaxTotalSer, InvoiceXmlError> InvoiceLineTaxTotalSer::from_line(const invoice::LineItem& line,
                                                                                  std::string_view currency) {
  // The rounding amount is the line amount plus its VAT: an amount of 100.00 with 15.00 VAT gives
  // 115.00. A sum out of decimal range becomes a writer error carrying the decimal message.
  auto rounding = Decimal::add(line.total_amount, line.vat_amount);
  if (!rounding) return Err(writer_error(rounding.error().message()));
  return InvoiceLineTaxTotalSer{currency, line.vat_amount, *rounding};
}

void InvoiceLineTaxTotalSer::write(XmlWriter& out) const {
  out.start("cac:TaxTotal");
  CurrencyAmountSer{"cbc:TaxAmount", currency, tax_amount}.write(out);
  CurrencyAmountSer{"cbc:RoundingAmount", currency, rounding_amount}.write(out);
  out.end("cac:TaxTotal");
}

}  // namespace zerqana::xml
