// QrPayload: the nine values of the authority's QR code, and their encoding.
//
// Tags 1 to 5 (seller name, seller VAT number, issue timestamp, total with VAT, VAT total)
// come from the invoice, either read from an unsigned invoice document (`from_xml`, used
// when raw XML is signed) or taken from the invoice record (`from_invoice`). Tags 6 to 9
// (invoice hash, signature, public key, certificate signature) are added by
// `with_signing_parts` once the signature exists.
//
// `encode` writes the fields in tag order as TLV (tlv.h) and gives the base64 text. Tags 6
// and 7 carry the ASCII bytes of their base64 texts as they are; tags 8 and 9 carry bytes
// (the signer and the document reader hold them as bytes, so nothing is decoded here). Tag 9
// is best effort: a certificate signature of 256 bytes or more is left out without failing,
// so an odd certificate never stops an invoice from being signed. Every other value of 256
// bytes or more, or a text over 700 characters, is a QrCodeError.
//
// Thread safety: plain values; the functions keep no state.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "invoice/finalized_invoice.h"
#include "invoice/qr/qr_error.h"
#include "invoice/xml/document.h"
#include "result.h"

namespace zerqana::qr {

using invoice::QrCodeError;

struct QrPayload {
  std::string seller_name;     // tag 1
  std::string seller_vat;      // tag 2
  std::string timestamp;       // tag 3, issue date "T" issue time, e.g. 2024-01-31T10:20:30
  std::string total_with_vat;  // tag 4, decimal text
  std::string total_vat;       // tag 5, decimal text
  std::optional<std::string> invoice_hash;           // tag 6, base64 text
  std::optional<std::string> signature;              // tag 7, base64 text
  std::optional<std::vector<std::uint8_t>> public_key;             // tag 8, the DER SubjectPublicKeyInfo
  std::optional<std::vector<std::uint8_t>> certificate_signature;  // tag 9, the certificate's signature

  // Reads tags 1 to 5 from an invoice document loaded under the standard limits:
  //   seller name     AccountingSupplierParty/Party/PartyLegalEntity/RegistrationName, untrimmed
  //   seller VAT      AccountingSupplierParty/Party/PartyTaxScheme/CompanyID, trimmed
  //   timestamp       IssueDate "T" IssueTime, each trimmed
  //   total with VAT  LegalMonetaryTotal/PayableAmount (the amount due), trimmed
  //   total VAT       the first TaxTotal's TaxAmount, trimmed
  // Amounts are taken as written. Failures are QrCodeError::Xml: the loader's display text,
  // or "Missing {label} in invoice XML" / "Empty {label} in invoice XML" for the first
  // value, in the order above, that is absent or blank.
  static Result<QrPayload, QrCodeError> from_xml(std::string_view xml);
  // The same over a tree already loaded from the text under the standard limits.
  static Result<QrPayload, QrCodeError> from_document(const xml::Document& doc);

  // The texts of the six elements from_document reads (absent: no such element), as a
  // reader loads them.
  struct DocumentTexts {
    std::optional<std::string> seller_name;
    std::optional<std::string> seller_vat;
    std::optional<std::string> issue_date;
    std::optional<std::string> issue_time;
    std::optional<std::string> total_with_vat;
    std::optional<std::string> total_vat;
  };
  // Tags 1 to 5 from those texts, trimmed and checked as from_document does (from_document
  // is this over the texts of the loaded tree), for a caller that knows the texts without
  // loading the document.
  static Result<QrPayload, QrCodeError> from_document_texts(DocumentTexts texts);

  // Tags 1 to 5 from the invoice record: the seller name unchanged, the seller VAT number
  // trimmed, the issue timestamp without its zone letter, and the payable amount and the
  // VAT total with exactly two fraction digits. QrCodeError::MissingSellerName or
  // MissingSellerVat when the name or the VAT number is blank.
  static Result<QrPayload, QrCodeError> from_invoice(const invoice::FinalizedInvoice& invoice);

  // The payload with tags 6 to 9 set (an absent certificate signature leaves tag 9 absent).
  QrPayload with_signing_parts(std::string invoice_hash_text, std::string signature_text,
                               std::vector<std::uint8_t> public_key_der,
                               std::optional<std::vector<std::uint8_t>> certificate_signature_bytes) &&;

  // The base64 QR text.
  Result<std::string, QrCodeError> encode() const;

  friend bool operator==(const QrPayload&, const QrPayload&) = default;
};

// A value read from an invoice document: `found` with Unicode white space removed at both
// ends when `trim` is set. Absent gives "Missing {label} in invoice XML"; a value that is
// blank (empty after trimming, whether or not `trim` is set) "Empty {label} in invoice XML".
Result<std::string, std::string> required_value(std::optional<std::string> found, std::string_view label,
                                                bool trim);

}  // namespace zerqana::qr
