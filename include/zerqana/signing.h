/*
 * zerqana/signing.h: signing invoices, and signed invoices.
 *
 * zerqana_Signer holds a signing identity: the X.509 certificate that the authority issued
 * (a compliance or production CSID certificate) with its secp256k1 private key. It signs
 * finalized invoices (giving zerqana_SignedInvoice objects) and raw UBL invoice XML text
 * (giving the signed text). Signing is deterministic: the same signer and the same input
 * always give the same bytes (RFC 6979 nonces; the signing time comes from the document's
 * IssueDate and IssueTime, or from the signature a document already carries, never from a
 * clock). Every signed document is verified again before it is handed out.
 *
 * zerqana_SignedInvoice holds one signed invoice: the invoice data and totals, the signing
 * texts (invoice hash, signature, public key, issuer, serial, certificate hash,
 * signed-properties hash, signing time, optional certificate signature), the QR text and
 * the signed XML. It comes from zerqana_Signer_sign or from reading a signed document.
 * zerqana_SignedInvoice_into_xml uses it up.
 *
 * Used-up objects. zerqana_Signer_sign takes the invoice out of the
 * zerqana_FinalizedInvoice before it signs, so that object is used up whatever the outcome
 * of signing (a call refused for a NULL argument leaves it as it was); afterwards its
 * methods (and a second sign) fail with ZERQANA_ERROR_INVALID_ARGUMENT "invoice has been
 * consumed". A zerqana_SignedInvoice used up by into_xml answers every method but destroy
 * the same way. destroy works in either state.
 *
 * Errors. Signing errors carry ZERQANA_ERROR_CRYPTO (signing failure), ZERQANA_ERROR_XML
 * (XML failure: the document does not load, its hash input is refused, or the signed output
 * fails its re-verification) or ZERQANA_ERROR_INVALID_ARGUMENT (invalid input: a key that
 * does not belong to the certificate, signing structures of another shape, a missing or
 * invalid issue date or time, ...); a QR or invoice error inside keeps its own code.
 * Reading errors carry the codes of the document reader (ZERQANA_ERROR_XML for XML,
 * ZERQANA_ERROR_IO for input/output, ZERQANA_ERROR_INVALID_ARGUMENT for missing or invalid
 * fields, ZERQANA_ERROR_VALIDATION for invoice data that fails the builder's checks, such
 * as a negative quantity); a QR error inside keeps its own code.
 * Argument checks, buffers and the conventions of results: zerqana/common.h.
 *
 * Thread safety: a signer is only read by its methods, so one signer may sign on several
 * threads at once; zerqana_Signer_sign marks the zerqana_FinalizedInvoice it is given, so
 * that object must not be used by another thread meanwhile.
 */
#ifndef ZERQANA_SIGNING_H
#define ZERQANA_SIGNING_H

#include "zerqana/common.h"
#include "zerqana/invoice.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct zerqana_Signer zerqana_Signer;
typedef struct zerqana_SignedInvoice zerqana_SignedInvoice;

ZERQANA_DEFINE_RESULT(zerqana_SignerResult, zerqana_Signer *);
ZERQANA_DEFINE_RESULT(zerqana_SignedInvoiceResult, zerqana_SignedInvoice *);

/* ---------------------------------------------------------------------------------- */
/* zerqana_Signer                                                                      */
/* ---------------------------------------------------------------------------------- */

