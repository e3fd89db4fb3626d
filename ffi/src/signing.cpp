// C classes Signer and SignedInvoice: argument checks and conversion only; the signing
// procedure and the signed-invoice record do the work.
#include "signing.h"

#include <memory>
#include <string>
#include <utility>

#include "common.h"
#include "invoice.h"
#include "invoice/sign/signed_invoice_reader.h"
#include "invoice/sign/signing_procedure.h"

namespace zerqana::ffi {
namespace {

using common::Checked;
using common::Status;

// Turns a core result into a new owned Signer, or into its core error converted to a C error;
// forwarding lets an rvalue result be moved from instead of copied.
template <class R>
Checked<std::unique_ptr<Signer>> new_signer(R&& result) {
  if (!result) return Err(common::core_error(std::forward<R>(result).error()));
  return std::make_unique<Signer>(Signer{std::forward<R>(result).value()});
}

// Same conversion for signed invoices, shared by signing and both parse paths.
template <class R>
Checked<std::unique_ptr<SignedInvoice>> new_signed_invoice(R&& result) {
  if (!result) return Err(common::core_error(std::forward<R>(result).error()));
  return std::make_unique<SignedInvoice>(SignedInvoice{std::forward<R>(result).value()});
}

// Writes one text of a held record.
template <class Get>
zerqana_Result write_text(const SignedInvoice* invoice, zerqana_WriteBuffer* out, Get&& get) noexcept {
  // require runs before held so a null handle is rejected without being dereferenced; held then
  // answers "invoice has been consumed" for a handle that into_xml has used up, and nothing is
  // written in either case.
  return common::frame_write(out, [&](zerqana_WriteBuffer& buffer) -> Status {
    ZQ_TRY(common::require(invoice));
    ZQ_ASSIGN_OR_RETURN(const sign::SignedInvoice* record, held(invoice));
    return common::write(get(*record), buffer);
  });
}

}  // namespace
}  // namespace zerqana::ffi

using namespace zerqana;       // NOLINT: the exported functions sit at global scope
using namespace zerqana::ffi;  // NOLINT

