// The signed-invoice record and the signing of a finalized invoice; see signed_invoice.h.
#include "invoice/sign/signed_invoice.h"

#include <cstddef>
#include <utility>

#include "crypto/base64.h"
#include "invoice/qr/qr_payload.h"
#include "invoice/sign/invoice_hash.h"
#include "invoice/xml/invoice_xml.h"
#include "kept_memory.h"

namespace zerqana::sign {

using invoice::FinalizedInvoice;
using invoice::QrCodeError;
using invoice::SigningError;

SignedInvoice::~SignedInvoice() { KeptSlot<std::string, kept::SignedText>::give(xml_); }

Result<std::string, SigningError> SignedInvoice::hash_base64() const { return sign::hash_base64(invoice_); }

std::string SignedInvoice::to_xml_base64() const { return crypto::base64_encode(std::string_view(xml_)); }

Result<SignedInvoice, QrCodeError> sign_with_bundle(FinalizedInvoice invoice, SignedProperties properties,
                                                    std::vector<std::uint8_t> public_key_der,
                                                    std::optional<std::vector<std::uint8_t>> certificate_signature,
                                                    std::string xml) {
  ZQ_ASSIGN_OR_RETURN(auto payload, qr::QrPayload::from_invoice(invoice));
  ZQ_ASSIGN_OR_RETURN(auto qr_code, std::move(payload)
                                        .with_signing_parts(properties.invoice_hash, properties.signature,
                                                            std::move(public_key_der), std::move(certificate_signature))
                                        .encode());
  return SignedInvoice(std::move(invoice), std::move(properties), std::move(qr_code), std::move(xml));
}

namespace {

// The unsigned text each thread writes, kept with its capacity from one signing to the next
// (the digest input beside it is the thread's canonical text).
struct WrittenText;
using KeptText = KeptSlot<std::string, WrittenText>;
using KeptCanonical = KeptSlot<std::string, kept::CanonicalText>;

}  // namespace

Result<SignedInvoice, SigningError> sign_invoice(FinalizedInvoice invoice, const InvoiceSigner& signer,
                                                 const SigningHooks& hooks) {
  auto written = xml::to_xml_and_digest_input(invoice, xml::WrittenXml{KeptText::take(), KeptCanonical::take()});
  if (!written) return Err(SigningError(std::move(written).error()));
  std::string& text = written->text;
  Result<SignedBundle, SigningError> bundle = [&]() -> Result<SignedBundle, SigningError> {
    if (hooks.after_write) {
      // A test seam changed the text after it was written: what the writer recorded no
      // longer describes it, so the text is signed as any other.
      hooks.after_write(text);
      return sign_xml_bundle(signer, text, hooks);
    }
    std::string invoice_hash = hash_base64_of_digest_input(written->canonical);
    // The digest input is done with: the signing's own check of its output derives it again.
    KeptCanonical::give(written->canonical);
    return sign_written_bundle(signer, text, written->signing, std::move(invoice_hash), hooks);
  }();
  // The unsigned text is no longer needed (nor its digest input, where a test seam had the
  // text signed as any other).
  KeptText::give(written->text);
  KeptCanonical::give(written->canonical);
  if (!bundle) return Err(std::move(bundle).error());

  std::string embedded_qr = std::move(bundle->qr_code);
  // Tags 8 and 9 as bytes, from the certificate the signature was made with (signing refused
  // a certificate signature that is not whole bytes).
  const CertificateValues& certificate = signer.certificate_values();
  auto record = sign_with_bundle(std::move(invoice), std::move(bundle->properties), certificate.public_key,
                                 certificate.signature, std::move(bundle->xml));
  if (!record) return Err(SigningError(std::move(record).error()));
  if (record->qr_code() != embedded_qr) return Err(SigningError(SigningError::Signing{std::string(kQrMismatch)}));
  return std::move(*record);
}

}  // namespace zerqana::sign
