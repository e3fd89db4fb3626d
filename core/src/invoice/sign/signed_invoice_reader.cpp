// The signed-document reader; see signed_invoice_reader.h.
#include "invoice/sign/signed_invoice_reader.h"

#include <optional>
#include <string>
#include <utility>

#include "crypto/base64.h"
#include "invoice/datetime.h"
#include "invoice/qr/tlv.h"
#include "invoice/sign/signing_procedure.h"
#include "invoice/xml/lexical.h"
#include "invoice/xml/nav.h"
#include "invoice/xml/parse/document_file.h"
#include "invoice/xml/parse/field_readers.h"
#include "invoice/xml/parse/finalized_reader.h"
#include "invoice/xml/profile.h"

namespace zerqana::sign {
namespace {

using xml::ParseError;
namespace nav = xml::nav;
namespace ns = xml::ns;
namespace parse = xml::parse;

// Field labels of the reader's errors.
namespace label {
// The QR label is the profile's own document-reference id, so a missing or malformed QR error
// names the same id the reader looks the reference up by.
inline constexpr std::string_view kQr = xml::profile::kQrId;
inline constexpr std::string_view kInvoiceHashTag = "QR tag 6 (invoice hash)";
inline constexpr std::string_view kSignatureTag = "QR tag 7 (signature)";
inline constexpr std::string_view kPublicKeyTag = "QR tag 8 (public key)";
inline constexpr std::string_view kSigningTime = "SigningTime";
inline constexpr std::string_view kCertDigest = "CertDigest";
inline constexpr std::string_view kIssuerName = "IssuerName";
inline constexpr std::string_view kSerialNumber = "SerialNumber";
inline constexpr std::string_view kSignedPropertiesDigest = "SignedPropertiesDigest";
}  // namespace label

// MissingField carries only the field label; InvalidValue below also carries the offending value
// or the reason it was refused.
ParseError missing(std::string_view field) { return ParseError(ParseError::MissingField{std::string(field)}); }
ParseError invalid(std::string_view field, std::string value) {
  return ParseError(ParseError::InvalidValue{std::string(field), std::move(value)});
}

// The value of `tag` as UTF-8 text; none when the tag is missing or not UTF-8.
std::optional<std::string> tag_text(const qr::TlvFields& fields, std::uint8_t tag) {
  const auto value = fields.get(tag);
  if (!value) return std::nullopt;
  // A tag that is present but not UTF-8 also gives none here, so the caller reports it with the
  // same missing-field error as an absent tag.
  return parse::bytes_to_string(
      std::string_view(reinterpret_cast<const char*>(value->data()), value->size()));
}

}  // namespace

Result<SignedInvoice, ParseError> parse_signed_invoice_xml(std::string_view text) {
  // The loader's error keeps only its debug form, wrapped as ParseError::Xml.
  auto loaded = xml::lexical::document_with_limits(text, xml::XmlLimits::standard());
  if (!loaded) return Err(ParseError(ParseError::Xml{loaded.error().debug_string()}));
  const xml::Document& doc = *loaded;

  // The invoice is read before anything of the signature, so an invoice error is reported ahead of
  // any QR or signature error.
  ZQ_ASSIGN_OR_RETURN(auto invoice, parse::parse_finalized_invoice_doc(doc));

  const nav::Element root = nav::Element::invoice(doc);

  // The QR code: tags 6 to 9 carry the signing texts.
  const auto qr_text = parse::text_optional(nav::content(nav::document_reference(root, xml::profile::kQrId)
                                                             .child(ns::kCac, "Attachment")
                                                             .child(ns::kCbc, "EmbeddedDocumentBinaryObject")));
  // text_optional gives none for an absent reference and for a blank one, so both fail as a
  // missing "QR".
  if (!qr_text) return Err(missing(label::kQr));
  auto qr_bytes = crypto::base64_decode(*qr_text);
  if (!qr_bytes) return Err(invalid(label::kQr, std::string(crypto::to_string(qr_bytes.error()))));
  // split_tlv's error text (truncated header, truncated value, duplicate tag) becomes the
  // InvalidValue's value.
  auto fields = qr::split_tlv(*qr_bytes);
  if (!fields) return Err(invalid(label::kQr, std::move(fields).error()));

  auto invoice_hash = tag_text(*fields, qr::tag::kInvoiceHash);
  if (!invoice_hash) return Err(missing(label::kInvoiceHashTag));
  auto signature = tag_text(*fields, qr::tag::kSignature);
  if (!signature) return Err(missing(label::kSignatureTag));
  // Tag 8 is kept as raw DER bytes rather than text: it is base64-encoded for the properties and
  // also handed raw to sign_with_bundle.
  const auto public_key = fields->get(qr::tag::kPublicKey);
  if (!public_key) return Err(missing(label::kPublicKeyTag));
  std::optional<std::vector<std::uint8_t>> key_signature;
  // Tag 9 is optional; when absent, both the properties' key signature and the rebuilt QR text
  // lack it.
  if (const auto tag9 = fields->get(qr::tag::kCertificateSignature)) key_signature.emplace(tag9->begin(), tag9->end());

  // The signature's own texts.
  const nav::Element signature_element = nav::signature(root);
  const auto signing_time_text =
      parse::text_optional(nav::content(signature_element.child(ns::kDs, "Object")
                                            .child(ns::kXades, "QualifyingProperties")
                                            .child(ns::kXades, "SignedProperties")
                                            .child(ns::kXades, "SignedSignatureProperties")
                                            .child(ns::kXades, "SigningTime")));
  if (!signing_time_text) return Err(missing(label::kSigningTime));
  // The signing time is parsed here and written again in the same format when the properties are
  // filled, so the record keeps the formatted parse rather than the document's raw text.
  auto signing_time = invoice::parse_datetime(*signing_time_text, kSigningTimeFormat);
  if (!signing_time) return Err(parse::signing_time_error(*signing_time_text, signing_time.error()));

  const nav::Element signature_properties =
      nav::signed_properties(root).child(ns::kXades, "SignedSignatureProperties");
  const nav::Element cert = signature_properties.child(ns::kXades, "SigningCertificate").child(ns::kXades, "Cert");
  ZQ_ASSIGN_OR_RETURN(
      auto cert_hash,
      parse::text_required(nav::content(cert.child(ns::kXades, "CertDigest").child(ns::kDs, "DigestValue")),
                           label::kCertDigest));
  const nav::Element issuer_serial = cert.child(ns::kXades, "IssuerSerial");
  ZQ_ASSIGN_OR_RETURN(auto issuer, parse::text_required(nav::content(issuer_serial.child(ns::kDs, "X509IssuerName")),
                                                        label::kIssuerName));
  ZQ_ASSIGN_OR_RETURN(auto serial, parse::text_required(nav::content(issuer_serial.child(ns::kDs, "X509SerialNumber")),
                                                        label::kSerialNumber));
  // Among SignedInfo's references, the signed-properties one is picked; its DigestValue becomes
  // the signed-properties hash.
  const nav::Element reference =
      parse::signed_properties_reference(signature_element.child(ns::kDs, "SignedInfo").children(ns::kDs, "Reference"));
  ZQ_ASSIGN_OR_RETURN(auto properties_hash, parse::text_required(nav::content(reference.child(ns::kDs, "DigestValue")),
                                                                 label::kSignedPropertiesDigest));

  // Tags 6 and 7 are stored as the UTF-8 text found in the QR code; the raw bytes of tags 8 and 9
  // are re-encoded to base64.
  SignedProperties properties{
      .invoice_hash = std::move(*invoice_hash),
      .signature = std::move(*signature),
      .public_key = crypto::base64_encode(*public_key),
      .issuer = std::move(issuer),
      .serial = std::move(serial),
      .cert_hash = std::move(cert_hash),
      .signed_props_hash = std::move(properties_hash),
      .signing_time = invoice::format_datetime(*signing_time, kSigningTimeFormat),
      .zatca_key_signature = key_signature ? std::optional(crypto::base64_encode(*key_signature)) : std::nullopt,
  };
  // The text is copied whole, so xml() is exactly the input; the QR text is rebuilt from the
  // invoice record and never compared with the embedded one here.
  auto record = sign_with_bundle(std::move(invoice), std::move(properties),
                                 std::vector<std::uint8_t>(public_key->begin(), public_key->end()),
                                 std::move(key_signature), std::string(text));
  // A QrCodeError from assembly becomes ParseError's QrCode variant.
  if (!record) return Err(ParseError(std::move(record).error()));
  return std::move(*record);
}

// File reading and its size and UTF-8 checks happen in read_document_file; its error is returned
// unchanged.
Result<SignedInvoice, ParseError> parse_signed_invoice_file(std::string_view path) {
  ZQ_ASSIGN_OR_RETURN(auto text, parse::read_document_file(path));
  return parse_signed_invoice_xml(text);
}

}  // namespace zerqana::sign