/*
 * A new signer from the certificate's DER bytes and the private key's unencrypted PKCS#8
 * DER bytes (secp256k1). The certificate is decoded first: bad inputs on both sides report
 * the certificate. ZERQANA_ERROR_INVALID_ARGUMENT "invalid signing input: Certificate parse
 * error: ..." or "... Private key parse error: ...". A certificate whose issuer name is
 * empty, or whose issuer text (RFC 4514, control characters written as escapes such as \01)
 * holds a character that XML does not allow (U+FFFE, U+FFFF), cannot stand in a signed
 * document and is refused here ("... Certificate parse error: issuer name ..."). Whether
 * the key belongs to the certificate is checked when signing, and so is what the signed
 * document and its QR code can hold: a certificate above 16,384 bytes of DER, or one whose
 * own signature is 256 bytes or more (a certificate signed by an RSA issuer; the
 * authority's are ECDSA), builds a signer whose signing fails with ZERQANA_ERROR_XML. A
 * SEC 1 key ("EC PRIVATE KEY") is not PKCS#8 and is refused as a key parse error.
 */
ZERQANA_EXPORT ZERQANA_WARN_UNUSED_RESULT zerqana_SignerResult zerqana_Signer_from_der(const uint8_t *certificate_der, size_t certificate_len,
                                                           const uint8_t *private_key_der,
                                                           size_t private_key_len) ZERQANA_NOEXCEPT;

/* The same from PEM texts: a "CERTIFICATE" block and a PKCS#8 "PRIVATE KEY" block. */
ZERQANA_EXPORT ZERQANA_WARN_UNUSED_RESULT zerqana_SignerResult zerqana_Signer_from_pem(const char *certificate_pem, size_t certificate_len,
                                                           const char *private_key_pem,
                                                           size_t private_key_len) ZERQANA_NOEXCEPT;

/* The certificate's DER bytes, as a new zerqana_Bytes. */
ZERQANA_EXPORT ZERQANA_WARN_UNUSED_RESULT zerqana_BytesResult zerqana_Signer_certificate_der(const zerqana_Signer *signer) ZERQANA_NOEXCEPT;

/* Writes the certificate as PEM (64-column lines, every line ended by LF). */
ZERQANA_EXPORT ZERQANA_WARN_UNUSED_RESULT zerqana_Result zerqana_Signer_certificate_pem(const zerqana_Signer *signer,
                                                            zerqana_WriteBuffer *out) ZERQANA_NOEXCEPT;

/*
 * Signs a finalized invoice, which is used up (also when signing fails, once the arguments
 * have passed their checks), and returns the
 * new signed invoice. The invoice is written as UBL XML with two-space indentation (the
 * text zerqana_FinalizedInvoice_xml gives) and that text is signed.
 */
ZERQANA_EXPORT ZERQANA_WARN_UNUSED_RESULT zerqana_SignedInvoiceResult zerqana_Signer_sign(const zerqana_Signer *signer,
                                                              zerqana_FinalizedInvoice *invoice) ZERQANA_NOEXCEPT;

/*
 * Signs invoice XML text and writes the signed document. The text may be unsigned, or
 * signed before by this library with the same certificate (its signing time is kept and its
 * signing structures are replaced). Its cbc:IssueDate and cbc:IssueTime, one of each (white
 * space around them aside), must be a real date and time in the forms YYYY-MM-DD and
 * HH:MM:SS (no zone, no fraction), as the reader of signed invoices reads them; otherwise
 * ZERQANA_ERROR_INVALID_ARGUMENT "invalid signing input: invalid issue date" (or
 * "... time"), "... missing issue date" (or "... time") when one is absent, "... ambiguous
 * repeated signing structure" when one is repeated.
 */
ZERQANA_EXPORT ZERQANA_WARN_UNUSED_RESULT zerqana_Result zerqana_Signer_sign_xml(const zerqana_Signer *signer, const char *xml, size_t xml_len,
                                                     zerqana_WriteBuffer *out) ZERQANA_NOEXCEPT;

/* Frees the signer, wiping its private key; NULL does nothing. */
ZERQANA_EXPORT void zerqana_Signer_destroy(zerqana_Signer *signer) ZERQANA_NOEXCEPT;

/* ---------------------------------------------------------------------------------- */
/* zerqana_SignedInvoice                                                               */
/* ---------------------------------------------------------------------------------- */

