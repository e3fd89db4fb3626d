/*
 * Brings an original invoice's issue date into the model's form by trimming it, parsing it as a
 * kDateFormat date and formatting it again.
 */
#include "invoice/invoice_type.h"

#include "invoice/datetime.h"
#include "text/unicode_text.h"

namespace zerqana::invoice {

Result<std::string, InvoiceError> normalize_original_issue_date(std::string_view text) {
  const std::string_view trimmed = text::trim_whitespace(text);
  auto date = parse_date(trimmed, kDateFormat);
  if (!date) return Err(InvoiceError(InvoiceError::InvalidIssueDate{std::string(trimmed)}));
  return format_date(*date, kDateFormat);
}

}  // namespace zerqana::invoice
