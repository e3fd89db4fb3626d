/*
 * zerqana/invoice_reader.h: reading a finalized invoice back from its UBL XML, and
 * copies of a finalized invoice's data and totals.
 *
 * The document (unsigned as zerqana_FinalizedInvoice_xml writes it, or signed; the
 * signing structures are not looked at) is rebuilt through the invoice builder: every
 * check of zerqana_InvoiceBuilder_build applies, the VAT breakdown and totals are
 * computed anew and compared with the amounts the document states. The buyer is not
 * read, so an invoice read back has none. The prepaid, payable rounding and payable
 * amounts are those of the document.
 *
 * Errors (code, then message):
 *   1  "text must be valid UTF-8" / "text must not contain NUL" for the text or path;
 *   1  "Missing required field: {label}" and "Invalid value for {label}: {value}", with
 *      a fixed field label such as ID, SellerName, LineExtensionAmount or TaxSubtotal;
 *   2  "invoice validation failed; ..." when the builder refuses the fields read;
 *   4  "XML parse error: {kind}(\"{detail}\")" when the text is not acceptable XML, among
 *      them XML parse error: Limit("XML input bytes") for a document (or file) longer
 *      than 8,388,608 bytes;
 *   6  "failed to read {path}: {reason}" when a file cannot be read or is not UTF-8.
 *
 * Thread safety: as every class of the library, an object must not be used by two
 * threads at once; distinct objects may be used in parallel.
 */
#ifndef ZERQANA_INVOICE_READER_H
#define ZERQANA_INVOICE_READER_H

#include "zerqana/common.h"
#include "zerqana/invoice.h"

#ifdef __cplusplus
extern "C" {
#endif

/* A new finalized invoice read from the UBL text (ptr, len). The caller owns the result
 * and frees it with zerqana_FinalizedInvoice_destroy. */
ZERQANA_EXPORT zerqana_FinalizedInvoiceResult zerqana_FinalizedInvoice_from_xml(const char *ptr, size_t len)
    ZERQANA_NOEXCEPT;

/* As zerqana_FinalizedInvoice_from_xml, with the text read from the file at the path
 * (path_ptr, path_len). At most 8,388,609 bytes are read: a longer file, or a device that
 * never ends, fails at once with the size error of an oversized text. */
ZERQANA_EXPORT zerqana_FinalizedInvoiceResult zerqana_FinalizedInvoice_from_file(const char *path_ptr,
                                                                                 size_t path_len) ZERQANA_NOEXCEPT;

/* A new zerqana_InvoiceData holding a deep copy of the invoice's data; independent of
 * the invoice. Errors: code 1 "handle must not be null"; code 1 "invoice has been
 * consumed" after a signing attempt. */
ZERQANA_EXPORT zerqana_InvoiceDataResult zerqana_FinalizedInvoice_data(const zerqana_FinalizedInvoice *invoice)
    ZERQANA_NOEXCEPT;

/* A new zerqana_InvoiceTotals holding a copy of the VAT breakdown (same order) and of the
 * nine totals; independent of the invoice. Errors as zerqana_FinalizedInvoice_data. */
ZERQANA_EXPORT zerqana_InvoiceTotalsResult zerqana_FinalizedInvoice_totals(const zerqana_FinalizedInvoice *invoice)
    ZERQANA_NOEXCEPT;

#ifdef __cplusplus
}
#endif

#endif /* ZERQANA_INVOICE_READER_H */
