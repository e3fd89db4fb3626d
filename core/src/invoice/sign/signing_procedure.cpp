// The signing procedure; see signing_procedure.h.
#include "invoice/sign/signing_procedure.h"

#include <algorithm>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "crypto/base64.h"
#include "invoice/datetime.h"
#include "invoice/qr/qr_payload.h"
#include "invoice/sign/signature_template.h"
#include "invoice/sign/signature_values.h"
#include "text/unicode_text.h"
#include "invoice/integrity/integrity.h"
#include "invoice/xml/canonicalize.h"
#include "invoice/xml/fragments.h"
#include "invoice/xml/lexical.h"
#include "invoice/xml/limits.h"
#include "invoice/xml/invoice_xml.h"
#include "invoice/xml/nav.h"
#include "invoice/xml/parse/field_readers.h"
#include "kept_memory.h"
#include "thread_cache.h"

namespace zerqana::sign {
namespace {

using invoice::SigningError;
namespace nav = xml::nav;
namespace ns = xml::ns;
namespace fragments = xml::fragments;

SigningError invalid_input(std::string_view message) {
  return SigningError(SigningError::InvalidInput{Diagnostic{std::string(message), {}, {}, {}, {}}});
}
SigningError xml_error(std::string_view message) {
  return SigningError(SigningError::Xml{Diagnostic{std::string(message), {}, {}, {}, {}}});
}

std::string trimmed_content(const nav::Element& element) {
  const auto text = nav::content(element);
  return text ? std::string(text::trim_whitespace(*text)) : std::string();
}

// Every element of `signature`'s subtree (the element itself excluded) with that name, in
// document order.
std::vector<nav::Element> descendants(const nav::Element& signature, std::string_view namespace_uri,
                                      std::string_view local_name) {
  std::vector<nav::Element> found;
  const xml::Document& doc = *signature.document();
  for (xml::NodeId id = signature.id() + 1; id < doc.subtree_end(signature.id()); ++id) {
    if (!doc.is_element(id)) continue;
    nav::Element e(doc, id);
    if (nav::is(e, namespace_uri, local_name)) found.push_back(e);
  }
  return found;
}

// The checks of an existing signature extension of this library's shape: an unfilled
// template, or a signature made with the same certificate.
Result<void, SigningError> check_existing_signature(const nav::Element& root,
                                                    std::span<const std::uint8_t> certificate_der) {
  const nav::Element signature = nav::signature(root);
  if (!signature) return Err(invalid_input(msg::kIncompleteSignature));

  const auto certificates = descendants(signature, ns::kDs, "X509Certificate");
  if (certificates.size() != 1) return Err(invalid_input(msg::kCertificateCount));
  std::string certificate = nav::content(certificates.front()).value_or(std::string());
  std::erase_if(certificate, [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; });

  // Every offender gives the same message, so the order of the scans does not matter.
  const auto blank = [](const nav::Element& e) { return trimmed_content(e).empty(); };
  const auto all_blank = [&](std::string_view namespace_uri, std::string_view local_name) {
    const auto found = descendants(signature, namespace_uri, local_name);
    return std::all_of(found.begin(), found.end(), blank);
  };

  if (certificate.empty()) {
    // An unfilled template: nothing of a signature may be filled in.
    const bool unfilled = all_blank(ns::kDs, "SignatureValue") && all_blank(ns::kDs, "DigestValue") &&
                          all_blank(ns::kDs, "X509IssuerName") && all_blank(ns::kDs, "X509SerialNumber") &&
                          all_blank(ns::kXades, "SigningTime");
    if (!unfilled) return Err(invalid_input(msg::kNoCertificate));
    return {};
  }

  const auto filled = [&](std::string_view local_name) {
    const auto found = descendants(signature, ns::kDs, local_name);
    return std::none_of(found.begin(), found.end(), blank);
  };
  if (!filled("DigestValue") || !filled("SignatureValue")) return Err(invalid_input(msg::kIncompleteMaterial));

  auto decoded = crypto::base64_decode(certificate);
  if (!decoded) return Err(invalid_input(msg::kMalformedCertificate));
  if (!std::ranges::equal(*decoded, certificate_der)) return Err(invalid_input(msg::kOtherCertificate));
  return {};
}

// The issue date and time texts (trimmed), checked as the invoice reader checks them and
// in the exact forms the QR timestamp is compared in ("YYYY-MM-DD", "HH:MM:SS"); otherwise
// the signed document could not be read back or would fail its own QR check. Read on every
// signing, also when an existing signature supplies the signing time.
Result<invoice::CivilDateTime, SigningError> checked_issue_timestamp(std::string_view date_text,
                                                                     std::string_view time_text) {
  auto date = invoice::parse_date(date_text, invoice::kDateFormat);
  if (!date || invoice::format_date(*date, invoice::kDateFormat) != date_text) {
    return Err(invalid_input(msg::kInvalidIssueDate));
  }
  auto time = invoice::parse_time(time_text, invoice::kTimeFormat);
  if (!time || invoice::format_time(*time, invoice::kTimeFormat) != time_text) {
    return Err(invalid_input(msg::kInvalidIssueTime));
  }
  if (!xml::parse::parse_datetime(date_text, time_text)) return Err(invalid_input(msg::kInvalidIssueDate));
  return invoice::CivilDateTime{*date, *time};
}

// The document's issue date and time, checked as above.
Result<invoice::CivilDateTime, SigningError> issue_timestamp(const nav::Element& root) {
  const nav::ChildElements dates = fragments::children(root, ns::kCbc, "IssueDate");
  const std::size_t date_count = dates.count();
  if (date_count > 1) return Err(invalid_input(msg::kAmbiguous));
  if (date_count == 0) return Err(invalid_input(msg::kMissingIssueDate));
  auto time_element = fragments::singleton(fragments::children(root, ns::kCbc, "IssueTime"));
  if (!time_element) return Err(invalid_input(time_element.error()));
  if (!*time_element) return Err(invalid_input(msg::kMissingIssueTime));
  return checked_issue_timestamp(trimmed_content(dates.first()), trimmed_content(*time_element));
}

// The signing time: the one an existing signature carries, else IssueDate "T" IssueTime.
Result<std::string, SigningError> signing_time(const nav::Element& root) {
  const nav::Element properties = nav::signature(root)
                                      .child(ns::kDs, "Object")
                                      .child(ns::kXades, "QualifyingProperties")
                                      .child(ns::kXades, "SignedProperties")
                                      .child(ns::kXades, "SignedSignatureProperties");
  const nav::Nodes times = nav::collect_elements(properties, ns::kXades, "SigningTime");
  if (times.size() > 1) return Err(invalid_input(msg::kMultipleSigningTimes));
  std::optional<std::string> kept;
  if (times.size() == 1) {
    const std::string text = trimmed_content(times[0]);
    if (!text.empty()) {
      auto parsed = invoice::parse_datetime(text, kSigningTimeFormat);
      if (!parsed) return Err(invalid_input(msg::kInvalidSigningTime));
      kept = invoice::format_datetime(*parsed, kSigningTimeFormat);
    }
  }
  ZQ_ASSIGN_OR_RETURN(auto issued, issue_timestamp(root));
  if (kept) return std::move(*kept);
  return invoice::format_datetime(issued, kSigningTimeFormat);
}

// The certificate must carry the signer's own public key (checked when the signer was made).
Result<void, SigningError> check_key(const InvoiceSigner& signer) {
  const auto& mismatch = signer.certificate_values().key_mismatch;
  if (mismatch) return Err(invalid_input(*mismatch));
  return {};
}

// What one signing writes only for itself: each thread keeps these buffers, with their
// capacity, from one signing to the next.
struct PropertiesText;
std::string& kept_properties_text() { return ThreadCache<std::string, PropertiesText>::get(); }
fragments::SigningFragments& kept_rendered() { return ThreadCache<fragments::SigningFragments>::get(); }

// Steps 5 to 18, once the unsigned text has been read and its invoice hash and signing time
// are known: `qr_fields()` gives the QR code's document values (tags 1 to 5) and
// `splice(rendered)` the text with the rendered structures in it, or the splicer's text.
template <class QrFields, class Splice>
Result<SignedBundle, SigningError> sign_read(const InvoiceSigner& signer, std::string invoice_hash, std::string time,
                                             QrFields&& qr_fields, Splice&& splice, const SigningHooks& hooks) {
  const CertificateValues& certificate = signer.certificate_values();
  ZQ_ASSIGN_OR_RETURN(auto signature, sign_hash(signer.private_key(), invoice_hash));
  std::string& properties_text = kept_properties_text();
  properties_text.clear();
  append_signed_properties(properties_text, {time, certificate.hash, certificate.issuer, certificate.serial},
                           Declarations::Own);
  std::string properties_hash = signed_properties_hash_base64(properties_text);
  if (!certificate.signature_base64) return Err(certificate.signature_base64.error());

  SignedBundle bundle;
  bundle.properties = SignedProperties{
      .invoice_hash = std::move(invoice_hash),
      .signature = std::move(signature),
      .public_key = certificate.public_key_base64,
      .issuer = certificate.issuer,
      .serial = certificate.serial,
      .cert_hash = certificate.hash,
      .signed_props_hash = std::move(properties_hash),
      .signing_time = std::move(time),
      .zatca_key_signature = *certificate.signature_base64,
  };
  const SignedProperties& p = bundle.properties;

  // 14. QR code from the document's fields and the signing values.
  Result<qr::QrPayload, invoice::QrCodeError> payload = qr_fields();
  if (!payload) return Err(SigningError(std::move(payload).error()));
  auto qr_code = std::move(*payload)
                     .with_signing_parts(p.invoice_hash, p.signature, certificate.public_key, certificate.signature)
                     .encode();
  if (!qr_code) return Err(SigningError(std::move(qr_code).error()));
  bundle.qr_code = std::move(*qr_code);

  // 15 to 17. Render the templates and splice them in.
  fragments::SigningFragments& rendered = kept_rendered();
  fill_templates(TemplateValues{.properties = {p.signing_time, p.cert_hash, p.issuer, p.serial},
                                .invoice_digest = p.invoice_hash,
                                .signature_value = p.signature,
                                .properties_digest = p.signed_props_hash,
                                .certificate = certificate.base64,
                                .qr_payload = bundle.qr_code},
                 rendered);
  Result<std::string, std::string> signed_text = splice(std::as_const(rendered));
  if (!signed_text) return Err(invalid_input(signed_text.error()));
  if (hooks.after_splice) hooks.after_splice(*signed_text);

  // 18. Re-verify what goes out, over the one load of the signed text.
  xml::lexical::ScratchTree output;
  auto reloaded = output.load(*signed_text, xml::XmlLimits::standard());
  if (!reloaded) return Err(xml_error(reloaded.error().to_string()));
  const integrity::IntendedSignature intended{p.invoice_hash, p.signature, p.signing_time};
  auto verified = integrity::signing_postcondition(output.tree(), intended, certificate.der, bundle.qr_code);
  if (!verified) return Err(xml_error(verified.error()));

  bundle.xml = std::move(*signed_text);
  return bundle;
}

}  // namespace

Result<SignedBundle, SigningError> sign_xml_bundle(const InvoiceSigner& signer, std::string_view xml,
                                                   const SigningHooks& hooks) {
  // 1. Load once, for the checks, the signing time, the invoice hash, the QR values and
  // the splice: each of those would load this same text under the same limits again.
  xml::lexical::ScratchTree input;
  auto loaded = input.load(xml, xml::XmlLimits::standard());
  if (!loaded) return Err(xml_error(loaded.error().to_string()));
  const xml::Document& doc = input.tree();

  // 2. The certificate must carry the signer's own public key.
  ZQ_TRY(check_key(signer));

  // 3. Existing signing structures.
  auto owned = fragments::owned(doc);
  if (!owned) return Err(invalid_input(owned.error()));
  const nav::Element root(doc, doc.document_element());
  if (owned->extension) {
    ZQ_TRY(check_existing_signature(root, signer.certificate_values().der));
  }

  // 4. Signing time.
  ZQ_ASSIGN_OR_RETURN(auto time, signing_time(root));

  // 5 to 18.
  ZQ_ASSIGN_OR_RETURN(auto invoice_hash, invoice_hash_base64_from_document(doc));
  return sign_read(
      signer, std::move(invoice_hash), std::move(time), [&] { return qr::QrPayload::from_document(doc); },
      [&](const fragments::SigningFragments& rendered) { return fragments::apply_signature_fragments(doc, rendered); },
      hooks);
}

Result<SignedBundle, SigningError> sign_written_bundle(const InvoiceSigner& signer, std::string_view xml,
                                                       const xml::SigningRecord& record, std::string invoice_hash,
                                                       const SigningHooks& hooks) {
  // 2. The certificate must carry the signer's own public key.
  ZQ_TRY(check_key(signer));
  // 3 and 4. The writer writes no signing structure, so the signing time is the issue
  // timestamp, checked as the text path checks the document's.
  ZQ_ASSIGN_OR_RETURN(auto issued, checked_issue_timestamp(text::trim_whitespace(record.issue_date),
                                                           text::trim_whitespace(record.issue_time)));
  std::string time = invoice::format_datetime(issued, kSigningTimeFormat);

  // 5 to 18.
  const auto qr_fields = [&] {
    return qr::QrPayload::from_document_texts({record.seller_name, record.seller_vat, record.issue_date,
                                               record.issue_time, record.payable_amount, record.tax_amount});
  };
  const auto splice = [&](const fragments::SigningFragments& rendered) -> Result<std::string, std::string> {
    // The text goes on to a record the caller may keep for long: a kept buffer far larger
    // than it stays with the thread.
    return fragments::insert_signature_fragments(
        xml, record.extensions_at, record.references_end, rendered,
        KeptSlot<std::string, kept::SignedText>::take_for(fragments::inserted_size(xml, rendered) + 1));
  };
  return sign_read(signer, std::move(invoice_hash), std::move(time), qr_fields, splice, hooks);
}

Result<std::string, SigningError> sign_xml(const InvoiceSigner& signer, std::string_view xml) {
  ZQ_ASSIGN_OR_RETURN(auto bundle, sign_xml_bundle(signer, xml));
  return std::move(bundle.xml);
}

}  // namespace zerqana::sign