extern "C" {

// ---- Signer --------------------------------------------------------------------------------

ZERQANA_EXPORT zerqana_SignerResult zerqana_Signer_from_der(const uint8_t* certificate_der, size_t certificate_len,
                                                           const uint8_t* private_key_der,
                                                           size_t private_key_len) noexcept {
  // DER is binary, so both inputs are taken as raw byte spans with no text check; the core does
  // all parsing and key matching.
  return common::frame<zerqana_SignerResult>([&]() -> Checked<std::unique_ptr<Signer>> {
    return new_signer(sign::InvoiceSigner::from_der(common::bytes(certificate_der, certificate_len),
                                                    common::bytes(private_key_der, private_key_len)));
  });
}

// Both PEM inputs must pass text_view before the core sees them; the certificate is checked first,
// so its failure is the one reported when both are bad.
ZERQANA_EXPORT zerqana_SignerResult zerqana_Signer_from_pem(const char* certificate_pem, size_t certificate_len,
                                                           const char* private_key_pem,
                                                           size_t private_key_len) noexcept {
  return common::frame<zerqana_SignerResult>([&]() -> Checked<std::unique_ptr<Signer>> {
    ZQ_ASSIGN_OR_RETURN(std::string_view certificate, common::text_view(certificate_pem, certificate_len));
    ZQ_ASSIGN_OR_RETURN(std::string_view key, common::text_view(private_key_pem, private_key_len));
    return new_signer(sign::InvoiceSigner::from_pem(certificate, key));
  });
}

// The DER is produced on request and can fail; on success the caller receives a new Bytes handle
// holding it.
ZERQANA_EXPORT zerqana_BytesResult zerqana_Signer_certificate_der(const zerqana_Signer* signer) noexcept {
  return common::frame<zerqana_BytesResult>([&]() -> Checked<std::unique_ptr<zerqana_Bytes>> {
    ZQ_TRY(common::require(signer));
    auto der = signer->signer.certificate_der();
    if (!der) return Err(common::core_error(std::move(der).error()));
    return std::make_unique<zerqana_Bytes>(zerqana_Bytes{std::move(der).value()});
  });
}

// Same as certificate_der but as PEM text written into the caller's buffer instead of a new
// handle.
ZERQANA_EXPORT zerqana_Result zerqana_Signer_certificate_pem(const zerqana_Signer* signer,
                                                            zerqana_WriteBuffer* out) noexcept {
  return common::frame_write(out, [&](zerqana_WriteBuffer& buffer) -> Status {
    ZQ_TRY(common::require(signer));
    auto pem = signer->signer.certificate_pem();
    if (!pem) return Err(common::core_error(std::move(pem).error()));
    return common::write(*pem, buffer);
  });
}

// The invoice is taken through a non-const pointer because signing uses it up; the signer stays
// const and is only read, as signing.h allows for use on several threads.
ZERQANA_EXPORT zerqana_SignedInvoiceResult zerqana_Signer_sign(const zerqana_Signer* signer,
                                                              zerqana_FinalizedInvoice* invoice) noexcept {
  return common::frame<zerqana_SignedInvoiceResult>([&]() -> Checked<std::unique_ptr<SignedInvoice>> {
    ZQ_TRY(common::require(signer));
    ZQ_TRY(common::require(invoice));
    // A handle already used by an earlier sign answers "invoice has been consumed" instead of
    // signing again.
    if (!invoice->invoice) return common::fail(common::kInvalidArgument, kInvoiceConsumed);
    // Taken out before anything else: the handle is used up whatever happens next.
    invoice::FinalizedInvoice taken = std::move(*invoice->invoice);
    // Moving out of an optional leaves it holding a moved-from value; reset empties it so later
    // calls see it as used up, even if sign_invoice then fails.
    invoice->invoice.reset();
    return new_signed_invoice(sign::sign_invoice(std::move(taken), signer->signer));
  });
}

// Signs XML text directly, with no finalized invoice handle involved, so nothing is used up; the
// signed text goes into the caller's buffer.
ZERQANA_EXPORT zerqana_Result zerqana_Signer_sign_xml(const zerqana_Signer* signer, const char* xml, size_t xml_len,
                                                     zerqana_WriteBuffer* out) noexcept {
  return common::frame_write(out, [&](zerqana_WriteBuffer& buffer) -> Status {
    ZQ_TRY(common::require(signer));
    ZQ_ASSIGN_OR_RETURN(std::string_view text, common::text_view(xml, xml_len));
    auto signed_text = sign::sign_xml(signer->signer, text);
    if (!signed_text) return Err(common::core_error(std::move(signed_text).error()));
    return common::write(*signed_text, buffer);
  });
}

// Deleting a null pointer does nothing, so destroying a null handle is allowed.
ZERQANA_EXPORT void zerqana_Signer_destroy(zerqana_Signer* signer) noexcept { delete signer; }

// ---- SignedInvoice -------------------------------------------------------------------------

ZERQANA_EXPORT zerqana_SignedInvoiceResult zerqana_SignedInvoice_from_xml(const char* xml, size_t xml_len) noexcept {
  // The text must pass text_view first; parse_signed_invoice_xml decides whether it is a signed
  // invoice.
  return common::frame<zerqana_SignedInvoiceResult>([&]() -> Checked<std::unique_ptr<SignedInvoice>> {
    ZQ_ASSIGN_OR_RETURN(std::string_view text, common::text_view(xml, xml_len));
    return new_signed_invoice(sign::parse_signed_invoice_xml(text));
  });
}

// The path arrives as counted text and must pass text_view; reading and parsing the file are left
// to the core.
ZERQANA_EXPORT zerqana_SignedInvoiceResult zerqana_SignedInvoice_from_file(const char* path,
                                                                          size_t path_len) noexcept {
  return common::frame<zerqana_SignedInvoiceResult>([&]() -> Checked<std::unique_ptr<SignedInvoice>> {
    ZQ_ASSIGN_OR_RETURN(std::string_view file, common::text_view(path, path_len));
    return new_signed_invoice(sign::parse_signed_invoice_file(file));
  });
}

// Generates one exported accessor per name, each writing a single text field of the held record;
// the lambda returns a reference, so no string is copied before write receives it.
#define ZQ_SIGNED_INVOICE_TEXT(NAME, EXPR)                                                              \
  ZERQANA_EXPORT zerqana_Result zerqana_SignedInvoice_##NAME(const zerqana_SignedInvoice* invoice,      \
                                                            zerqana_WriteBuffer* out) noexcept {       \
    return write_text(invoice, out, [](const sign::SignedInvoice& r) -> const std::string& { return EXPR; }); \
  }

// Each line below becomes zerqana_SignedInvoice_<name>, such as zerqana_SignedInvoice_qr_code
// reading r.qr_code().
ZQ_SIGNED_INVOICE_TEXT(xml, r.xml())
ZQ_SIGNED_INVOICE_TEXT(qr_code, r.qr_code())
ZQ_SIGNED_INVOICE_TEXT(invoice_hash, r.properties().invoice_hash)
ZQ_SIGNED_INVOICE_TEXT(signature, r.properties().signature)
ZQ_SIGNED_INVOICE_TEXT(public_key, r.properties().public_key)
ZQ_SIGNED_INVOICE_TEXT(issuer, r.properties().issuer)
ZQ_SIGNED_INVOICE_TEXT(serial, r.properties().serial)
ZQ_SIGNED_INVOICE_TEXT(cert_hash, r.properties().cert_hash)
ZQ_SIGNED_INVOICE_TEXT(signed_props_hash, r.properties().signed_props_hash)
ZQ_SIGNED_INVOICE_TEXT(signing_time, r.properties().signing_time)
#undef ZQ_SIGNED_INVOICE_TEXT

