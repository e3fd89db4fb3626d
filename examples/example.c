/*
 * zerqana example: the main road of an invoicing application, through the C interface
 * (public header only). Each section lives in a file of its own.
 *
 *   zerqana_example [DIR [OUT]]
 *     DIR holds csr-settings.properties and the test-only certificate and key (default:
 *     the current folder); OUT is the folder the example writes what it made into
 *     (default: zerqana-example-output in the current folder), named again at the end.
 *
 * It exits with status 0 only when everything went as this file expects, so the test suite
 * runs it too.
 */
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>

#include "example.h"

static const char *out_dir = "zerqana-example-output";
static int saved_files = 0;

/* The chain of two documents: a simplified tax invoice (a receipt to a consumer, which the
 * seller signs and reports) and then a standard tax invoice (to a business, which the
 * authority clears). Their issue times fit the evaluation time of validation_example.c. */
static const struct example_document kDocuments[] = {
    {"simplified", "simplified tax invoice", ZERQANA_INVOICE_SUB_TYPE_SIMPLIFIED, "SME00001",
     "3b7a2f0c-1d4e-4c5a-9f61-2a8e5b7c9d10", "2024-12-31T10:15:00Z", "10", false, NULL, NULL},
    {"standard", "standard tax invoice", ZERQANA_INVOICE_SUB_TYPE_STANDARD, "SME00002",
     "c2d9e4f1-6a3b-4e8d-b5c7-0f1a2b3c4d5e", "2024-12-31T11:30:00Z", "42", true, "BR-KSA-15",
     "the builder writes no supply date, which the authority's rules ask of a standard tax invoice"},
};

void example_print_clipped(const char *label, const char *text, size_t len) {
  const size_t shown = 100;
  if (len <= shown) printf("%s: %.*s\n", label, (int)len, text);
  else printf("%s: %.*s... (%zu bytes)\n", label, (int)shown, text, len);
}

/* The name of an error code, as the header spells it. */
static const char *error_name(uint32_t code) {
  switch (code) {
    case ZERQANA_ERROR_INVALID_ARGUMENT: return "ZERQANA_ERROR_INVALID_ARGUMENT";
    case ZERQANA_ERROR_VALIDATION: return "ZERQANA_ERROR_VALIDATION";
    case ZERQANA_ERROR_PARSE: return "ZERQANA_ERROR_PARSE";
    case ZERQANA_ERROR_XML: return "ZERQANA_ERROR_XML";
    case ZERQANA_ERROR_CRYPTO: return "ZERQANA_ERROR_CRYPTO";
    case ZERQANA_ERROR_IO: return "ZERQANA_ERROR_IO";
    case ZERQANA_ERROR_HTTP: return "ZERQANA_ERROR_HTTP";
    case ZERQANA_ERROR_UNAUTHORIZED: return "ZERQANA_ERROR_UNAUTHORIZED";
    case ZERQANA_ERROR_INTERNAL: return "ZERQANA_ERROR_INTERNAL";
    case ZERQANA_ERROR_AUTHORITY_REFUSED: return "ZERQANA_ERROR_AUTHORITY_REFUSED";
    default: return "an unknown code";
  }
}

void example_print_error(const char *what, zerqana_BindingError *error) {
  zerqana_WriteBuffer *out = zerqana_write_buffer_create(128);
  const uint32_t code = zerqana_BindingError_code(error);
  zerqana_BindingError_message(error, out);
  printf("%s failed: code %u (%s): %.*s\n", what, (unsigned)code, error_name(code), (int)zerqana_write_buffer_len(out),
         zerqana_write_buffer_bytes(out));
  out->len = 0;
  zerqana_BindingError_details_json(error, out);
  example_print_clipped("  details", zerqana_write_buffer_bytes(out), zerqana_write_buffer_len(out));
  zerqana_write_buffer_destroy(out);
  zerqana_BindingError_destroy(error);
}

