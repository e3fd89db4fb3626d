// SigningError: the failure of every signing operation.
//
// Six variants, numbered 0 to 5 in declaration order:
//   Signing       a message          "Signing error: {message}"
//   Xml           a Diagnostic       "XML signing error: {message}"
//   InvalidInput  a Diagnostic       "invalid signing input: {message}"
//   InvoiceXml    an InvoiceXmlError shown unchanged
//   Invoice       an InvoiceError    shown unchanged
//   Qr            a QrCodeError      shown unchanged
// Codes 5, 4, 1, 4 and, for the last two, the code of the wrapped error; details "signing" (message details), "signing_xml" and "signing_input"
// (diagnostics details), "xml_serialize", or the wrapped error's own details.
//
// Thread safety: plain values.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <variant>

#include <nlohmann/json_fwd.hpp>

#include "error/diagnostic.h"
#include "error/variant_error.h"
#include "invoice/invoice_error.h"
#include "invoice/qr/qr_error.h"
#include "invoice/xml/invoice_xml_error.h"

namespace zerqana::invoice {

struct SigningErrorRecords {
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
};

class SigningError : public VariantError<SigningErrorRecords> {
 public:
  using VariantError::VariantError;
  SigningError(xml::InvoiceXmlError error) : VariantError(InvoiceXml{std::move(error)}) {}  // NOLINT
  SigningError(InvoiceError error) : VariantError(Invoice{std::move(error)}) {}            // NOLINT
  SigningError(QrCodeError error) : VariantError(Qr{std::move(error)}) {}                  // NOLINT

  std::string to_string() const;
  std::uint32_t code() const noexcept;
  nlohmann::json details() const;
};

}  // namespace zerqana::invoice
