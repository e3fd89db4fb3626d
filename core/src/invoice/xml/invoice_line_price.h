// Writer record of a line's <cac:Price>: the unit price as decimal text (not fixed to two
// places) with the document currency.
//
// Thread safety: a plain value holding references to the invoice being written.
#pragma once

#include <string_view>

#include "decimal/decimal.h"
#include "invoice/xml/helpers.h"

namespace zerqana::xml {

struct InvoiceLinePriceSer {
  std::string_view currency;
  const Decimal& unit_price;

  void write(XmlWriter& out) const;
};

}  // namespace zerqana::xml