ZERQANA_EXPORT zerqana_TextResult zerqana_SignedInvoice_zatca_key_signature(
    const zerqana_SignedInvoice* invoice) noexcept {
  // Unlike the macro accessors this field is optional, so it is handed out as a new Text handle
  // rather than written into a buffer.
  return common::frame<zerqana_TextResult>([&]() -> Checked<std::unique_ptr<zerqana_Text>> {
    ZQ_TRY(common::require(invoice));
    ZQ_ASSIGN_OR_RETURN(const sign::SignedInvoice* record, held(invoice));
    const auto& value = record->properties().zatca_key_signature;
    // A missing signature is success with an empty handle, which the caller must tell apart from
    // an error.
    if (!value) return std::unique_ptr<zerqana_Text>();
    // A NUL inside the value could not cross as C text, so it is refused with the shared
    // kTextHasNul message.
    if (value->find('\0') != std::string::npos) return common::fail(common::kInvalidArgument, common::kTextHasNul);
    return std::make_unique<zerqana_Text>(zerqana_Text{*value});
  });
}

// The base64 hash is computed on request and can fail; that failure is passed on as a core error
// and nothing is written.
ZERQANA_EXPORT zerqana_Result zerqana_SignedInvoice_hash_base64(const zerqana_SignedInvoice* invoice,
                                                               zerqana_WriteBuffer* out) noexcept {
  return common::frame_write(out, [&](zerqana_WriteBuffer& buffer) -> Status {
    ZQ_TRY(common::require(invoice));
    ZQ_ASSIGN_OR_RETURN(const sign::SignedInvoice* record, held(invoice));
    auto hash = record->hash_base64();
    if (!hash) return Err(common::core_error(std::move(hash).error()));
    return common::write(*hash, buffer);
  });
}

// to_xml_base64 returns its text directly, so only a failed write can fail this call.
ZERQANA_EXPORT zerqana_Result zerqana_SignedInvoice_to_xml_base64(const zerqana_SignedInvoice* invoice,
                                                                 zerqana_WriteBuffer* out) noexcept {
  return common::frame_write(out, [&](zerqana_WriteBuffer& buffer) -> Status {
    ZQ_TRY(common::require(invoice));
    ZQ_ASSIGN_OR_RETURN(const sign::SignedInvoice* record, held(invoice));
    return common::write(record->to_xml_base64(), buffer);
  });
}

// clone() gives the new InvoiceData handle its own model record, so it outlives this signed
// invoice.
ZERQANA_EXPORT zerqana_InvoiceDataResult zerqana_SignedInvoice_data(const zerqana_SignedInvoice* invoice) noexcept {
  return common::frame<zerqana_InvoiceDataResult>([&]() -> Checked<std::unique_ptr<zerqana_InvoiceData>> {
    ZQ_TRY(common::require(invoice));
    ZQ_ASSIGN_OR_RETURN(const sign::SignedInvoice* record, held(invoice));
    return std::make_unique<zerqana_InvoiceData>(zerqana_InvoiceData{record->invoice().data().clone()});
  });
}

// Totals go into a new handle built from the value totals() returns.
ZERQANA_EXPORT zerqana_InvoiceTotalsResult zerqana_SignedInvoice_totals(
    const zerqana_SignedInvoice* invoice) noexcept {
  return common::frame<zerqana_InvoiceTotalsResult>([&]() -> Checked<std::unique_ptr<zerqana_InvoiceTotals>> {
    ZQ_TRY(common::require(invoice));
    ZQ_ASSIGN_OR_RETURN(const sign::SignedInvoice* record, held(invoice));
    return std::make_unique<zerqana_InvoiceTotals>(zerqana_InvoiceTotals{record->invoice().totals()});
  });
}

// Non-const because this call uses up the record; afterwards every accessor on the handle answers
// "invoice has been consumed".
ZERQANA_EXPORT zerqana_Result zerqana_SignedInvoice_into_xml(zerqana_SignedInvoice* invoice,
                                                            zerqana_WriteBuffer* out) noexcept {
  return common::frame_write(out, [&](zerqana_WriteBuffer& buffer) -> Status {
    ZQ_TRY(common::require(invoice));
    if (!invoice->invoice) return common::fail(common::kInvalidArgument, kInvoiceConsumed);
    // Used up before the write, so a failed write still releases the record (and hands its
    // text to the thread's next signing).
    const sign::SignedInvoice taken = std::move(*invoice->invoice);
    invoice->invoice.reset();
    return common::write(taken.xml(), buffer);
  });
}

// As with the signer, deleting a null handle is allowed.
ZERQANA_EXPORT void zerqana_SignedInvoice_destroy(zerqana_SignedInvoice* invoice) noexcept { delete invoice; }

}  // extern "C"
