// Writer record of <cac:PaymentMeans>: the payment means code and, for a credit or debit
// note with a reason that is not blank, that reason as the instruction note.
//
// Thread safety: a plain value holding references to the invoice being written.
#pragma once

#include <optional>
#include <string_view>

#include "invoice/xml/helpers.h"

namespace zerqana::xml {

struct PaymentMeansSer {
  std::string_view payment_means_code;
  std::optional<std::string_view> instruction_note;

  void write(XmlWriter& out) const;
};

}  // namespace zerqana::xml
