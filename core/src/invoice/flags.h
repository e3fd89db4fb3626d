// InvoiceFlags: the five transaction flags of an invoice, and the seven-character invoice
// transaction code they form with the sub type.
//
// Bit i is the character at position i + 3 of the transaction code: third party (bit 0),
// nominal (1), export (2), summary (3), self-billed (4); "1" when set, "0" when clear.
// Positions 1 and 2 are the sub type ("01" standard, "02" simplified). So a simplified
// export invoice has the code "0200100".
//
// Thread safety: plain value.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "invoice/invoice_type.h"

namespace zerqana::invoice {

class InvoiceFlags {
 public:
  static constexpr std::uint8_t kThirdParty = 1u << 0;
  static constexpr std::uint8_t kNominal = 1u << 1;
  static constexpr std::uint8_t kExport = 1u << 2;
  static constexpr std::uint8_t kSummary = 1u << 3;
  static constexpr std::uint8_t kSelfBilled = 1u << 4;
  static constexpr std::uint8_t kAll = kThirdParty | kNominal | kExport | kSummary | kSelfBilled;
  static constexpr std::size_t kCount = 5;

  // No flag set.
  constexpr InvoiceFlags() noexcept = default;

  // The flags of `bits`; none ("not valid") for 32 and above.
  static constexpr std::optional<InvoiceFlags> from_bits(std::uint8_t bits) noexcept {
    if ((bits & ~kAll) != 0) return std::nullopt;
    return InvoiceFlags(bits);
  }

  constexpr std::uint8_t bits() const noexcept { return bits_; }
  constexpr bool contains(std::uint8_t flag) const noexcept { return (bits_ & flag) == flag; }

  friend constexpr bool operator==(InvoiceFlags, InvoiceFlags) noexcept = default;

 private:
  constexpr explicit InvoiceFlags(std::uint8_t bits) noexcept : bits_(bits) {}
  std::uint8_t bits_ = 0;
};

// The seven-character invoice transaction code, as "0100000".
std::string transaction_code(InvoiceSubType sub_type, InvoiceFlags flags);

}  // namespace zerqana::invoice
