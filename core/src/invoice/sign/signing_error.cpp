// Display, code and details of invoice::SigningError.
#include "invoice/sign/signing_error.h"

#include <nlohmann/json.hpp>

#include "error/details.h"
#include "error/error_code.h"

namespace zerqana::invoice {

// Only the three variants that describe their own failure get a prefix; wrapped invoice, writer
// and QR errors show their own text, so no second prefix is added.
std::string SigningError::to_string() const {
  return std::visit(
      Overload{
          [](const Signing& v) { return "Signing error: " + v.message; },
          [](const Xml& v) { return "XML signing error: " + v.diagnostic.to_string(); },
          [](const InvalidInput& v) { return "invalid signing input: " + v.diagnostic.to_string(); },
          [](const InvoiceXml& v) { return v.error.to_string(); },
          [](const Invoice& v) { return v.error.to_string(); },
          [](const Qr& v) { return v.error.to_string(); },
      },
      value_);
}

// The variants of this type map to fixed codes, crypto failure, XML failure and invalid argument,
// while a wrapped error passes its own code through, so a caller sees the code of the step that
// failed.
std::uint32_t SigningError::code() const noexcept {
  return std::visit(Overload{
                        [](const Signing&) { return error_code::kCryptoFailure; },
                        [](const Xml&) { return error_code::kXmlFailure; },
                        [](const InvalidInput&) { return error_code::kInvalidArgument; },
                        [](const InvoiceXml& v) { return v.error.code(); },
                        [](const Invoice& v) { return v.error.code(); },
                        [](const Qr& v) { return v.error.code(); },
                    },
                    value_);
}

// Details follow the same split: message or diagnostics details under this type's own labels, or
// the wrapped error's own details unchanged.
nlohmann::json SigningError::details() const {
  return std::visit(
      Overload{
          [](const Signing& v) { return details::message_details("signing", v.message); },
          [](const Xml& v) { return details::diagnostics("signing_xml", {v.diagnostic}); },
          [](const InvalidInput& v) { return details::diagnostics("signing_input", {v.diagnostic}); },
          [](const InvoiceXml& v) { return v.error.details(); },
          [](const Invoice& v) { return v.error.details(); },
          [](const Qr& v) { return v.error.details(); },
      },
      value_);
}

}  // namespace zerqana::invoice
