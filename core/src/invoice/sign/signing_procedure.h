// The signing procedure: an unsigned (or already signed) UBL invoice text in, the signed
// document out.
//
// `sign_xml_bundle` loads the text once under the standard limits, checks that the signer's
// certificate carries its key (worked out when the signer was made), checks any signing
// structures the document already holds (only this library's own shape is accepted, and an
// existing signature must be an unfilled template or one made with the same certificate)
// and fixes the signing time: the one an existing signature carries, so signing again keeps
// it, else the document's IssueDate "T" IssueTime. The issue date and time are checked on
// every signing, as the invoice reader checks them and in their exact forms ("YYYY-MM-DD",
// "HH:MM:SS"), so that nothing is signed that cannot be read back or fails its own QR check.
// Then it computes the invoice hash, the ECDSA signature and the signed properties (the
// certificate's values were worked out with the signer), builds the QR code from the
// document's fields and the signing values, renders the templates, splices them into the
// text, loads the result and re-verifies it with the signing post-condition before handing
// it out. `sign_written_bundle` does the same for a text the library wrote, from what the
// writer recorded instead of a load of the text.
//
// Nothing reads a clock or a random source: one signer and one input text always give the
// same bytes. Every failure is a SigningError whose diagnostic carries only its message;
// nothing partial is returned.
//
//   loading                    Xml           the loader's display text
//   key and certificate        InvalidInput  public-key decoding text, or
//                                            "private key does not match signing certificate"
//   existing structures        InvalidInput  the recogniser's text, or one of kIncomplete...
//   signing time               InvalidInput  one of kMultipleSigningTimes...
//   invoice hash               Xml           the digest-input text
//   signature values           Signing / InvalidInput (see signature_values.h)
//   QR code                    Qr            the QrCodeError
//   splicing                   InvalidInput  the splicer's text
//   post-condition             Xml           "signing postcondition: ..." or the loader's text
//
// Thread safety: the signer is only read, so one signer may sign on several threads at once.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "invoice/sign/invoice_signer.h"
#include "invoice/sign/signed_properties.h"
#include "invoice/sign/signing_error.h"
#include "result.h"

namespace zerqana::xml {
struct SigningRecord;  // invoice_xml.h
}  // namespace zerqana::xml

namespace zerqana::sign {

namespace msg {
inline constexpr std::string_view kKeyMismatch = "private key does not match signing certificate";
inline constexpr std::string_view kIncompleteSignature = "incomplete owned signature";
inline constexpr std::string_view kCertificateCount = "expected one owned signing certificate";
inline constexpr std::string_view kNoCertificate = "populated signature has no signing certificate";
inline constexpr std::string_view kIncompleteMaterial = "populated certificate has incomplete signature material";
inline constexpr std::string_view kMalformedCertificate = "malformed owned certificate";
inline constexpr std::string_view kOtherCertificate = "existing signature uses a different certificate";
inline constexpr std::string_view kMultipleSigningTimes = "multiple owned signing times";
inline constexpr std::string_view kInvalidSigningTime = "Invalid signing time";
inline constexpr std::string_view kAmbiguous = "ambiguous repeated signing structure";
inline constexpr std::string_view kMissingIssueDate = "missing issue date";
inline constexpr std::string_view kMissingIssueTime = "missing issue time";
inline constexpr std::string_view kInvalidIssueDate = "invalid issue date";
inline constexpr std::string_view kInvalidIssueTime = "invalid issue time";
}  // namespace msg

// The signing time form: no fraction, no zone.
inline constexpr std::string_view kSigningTimeFormat = "%Y-%m-%dT%H:%M:%S";

// What one signing produced: the record of the values placed, the QR text embedded in the
// document, and the signed document.
struct SignedBundle {
  SignedProperties properties;
  std::string qr_code;
  std::string xml;
};

// Test seams, empty in production. `after_write` sees the text written from a finalized
// invoice before it is signed (signed_invoice.h); `after_splice` sees the spliced text before
// the post-condition checks it, so a test can corrupt either and watch signing fail.
struct SigningHooks {
  std::function<void(std::string&)> after_write;
  std::function<void(std::string&)> after_splice;
};

// The record and the signed text.
Result<SignedBundle, invoice::SigningError> sign_xml_bundle(const InvoiceSigner& signer, std::string_view xml,
                                                            const SigningHooks& hooks = {});

// The same for a text this library wrote, given what the writer recorded beside it: the
// signing record and the invoice hash of its digest input (invoice_xml.h). Nothing is
// loaded but the signed output, which the post-condition checks as always (it recomputes
// the invoice hash); the key check, the issue timestamp check, the QR values and the
// splice work from the record. The result, failures included, is the one sign_xml_bundle
// gives for the same text.
Result<SignedBundle, invoice::SigningError> sign_written_bundle(const InvoiceSigner& signer, std::string_view xml,
                                                                const xml::SigningRecord& record,
                                                                std::string invoice_hash,
                                                                const SigningHooks& hooks = {});

// The signed text alone; failures as sign_xml_bundle.
Result<std::string, invoice::SigningError> sign_xml(const InvoiceSigner& signer, std::string_view xml);

}  // namespace zerqana::sign
