// The reader of signed invoice documents: a signed document in, a SignedInvoice out.
//
// The invoice is read by the finalized-invoice reader (rebuilt through the builder, totals
// compared); the signing texts are taken from the QR code (tags 6 to 9) and from the
// signature (signing time, certificate digest, issuer, serial, signed-properties digest) as
// the document has them. Nothing is verified here: that is the integrity checks' business.
// The record's QR text is then rebuilt from the invoice record, so it equals the embedded
// one only for a document this library wrote from the same values.
//
// Failures, in the order they are checked (ParseError):
//   loading                     Xml, the loader error's debug form
//   the invoice                 the finalized reader's error
//   QR reference absent/blank   MissingField "QR"
//   QR not strict base64        InvalidValue "QR", "InvalidEncoding" or "InvalidLength"
//   QR fields                   InvalidValue "QR", "truncated TLV header" / "truncated TLV" /
//                               "duplicate TLV tag {n}"
//   tags 6, 7, 8                MissingField "QR tag 6 (invoice hash)", "QR tag 7 (signature)",
//                               "QR tag 8 (public key)" (6 and 7 also when not UTF-8)
//   signing time                MissingField "SigningTime", or InvalidValue "SigningTime",
//                               "{text} (ParseError(Fault))"
//   signature texts             MissingField "CertDigest", "IssuerName", "SerialNumber",
//                               "SignedPropertiesDigest"
//   QR assembly                 QrCode with the QrCodeError
//
// Thread safety: pure functions.
#pragma once

#include <string_view>

#include "invoice/sign/signed_invoice.h"
#include "invoice/xml/parse/parse_error.h"
#include "result.h"

namespace zerqana::sign {

// Reads a signed document; the record's XML is an exact copy of `text`.
Result<SignedInvoice, xml::ParseError> parse_signed_invoice_xml(std::string_view text);

// Reads at most one byte more than the document limit from the file at `path`, then reads
// the text as parse_signed_invoice_xml does. A longer file fails as an oversized text does,
// without being read to its end; a file that cannot be read, or is not UTF-8, is
// ParseError::Io with the path and the system's error text.
Result<SignedInvoice, xml::ParseError> parse_signed_invoice_file(std::string_view path);

}  // namespace zerqana::sign
