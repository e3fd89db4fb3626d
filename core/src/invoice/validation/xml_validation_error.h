// XmlValidationError: the failure of the schema stage.
//
// Variants, numbered 0 to 3 in declaration order:
//   InvalidXsdPath    a path                 "invalid XSD path: {path}"
//   SchemaParse       a list of Diagnostic   "schema parser error"
//   XmlParse          a message              "XML parse error: {message}"
//   SchemaValidation  a list of Diagnostic   "schema validation error"
// The umbrella Error gives the codes 1, 3, 4, 2 and the details "invalid_xsd_path",
// "schema_parse", "xml_parse", "schema_validation". `debug_string` gives the form
// `SchemaParse { errors: [Diagnostic { … }] }` that the staged validation quotes.
//
// Thread safety: plain values.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "error/alternative.h"
#include "error/diagnostic.h"

namespace zerqana::validation {

class XmlValidationError {
 public:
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

  template <detail::Alternative<Value> V>
  XmlValidationError(V&& variant) : value_(std::forward<V>(variant)) {}  // NOLINT: implicit by design

  const Value& value() const noexcept { return value_; }
  // Variant number, 0 to 3.
  std::size_t index() const noexcept { return value_.index(); }
  template <class V>
  const V* get_if() const noexcept { return std::get_if<V>(&value_); }

  std::string to_string() const;
  // Variant name, " { ", field name, ": ", the field's debug form, " }".
  std::string debug_string() const;

  friend bool operator==(const XmlValidationError&, const XmlValidationError&) = default;

 private:
  Value value_;
};

}  // namespace zerqana::validation
