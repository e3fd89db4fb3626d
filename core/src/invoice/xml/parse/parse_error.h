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
// Codes: the wrapped error's for the first two, then 1, 6, 4, 3, 1, 1; details the wrapped
// error's own, {"type":"invalid_decimal"|"decimal_out_of_range"}, the I/O details, "xml_parse"
// and "xpath" message details, {"field","type":"missing_field"} and
// {"field","type":"invalid_value","value"}.
//
// Thread safety: plain values.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <variant>

#include <nlohmann/json_fwd.hpp>

#include "decimal/decimal.h"
#include "error/variant_error.h"
#include "invoice/invoice_error.h"
#include "invoice/qr/qr_error.h"

namespace zerqana::xml {

struct ParseErrorRecords {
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
};

class ParseError : public VariantError<ParseErrorRecords> {
 public:
  using VariantError::VariantError;
  ParseError(invoice::QrCodeError error) : VariantError(QrCode{std::move(error)}) {}  // NOLINT
  ParseError(InvoiceError error) : VariantError(Invoice{std::move(error)}) {}        // NOLINT
  ParseError(DecimalError error) : VariantError(Decimal{error}) {}                   // NOLINT

  std::string to_string() const;
  std::uint32_t code() const noexcept;
  nlohmann::json details() const;
};

}  // namespace zerqana::xml
