// ParseError: why an invoice document could not be read back into the model.
//
// Variants, numbered 0 to 7 in declaration order:
//   QrCode        a QrCodeError            shown unchanged
//   Invoice       an InvoiceError          shown unchanged (the builder's issues)
//   Decimal       a DecimalError           shown unchanged
//   Io            a path and an I/O error  "failed to read {path}: {io_error}"
//   Xml           a message                "XML parse error: {message}"
//   XPath         a message                "XPath error: {message}"
//   MissingField  a field label            "Missing required field: {field}"
//   InvalidValue  a field label, a value   "Invalid value for {field}: {value}"
// Codes and details come from the umbrella Error.
//
// Thread safety: plain values.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <variant>

#include "decimal/decimal.h"
#include "error/alternative.h"
#include "error/invoice_error.h"
#include "invoice/qr_error.h"

namespace zerqana::xml {

class ParseError {
 public:
  struct QrCode {
    invoice::QrCodeError error;
    friend bool operator==(const QrCode&, const QrCode&) = default;
  };
  struct Invoice {
    InvoiceError error;
    friend bool operator==(const Invoice&, const Invoice&) = default;
  };
  struct Decimal {
    DecimalError error;
    friend bool operator==(const Decimal&, const Decimal&) = default;
  };
  struct Io {
    std::string path;      // as given by the caller (bytes)
    std::string io_error;  // display text of the system's input/output error
    friend bool operator==(const Io&, const Io&) = default;
  };
  struct Xml {
    std::string message;
    friend bool operator==(const Xml&, const Xml&) = default;
  };
  struct XPath {
    std::string message;
    friend bool operator==(const XPath&, const XPath&) = default;
  };
  struct MissingField {
    std::string field;
    friend bool operator==(const MissingField&, const MissingField&) = default;
  };
  struct InvalidValue {
    std::string field;
    std::string value;
    friend bool operator==(const InvalidValue&, const InvalidValue&) = default;
  };

  using Value = std::variant<QrCode, Invoice, Decimal, Io, Xml, XPath, MissingField, InvalidValue>;

  template <detail::Alternative<Value> V>
  ParseError(V&& variant) : value_(std::forward<V>(variant)) {}  // NOLINT: implicit by design
  ParseError(invoice::QrCodeError error) : value_(QrCode{std::move(error)}) {}  // NOLINT
  ParseError(InvoiceError error) : value_(Invoice{std::move(error)}) {}        // NOLINT
  ParseError(DecimalError error) : value_(Decimal{error}) {}                   // NOLINT

  const Value& value() const noexcept { return value_; }
  // Variant number, 0 to 7.
  std::size_t index() const noexcept { return value_.index(); }
  template <class V>
  const V* get_if() const noexcept { return std::get_if<V>(&value_); }

  std::string to_string() const;

  friend bool operator==(const ParseError&, const ParseError&) = default;

 private:
  Value value_;
};

}  // namespace zerqana::xml
