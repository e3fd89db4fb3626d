#include "invoice/timestamp.h"

#include "invoice/datetime.h"
#include "text/unicode_text.h"

namespace zerqana::invoice {

Result<InvoiceTimestamp, InvoiceError> InvoiceTimestamp::parse(std::string_view text) {
  std::string_view trimmed = text::trim_whitespace(text);
  auto parsed = parse_datetime(trimmed, kTimestampFormat);
  if (!parsed) return Err(InvoiceError(InvoiceError::InvalidTimestamp{std::string(trimmed)}));
  // The year is at most four digits, so the canonical text always has the fixed layout
  // that date_str() and time_str() cut.
  return InvoiceTimestamp(format_datetime(*parsed, kTimestampFormat));
}

}  // namespace zerqana::invoice
