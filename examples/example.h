/* Shared pieces of the example program: each section of the main road is a function. */
#ifndef ZERQANA_EXAMPLE_H
#define ZERQANA_EXAMPLE_H

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "zerqana.h"

/* The hash the authority fixes for "no previous invoice", which the first invoice of a
 * device carries (base64 of the hexadecimal SHA-256 of "0"). */
#define EXAMPLE_INITIAL_PREVIOUS_HASH \
  "NWZlY2ViNjZmZmM4NmYzOGQ5NTI3ODZjNmQ2OTZjNzljMmRiYzIzOWRkNGU5MWI0NjcyOWQ3M2EyN2ZiNTdlOQ=="
/* Room for an invoice hash, the initial one above included, and its terminator. */
#define EXAMPLE_HASH_SIZE 96

/* A (pointer, length) text argument from a C string. */
#define T(s) (s), strlen(s)

/* One document of the example's chain: what sets it apart, and the one finding of the
 * authority's rules that it is expected to draw (NULL: none). */
struct example_document {
  const char *name;   /* prefix of its files in the output folder */
  const char *title;  /* for the output */
  uint8_t sub_type;   /* ZERQANA_INVOICE_SUB_TYPE_* */
  const char *id;
  const char *uuid;
  const char *issued;  /* issue date and time, UTC */
  const char *payment_means;
  bool has_buyer;
  const char *expected_finding;
  const char *expected_because;
};

/* Prints an error's code, message and (the start of) its details JSON, then destroys it. */
void example_print_error(const char *what, zerqana_BindingError *error);

/* Prints `label: text`, the text cut after its first hundred bytes with its length told. */
void example_print_clipped(const char *label, const char *text, size_t len);

/* Prints the text in a growable buffer and empties it for reuse. */
void example_print_buffer(const char *label, zerqana_WriteBuffer *buffer);

/* Writes `len` bytes as the file `name` of the output folder and prints its path. Answers 1
 * on success. */
int example_save(const char *name, const char *bytes, size_t len);

/* Writes the text in a growable buffer as the file `name` of the output folder and
 * empties the buffer. Answers 1 on success. */
int example_save_buffer(const char *name, zerqana_WriteBuffer *buffer);

/* Makes a device key and a certificate signing request from a settings file, prints the
 * request's subject and saves the key and the request as PEM. Hands the request to the
 * caller (NULL on failure). */
zerqana_Csr *example_onboarding(const char *settings_path);

/* Prints the method, URL and body of a prepared compliance-credentials request for the CSR.
 * Answers 1 on success. */
int example_prepare_compliance_request(const zerqana_Csr *csr);

/* Fills and builds the document as number `counter` of the chain, after the invoice whose
 * hash is `previous_hash`; prints its totals and invoice hash and saves its XML. Hands the
 * invoice to the caller (NULL on failure). */
zerqana_FinalizedInvoice *example_invoice(const struct example_document *document, uint64_t counter,
                                          const char *previous_hash);

/* Builds an empty invoice and shows the error that refuses it. Answers 1 when it is
 * refused as expected. */
int example_refused_build(void);

/* The signer of the example: its test-only certificate and key in `dir`, named in the
 * output. NULL on failure. */
zerqana_Signer *example_signer(const char *dir);

/* Signs the invoice (using it up), prints the QR text, saves the signed document and the QR
 * text, checks the signed document by reading it back, and hands the signed text to
 * `signed_xml` and its invoice hash to `hash` (EXAMPLE_HASH_SIZE bytes). Answers 1 on
 * success. */
int example_sign(const zerqana_Signer *signer, zerqana_FinalizedInvoice *invoice,
                 const struct example_document *document, zerqana_WriteBuffer *signed_xml, char *hash);

/* Validates the signed document in six stages, the previous invoice's hash given, prints a
 * line per stage and saves the report. Answers 1 when the report is what the document
 * expects: valid, every stage that applies passed, and no rule finding but the expected one. */
int example_validate(const struct example_document *document, const char *xml, size_t len,
                     const char *previous_hash);

/* What the example reads of a validation report. */
#define EXAMPLE_REPORT_STAGES 6
#define EXAMPLE_STAGE_FINDINGS 8
struct example_finding {
  char code[48];
  char severity[16];
};
struct example_stage {
  char name[32];
  char status[32];
  size_t findings;  /* all of them; the first EXAMPLE_STAGE_FINDINGS are kept */
  struct example_finding finding[EXAMPLE_STAGE_FINDINGS];
};
struct example_report {
  size_t stages;  /* all of them; the first EXAMPLE_REPORT_STAGES are kept */
  struct example_stage stage[EXAMPLE_REPORT_STAGES];
  bool is_valid;
};

/* Reads the stages, their findings and the verdict from the report's JSON text. Answers
 * false when the text is not a JSON object of that form. */
bool example_read_report(const char *json, size_t len, struct example_report *report);

#endif
