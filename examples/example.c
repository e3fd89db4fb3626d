/*
 * zerqana example: the main road of an invoicing application, through the C interface
 * (public header only). Each section lives in a file of its own.
 *
 *   zerqana_example [DIR [OUT]]
 *     DIR holds csr-settings.properties and the test-only certificate and key (default:
 *     the current folder); OUT is the folder the example writes what it made into
 *     (default: zerqana-example-output in the current folder), named again at the end.
 */
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>

#include "example.h"

static const char *out_dir = "zerqana-example-output";
static int saved_files = 0;

void example_print_error(const char *what, zerqana_BindingError *error) {
  zerqana_WriteBuffer *out = zerqana_write_buffer_create(128);
  zerqana_BindingError_message(error, out);
  printf("%s failed: code %u: %.*s\n", what, (unsigned)zerqana_BindingError_code(error),
         (int)zerqana_write_buffer_len(out), zerqana_write_buffer_bytes(out));
  zerqana_write_buffer_destroy(out);
  out = zerqana_write_buffer_create(128);
  zerqana_BindingError_details_json(error, out);
  printf("  details: %.*s\n", (int)zerqana_write_buffer_len(out), zerqana_write_buffer_bytes(out));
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
  int prepared = example_prepare_compliance_request(csr);
  zerqana_Csr_destroy(csr);
  if (!prepared) return EXIT_FAILURE;

  zerqana_FinalizedInvoice *invoice = example_invoice();
  if (invoice == NULL) return EXIT_FAILURE;
  int signed_ok = example_sign(invoice, dir);
  zerqana_FinalizedInvoice_destroy(invoice);
  if (!signed_ok) return EXIT_FAILURE;
  printf("== done: %d files in %s\n", saved_files, out_dir);
  return EXIT_SUCCESS;
}
