// Display, code and details of xml::ParseError.
#include "error/details.h"
#include "error/faces.h"

namespace zerqana {
namespace xml {

// QrCode, Invoice and Decimal give the wrapped error's own text unchanged. Only Io turns its path
// bytes into text here; field names and values go in as they are, and Error::to_string replaces
// any invalid UTF-8 later.
std::string ParseError::to_string() const {
  return std::visit(
      faces::Overload{
          [](const QrCode& v) { return v.error.to_string(); },
          [](const Invoice& v) { return v.error.to_string(); },
          [](const Decimal& v) { return v.error.to_string(); },
          [](const Io& v) { return "failed to read " + details::text_from_bytes(v.path) + ": " + v.io_error; },
          [](const Xml& v) { return "XML parse error: " + v.message; },
          [](const XPath& v) { return "XPath error: " + v.message; },
          [](const MissingField& v) { return "Missing required field: " + v.field; },
          [](const InvalidValue& v) { return "Invalid value for " + v.field + ": " + v.value; },
      },
      value_);
}

}  // namespace xml

namespace faces {

using xml::ParseError;

// The code follows the record: nested QR and invoice errors keep their own code, so a QR Xml
// failure reads 4 and a QR missing seller name reads 1. A bad decimal reads 1, not a parse
// failure.
std::uint32_t code(const ParseError& e) noexcept {
  return std::visit(Overload{
                        [](const ParseError::QrCode& v) { return code(v.error); },
                        [](const ParseError::Invoice& v) { return code(v.error); },
                        [](const ParseError::Decimal&) { return error_code::kInvalidArgument; },
                        [](const ParseError::Io&) { return error_code::kIoFailure; },
                        [](const ParseError::Xml&) { return error_code::kXmlFailure; },
                        [](const ParseError::XPath&) { return error_code::kParseFailure; },
                        [](const ParseError::MissingField&) { return error_code::kInvalidArgument; },
                        [](const ParseError::InvalidValue&) { return error_code::kInvalidArgument; },
                    },
                    e.value());
}

// Nested QR, invoice and decimal errors give their own details with their own "type", and no
// parse-level key is added around them.
nlohmann::json details(const ParseError& e) {
  return std::visit(
      Overload{
          [](const ParseError::QrCode& v) { return details(v.error); },
          [](const ParseError::Invoice& v) { return details(v.error); },
          [](const ParseError::Decimal& v) { return details::decimal_details(v.error); },
          [](const ParseError::Io& v) { return details::io_details(v.path, v.io_error); },
          [](const ParseError::Xml& v) { return details::message_details("xml_parse", v.message); },
          [](const ParseError::XPath& v) { return details::message_details("xpath", v.message); },
          [](const ParseError::MissingField& v) {
            // The keys are set in sorted order here, but the sorted map would order them anyway;
            // e.g. field "ID" dumps as {"field":"ID","type":"missing_field"}.
            nlohmann::json out = nlohmann::json::object();
            out["field"] = v.field;
            out["type"] = "missing_field";
            return out;
          },
          [](const ParseError::InvalidValue& v) {
            nlohmann::json out = nlohmann::json::object();
            out["field"] = v.field;
            out["type"] = "invalid_value";
            // The rejected value is kept as given; dump_compact later replaces any invalid UTF-8
            // in it.
            out["value"] = v.value;
            return out;
          },
      },
      e.value());
}

}  // namespace faces
}  // namespace zerqana
