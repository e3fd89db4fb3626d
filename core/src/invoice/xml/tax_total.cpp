/*
 * Writes the VAT elements through XmlWriter. A tax total holds its amount and then each subtotal.
 * A subtotal holds two currency amounts and a tax category. Each category ends with the fixed VAT
 * tax scheme. Each write opens and closes its own element, so the calls nest in the order the
 * elements appear in the output.
 */
#include "invoice/xml/tax_total.h"

namespace zerqana::xml {
namespace {

constexpr std::string_view kVatSchemeId = "UN/ECE 5153";
constexpr std::string_view kCategorySchemeId = "UN/ECE 5305";
constexpr std::string_view kSchemeAgencyId = "6";
constexpr std::string_view kVat = "VAT";

}  // namespace

void TaxSchemeXml::write(XmlWriter& out) const {
  out.start("cac:TaxScheme");
  IdWithSchemeSer{kVatSchemeId, kSchemeAgencyId, kVat}.write(out);
  out.end("cac:TaxScheme");
}

void TaxCategoryXml::write(XmlWriter& out) const {
  out.start(name);
  IdWithSchemeSer{kCategorySchemeId, kSchemeAgencyId, invoice::vat_category_code(category)}.write(out);
  out.text_element("cbc:Percent", rate.to_string());
  TaxSchemeXml{}.write(out);
  out.end(name);
}

// Each record refers to the fields of one element of `breakdowns`, so `breakdowns` must outlive
// the result and must not grow, shrink or be cleared while the records are used; `currency` is
// kept as a view too, so its text must also stay alive.
std::vector<TaxSubtotalData> TaxSubtotalData::from_breakdowns(
    const std::vector<invoice::VatBreakdown>& breakdowns, std::string_view currency) {
  std::vector<TaxSubtotalData> subtotals;
  subtotals.reserve(breakdowns.size());
  for (const auto& b : breakdowns) {
    subtotals.push_back(TaxSubtotalData{currency, b.category, b.taxable_amount, b.tax_amount, b.rate});
  }
  return subtotals;
}

void TaxSubtotalData::write(XmlWriter& out) const {
  out.start("cac:TaxSubtotal");
  CurrencyAmountSer{"cbc:TaxableAmount", currency, taxable_amount}.write(out);
  CurrencyAmountSer{"cbc:TaxAmount", currency, tax_amount}.write(out);
  TaxCategoryXml{"cac:TaxCategory", category, rate}.write(out);
  out.end("cac:TaxSubtotal");
}

void TaxTotalSer::write(XmlWriter& out) const {
  out.start("cac:TaxTotal");
  CurrencyAmountSer{"cbc:TaxAmount", currency, tax_amount}.write(out);
  for (const auto& subtotal : subtotals) subtotal.write(out);
  out.end("cac:TaxTotal");
}

}  // namespace zerqana::xml
