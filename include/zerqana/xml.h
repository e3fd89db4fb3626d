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
 * The report of zerqana_Xml_validate_zatca: one JSON object as compact UTF-8 text (no
 * spaces or line breaks). Every member is always written, an absent value as null and an
 * empty list as []. The members of each object, in the order written, and the words a
 * member takes (these "keys of" and "values of" lines are read by a test against reports
 * the library writes):
 *
 *   keys of report:     schema_version profile evaluated_at stages is_complete has_errors is_valid
 *   keys of stage:      stage status provenance evaluated_assertions findings
 *   keys of provenance: stylesheet sha256
 *   keys of finding:    assertion_site layer code severity message location
 *   keys of location:   x_path | xml
 *   keys of xml:        line column
 *   values of stage:    xsd cen ksa signature qr previous_invoice_hash
 *   values of status:   completed not_applicable context_required not_run evaluation_failed
 *   values of severity: error warning
 *   values of layer:    xsd business_rules signature qr previous_invoice_hash
 *
 * The report:
 *   schema_version  1.
 *   profile         "zatca-sdk-238-R3.4.8": the release of the authority's validation
 *                   rules and samples the stages follow.
 *   evaluated_at    the time the rules judged against, RFC 3339: the option evaluated_at
 *                   in the offset it was given in (a fraction only when not zero, in 3, 6
 *                   or 9 digits), or the current UTC time, ending in "Z".
 *   stages          six stage objects, always all six, in the order of "values of stage":
 *                   xsd the UBL 2.1 schema; cen the EN 16931 rules; ksa the Saudi rules;
 *                   signature and qr the signature and QR code of a simplified document;
 *                   previous_invoice_hash the document's PIH against the option.
 *   has_errors      some finding of some stage has severity "error" (warnings never count).
 *   is_complete     xsd, cen, ksa and previous_invoice_hash are "completed", and signature
 *                   and qr "completed" or "not_applicable". So never without the option
 *                   previous_invoice_hash, nor after a schema error, nor when the signature
 *                   fails.
 *   is_valid        is_complete and not has_errors: the document passed every stage that
 *                   applies to it (for a standard document, not its signature or QR code).
 *
 * A stage:
 *   stage           its word.
 *   status          completed         the stage ran to its end; its findings, errors
 *                                     included, are all it found.
 *                   not_applicable    signature and qr of a standard document (an
 *                                     InvoiceTypeCode name beginning "01"), which the
 *                                     authority stamps at clearance: nothing is checked.
 *                   context_required  previous_invoice_hash without the option: the PIH
 *                                     is checked for form only (PIH_FORMAT), and the stage
 *                                     ends with the warning PIH_CONTEXT_REQUIRED.
 *                   not_run           the run did not reach the stage: every stage after
 *                                     xsd once the schema stage found an error (the run
 *                                     stops there); qr whenever the signature stage has a
 *                                     finding (a failed signature; an InvoiceTypeCode
 *                                     without a name, or one beginning neither "01" nor
 *                                     "02").
 *                   evaluation_failed never in a report this function writes: only in the
 *                                     partial report of an error's details, for the stage
 *                                     that could not be evaluated (the details' "stage").
 *   provenance      the authority's rule stylesheet that cen and ksa reproduce, its file
 *                   name and SHA-256 (64 lower-case hexadecimal digits), written for those
 *                   two stages whether they ran or not; null for the others.
 *   evaluated_assertions  the ids of the rules cen or ksa evaluated, in order (all of
 *                   the stage's rules once it completed); [] for the other stages.
 *   findings        in the order found (the rules' by rule, then in document order).
 *
 * A finding:
 *   assertion_site  the rule's id, "cen:064:BR-CO-04" (stage, row, code), for findings of
 *                   cen and ksa; null for the others.
 *   layer           the check: "xsd", "business_rules" (cen and ksa), "signature", "qr",
 *                   "previous_invoice_hash".
 *   code            "XSD_INVALID" for the schema; the rule's code for cen and ksa
 *                   ("BR-CO-04", "BR-KSA-98"); the check's code for the others
 *                   ("SIGNATURE_DIGEST", "QR_TLV", "PIH_MISMATCH", "PIH_CONTEXT_REQUIRED"...).
 *   severity        "error": the document breaks the rule; "warning": the authority
 *                   accepts it but warns (BR-KSA-98, a simplified invoice reported more than
 *                   24 hours after issue; PIH_CONTEXT_REQUIRED). cen and ksa give each
 *                   rule's own severity, the other stages errors (PIH_CONTEXT_REQUIRED apart).
 *   message         the text; for a rule, the authority's own ("[BR-CO-04]-Each Invoice
 *                   line (BG-25) shall be categorized with ...").
 *   location        null for the signature, qr and previous_invoice_hash stages (and a
 *                   schema finding without a position); else one member:
 *                   {"x_path": "..."} the element (for rule BR-KSA-CL-01 its currencyID
 *                   attribute) a rule finding is about, as an XPath from the root whose
 *                   every step is "/" and then *[local-name()='InvoiceLine' and
 *                   namespace-uri()='urn:...'][2] (name, namespace and position); or
 *                   {"xml": {"line": 69, "column": 21}} where in the text (both counted
 *                   from 1; column null when unknown) the schema validator found the fault.
 *
 * In an error's details (zerqana_BindingError_details_json) "report" holds the partial
 * report as far as the run got: the same members, with the keys of every object in sorted
 * order, is_complete and is_valid false; an option that is not a hash leaves every stage
 * not_run.
 *
 * Example: the authority's sample Standard_Invoice.xml, with evaluated_at
 * "2025-01-01T03:00:00+03:00" and no previous_invoice_hash, laid out on lines, the digests
 * and lists of rule ids cut ("..."):
 *
 *   {"schema_version":1,"profile":"zatca-sdk-238-R3.4.8","evaluated_at":"2025-01-01T03:00:00+03:00",
 *    "stages":[
 *     {"stage":"xsd","status":"completed","provenance":null,"evaluated_assertions":[],"findings":[]},
 *     {"stage":"cen","status":"completed",
 *      "provenance":{"stylesheet":"CEN-EN16931-UBL.xsl","sha256":"378a7a4d...5735b0"},
 *      "evaluated_assertions":["cen:001:BR-52","cen:002:BR-31",...],"findings":[]},
 *     {"stage":"ksa","status":"completed",
 *      "provenance":{"stylesheet":"20210819_ZATCA_E-invoice_Validation_Rules.xsl","sha256":"3312e193...e5f0c4"},
 *      "evaluated_assertions":["ksa:001:BR-KSA-F-06-C3","ksa:002:BR-KSA-98",...],"findings":[]},
 *     {"stage":"signature","status":"not_applicable","provenance":null,"evaluated_assertions":[],"findings":[]},
 *     {"stage":"qr","status":"not_applicable","provenance":null,"evaluated_assertions":[],"findings":[]},
 *     {"stage":"previous_invoice_hash","status":"context_required","provenance":null,"evaluated_assertions":[],
 *      "findings":[{"assertion_site":null,"layer":"previous_invoice_hash","code":"PIH_CONTEXT_REQUIRED",
 *                   "severity":"warning","message":"Supply previous_invoice_hash to verify predecessor continuity",
 *                   "location":null}]}],
 *    "is_complete":false,"has_errors":false,"is_valid":false}
 *
 * Findings of other documents: the authority's error sample Simplified_Invoice_Error.xml in
 * stage cen (its x_path cut), a stray element before cbc:ProfileID in stage xsd:
 *
 *   {"assertion_site":"cen:064:BR-CO-04","layer":"business_rules","code":"BR-CO-04","severity":"error",
 *    "message":"[BR-CO-04]-Each Invoice line (BG-25) shall be categorized with an Invoiced item VAT ...",
 *    "location":{"x_path":"...[local-name()='InvoiceLine' and namespace-uri()='urn:...:CommonAggregateComponents-2'][2]"}}
 *   {"assertion_site":null,"layer":"xsd","code":"XSD_INVALID","severity":"error",
 *    "message":"[xsd] no declaration found for element 'cbc:Unexpected' at :69:21",
 *    "location":{"xml":{"line":69,"column":21}}}
 */

/*
 * Validates the document (ptr, len) in six stages and writes the report (above) as
 * compact JSON into buffer. xml is never read (any value, NULL included). options_json is
 * optional and is checked before the document text. Errors, in that order:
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