void example_print_buffer(const char *label, zerqana_WriteBuffer *buffer) {
  const char *bytes = zerqana_write_buffer_bytes(buffer);
  size_t len = zerqana_write_buffer_len(buffer);
  if (bytes == NULL) {
    printf("%s: (output did not fit)\n", label);
  } else if (len > 0 && bytes[len - 1] == '\n') {
    printf("%s:\n%.*s", label, (int)len, bytes);
  } else {
    printf("%s: %.*s\n", label, (int)len, bytes);
  }
  buffer->len = 0;
  buffer->grow_failed = false;
}

int example_save(const char *name, const char *bytes, size_t len) {
  char path[4096];
  snprintf(path, sizeof path, "%s/%s", out_dir, name);
  FILE *f = fopen(path, "wb");
  int ok = f != NULL && (len == 0 || fwrite(bytes, 1, len, f) == len);
  if (f != NULL && fclose(f) != 0) ok = 0;
  if (ok) {
    printf("  saved %s\n", path);
    ++saved_files;
  } else {
    printf("cannot write %s\n", path);
  }
  return ok;
}

int example_save_buffer(const char *name, zerqana_WriteBuffer *buffer) {
  const char *bytes = zerqana_write_buffer_bytes(buffer);
  int ok = bytes != NULL && example_save(name, bytes, zerqana_write_buffer_len(buffer));
  buffer->len = 0;
  buffer->grow_failed = false;
  return ok;
}

/* Builds, signs and validates one document of the chain. On entry `previous_hash` holds the
 * hash of the invoice before it; on success it holds this invoice's hash. */
static int chain(const zerqana_Signer *signer, const struct example_document *document, uint64_t counter,
                 char *previous_hash) {
  char hash[EXAMPLE_HASH_SIZE];
  zerqana_FinalizedInvoice *invoice = example_invoice(document, counter, previous_hash);
  if (invoice == NULL) return 0;
  zerqana_WriteBuffer *signed_xml = zerqana_write_buffer_create(16384);
  int ok = example_sign(signer, invoice, document, signed_xml, hash);
  zerqana_FinalizedInvoice_destroy(invoice);
  ok = ok && example_validate(document, zerqana_write_buffer_bytes(signed_xml), zerqana_write_buffer_len(signed_xml),
                              previous_hash);
  zerqana_write_buffer_destroy(signed_xml);
  if (ok) memcpy(previous_hash, hash, EXAMPLE_HASH_SIZE);
  return ok;
}

int main(int argc, char **argv) {
  const char *dir = argc > 1 ? argv[1] : ".";
  if (argc > 2) out_dir = argv[2];
  if (mkdir(out_dir, 0777) != 0 && errno != EEXIST) {
    printf("cannot make the output folder %s\n", out_dir);
    return EXIT_FAILURE;
  }
  char settings[4096];
  snprintf(settings, sizeof settings, "%s/csr-settings.properties", dir);

  zerqana_Csr *csr = example_onboarding(settings);
  if (csr == NULL) return EXIT_FAILURE;
  int ok = example_prepare_compliance_request(csr);
  zerqana_Csr_destroy(csr);

  zerqana_Signer *signer = example_signer(dir);
  if (signer == NULL) return EXIT_FAILURE;
  /* The first invoice of a device chains to the authority's initial hash, each later one to
   * the hash of the invoice before it; the counter counts them from 1. */
  char previous_hash[EXAMPLE_HASH_SIZE] = EXAMPLE_INITIAL_PREVIOUS_HASH;
  for (size_t i = 0; i < sizeof kDocuments / sizeof kDocuments[0]; ++i) {
    ok = chain(signer, &kDocuments[i], i + 1, previous_hash) && ok;
  }
  zerqana_Signer_destroy(signer);
  ok = example_refused_build() && ok;

  printf("== %s: %d files in %s\n", ok ? "done" : "FAILED", saved_files, out_dir);
  return ok ? EXIT_SUCCESS : EXIT_FAILURE;
}
