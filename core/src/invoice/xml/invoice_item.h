// Writer record of a line's <cac:Item>: its description as the name and its classified
// tax category. An item carries no identifiers.
//
// Thread safety: a plain value holding references to the invoice being written.
#pragma once

#include <string_view>

#include "decimal/decimal.h"
#include "invoice/vat_category.h"
#include "invoice/xml/helpers.h"

namespace zerqana::xml {

struct InvoiceItemSer {
  std::string_view name;
  invoice::VatCategory category;
  const Decimal& rate;

  void write(XmlWriter& out) const;
};

}  // namespace zerqana::xml
