// InvoiceTimestamp: the issue date and time of an invoice, in UTC to the second.
//
// Held as its canonical text "YYYY-MM-DDTHH:MM:SSZ" (format kTimestampFormat of
// datetime.h). Parsing trims white space, reads the whole text with that format and writes
// it again, so one-digit fields are padded ("2024-1-5T1:2:3Z" becomes
// "2024-01-05T01:02:03Z"); a missing "Z", a fractional second or an offset is refused.
//
// Thread safety: plain value.
#pragma once

#include <string>
#include <string_view>

#include "invoice/invoice_error.h"
#include "result.h"

namespace zerqana::invoice {

class InvoiceTimestamp {
 public:
  // InvoiceError::InvalidTimestamp with the trimmed text when it does not parse.
  static Result<InvoiceTimestamp, InvoiceError> parse(std::string_view text);

  // The canonical text.
  std::string_view as_str() const noexcept { return text_; }
  // "YYYY-MM-DD".
  std::string_view date_str() const noexcept { return std::string_view(text_).substr(0, kDateLength); }
  // "HH:MM:SS".
  std::string_view time_str() const noexcept {
    return std::string_view(text_).substr(kTimeOffset, kTimeLength);
  }

  friend bool operator==(const InvoiceTimestamp&, const InvoiceTimestamp&) = default;

 private:
  static constexpr std::size_t kDateLength = 10;
  static constexpr std::size_t kTimeOffset = 11;
  static constexpr std::size_t kTimeLength = 8;

  explicit InvoiceTimestamp(std::string text) : text_(std::move(text)) {}
  std::string text_;
};

}  // namespace zerqana::invoice
