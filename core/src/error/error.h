// Error: the umbrella over every error type of the core.
//
// One place decides, for any failure, the three things a C caller sees: the numeric code
// (`kind`, see error_code.h), the display text (`to_string`, exactly the wrapped error's
// text with nothing added) and the JSON details (`details_json`: compact, keys sorted at
// every level, always a "type" key). An Error is implicitly constructible from each
// wrapped type, so `Error e = csr_error;` or `return Err(Error(parse_error));` both work.
//
// Kinds, in this order: Environment, Decimal, Csr, Invoice, Signing, Qr, InvoiceXml,
// Parse, XmlValidation, Validation, Zatca.
//
// None of the three operations can fail on any content: invalid UTF-8 in a message or
// path comes out as U+FFFD, never as an exception.
//
// Thread safety: a plain value; const methods may run concurrently.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

#include "api/zatca_error.h"
#include "config/environment_error.h"
#include "csr/csr_error.h"
#include "decimal/decimal.h"
#include "error/alternative.h"
#include "error/error_code.h"
#include "error/invoice_error.h"
#include "invoice/qr_error.h"
#include "invoice/signing_error.h"
#include "invoice/validation/xml_validation_error.h"
#include "invoice/validation/zatca_validation_error.h"
#include "invoice/xml/invoice_xml_error.h"
#include "invoice/xml/parse_error.h"

namespace zerqana {

class Error {
  // True when V is one of the variant records of the error type T.
  template <class V, class T>
  static constexpr bool RecordOf = detail::Alternative<V, typename T::Value>;

 public:
  // Which error type is wrapped; the values are the positions in `Value`.
  enum class Kind : std::uint8_t {
    Environment = 0,
    Decimal = 1,
    Csr = 2,
    Invoice = 3,
    Signing = 4,
    Qr = 5,
    InvoiceXml = 6,
    Parse = 7,
    XmlValidation = 8,
    Validation = 9,
    Zatca = 10,
  };

  using Value = std::variant<config::EnvironmentParseError, DecimalError, csr::CsrError,
                             InvoiceError, invoice::SigningError, invoice::QrCodeError,
                             xml::InvoiceXmlError, xml::ParseError,
                             validation::XmlValidationError,
                             validation::ZatcaValidationError, api::ZatcaError>;

  Error(config::EnvironmentParseError e) : value_(std::move(e)) {}      // NOLINT: implicit
  Error(DecimalError e) : value_(e) {}                                 // NOLINT
  Error(csr::CsrError e) : value_(std::move(e)) {}                     // NOLINT
  Error(InvoiceError e) : value_(std::move(e)) {}                      // NOLINT
  Error(invoice::SigningError e) : value_(std::move(e)) {}             // NOLINT
  Error(invoice::QrCodeError e) : value_(std::move(e)) {}              // NOLINT
  Error(xml::InvoiceXmlError e) : value_(std::move(e)) {}              // NOLINT
  Error(xml::ParseError e) : value_(std::move(e)) {}                   // NOLINT
  Error(validation::XmlValidationError e) : value_(std::move(e)) {}    // NOLINT
  Error(validation::ZatcaValidationError e) : value_(std::move(e)) {}  // NOLINT
  Error(api::ZatcaError e) : value_(std::move(e)) {}                   // NOLINT

  // Also implicit from one variant record of a wrapped type, e.g.
  // `Error e = csr::CsrError::KeyDecode{"..."};`.
  template <class V>
    requires(RecordOf<V, csr::CsrError> || RecordOf<V, InvoiceError> ||
             RecordOf<V, invoice::SigningError> || RecordOf<V, invoice::QrCodeError> ||
             RecordOf<V, xml::ParseError> || RecordOf<V, validation::XmlValidationError> ||
             RecordOf<V, api::ZatcaError>)
  Error(V&& record) : value_(wrap(std::forward<V>(record))) {}  // NOLINT: implicit by design

  // The C error code, 1 to 10; never 0.
  std::uint32_t kind() const noexcept;

  // Display text: the wrapped error's own text (for Validation its message), as UTF-8.
  std::string to_string() const;

  // Compact JSON details with sorted keys and a "type" key.
  std::string details_json() const;

  // Which error type is wrapped.
  Kind wrapped_kind() const noexcept { return static_cast<Kind>(value_.index()); }
  const Value& value() const noexcept { return value_; }
  template <class T>
  const T* get_if() const noexcept { return std::get_if<T>(&value_); }

 private:
  template <class V>
  static Value wrap(V&& record) {
    using R = std::remove_cvref_t<V>;
    if constexpr (RecordOf<R, csr::CsrError>) return csr::CsrError(std::forward<V>(record));
    else if constexpr (RecordOf<R, InvoiceError>) return InvoiceError(std::forward<V>(record));
    else if constexpr (RecordOf<R, invoice::SigningError>) return invoice::SigningError(std::forward<V>(record));
    else if constexpr (RecordOf<R, invoice::QrCodeError>) return invoice::QrCodeError(std::forward<V>(record));
    else if constexpr (RecordOf<R, xml::ParseError>) return xml::ParseError(std::forward<V>(record));
    else if constexpr (RecordOf<R, validation::XmlValidationError>) {
      return validation::XmlValidationError(std::forward<V>(record));
    } else {
      return api::ZatcaError(std::forward<V>(record));
    }
  }

  Value value_;
};

}  // namespace zerqana
