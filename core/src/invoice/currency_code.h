// CurrencyCode: an ISO 4217 alphabetic currency code, trimmed and in upper case.
//
// The code list is compiled in (iso_tables.h); " sar " is stored as "SAR", a text that is
// not on the list is refused with its trimmed, upper-cased form.
//
// Thread safety: plain value.
#pragma once

#include <string>
#include <string_view>

#include "invoice/invoice_error.h"
#include "result.h"

namespace zerqana::invoice {

class CurrencyCode {
 public:
  // InvoiceError::InvalidCurrencyCode with the trimmed, upper-cased text when it is not a
  // listed code.
  static Result<CurrencyCode, InvoiceError> parse(std::string_view text);

  std::string_view as_str() const noexcept { return code_; }

  friend bool operator==(const CurrencyCode&, const CurrencyCode&) = default;

 private:
  explicit CurrencyCode(std::string code) : code_(std::move(code)) {}
  std::string code_;
};

}  // namespace zerqana::invoice
