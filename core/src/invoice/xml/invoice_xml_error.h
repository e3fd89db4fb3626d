// InvoiceXmlError: the UBL writer could not produce the invoice text.
//
// It wraps one Diagnostic carrying only a message. Display text: "failed to serialize
// invoice to XML: {message}". The umbrella Error gives it code 4 and the details
// {"diagnostics":[the diagnostic],"type":"xml_serialize"}; signing wraps it unchanged.
//
// Thread safety: a plain value.
#pragma once

#include <string>

#include "error/diagnostic.h"

namespace zerqana::xml {

struct InvoiceXmlError {
  Diagnostic diagnostic;

  std::string to_string() const { return "failed to serialize invoice to XML: " + diagnostic.to_string(); }

  friend bool operator==(const InvoiceXmlError&, const InvoiceXmlError&) = default;
};

}  // namespace zerqana::xml
