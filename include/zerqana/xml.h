/*
 * zerqana/xml.h: validating invoice XML text and computing its invoice hash.
 *
 * zerqana_Xml has no state and no constructor: its functions take the XML text alone.
 *   zerqana_Xml_validate        the UBL 2.1 schema only; a document that violates it is an
 *                               error (ZERQANA_ERROR_VALIDATION), never false.
 *   zerqana_Xml_validate_zatca  six stages (schema, EN 16931 rules, Saudi rules, signature,
 *                               QR code, previous invoice hash) and the report as JSON text.
 *   zerqana_Xml_hash            the invoice hash (44 base64 characters).
 *
 * Options of zerqana_Xml_validate_zatca, as JSON (at most ZERQANA_MAX_VALIDATION_OPTIONS_BYTES):
 *   {"evaluated_at": "2025-01-01T03:00:00+03:00", "previous_invoice_hash": "..."}
 * or the array form [evaluated_at, previous_invoice_hash] of at most two elements; each member
 * optional and allowed to be null. evaluated_at is an RFC 3339 date-time with offset (the
 * current UTC time when absent), reported with the offset given. previous_invoice_hash is the
 * predecessor's invoice hash; without it the previous-invoice-hash stage ends
 * "context_required" and the report is never complete. Unknown or repeated keys are errors.
 *
 * Findings are part of the report, never errors: a document with schema errors gives a
 * report whose "has_errors" is true. An error means a stage could not be evaluated
 * (ZERQANA_ERROR_XML not well-formed XML; ZERQANA_ERROR_INVALID_ARGUMENT unsupported XML,
 * an exhausted capacity or an invalid option; ZERQANA_ERROR_VALIDATION a rule that cannot
 * be evaluated; ZERQANA_ERROR_PARSE the schema stage, the bounds of zerqana_Xml_validate
 * included; ZERQANA_ERROR_CRYPTO an integrity check); its details JSON carries the partial
 * report. Argument checks, buffers and results: zerqana/common.h.
 *
 * Memory: the first validation compiles the schema set (about 9 MB with Xerces-C's own
 * state), which is kept for the whole process, as is Xerces-C once initialised (the library
 * stays loaded once loaded: zerqana/common.h). The set also keeps every namespace name that
 * documents declare beyond its own, shared by all threads: once those pass about 32 MiB
 * (estimated), the set is compiled anew and the old one freed as soon as no thread is
 * validating with it (threads that are idle then give up the validators they kept over
 * it), so a process that validates documents with ever new namespace names holds up to
 * about twice that much besides. The compile is made by the call that finds the names past
 * that bound, which returns a fraction of a second later than it would have (one document
 * of a few megabytes can hold that many names). A thread that has validated may keep a
 * validator of its own until it ends or calls zerqana_release_thread_memory (a few hundred
 * kilobytes; never more than about 5 MB, whatever it validated), beside the working buffers every thread keeps for its next calls
 * (the document's tree and the rules' view of it among them: ZERQANA_MAX_KEPT_BYTES_PER_THREAD,
 * zerqana/common.h). If memory runs out while Xerces-C starts (the first schema
 * validation of the process), the failure is kept: every later call that needs the schema
 * stage answers ZERQANA_ERROR_INTERNAL.
 *
 * Xerces-C is shared with the host: the library starts it on its first schema validation
 * (unless the host has started it already) and never ends it. A host that uses Xerces-C
 * itself should start it first, from one thread while no library call runs, and keep the
 * memory manager and panic handler it gives alive until the process ends: its Terminate
 * does not end Xerces-C once the library has started it. Process-wide switches the host
 * sets apply to the library's validation too; with XMLPlatformUtils::recognizeNEL(true),
 * U+0085 and U+2028 count as line ends, so a value ending in one may pass the schema stage.
 */
#ifndef ZERQANA_XML_H
#define ZERQANA_XML_H

#include "zerqana/common.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct zerqana_Xml zerqana_Xml;

/* zerqana_BoolResult: a bool, or an error. */
ZERQANA_DEFINE_RESULT(zerqana_BoolResult, bool);

/* Does nothing, for any pointer (NULL included). */
ZERQANA_EXPORT void zerqana_Xml_destroy(zerqana_Xml *xml) ZERQANA_NOEXCEPT;

/*
 * Writes the invoice hash of the document (ptr, len) into buffer: 44 base64 characters.
 * Errors: ZERQANA_ERROR_INVALID_ARGUMENT for text that is not UTF-8 or holds NUL; the
 * signing errors of the hash (ZERQANA_ERROR_XML or ZERQANA_ERROR_CRYPTO);
 * ZERQANA_ERROR_INTERNAL "output write failed".
 */
ZERQANA_EXPORT ZERQANA_WARN_UNUSED_RESULT zerqana_Result zerqana_Xml_hash(const char *ptr, size_t len,
                                               zerqana_WriteBuffer *buffer) ZERQANA_NOEXCEPT;

/*
 * Validates the document (ptr, len) against the UBL 2.1 schema: true, or an error. Errors:
 * ZERQANA_ERROR_INVALID_ARGUMENT for text that is not UTF-8 or holds NUL;
 * ZERQANA_ERROR_VALIDATION "schema validation error" for a document that violates the
 * schema (its diagnostics in the details); ZERQANA_ERROR_XML for text that is not
 * well-formed XML or that exceeds what the reader takes, "XML capacity exceeded: ..."
 * (8 MiB, 100,000 elements, nesting depth 128, 256 attributes on one element, 256 namespace
 * declarations in force at one element, 256 distinct element names the schemas do not
 * declare, 64 Mi characters of namespace names over all elements and attributes, 10,000
 * schema errors); ZERQANA_ERROR_PARSE when the schema set cannot be loaded.
 */
ZERQANA_EXPORT ZERQANA_WARN_UNUSED_RESULT zerqana_BoolResult zerqana_Xml_validate(const char *ptr, size_t len) ZERQANA_NOEXCEPT;

/*
 * Validates the document (ptr, len) in six stages and writes the report as compact JSON
 * into buffer. xml is never read (any value, NULL included). options_json is optional and
 * is checked before the document text. Errors, in that order:
 * ZERQANA_ERROR_INVALID_ARGUMENT "options_json exceeds 4 KiB", then the text errors of
 * options_json, then ZERQANA_ERROR_INVALID_ARGUMENT "Invalid validation options: ..."
 * (these three carry no report); ZERQANA_ERROR_INVALID_ARGUMENT for a document text that is
 * not UTF-8 or holds NUL; a previous_invoice_hash that is not a hash gives
 * ZERQANA_ERROR_INVALID_ARGUMENT "previous_invoice_hash must be a canonical base64 SHA-256
 * digest or SDK hexadecimal digest" with the report (every stage not run); the staged
 * validation errors above; ZERQANA_ERROR_INTERNAL "Could not serialize validation report:
 * ..." or "output write failed".
 */
ZERQANA_EXPORT ZERQANA_WARN_UNUSED_RESULT zerqana_Result zerqana_Xml_validate_zatca(const zerqana_Xml *xml, const char *ptr, size_t len,
                                                         zerqana_OptionalText options_json,
                                                         zerqana_WriteBuffer *buffer) ZERQANA_NOEXCEPT;

#ifdef __cplusplus
}
#endif

#endif /* ZERQANA_XML_H */
