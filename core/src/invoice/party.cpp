/*
 * Parses a VatId by trimming the text of Unicode white space and refusing it when nothing is left.
 */
#include "invoice/party.h"

#include "text/unicode_text.h"

namespace zerqana::invoice {

Result<VatId, InvoiceError> VatId::parse(std::string text) {
  std::string_view trimmed = text::trim_whitespace(text);
  if (trimmed.empty()) return Err(InvoiceError(InvoiceError::InvalidVatFormat{}));
  // The trimmed view points into text, so it is copied out, while unshortened text is moved in
  // whole.
  if (trimmed.size() != text.size()) return VatId(std::string(trimmed));
  return VatId(std::move(text));
}

}  // namespace zerqana::invoice
