/*
 * Builds the transaction code by appending, after the sub type's digits, one '1' or '0' per flag,
 * lowest bit first.
 */
#include "invoice/flags.h"

namespace zerqana::invoice {

std::string transaction_code(InvoiceSubType sub_type, InvoiceFlags flags) {
  std::string code(sub_type_code(sub_type));
  for (std::size_t bit = 0; bit < InvoiceFlags::kCount; ++bit) {
    code += flags.contains(static_cast<std::uint8_t>(1u << bit)) ? '1' : '0';
  }
  return code;
}

}  // namespace zerqana::invoice
