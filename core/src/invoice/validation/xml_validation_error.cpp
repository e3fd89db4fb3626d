// Display, debug form, code and details of validation::XmlValidationError.
#include "invoice/validation/xml_validation_error.h"

#include <nlohmann/json.hpp>

#include "debug_text.h"
#include "error/details.h"
#include "error/error_code.h"

namespace zerqana::validation {
namespace {

// Renders an XmlValidationError in four ways: a display text, a debug form, a numeric code and a
// JSON details object. Each public method runs std::visit over the four variants through one
// Overload of lambdas, so a new variant needs a case in all four. debug_list backs the debug forms
// of the two list variants.
std::string debug_list(const std::vector<Diagnostic>& list) {
  std::string out = "[";
  for (std::size_t i = 0; i < list.size(); ++i) {
    // The separator goes before every item but the first, so an empty list gives "[]" and a single
    // item gives "[x]".
    if (i != 0) out += ", ";
    out += list[i].debug_string();
  }
  out += "]";
  return out;
}

}  // namespace

std::string XmlValidationError::to_string() const {
  // The display text leaves out the Diagnostic lists of SchemaParse and SchemaValidation; only
  // debug_string and details carry them.
  return std::visit(Overload{
                        [](const InvalidXsdPath& v) { return "invalid XSD path: " + v.path; },
                        [](const SchemaParse&) { return std::string("schema parser error"); },
                        [](const XmlParse& v) { return "XML parse error: " + v.message; },
                        [](const SchemaValidation&) { return std::string("schema validation error"); },
                    },
                    value_);
}

std::string XmlValidationError::debug_string() const {
  // Strings are wrapped by debug_quoted, while diagnostic lists are inserted through each
  // Diagnostic's own debug_string.
  const auto quote = [](const std::string& s) { return debug_quoted(s); };
  return std::visit(
      Overload{
          [&](const InvalidXsdPath& v) { return "InvalidXsdPath { path: " + quote(v.path) + " }"; },
          [](const SchemaParse& v) { return "SchemaParse { errors: " + debug_list(v.errors) + " }"; },
          [&](const XmlParse& v) { return "XmlParse { message: " + quote(v.message) + " }"; },
          [](const SchemaValidation& v) { return "SchemaValidation { errors: " + debug_list(v.errors) + " }"; },
      },
      value_);
}

std::uint32_t XmlValidationError::code() const noexcept {
  // Each variant maps to exactly one error_code constant.
  return std::visit(Overload{
                        [](const InvalidXsdPath&) { return error_code::kInvalidArgument; },
                        [](const SchemaParse&) { return error_code::kParseFailure; },
                        [](const XmlParse&) { return error_code::kXmlFailure; },
                        [](const SchemaValidation&) { return error_code::kValidationFailed; },
                    },
                    value_);
}

nlohmann::json XmlValidationError::details() const {
  return std::visit(
      Overload{
          [](const InvalidXsdPath& v) {
            // The other cases hand off to details helpers; this one builds its object here, with
            // the path passed through details::text_from_bytes and a type tag.
            nlohmann::json out = nlohmann::json::object();
            out["path"] = details::text_from_bytes(v.path);
            out["type"] = "invalid_xsd_path";
            return out;
          },
          [](const SchemaParse& v) { return details::diagnostics("schema_parse", v.errors); },
          [](const XmlParse& v) { return details::message_details("xml_parse", v.message); },
          [](const SchemaValidation& v) {
            return details::diagnostics("schema_validation", v.errors);
          },
      },
      value_);
}

}  // namespace zerqana::validation
