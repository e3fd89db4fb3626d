/*
 * Example section: validation. Validates a signed document in six stages (UBL 2.1 schema,
 * EN 16931 rules, KSA rules, signature, QR code, previous invoice hash), prints a line per
 * stage with its findings (code and severity), saves the whole report as JSON and checks it
 * against what the document expects.
 *
 * Two options go with the document. The previous invoice's hash: without it the last stage
 * cannot judge the chain and the report is never complete. And the evaluation time, the
 * "now" of the authority's rules: a simplified invoice is to be reported within 24 hours of
 * its issue (BR-KSA-98, a warning) and no document may be dated after it (BR-KSA-04).
 * Without the option it is the current time, and the example's invoices of 31 December 2024
 * would draw BR-KSA-98 on any later day; fixed, the output is the same on every run. An
 * application validating what it is about to send leaves it out.
 */
#include <stdio.h>

#include "example.h"

#define EVALUATED_AT "2025-01-01T00:00:00Z"

/* The status the document's stage should end with: a standard invoice has no signature or
 * QR code of the seller to judge (the authority stamps it when it clears it). */
static const char *expected_status(const struct example_document *document, const char *stage) {
  const bool seller_signed = document->sub_type == ZERQANA_INVOICE_SUB_TYPE_SIMPLIFIED;
  if (!seller_signed && (strcmp(stage, "signature") == 0 || strcmp(stage, "qr") == 0)) return "not_applicable";
  return "completed";
}

/* Prints the stage's line: name, status, and each finding as code and severity (the
 * expected one with its reason). Answers whether the stage is as expected. */
static bool print_stage(const struct example_document *document, const struct example_stage *stage,
                        size_t *expected_found) {
  bool ok = strcmp(stage->status, expected_status(document, stage->name)) == 0;
  printf("  %-22s %s", stage->name, stage->status);
  for (size_t i = 0; i < stage->findings && i < EXAMPLE_STAGE_FINDINGS; ++i) {
    const struct example_finding *f = &stage->finding[i];
    const bool expected = document->expected_finding != NULL && strcmp(f->code, document->expected_finding) == 0 &&
                          strcmp(f->severity, "warning") == 0 && strcmp(stage->name, "ksa") == 0;
    printf("%s %s %s", i == 0 ? ":" : ",", f->code, f->severity);
    if (expected) printf(" (expected: %s)", document->expected_because);
    if (expected) ++*expected_found;
    else ok = false;
  }
  if (stage->findings > EXAMPLE_STAGE_FINDINGS) {
    printf(" and %zu more", stage->findings - EXAMPLE_STAGE_FINDINGS);
    ok = false;
  }
  printf("%s\n", ok ? "" : "  <- unexpected");
  return ok;
}

/* Prints the stages and the verdict; answers whether the report is what the document
 * expects. */
static bool judge(const struct example_document *document, const struct example_report *report) {
  static const char *const kStages[EXAMPLE_REPORT_STAGES] = {"xsd", "cen", "ksa", "signature", "qr",
                                                             "previous_invoice_hash"};
  bool ok = report->stages == EXAMPLE_REPORT_STAGES;
  size_t expected_found = 0;
  for (size_t i = 0; i < report->stages && i < EXAMPLE_REPORT_STAGES; ++i) {
    ok = strcmp(report->stage[i].name, kStages[i]) == 0 && ok;
    ok = print_stage(document, &report->stage[i], &expected_found) && ok;
  }
  ok = ok && report->is_valid && expected_found == (document->expected_finding != NULL ? 1u : 0u);
  if (!ok) {
    printf("valid: %s, but the report is not what this document expects\n", report->is_valid ? "yes" : "NO");
  } else if (document->sub_type == ZERQANA_INVOICE_SUB_TYPE_SIMPLIFIED) {
    printf("valid: yes, in all six stages\n");
  } else {
    printf("valid: yes, in the four stages that apply (schema, EN 16931, KSA, previous invoice hash); signature\n"
           "  and QR are not applicable: the authority stamps a standard invoice when it clears it, so this\n"
           "  \"valid\" says nothing about the signature made here\n");
  }
  return ok;
}

int example_validate(const struct example_document *document, const char *xml, size_t len,
                     const char *previous_hash) {
  printf("== validation: %s %s in six stages, evaluated at %s\n", document->title, document->id, EVALUATED_AT);
  char options[256];
  snprintf(options, sizeof options, "{\"evaluated_at\":\"%s\",\"previous_invoice_hash\":\"%s\"}", EVALUATED_AT,
           previous_hash);
  zerqana_OptionalText options_json = {T(options), true};
  zerqana_WriteBuffer *report = zerqana_write_buffer_create(16384);
  zerqana_Result r = zerqana_Xml_validate_zatca(NULL, xml, len, options_json, report);
  int ok = r.is_ok;
  if (ok) {
    struct example_report read;
    const char *text = zerqana_write_buffer_bytes(report);
    const size_t n = zerqana_write_buffer_len(report);
    ok = example_read_report(text, n, &read);
    if (!ok) printf("the report could not be read\n");
    ok = ok && judge(document, &read);
    char name[64];
    snprintf(name, sizeof name, "%s-report.json", document->name);
    ok = example_save(name, text, n) && ok;
  } else {
    example_print_error("Xml_validate_zatca", r.u.error);
  }
  zerqana_write_buffer_destroy(report);
  return ok;
}
