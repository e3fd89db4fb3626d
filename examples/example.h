/* Shared pieces of the example program: each section of the main road is a function. */
#ifndef ZERQANA_EXAMPLE_H
#define ZERQANA_EXAMPLE_H

#include <stdbool.h>
#include <string.h>

#include "zerqana.h"
#include "zerqana/invoice.h"

/* The hash the authority fixes for "no previous invoice", to which the example invoice is
 * chained (base64 of the hexadecimal SHA-256 of "0"). */
#define EXAMPLE_PREVIOUS_INVOICE_HASH \
  "NWZlY2ViNjZmZmM4NmYzOGQ5NTI3ODZjNmQ2OTZjNzljMmRiYzIzOWRkNGU5MWI0NjcyOWQ3M2EyN2ZiNTdlOQ=="

/* A (pointer, length) text argument from a C string literal. */
#define T(s) (s), strlen(s)

/* Prints an error's code, message and details JSON, then destroys it. */
void example_print_error(const char *what, zerqana_BindingError *error);

/* Prints the text in a growable buffer and empties it for reuse. */
void example_print_buffer(const char *label, zerqana_WriteBuffer *buffer);

/* Writes `len` bytes as the file `name` of the output folder and prints its path. Answers 1
 * on success. */
int example_save(const char *name, const char *bytes, size_t len);

/* Writes the text in a growable buffer as the file `name` of the output folder and
 * empties the buffer. Answers 1 on success. */
int example_save_buffer(const char *name, zerqana_WriteBuffer *buffer);

/* Makes a signing key and a certificate signing request from a settings file, prints the
 * request's subject and saves the key and the request as PEM. Hands the request to the
 * caller (NULL on failure). */
zerqana_Csr *example_onboarding(const char *settings_path);

/* Fills and builds a standard tax invoice, prints its totals and invoice hash and saves its
 * XML. Hands the invoice to the caller (NULL on failure). */
zerqana_FinalizedInvoice *example_invoice(void);

/* Prints the method, URL and body of a prepared compliance-credentials request for the CSR.
 * Answers 1 on success. */
int example_prepare_compliance_request(const zerqana_Csr *csr);

/* Signs the invoice (using it up) with the test-only certificate and key in `dir`, prints
 * the invoice hash, the QR text and the signature value, saves the signed document and the
 * QR text, and checks the signed document by reading it back. Answers 1 on success. */
int example_sign(zerqana_FinalizedInvoice *invoice, const char *dir);

/* Validates the signed document (len bytes at xml) in six stages and prints the report.
 * Answers 1 when the report says it is valid. */
int example_validate(const char *xml, size_t len);

#endif
