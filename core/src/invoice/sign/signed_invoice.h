// SignedInvoice: one signed invoice, the record that the signer's C class hands out and the
// API client reads.
//
// It holds the finalized invoice it was made from, the nine signing texts, the QR text and
// the complete signed document. It comes from signing a finalized invoice (`sign_invoice`)
// or from reading a signed document back (signed_invoice_reader.h); both end in
// `sign_with_bundle`, which rebuilds the QR text from the invoice record (seller name as
// stored, seller VAT number trimmed, issue timestamp without its zone letter, totals with two
// decimals) and the signing texts.
//
// `sign_invoice` writes the invoice with two-space indentation and, in the same pass, the
// digest input its invoice hash is taken over and the signing record (invoice_xml.h), so
// the text is signed without being loaded (sign_written_bundle; only the signed output is
// loaded, by the post-condition). It then requires the QR text rebuilt from the invoice
// record to equal the one embedded in the signed document: a caller prints the record's QR
// code, and it must be the one that was signed.
//
// Failures: the writer's error as SigningError::InvoiceXml; the signing procedure's errors
// unchanged; a QR assembly failure as SigningError::Qr; a rebuilt QR text that differs from
// the embedded one as SigningError::Signing with kQrMismatch.
//
// Thread safety: immutable once assembled; may be read from any thread while nobody uses it
// up with `into_xml`. Each thread keeps the buffers `sign_invoice` writes unsigned texts
// and signed documents into, emptied between calls, within its budget of kept memory
// (kept_memory.h): a signed record that goes hands its document's text to the thread that
// destroys it, for that thread's next signing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "invoice/finalized_invoice.h"
#include "invoice/qr/qr_error.h"
#include "invoice/sign/invoice_signer.h"
#include "invoice/sign/signed_properties.h"
#include "invoice/sign/signing_procedure.h"
#include "invoice/sign/signing_error.h"
#include "result.h"

namespace zerqana::sign {

inline constexpr std::string_view kQrMismatch =
    "QR code rebuilt from the invoice differs from the QR code of the signed document";

class SignedInvoice {
 public:
  SignedInvoice(SignedInvoice&&) noexcept = default;
  SignedInvoice& operator=(SignedInvoice&&) noexcept = default;
  // The document's text goes to the thread's kept signed text, for the next signing.
  ~SignedInvoice();

  const invoice::FinalizedInvoice& invoice() const noexcept { return invoice_; }
  const SignedProperties& properties() const noexcept { return properties_; }
  // The base64 QR text rebuilt from the invoice record and the signing texts.
  const std::string& qr_code() const noexcept { return qr_code_; }
  const std::string& xml() const noexcept { return xml_; }

  // The invoice hash recomputed from the invoice part (written again as UBL, not the stored
  // `properties().invoice_hash`); the two can differ for a document written elsewhere.
  Result<std::string, invoice::SigningError> hash_base64() const;
  // Standard padded base64 of the signed document's UTF-8 bytes.
  std::string to_xml_base64() const;
  // Uses the record up and hands out the signed document.
  std::string into_xml() && { return std::move(xml_); }

 private:
  friend Result<SignedInvoice, invoice::QrCodeError> sign_with_bundle(
      invoice::FinalizedInvoice invoice, SignedProperties properties, std::vector<std::uint8_t> public_key_der,
      std::optional<std::vector<std::uint8_t>> certificate_signature, std::string xml);
  SignedInvoice(invoice::FinalizedInvoice invoice, SignedProperties properties, std::string qr_code, std::string xml)
      : invoice_(std::move(invoice)),
        properties_(std::move(properties)),
        qr_code_(std::move(qr_code)),
        xml_(std::move(xml)) {}

  invoice::FinalizedInvoice invoice_;
  SignedProperties properties_;
  std::string qr_code_;
  std::string xml_;
};

// Assembles the record, rebuilding its QR text from the invoice record, `properties` (tags 6
// and 7) and the bytes of tags 8 and 9: the DER SubjectPublicKeyInfo and the certificate's
// signature, which `properties` holds in base64 (absent: no tag 9).
// QrCodeError::MissingSellerName / MissingSellerVat for a blank seller name or VAT number,
// ValueTooLong / EncodedTooLong for an oversized QR code. Uses its inputs up.
Result<SignedInvoice, invoice::QrCodeError> sign_with_bundle(invoice::FinalizedInvoice invoice,
                                                             SignedProperties properties,
                                                             std::vector<std::uint8_t> public_key_der,
                                                             std::optional<std::vector<std::uint8_t>> certificate_signature,
                                                             std::string xml);

// Signs a finalized invoice, which is used up in every outcome. `hooks.after_write` sees the
// written invoice text before it is signed (a test seam).
Result<SignedInvoice, invoice::SigningError> sign_invoice(invoice::FinalizedInvoice invoice,
                                                          const InvoiceSigner& signer,
                                                          const SigningHooks& hooks = {});

}  // namespace zerqana::sign
