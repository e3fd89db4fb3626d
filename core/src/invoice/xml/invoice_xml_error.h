// InvoiceXmlError: the UBL writer could not produce the invoice text.
//
// It wraps one Diagnostic carrying only a message. Display text: "failed to serialize
// invoice to XML: {message}". Its code is 4 and its details
// {"diagnostics":[the diagnostic],"type":"xml_serialize"}; signing wraps it unchanged.
//
// Thread safety: a plain value.
#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "error/diagnostic.h"

namespace zerqana::xml {

struct InvoiceXmlError {
  Diagnostic diagnostic;

  std::string to_string() const { return "failed to serialize invoice to XML: " + diagnostic.to_string(); }
  std::uint32_t code() const noexcept;
  nlohmann::json details() const;

  friend bool operator==(const InvoiceXmlError&, const InvoiceXmlError&) = default;
};

}  // namespace zerqana::xml
