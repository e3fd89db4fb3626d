// XmlValidationError: the failure of the schema stage.
//
// Variants, numbered 0 to 3 in declaration order:
//   InvalidXsdPath    a path                 "invalid XSD path: {path}"
//   SchemaParse       a list of Diagnostic   "schema parser error"
//   XmlParse          a message              "XML parse error: {message}"
//   SchemaValidation  a list of Diagnostic   "schema validation error"
// Codes 1, 3, 4, 2 and the details "invalid_xsd_path",
// "schema_parse", "xml_parse", "schema_validation". `debug_string` gives the form
// `SchemaParse { errors: [Diagnostic { … }] }` that the staged validation quotes.
//
// Thread safety: plain values.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "error/diagnostic.h"
#include "error/variant_error.h"

namespace zerqana::validation {

struct XmlValidationErrorRecords {
  struct InvalidXsdPath {
    std::string path;
    friend bool operator==(const InvalidXsdPath&, const InvalidXsdPath&) = default;
  };
  struct SchemaParse {
    std::vector<Diagnostic> errors;
    friend bool operator==(const SchemaParse&, const SchemaParse&) = default;
  };
  struct XmlParse {
    std::string message;
    friend bool operator==(const XmlParse&, const XmlParse&) = default;
  };
  struct SchemaValidation {
    std::vector<Diagnostic> errors;
    friend bool operator==(const SchemaValidation&, const SchemaValidation&) = default;
  };

  using Value = std::variant<InvalidXsdPath, SchemaParse, XmlParse, SchemaValidation>;
};

class XmlValidationError : public VariantError<XmlValidationErrorRecords> {
 public:
  using VariantError::VariantError;

  std::string to_string() const;
  // Variant name, " { ", field name, ": ", the field's debug form, " }".
  std::string debug_string() const;
  std::uint32_t code() const noexcept;
  nlohmann::json details() const;
};

}  // namespace zerqana::validation