/*
 * A new signed invoice read from a signed document's text, owned by the caller. The
 * invoice is rebuilt and its totals checked; the signing texts are taken from the QR code
 * and the signature as they stand (nothing is verified). The record's QR text is rebuilt
 * from the invoice, so it equals the embedded one only for documents this library wrote.
 * Errors: those of the document reader (see the top of this header).
 */
ZERQANA_EXPORT ZERQANA_WARN_UNUSED_RESULT zerqana_SignedInvoiceResult zerqana_SignedInvoice_from_xml(const char *xml,
                                                                         size_t xml_len) ZERQANA_NOEXCEPT;

/*
 * The same from a file. At most ZERQANA_MAX_FILE_READ_BYTES are read: a longer file fails
 * as an oversized document does (ZERQANA_ERROR_XML). A file that cannot be read or is not
 * UTF-8 fails with ZERQANA_ERROR_IO "failed to read {path}: {reason}".
 */
ZERQANA_EXPORT ZERQANA_WARN_UNUSED_RESULT zerqana_SignedInvoiceResult zerqana_SignedInvoice_from_file(const char *path,
                                                                          size_t path_len) ZERQANA_NOEXCEPT;

/* Text accessors: each writes one text of the record into `out`. Errors:
 * ZERQANA_ERROR_INVALID_ARGUMENT "handle must not be null"; ZERQANA_ERROR_INVALID_ARGUMENT
 * "invoice has been consumed" after into_xml; ZERQANA_ERROR_INTERNAL "output write failed".
 * A record read from a document holds the document's signing texts as they stand: the forms
 * and lengths given below are those of a properly signed one. */
/* The signed XML document. */
ZERQANA_EXPORT ZERQANA_WARN_UNUSED_RESULT zerqana_Result zerqana_SignedInvoice_xml(const zerqana_SignedInvoice *invoice,
                                                       zerqana_WriteBuffer *out) ZERQANA_NOEXCEPT;
/* The base64 QR text rebuilt from the invoice and the signing texts. */
ZERQANA_EXPORT ZERQANA_WARN_UNUSED_RESULT zerqana_Result zerqana_SignedInvoice_qr_code(const zerqana_SignedInvoice *invoice,
                                                           zerqana_WriteBuffer *out) ZERQANA_NOEXCEPT;
/* The stored invoice hash (base64 SHA-256, 44 characters). */
ZERQANA_EXPORT ZERQANA_WARN_UNUSED_RESULT zerqana_Result zerqana_SignedInvoice_invoice_hash(const zerqana_SignedInvoice *invoice,
                                                                zerqana_WriteBuffer *out) ZERQANA_NOEXCEPT;
/* The base64 DER ECDSA signature value. */
ZERQANA_EXPORT ZERQANA_WARN_UNUSED_RESULT zerqana_Result zerqana_SignedInvoice_signature(const zerqana_SignedInvoice *invoice,
                                                             zerqana_WriteBuffer *out) ZERQANA_NOEXCEPT;
/* The base64 DER SubjectPublicKeyInfo of the certificate. */
ZERQANA_EXPORT ZERQANA_WARN_UNUSED_RESULT zerqana_Result zerqana_SignedInvoice_public_key(const zerqana_SignedInvoice *invoice,
                                                              zerqana_WriteBuffer *out) ZERQANA_NOEXCEPT;
/* The certificate issuer's name text. */
ZERQANA_EXPORT ZERQANA_WARN_UNUSED_RESULT zerqana_Result zerqana_SignedInvoice_issuer(const zerqana_SignedInvoice *invoice,
                                                          zerqana_WriteBuffer *out) ZERQANA_NOEXCEPT;
/* The certificate serial number in decimal. */
ZERQANA_EXPORT ZERQANA_WARN_UNUSED_RESULT zerqana_Result zerqana_SignedInvoice_serial(const zerqana_SignedInvoice *invoice,
                                                          zerqana_WriteBuffer *out) ZERQANA_NOEXCEPT;
