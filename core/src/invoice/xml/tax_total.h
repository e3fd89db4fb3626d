// Writer records of the VAT structures: the tax scheme, the tax category (of a subtotal,
// a document-level allowance or charge, or an item), one VAT subtotal and the document's
// tax total.
//
// A tax category never carries an exemption reason or its code.
//
// Thread safety: plain values holding references to the invoice being written.
#pragma once

#include <string_view>
#include <vector>

#include "decimal/decimal.h"
#include "invoice/totals.h"
#include "invoice/vat_category.h"
#include "invoice/xml/helpers.h"

namespace zerqana::xml {

// <cac:TaxScheme><cbc:ID schemeID="UN/ECE 5153" schemeAgencyID="6">VAT</cbc:ID></cac:TaxScheme>
struct TaxSchemeXml {
  void write(XmlWriter& out) const;
};

// "cac:TaxCategory" or "cac:ClassifiedTaxCategory" (the name comes from the parent):
// the category letter with its UN/ECE 5305 scheme, the rate as decimal text, the scheme.
struct TaxCategoryXml {
  std::string_view name;
  invoice::VatCategory category;
  const Decimal& rate;

  void write(XmlWriter& out) const;
};

// One VAT group ready for writing.
struct TaxSubtotalData {
  std::string_view currency;
  const invoice::VatCategory& category;
  const Decimal& taxable_amount;
  const Decimal& tax_amount;
  const Decimal& rate;

  // One entry per breakdown, in breakdown order; refers into `breakdowns`.
  static std::vector<TaxSubtotalData> from_breakdowns(const std::vector<invoice::VatBreakdown>& breakdowns,
                                                      std::string_view currency);

  // <cac:TaxSubtotal>: taxable amount, tax amount, tax category.
  void write(XmlWriter& out) const;
};

// A document-level <cac:TaxTotal>: the VAT total, then the given subtotals (none for the
// first of the two tax totals of an invoice).
struct TaxTotalSer {
  std::string_view currency;
  const Decimal& tax_amount;
  const std::vector<TaxSubtotalData>& subtotals;

  void write(XmlWriter& out) const;
};

}  // namespace zerqana::xml
