// VatCategory: the VAT category of an invoice line and of the document-level allowance
// and charge, with its UNTDID 5305 letter.
//
// The numbering 0 to 3 is the C interface's; the letters come from the one table below,
// which the XML writer and reader share.
//
// Thread safety: constants and pure functions.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace zerqana::invoice {

enum class VatCategory : std::uint8_t {
  Exempt = 0,      // "E"
  Standard = 1,    // "S"
  ZeroRated = 2,   // "Z"
  OutOfScope = 3,  // "O"
};

// The letters, indexed by category number.
inline constexpr std::array<std::string_view, 4> kVatCategoryCodes = {"E", "S", "Z", "O"};

constexpr std::string_view vat_category_code(VatCategory category) {
  return kVatCategoryCodes.at(static_cast<std::size_t>(category));
}

// The category of a number from 0 to 3; none for other numbers.
constexpr std::optional<VatCategory> vat_category_from_index(std::uint8_t index) {
  if (index >= kVatCategoryCodes.size()) return std::nullopt;
  return static_cast<VatCategory>(index);
}

// The category of an exact, upper-case letter ("S"); none for any other text.
constexpr std::optional<VatCategory> vat_category_from_code(std::string_view code) {
  for (std::size_t i = 0; i < kVatCategoryCodes.size(); ++i) {
    if (kVatCategoryCodes[i] == code) return static_cast<VatCategory>(i);
  }
  return std::nullopt;
}

static_assert(vat_category_code(VatCategory::Standard) == "S");
static_assert(vat_category_from_code("O") == VatCategory::OutOfScope);

}  // namespace zerqana::invoice
