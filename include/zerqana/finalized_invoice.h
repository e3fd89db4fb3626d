/*
 * zerqana/finalized_invoice.h: the XML text and the invoice hash of a finalized invoice.
 *
 * A zerqana_FinalizedInvoice (zerqana/invoice.h) is written as an unsigned UBL 2.1
 * Invoice document indented by two spaces: the same invoice always gives the same bytes.
 * Its invoice hash is the base64 SHA-256 of that document's canonical digest input: the
 * value the next invoice carries as its previous invoice hash, and the one its signature
 * will cover.
 *
 * Conventions (zerqana/common.h): the text result goes into the caller's buffer, which
 * is flushed exactly once, on success and on failure; the invoice is only read. A
 * finalized invoice that signing has used up answers code 1 "invoice has been consumed".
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
 * Writes the invoice's UBL XML text into buffer.
 * Errors: code 1 "handle must not be null" (invoice or buffer NULL); code 1 "invoice has
 * been consumed"; code 4 "failed to serialize invoice to XML: ..." when a text of the
 * invoice holds a character that XML 1.0 cannot carry ("character not allowed in XML
 * 1.0"), when the document would exceed 8,388,608 bytes ("XML output exceeds document
 * byte limit") or when a line's amount plus VAT leaves the decimal range; code 9 "output
 * write failed" when the text does not fit.
 */
ZERQANA_EXPORT zerqana_Result zerqana_FinalizedInvoice_xml(const zerqana_FinalizedInvoice *invoice,
                                                           zerqana_WriteBuffer *buffer) ZERQANA_NOEXCEPT;

/*
 * Writes the invoice hash (44 base64 characters) into buffer. Computed again on every
 * call.
 * Errors: code 1 "handle must not be null"; code 1 "invoice has been consumed"; code 5
 * "Signing error: failed to serialize invoice to XML: ..." when the invoice cannot be
 * written; code 4 "XML signing error: ..." when its digest input cannot be made; code 9
 * "output write failed" when the text does not fit.
 */
ZERQANA_EXPORT zerqana_Result zerqana_FinalizedInvoice_hash_base64(const zerqana_FinalizedInvoice *invoice,
                                                                   zerqana_WriteBuffer *buffer) ZERQANA_NOEXCEPT;

#ifdef __cplusplus
}
#endif

#endif /* ZERQANA_FINALIZED_INVOICE_H */
