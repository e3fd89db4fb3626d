// Error: the umbrella over every error type of the core.
//
// One place hands on, for any failure, the three things a C caller sees, each decided by
// the wrapped error's own type beside its module: the numeric code (`kind`, the wrapped
// error's `code`, see error_code.h), the display text (`to_string`, exactly the wrapped
// error's text with nothing added) and the JSON details (`details_json`: the wrapped
// error's `details` printed compact, keys sorted at every level, always a "type" key).
// This header sits on top of every area's error; nothing below it includes it. An Error is implicitly constructible from each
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
#include "error/error_code.h"
#include "error/variant_error.h"
#include "invoice/invoice_error.h"
#include "invoice/qr/qr_error.h"
#include "invoice/sign/signing_error.h"
#include "invoice/validation/xml_validation_error.h"
#include "invoice/validation/zatca_validation_error.h"
#include "invoice/xml/invoice_xml_error.h"
#include "invoice/xml/parse/parse_error.h"

namespace zerqana {

// The wrapped error types, in the order of Error::Kind.
struct ErrorRecords {
  using Value = std::variant<config::EnvironmentParseError, DecimalError, csr::CsrError,
                             InvoiceError, invoice::SigningError, invoice::QrCodeError,
                             xml::InvoiceXmlError, xml::ParseError,
                             validation::XmlValidationError,
                             validation::ZatcaValidationError, api::ZatcaError>;
};

class Error : public VariantError<ErrorRecords> {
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

  // Implicit from each wrapped type (and from what converts to one, such as a
  // DecimalError::Kind).
  Error(config::EnvironmentParseError e) : VariantError(std::move(e)) {}      // NOLINT: implicit
  Error(DecimalError e) : VariantError(e) {}                                 // NOLINT
  Error(csr::CsrError e) : VariantError(std::move(e)) {}                     // NOLINT
  Error(InvoiceError e) : VariantError(std::move(e)) {}                      // NOLINT
  Error(invoice::SigningError e) : VariantError(std::move(e)) {}             // NOLINT
  Error(invoice::QrCodeError e) : VariantError(std::move(e)) {}              // NOLINT
  Error(xml::InvoiceXmlError e) : VariantError(std::move(e)) {}              // NOLINT
  Error(xml::ParseError e) : VariantError(std::move(e)) {}                   // NOLINT
  Error(validation::XmlValidationError e) : VariantError(std::move(e)) {}    // NOLINT
  Error(validation::ZatcaValidationError e) : VariantError(std::move(e)) {}  // NOLINT
  Error(api::ZatcaError e) : VariantError(std::move(e)) {}                   // NOLINT

  // Also implicit from one variant record of a wrapped type, e.g.
  // `Error e = csr::CsrError::KeyDecode{"..."};`.
  template <class V>
    requires(RecordOf<V, csr::CsrError> || RecordOf<V, InvoiceError> ||
             RecordOf<V, invoice::SigningError> || RecordOf<V, invoice::QrCodeError> ||
             RecordOf<V, xml::ParseError> || RecordOf<V, validation::XmlValidationError> ||
             RecordOf<V, api::ZatcaError>)
  Error(V&& record) : VariantError(wrap(std::forward<V>(record))) {}  // NOLINT: implicit by design

  // The C error code, 1 to 10; never 0.
  std::uint32_t kind() const noexcept;

  // Display text: the wrapped error's own text (for Validation its message), as UTF-8.
  std::string to_string() const;

  // Compact JSON details with sorted keys and a "type" key.
  std::string details_json() const;

  // Which error type is wrapped.
  Kind wrapped_kind() const noexcept { return static_cast<Kind>(index()); }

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
};

}  // namespace zerqana
