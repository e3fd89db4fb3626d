// Display, code and details of invoice::SigningError and xml::InvoiceXmlError.
#include "error/details.h"
#include "error/faces.h"

namespace zerqana {
namespace invoice {

// Signing-level records add a prefix and show a Diagnostic by its message alone. Wrapped invoice
// XML, invoice and QR errors give their own text with no signing prefix.
std::string SigningError::to_string() const {
  return std::visit(
      faces::Overload{
          [](const Signing& v) { return "Signing error: " + v.message; },
          [](const Xml& v) { return "XML signing error: " + v.diagnostic.to_string(); },
          [](const InvalidInput& v) { return "invalid signing input: " + v.diagnostic.to_string(); },
          [](const InvoiceXml& v) { return v.error.to_string(); },
          [](const Invoice& v) { return v.error.to_string(); },
          [](const Qr& v) { return v.error.to_string(); },
      },
      value_);
}

}  // namespace invoice

namespace faces {

using invoice::SigningError;

std::uint32_t code(const xml::InvoiceXmlError&) noexcept { return error_code::kXmlFailure; }

nlohmann::json details(const xml::InvoiceXmlError& e) {
  // A one-element list, so the details read {"diagnostics":[diagnostic_json of
  // it],"type":"xml_serialize"}, with file, line, column and severity as null when absent.
  return details::diagnostics("xml_serialize", {e.diagnostic});
}

// Wrapped errors keep their own code: a Qr record holding a QR Xml error reads 4, and one holding
// a missing seller VAT reads 1. Signing itself is a crypto failure (5).
std::uint32_t code(const SigningError& e) noexcept {
  return std::visit(Overload{
                        [](const SigningError::Signing&) { return error_code::kCryptoFailure; },
                        [](const SigningError::Xml&) { return error_code::kXmlFailure; },
                        [](const SigningError::InvalidInput&) { return error_code::kInvalidArgument; },
                        [](const SigningError::InvoiceXml& v) { return code(v.error); },
                        [](const SigningError::Invoice& v) { return code(v.error); },
                        [](const SigningError::Qr& v) { return code(v.error); },
                    },
                    e.value());
}

// Xml and InvalidInput carry a full Diagnostic and so give a diagnostics list, while Signing has
// only a message. The wrapped kinds use their own details, so their "type" is theirs, not a
// signing one.
nlohmann::json details(const SigningError& e) {
  return std::visit(
      Overload{
          [](const SigningError::Signing& v) { return details::message_details("signing", v.message); },
          [](const SigningError::Xml& v) { return details::diagnostics("signing_xml", {v.diagnostic}); },
          [](const SigningError::InvalidInput& v) { return details::diagnostics("signing_input", {v.diagnostic}); },
          [](const SigningError::InvoiceXml& v) { return details(v.error); },
          [](const SigningError::Invoice& v) { return details(v.error); },
          [](const SigningError::Qr& v) { return details(v.error); },
      },
      e.value());
}

}  // namespace faces
}  // namespace zerqana
