// Writer record of a line's <cac:TaxTotal>: the line VAT and the rounding amount, which
// is the line amount plus its VAT (the line's amount including VAT).
//
// Thread safety: a plain value.
#pragma once

#include <string_view>

#include "decimal/decimal.h"
#include "invoice/line_item.h"
#include "invoice/xml/helpers.h"
#include "result.h"

namespace zerqana::xml {

struct InvoiceLineTaxTotalSer {
  std::string_view currency;
  Decimal tax_amount;
  Decimal rounding_amount;

  // The record of `line`; the decimal error text ("decimal precision or range exceeded")
  // when the sum of its amount and VAT does not fit.
  static Result<InvoiceLineTaxTotalSer, InvoiceXmlError> from_line(const invoice::LineItem& line,
                                                                   std::string_view currency);

  void write(XmlWriter& out) const;
};

}  // namespace zerqana::xml
