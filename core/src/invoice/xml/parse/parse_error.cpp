// Display, code and details of xml::ParseError.
#include "invoice/xml/parse/parse_error.h"

#include <nlohmann/json.hpp>

#include "error/details.h"
#include "error/error_code.h"

namespace zerqana::xml {

// Wrapped errors show their own text unchanged; the Io path is stored as bytes and shown through
// text_from_bytes.
std::string ParseError::to_string() const {
  return std::visit(
      Overload{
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

// The three wrapped errors keep their own codes. MissingField and InvalidValue share
// kInvalidArgument, so a caller tells them apart by the "type" in details().
std::uint32_t ParseError::code() const noexcept {
  return std::visit(Overload{
                        [](const QrCode& v) { return v.error.code(); },
                        [](const Invoice& v) { return v.error.code(); },
                        [](const Decimal& v) { return v.error.code(); },
                        [](const Io&) { return error_code::kIoFailure; },
                        [](const Xml&) { return error_code::kXmlFailure; },
                        [](const XPath&) { return error_code::kParseFailure; },
                        [](const MissingField&) { return error_code::kInvalidArgument; },
                        [](const InvalidValue&) { return error_code::kInvalidArgument; },
                    },
                    value_);
}

// Wrapped errors give their own details. The reader's two kinds build a small object whose "field"
// is the label text, so callers may match on it; InvalidValue adds the refused "value".
nlohmann::json ParseError::details() const {
  return std::visit(
      Overload{
          [](const QrCode& v) { return v.error.details(); },
          [](const Invoice& v) { return v.error.details(); },
          [](const Decimal& v) { return v.error.details(); },
          [](const Io& v) { return details::io_details(v.path, v.io_error); },
          [](const Xml& v) { return details::message_details("xml_parse", v.message); },
          [](const XPath& v) { return details::message_details("xpath", v.message); },
          [](const MissingField& v) {
            nlohmann::json out = nlohmann::json::object();
            out["field"] = v.field;
            out["type"] = "missing_field";
            return out;
          },
          [](const InvalidValue& v) {
            nlohmann::json out = nlohmann::json::object();
            out["field"] = v.field;
            out["type"] = "invalid_value";
            out["value"] = v.value;
            return out;
          },
      },
      value_);
}

}  // namespace zerqana::xml
