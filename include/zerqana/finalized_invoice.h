/*
 * zerqana/finalized_invoice.h: a finalized invoice's XML text and invoice hash, reading
 * one back from its XML, and copies of its data and totals.
 *
 * A zerqana_FinalizedInvoice (zerqana/invoice.h) is written as an unsigned UBL 2.1
 * Invoice document indented by two spaces: the same invoice always gives the same bytes.
 * Its invoice hash is the base64 SHA-256 of that document's canonical digest input: the
 * value the next invoice carries as its previous invoice hash, and the one its signature
 * will cover.
 *
 * Reading back: the document (unsigned as zerqana_FinalizedInvoice_xml writes it, or
 * signed; the signing structures are not looked at) is rebuilt through the invoice builder: every
 * check of zerqana_InvoiceBuilder_build applies, the VAT breakdown and totals are
 * computed anew and compared with the amounts the document states. Everything the writer
 * writes is read, the buyer included, so a document this library wrote reads back to an
 * invoice that writes the same bytes (and has the same invoice hash). A buyer the invoice
 * model cannot hold (without a country, without a VAT number or other identifier, or with
 * a blank VAT number) is left out and the invoice has none: the buyer never
 * makes a document unreadable. The prepaid, payable rounding and payable amounts are
 * those of the document.
 *
 * Errors of from_xml and from_file (ZERQANA_ERROR_*, then message):
 *   INVALID_ARGUMENT  "text must be valid UTF-8" / "text must not contain NUL" for the
 *                     text or path;
 *   INVALID_ARGUMENT  "Missing required field: {label}" and "Invalid value for {label}:
 *                     {value}", with a fixed field label such as ID, SellerName,
 *                     LineExtensionAmount or TaxSubtotal;
 *   INVALID_ARGUMENT  the decimal error alone, with no field named, for a PrepaidAmount or
 *                     PayableRoundingAmount that is not decimal notation ("expected
 *                     decimal notation with digits before and after any decimal point",
 *                     details {"type":"invalid_decimal"}) or beyond the decimal's range
 *                     ("decimal precision or range exceeded", details
 *                     {"type":"decimal_out_of_range"});
 *   VALIDATION        "invoice validation failed; ..." when the builder refuses the fields
 *                     read;
 *   XML               "XML parse error: {kind}(\"{detail}\")" when the text is not
 *                     acceptable XML, among them XML parse error: Limit("XML input
 *                     bytes") for a document (or file) longer than
 *                     ZERQANA_MAX_DOCUMENT_BYTES;
 *   IO                "failed to read {path}: {reason}" when a file cannot be read or is
 *                     not UTF-8.
 *
 * Conventions (zerqana/common.h): the text result goes into the caller's buffer, which is
 * flushed exactly once, on success and on failure; the invoice is only read. A finalized
 * invoice that signing has used up answers ZERQANA_ERROR_INVALID_ARGUMENT "invoice has been
 * consumed".
 *
 * Thread safety: as every class of the library, an object must not be used by two
 * threads at once; distinct objects may be used in parallel.
 */
#ifndef ZERQANA_FINALIZED_INVOICE_H
#define ZERQANA_FINALIZED_INVOICE_H

#include "zerqana/common.h"
#include "zerqana/invoice.h"

