// CountryCode: an ISO 3166-1 country, held as its upper-case alpha-3 code.
//
// Parsing accepts the alpha-2 or the alpha-3 code in any letter case with white space
// around it ("sa", " SA ", "sau" all give "SAU"); anything else is refused with the
// trimmed, upper-cased text. The country list is compiled in (iso_tables.h).
//
// Thread safety: plain value.
#pragma once

#include <string>
#include <string_view>

#include "invoice/invoice_error.h"
#include "result.h"

namespace zerqana::invoice {

class CountryCode {
 public:
  // InvoiceError::InvalidCountryCode with the trimmed, upper-cased text when the text is
  // neither an alpha-2 nor an alpha-3 code of the list.
  static Result<CountryCode, InvoiceError> parse(std::string_view text);

  // The three-letter code, as stored.
  std::string_view as_str() const noexcept { return alpha3_; }
  // The two-letter code of the same country.
  std::string alpha2() const;

  friend bool operator==(const CountryCode&, const CountryCode&) = default;

 private:
  explicit CountryCode(std::string_view alpha3) : alpha3_(alpha3) {}
  std::string alpha3_;
};

}  // namespace zerqana::invoice
