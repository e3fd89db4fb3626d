/*
 * Parses ISO 3166-1 country codes and converts them back to alpha-2. parse trims and upper-cases
 * the text, chooses the alpha-2 or alpha-3 table by length, and binary-searches it; only the
 * alpha-3 form is stored. alpha2() looks the stored code up again in the alpha-3 table.
 */
#include "invoice/country_code.h"

#include <algorithm>
#include <stdexcept>

#include "invoice/iso_tables.h"
#include "text/unicode_text.h"

namespace zerqana::invoice {
namespace {

constexpr std::size_t kAlpha2Length = 2;
constexpr std::size_t kAlpha3Length = 3;

const iso::CountryCodes* find_alpha2(std::string_view code) {
  const auto& t = iso::kCountriesByAlpha2;
  // lower_bound requires kCountriesByAlpha2 to be sorted by alpha2, just as find_alpha3 requires
  // kCountriesByAlpha3 to be sorted by alpha3.
  auto it = std::lower_bound(t.begin(), t.end(), code,
                             [](const iso::CountryCodes& c, std::string_view v) { return c.alpha2 < v; });
  return it != t.end() && it->alpha2 == code ? &*it : nullptr;
}

const iso::CountryCodes* find_alpha3(std::string_view code) {
  const auto& t = iso::kCountriesByAlpha3;
  auto it = std::lower_bound(t.begin(), t.end(), code,
                             [](const iso::CountryCodes& c, std::string_view v) { return c.alpha3 < v; });
  return it != t.end() && it->alpha3 == code ? &*it : nullptr;
}

}  // namespace

Result<CountryCode, InvoiceError> CountryCode::parse(std::string_view text) {
  std::string upper = text::to_upper(text::trim_whitespace(text));
  const iso::CountryCodes* country = nullptr;
  // Any length other than 2 or 3 leaves country null and is refused with the normalized text, for
  // example "SAUD".
  if (upper.size() == kAlpha2Length) {
    country = find_alpha2(upper);
  } else if (upper.size() == kAlpha3Length) {
    country = find_alpha3(upper);
  }
  if (country == nullptr) return Err(InvoiceError(InvoiceError::InvalidCountryCode{std::move(upper)}));
  return CountryCode(country->alpha3);
}

std::string CountryCode::alpha2() const {
  const iso::CountryCodes* country = find_alpha3(alpha3_);
  // Only parse() makes a CountryCode, so the code is always in the table.
  if (country == nullptr) throw std::logic_error("country code missing from the ISO table");
  return std::string(country->alpha2);
}

}  // namespace zerqana::invoice
