/*
 * Trims and upper-cases the text, then accepts it only if binary_search finds it in
 * kCurrencyCodes, which must therefore be sorted.
 */
#include "invoice/currency_code.h"

#include <algorithm>

#include "invoice/iso_tables.h"
#include "text/unicode_text.h"

namespace zerqana::invoice {

Result<CurrencyCode, InvoiceError> CurrencyCode::parse(std::string_view text) {
  std::string upper = text::to_upper(text::trim_whitespace(text));
  if (!std::binary_search(iso::kCurrencyCodes.begin(), iso::kCurrencyCodes.end(), std::string_view(upper))) {
    return Err(InvoiceError(InvoiceError::InvalidCurrencyCode{std::move(upper)}));
  }
  return CurrencyCode(std::move(upper));
}

}  // namespace zerqana::invoice
