// SigningError: the failure of every signing operation.
//
// Six variants, numbered 0 to 5 in declaration order:
//   Signing       a message          "Signing error: {message}"
//   Xml           a Diagnostic       "XML signing error: {message}"
//   InvalidInput  a Diagnostic       "invalid signing input: {message}"
//   InvoiceXml    an InvoiceXmlError shown unchanged
//   Invoice       an InvoiceError    shown unchanged
//   Qr            a QrCodeError      shown unchanged
// The umbrella Error gives the codes 5, 4, 1, 4 and, for the last two, the code of the
// wrapped error; details "signing" (message details), "signing_xml" and "signing_input"
// (diagnostics details), "xml_serialize", or the wrapped error's own details.
//
// Thread safety: plain values.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <variant>

#include "error/alternative.h"
#include "error/diagnostic.h"
#include "error/invoice_error.h"
#include "invoice/qr_error.h"
#include "invoice/xml/invoice_xml_error.h"

namespace zerqana::invoice {

class SigningError {
 public:
  struct Signing {
    std::string message;
    friend bool operator==(const Signing&, const Signing&) = default;
  };
  struct Xml {
    Diagnostic diagnostic;
    friend bool operator==(const Xml&, const Xml&) = default;
  };
  struct InvalidInput {
    Diagnostic diagnostic;
    friend bool operator==(const InvalidInput&, const InvalidInput&) = default;
  };
  struct InvoiceXml {
    xml::InvoiceXmlError error;
    friend bool operator==(const InvoiceXml&, const InvoiceXml&) = default;
  };
  struct Invoice {
    InvoiceError error;
    friend bool operator==(const Invoice&, const Invoice&) = default;
  };
  struct Qr {
    QrCodeError error;
    friend bool operator==(const Qr&, const Qr&) = default;
  };

  using Value = std::variant<Signing, Xml, InvalidInput, InvoiceXml, Invoice, Qr>;

  template <detail::Alternative<Value> V>
  SigningError(V&& variant) : value_(std::forward<V>(variant)) {}  // NOLINT: implicit by design
  SigningError(xml::InvoiceXmlError error) : value_(InvoiceXml{std::move(error)}) {}  // NOLINT
  SigningError(InvoiceError error) : value_(Invoice{std::move(error)}) {}            // NOLINT
  SigningError(QrCodeError error) : value_(Qr{std::move(error)}) {}                  // NOLINT

  const Value& value() const noexcept { return value_; }
  // Variant number, 0 to 5.
  std::size_t index() const noexcept { return value_.index(); }
  template <class V>
  const V* get_if() const noexcept { return std::get_if<V>(&value_); }

  std::string to_string() const;

  friend bool operator==(const SigningError&, const SigningError&) = default;

 private:
  Value value_;
};

}  // namespace zerqana::invoice
