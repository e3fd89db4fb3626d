// Writer record of <cac:LegalMonetaryTotal>: the eight document totals, each an amount
// element, always all of them.
//
// Thread safety: a plain value holding references to the invoice being written.
#pragma once

#include <string_view>

#include "invoice/totals.h"
#include "invoice/xml/helpers.h"

namespace zerqana::xml {

struct LegalMonetaryTotalSer {
  std::string_view currency;
  const invoice::InvoiceTotals& totals;

  void write(XmlWriter& out) const;
};

}  // namespace zerqana::xml
