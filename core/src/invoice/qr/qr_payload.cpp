// QR values from an invoice document or record, and their TLV encoding; see qr_payload.h.
#include "invoice/qr/qr_payload.h"


#include "invoice/qr/tlv.h"
#include "text/unicode_text.h"
#include "invoice/xml/lexical.h"
#include "invoice/xml/nav.h"

namespace zerqana::qr {
namespace {

namespace ns = xml::ns;
using xml::nav::Element;

// Both load failures and missing or blank values are reported as the Xml record, so they carry the
// XML failure code rather than invalid argument.
QrCodeError xml_error(std::string message) { return QrCodeError(QrCodeError::Xml{std::move(message)}); }

// This is the common prefix of the seller name and seller VAT paths in kDocumentValues.
Element seller_party(const Element& root) {
  return root.child(ns::kCac, "AccountingSupplierParty").child(ns::kCac, "Party");
}

// One value of the document: where it is, what the messages call it, whether it is trimmed.
struct DocumentValue {
  // A plain function pointer lets the captureless lambdas in the constexpr table below convert to
  // it.
  Element (*locate)(const Element& root);
  std::string_view label;
  // This is false only for the seller name, which is kept exactly as written. required_value still
  // rejects a name that is blank after trimming.
  bool trim;
};

// In reading order; the first absent or blank value is the one reported.
constexpr DocumentValue kDocumentValues[] = {
    {[](const Element& r) {
       return seller_party(r).child(ns::kCac, "PartyLegalEntity").child(ns::kCbc, "RegistrationName");
     },
     "seller name", false},
    {[](const Element& r) { return seller_party(r).child(ns::kCac, "PartyTaxScheme").child(ns::kCbc, "CompanyID"); },
     "seller VAT", true},
    {[](const Element& r) { return r.child(ns::kCbc, "IssueDate"); }, "issue date", true},
    {[](const Element& r) { return r.child(ns::kCbc, "IssueTime"); }, "issue time", true},
    // Tag 4 is the amount due, as the authority's own documents carry it: with a prepaid
    // amount or a rounding adjustment it differs from TaxInclusiveAmount.
    {[](const Element& r) { return r.child(ns::kCac, "LegalMonetaryTotal").child(ns::kCbc, "PayableAmount"); },
     "total with VAT", true},
    // Only the first TaxTotal counts: a later one with an amount does not stand in for it.
    {[](const Element& r) { return r.child(ns::kCac, "TaxTotal").child(ns::kCbc, "TaxAmount"); }, "total VAT",
     true},
};
// The enumerators index kDocumentValues, kTextOf and the values array in from_document_texts. The
// static_asserts check only that there are six entries, not that the three lists are in the same
// order.
enum ValueIndex { kSellerName, kSellerVat, kIssueDate, kIssueTime, kTotalWithVat, kTotalVat, kValueCount };
static_assert(std::size(kDocumentValues) == kValueCount);

// Where each value of kDocumentValues is kept among the document's texts.
using DocumentTexts = QrPayload::DocumentTexts;
// These are pointers to members, in the same order as kDocumentValues. This lets both readers loop
// over the six texts instead of naming each field.
constexpr std::optional<std::string> DocumentTexts::* kTextOf[] = {
    &DocumentTexts::seller_name, &DocumentTexts::seller_vat,     &DocumentTexts::issue_date,
    &DocumentTexts::issue_time,  &DocumentTexts::total_with_vat, &DocumentTexts::total_vat,
};
static_assert(std::size(kTextOf) == kValueCount);

constexpr std::uint16_t kTwoFractionDigits = 2;

}  // namespace

// An absent value fails before any trimming. Trimming copies the trimmed view, while untrimmed
// text is moved through unchanged. Blankness is checked after either path: " 300000000000003 "
// with trim gives "300000000000003", and an absent value gives "Missing seller VAT in invoice
// XML".
Result<std::string, std::string> required_value(std::optional<std::string> found, std::string_view label,
                                                bool trim) {
  if (!found) return Err("Missing " + std::string(label) + " in invoice XML");
  std::string value = trim ? std::string(text::trim_whitespace(*found)) : std::move(*found);
  if (text::is_blank(value)) return Err("Empty " + std::string(label) + " in invoice XML");
  return value;
}

Result<QrPayload, QrCodeError> QrPayload::from_xml(std::string_view text) {
  // The loader's own display text becomes the Xml message, so a parse or limit failure stops the
  // read before any element is looked up.
  auto doc = xml::lexical::document_with_limits(text, xml::XmlLimits::standard());
  if (!doc) return Err(xml_error(doc.error().to_string()));
  return from_document(*doc);
}

Result<QrPayload, QrCodeError> QrPayload::from_document(const xml::Document& doc) {
  const Element root = Element::invoice(doc);
  DocumentTexts texts;
  // All six texts are collected before any is checked, so the failure reported depends only on the
  // table order and not on where the elements appear in the document.
  for (std::size_t i = 0; i < kValueCount; ++i) {
    texts.*kTextOf[i] = xml::nav::content(kDocumentValues[i].locate(root));
  }
  return from_document_texts(std::move(texts));
}

Result<QrPayload, QrCodeError> QrPayload::from_document_texts(DocumentTexts texts) {
  std::string values[kValueCount];
  for (std::size_t i = 0; i < kValueCount; ++i) {
    const DocumentValue& v = kDocumentValues[i];
    auto value = required_value(std::move(texts.*kTextOf[i]), v.label, v.trim);
    // The first failing value in table order returns at once. With both the VAT number and the
    // issue date missing, the caller sees "Missing seller VAT in invoice XML".
    if (!value) return Err(xml_error(std::move(value).error()));
    values[i] = std::move(*value);
  }

  QrPayload payload;
  payload.seller_name = std::move(values[kSellerName]);
  payload.seller_vat = std::move(values[kSellerVat]);
  // The parts are joined without checking their format: "2024-01-31" and "10:20:30" give
  // "2024-01-31T10:20:30".
  payload.timestamp = values[kIssueDate] + "T" + values[kIssueTime];
  payload.total_with_vat = std::move(values[kTotalWithVat]);
  payload.total_vat = std::move(values[kTotalVat]);
  return payload;
}

// The name is only tested for blankness and is then copied unchanged. The VAT number is trimmed
// first and stored trimmed.
Result<QrPayload, QrCodeError> QrPayload::from_invoice(const invoice::FinalizedInvoice& invoice) {
  const auto& seller = invoice.data().seller;
  if (text::is_blank(seller.name())) return Err(QrCodeError(QrCodeError::MissingSellerName{}));
  const std::string_view vat = text::trim_whitespace(seller.vat_id().as_str());
  if (vat.empty()) return Err(QrCodeError(QrCodeError::MissingSellerVat{}));

  const auto& issued = invoice.data().issue_datetime;
  QrPayload payload;
  payload.seller_name = seller.name();
  payload.seller_vat = std::string(vat);
  payload.timestamp = std::string(issued.date_str()) + "T" + std::string(issued.time_str());
  // Unlike from_document, which keeps amounts as written, the record's amounts are rendered with
  // two fraction digits here.
  payload.total_with_vat = invoice.totals().payable_amount.to_fixed(kTwoFractionDigits);
  payload.total_vat = invoice.totals().tax_amount.to_fixed(kTwoFractionDigits);
  return payload;
}

// Being &&-qualified, this is called on a temporary or a std::move'd payload. It overwrites tags 6
// to 9 in place and moves the whole payload out, leaving the source moved-from.
QrPayload QrPayload::with_signing_parts(std::string invoice_hash_text, std::string signature_text,
                                        std::vector<std::uint8_t> public_key_der,
                                        std::optional<std::vector<std::uint8_t>> certificate_signature_bytes) && {
  invoice_hash = std::move(invoice_hash_text);
  signature = std::move(signature_text);
  public_key = std::move(public_key_der);
  certificate_signature = std::move(certificate_signature_bytes);
  return std::move(*this);
}

Result<std::string, QrCodeError> QrPayload::encode() const {
  TlvBuilder tlv;
  // Pointers avoid copying the five strings. The array order fixes the write order, tags 1 to 5.
  const std::pair<std::uint8_t, const std::string*> required[] = {
      {tag::kSellerName, &seller_name}, {tag::kSellerVat, &seller_vat},   {tag::kTimestamp, &timestamp},
      {tag::kTotalWithVat, &total_with_vat}, {tag::kTotalVat, &total_vat},
  };
  // The first value over 255 bytes stops encoding with that field's ValueTooLong. Tags 6 to 8
  // below follow the same rule, but only when set.
  for (const auto& [t, value] : required) {
    if (auto pushed = tlv.push_str(t, *value); !pushed) return Err(std::move(pushed).error());
  }
  if (invoice_hash) {
    if (auto pushed = tlv.push_str(tag::kInvoiceHash, *invoice_hash); !pushed) return Err(std::move(pushed).error());
  }
  if (signature) {
    if (auto pushed = tlv.push_str(tag::kSignature, *signature); !pushed) return Err(std::move(pushed).error());
  }
  if (public_key) {
    if (auto pushed = tlv.push_bytes(tag::kPublicKey, *public_key); !pushed) return Err(std::move(pushed).error());
  }
  if (certificate_signature) {
    // Deliberately ignored: an oversized certificate signature is left out, not an error.
    (void)tlv.push_bytes(tag::kCertificateSignature, *certificate_signature);
  }
  // The encoded-length limit of 700 characters is checked only here, over all fields together.
  return std::move(tlv).finish();
}

}  // namespace zerqana::qr