#ifdef __cplusplus
extern "C" {
#endif

/*
 * Writes the invoice's UBL XML text into buffer. Errors: ZERQANA_ERROR_INVALID_ARGUMENT
 * "handle must not be null" (invoice or buffer NULL); ZERQANA_ERROR_INVALID_ARGUMENT
 * "invoice has been consumed"; ZERQANA_ERROR_XML "failed to serialize invoice to XML: ..."
 * when a text of the invoice holds a character that XML 1.0 cannot carry ("character not
 * allowed in XML 1.0"), when the document together with the room signing needs (about
 * 22 KB: the signature structures, with a certificate's texts counted up to 16 KiB) would
 * exceed ZERQANA_MAX_DOCUMENT_BYTES ("XML output exceeds document byte limit"), when
 * together they would have more than ZERQANA_MAX_XML_ELEMENTS elements ("XML capacity
 * exceeded: XML nodes") or ZERQANA_MAX_XML_NODES tree nodes ("XML capacity exceeded: XML
 * DOM nodes"), or when a line's amount plus VAT leaves the decimal range; so every document
 * written fits what signing and reading take. Signing can still refuse what its QR code
 * cannot carry: a seller name that is blank or longer than 255 bytes, or a QR text past its
 * length limit. ZERQANA_ERROR_INTERNAL "output write failed" when the text does not fit.
 */
ZERQANA_EXPORT ZERQANA_WARN_UNUSED_RESULT zerqana_Result zerqana_FinalizedInvoice_xml(const zerqana_FinalizedInvoice *invoice,
                                                           zerqana_WriteBuffer *buffer) ZERQANA_NOEXCEPT;

/*
 * Writes the invoice hash (44 base64 characters) into buffer. Computed again on every call.
 * Errors: ZERQANA_ERROR_INVALID_ARGUMENT "handle must not be null";
 * ZERQANA_ERROR_INVALID_ARGUMENT "invoice has been consumed"; ZERQANA_ERROR_CRYPTO "Signing
 * error: failed to serialize invoice to XML: ..." when the invoice cannot be written;
 * ZERQANA_ERROR_XML "XML signing error: ..." when its digest input cannot be made;
 * ZERQANA_ERROR_INTERNAL "output write failed" when the text does not fit.
 */
ZERQANA_EXPORT ZERQANA_WARN_UNUSED_RESULT zerqana_Result zerqana_FinalizedInvoice_hash_base64(const zerqana_FinalizedInvoice *invoice,
                                                                   zerqana_WriteBuffer *buffer) ZERQANA_NOEXCEPT;

/* A new finalized invoice read from the UBL text (ptr, len). The caller owns the result
 * and frees it with zerqana_FinalizedInvoice_destroy. */
ZERQANA_EXPORT ZERQANA_WARN_UNUSED_RESULT zerqana_FinalizedInvoiceResult zerqana_FinalizedInvoice_from_xml(const char *ptr, size_t len)
    ZERQANA_NOEXCEPT;

/* As zerqana_FinalizedInvoice_from_xml, with the text read from the file at the path
 * (path_ptr, path_len). At most ZERQANA_MAX_FILE_READ_BYTES are read: a longer file, or a device that
 * never ends, fails at once with the size error of an oversized text. */
ZERQANA_EXPORT ZERQANA_WARN_UNUSED_RESULT zerqana_FinalizedInvoiceResult zerqana_FinalizedInvoice_from_file(const char *path_ptr,
                                                                                 size_t path_len) ZERQANA_NOEXCEPT;

/* A new zerqana_InvoiceData holding a deep copy of the invoice's data; independent of the
 * invoice. Errors: ZERQANA_ERROR_INVALID_ARGUMENT "handle must not be null";
 * ZERQANA_ERROR_INVALID_ARGUMENT "invoice has been consumed" after a signing attempt. */
ZERQANA_EXPORT ZERQANA_WARN_UNUSED_RESULT zerqana_InvoiceDataResult zerqana_FinalizedInvoice_data(const zerqana_FinalizedInvoice *invoice)
    ZERQANA_NOEXCEPT;

/* A new zerqana_InvoiceTotals holding a copy of the VAT breakdown (same order) and of the
 * nine totals; independent of the invoice. Errors as zerqana_FinalizedInvoice_data. */
ZERQANA_EXPORT ZERQANA_WARN_UNUSED_RESULT zerqana_InvoiceTotalsResult zerqana_FinalizedInvoice_totals(const zerqana_FinalizedInvoice *invoice)
    ZERQANA_NOEXCEPT;

#ifdef __cplusplus
}
#endif

#endif /* ZERQANA_FINALIZED_INVOICE_H */
