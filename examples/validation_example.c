/*
 * Example section: validation. Validates the signed document in six stages (UBL 2.1 schema,
 * EN 16931 rules, KSA rules, signature, QR code, previous invoice hash) and prints the
 * report. The previous invoice hash is the one the invoice was chained to; without it the
 * last stage cannot judge the chain and the report is never valid.
 */
#include <stdio.h>

#include "example.h"

int example_validate(const char *xml, size_t len) {
  printf("== validation: six stages of the signed document\n");
  const char *options = "{\"previous_invoice_hash\":\"" EXAMPLE_PREVIOUS_INVOICE_HASH "\"}";
  zerqana_OptionalText options_json = {T(options), true};
  zerqana_WriteBuffer *report = zerqana_write_buffer_create(4096);
  zerqana_Result r = zerqana_Xml_validate_zatca(NULL, xml, len, options_json, report);
  int ok = r.is_ok;
  if (ok) {
    const char *text = zerqana_write_buffer_bytes(report);
    const size_t n = zerqana_write_buffer_len(report);
    printf("report: %.*s\n", (int)n, text);
    const char *verdict = "\"is_valid\":true";
    const size_t verdict_len = strlen(verdict);
    ok = n >= verdict_len && memcmp(text + n - verdict_len - 1, verdict, verdict_len) == 0;
    printf("valid in six stages: %s\n", ok ? "yes" : "NO");
  } else {
    example_print_error("Xml_validate_zatca", r.u.error);
  }
  zerqana_write_buffer_destroy(report);
  return ok;
}