/* The certificate hash (88 characters). */
ZERQANA_EXPORT ZERQANA_WARN_UNUSED_RESULT zerqana_Result zerqana_SignedInvoice_cert_hash(const zerqana_SignedInvoice *invoice,
                                                             zerqana_WriteBuffer *out) ZERQANA_NOEXCEPT;
/* The signed-properties hash (88 characters). */
ZERQANA_EXPORT ZERQANA_WARN_UNUSED_RESULT zerqana_Result zerqana_SignedInvoice_signed_props_hash(const zerqana_SignedInvoice *invoice,
                                                                     zerqana_WriteBuffer *out) ZERQANA_NOEXCEPT;
/* The signing time, as 2025-01-31T09:15:00. */
ZERQANA_EXPORT ZERQANA_WARN_UNUSED_RESULT zerqana_Result zerqana_SignedInvoice_signing_time(const zerqana_SignedInvoice *invoice,
                                                                zerqana_WriteBuffer *out) ZERQANA_NOEXCEPT;

/*
 * The base64 certificate signature (QR tag 9) as a new zerqana_Text, or success with a
 * NULL value when the record has none (a document whose QR code lacks tag 9).
 */
ZERQANA_EXPORT ZERQANA_WARN_UNUSED_RESULT zerqana_TextResult zerqana_SignedInvoice_zatca_key_signature(
    const zerqana_SignedInvoice *invoice) ZERQANA_NOEXCEPT;

/*
 * The invoice hash recomputed from the invoice data (written again as UBL). Equal to
 * zerqana_SignedInvoice_invoice_hash for invoices this library wrote; a document written
 * elsewhere may differ.
 */
ZERQANA_EXPORT ZERQANA_WARN_UNUSED_RESULT zerqana_Result zerqana_SignedInvoice_hash_base64(const zerqana_SignedInvoice *invoice,
                                                               zerqana_WriteBuffer *out) ZERQANA_NOEXCEPT;

/* The standard padded base64 of the signed XML's bytes. */
ZERQANA_EXPORT ZERQANA_WARN_UNUSED_RESULT zerqana_Result zerqana_SignedInvoice_to_xml_base64(const zerqana_SignedInvoice *invoice,
                                                                 zerqana_WriteBuffer *out) ZERQANA_NOEXCEPT;

/* A new copy of the invoice data. */
ZERQANA_EXPORT ZERQANA_WARN_UNUSED_RESULT zerqana_InvoiceDataResult zerqana_SignedInvoice_data(const zerqana_SignedInvoice *invoice)
    ZERQANA_NOEXCEPT;

/* A new copy of the totals: the VAT breakdown and the nine amounts. */
ZERQANA_EXPORT ZERQANA_WARN_UNUSED_RESULT zerqana_InvoiceTotalsResult zerqana_SignedInvoice_totals(const zerqana_SignedInvoice *invoice)
    ZERQANA_NOEXCEPT;

/*
 * Uses the object up and writes the signed XML. The record is released even when the
 * write fails (a NULL out is refused first and releases nothing); every later call but
 * destroy fails with ZERQANA_ERROR_INVALID_ARGUMENT "invoice has been consumed".
 */
ZERQANA_EXPORT ZERQANA_WARN_UNUSED_RESULT zerqana_Result zerqana_SignedInvoice_into_xml(zerqana_SignedInvoice *invoice,
                                                            zerqana_WriteBuffer *out) ZERQANA_NOEXCEPT;

/* Frees the signed invoice, used up or not; NULL does nothing. */
ZERQANA_EXPORT void zerqana_SignedInvoice_destroy(zerqana_SignedInvoice *invoice) ZERQANA_NOEXCEPT;

#ifdef __cplusplus
}
#endif

#endif /* ZERQANA_SIGNING_H */
