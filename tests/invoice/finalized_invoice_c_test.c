/*
 * The XML text and the invoice hash of a finalized invoice as a C caller sees them: an
 * invoice filled through the C builder is written byte for byte as the golden document,
 * its hash is stable, and the failures come back with their codes (null handles, a buffer
 * too small, a character XML 1.0 cannot carry). Uses the public headers only.
 */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "zerqana.h"
#include "zerqana/finalized_invoice.h"
#include "zerqana/invoice.h"

static int failures = 0;

#define CHECK(cond)                                                            \
  do {                                                                         \
    if (!(cond)) {                                                             \
      fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond); \
      ++failures;                                                              \
    }                                                                          \
  } while (0)

#define TEXT(s) s, strlen(s)

static zerqana_OptionalText absent(void) {
  zerqana_OptionalText t = {NULL, 0, false};
  return t;
}

/* True when the call succeeded; otherwise prints the message and releases the error. */
static bool ok(zerqana_Result r) {
  if (r.is_ok) return true;
  char message[512];
  zerqana_WriteBuffer buffer = zerqana_write_buffer_fixed(message, sizeof message);
  zerqana_BindingError_message(r.u.error, &buffer);
  fprintf(stderr, "unexpected error: %s\n", message);
  zerqana_BindingError_destroy(r.u.error);
  return false;
}

/* Checks the code and message of a failed call and releases the error. */
static void expect_error(zerqana_Result r, uint32_t code, const char *message) {
  CHECK(!r.is_ok);
  if (r.is_ok) return;
  char text[512];
  zerqana_WriteBuffer buffer = zerqana_write_buffer_fixed(text, sizeof text);
  zerqana_BindingError_message(r.u.error, &buffer);
  CHECK(zerqana_BindingError_code(r.u.error) == code);
  CHECK(strcmp(text, message) == 0);
  if (strcmp(text, message) != 0) fprintf(stderr, "  message: %s\n  expected: %s\n", text, message);
  zerqana_BindingError_destroy(r.u.error);
}

/* The simplified invoice of tests/fixtures/writer/simplified_invoice.xml, with `note`
 * (NULL for none). */
static zerqana_FinalizedInvoice *simplified_invoice(const char *note) {
  zerqana_InvoiceBuilderResult b = zerqana_InvoiceBuilder_new(0, 1, absent(), absent(), absent(), absent());
  CHECK(b.is_ok);
  if (!b.is_ok) return NULL;
  zerqana_InvoiceBuilder *builder = b.u.value;
  zerqana_OptionalText no_text = absent();
  zerqana_AddressResult address = zerqana_Address_new(TEXT("SAU"), TEXT("Riyadh"), TEXT("King Fahd Road"), TEXT("1234"),
                                                      TEXT("12345"), no_text, no_text, no_text);
  CHECK(address.is_ok);
  CHECK(ok(zerqana_InvoiceBuilder_set_id(builder, TEXT("SME00062"))));
  CHECK(ok(zerqana_InvoiceBuilder_set_uuid(builder, TEXT("6f4d20e0-6bfe-4a80-9389-7dabe6620f12"))));
  CHECK(ok(zerqana_InvoiceBuilder_set_issue_datetime(builder, TEXT("2022-09-07T12:21:28Z"))));
  CHECK(ok(zerqana_InvoiceBuilder_set_currency(builder, TEXT("SAR"))));
  CHECK(ok(zerqana_InvoiceBuilder_set_previous_invoice_hash(
      builder, TEXT("NWZlY2ViNjZmZmM4NmYzOGQ5NTI3ODZjNmQ2OTZjNzljMmRiYzIzOWRkNGU5MWI0NjcyOWQ3M2EyN2ZiNTdlOQ=="))));
  CHECK(ok(zerqana_InvoiceBuilder_set_invoice_counter(builder, 62)));
  CHECK(ok(zerqana_InvoiceBuilder_set_payment_means_code(builder, TEXT("10"))));
  CHECK(ok(zerqana_InvoiceBuilder_set_vat_category(builder, 1)));
  CHECK(ok(zerqana_InvoiceBuilder_set_seller(builder, TEXT("Maximum Speed Tech Supply LTD"), address.u.value,
                                             TEXT("399999999900003"), no_text, no_text)));
  if (note != NULL) CHECK(ok(zerqana_InvoiceBuilder_set_note(builder, TEXT(note), TEXT("en"))));
  CHECK(ok(zerqana_InvoiceBuilder_add_line_item(builder, TEXT("Coffee"), TEXT("3.000"), TEXT("PCE"), TEXT("4.50"),
                                                TEXT("15"), 1)));
  zerqana_FinalizedInvoiceResult built = zerqana_InvoiceBuilder_build(builder);
  CHECK(built.is_ok);
  zerqana_Address_destroy(address.u.value);
  zerqana_InvoiceBuilder_destroy(builder);
  return built.is_ok ? built.u.value : NULL;
}

static char *read_file(const char *path, size_t *len) {
  FILE *f = fopen(path, "rb");
  if (f == NULL) return NULL;
  fseek(f, 0, SEEK_END);
  long size = ftell(f);
  fseek(f, 0, SEEK_SET);
  char *data = malloc((size_t)size + 1);
  *len = fread(data, 1, (size_t)size, f);
  fclose(f);
  return data;
}

static void test_xml_matches_the_golden_document(void) {
  zerqana_FinalizedInvoice *invoice = simplified_invoice(NULL);
  if (invoice == NULL) return;
  size_t golden_len = 0;
  char *golden = read_file(ZQ_FIXTURES_DIR "/writer/simplified_invoice.xml", &golden_len);
  CHECK(golden != NULL);
  zerqana_WriteBuffer *buffer = zerqana_write_buffer_create(0);
  CHECK(ok(zerqana_FinalizedInvoice_xml(invoice, buffer)));
  CHECK(golden != NULL && zerqana_write_buffer_len(buffer) == golden_len &&
        memcmp(zerqana_write_buffer_bytes(buffer), golden, golden_len) == 0);
  free(golden);
  zerqana_write_buffer_destroy(buffer);
  zerqana_FinalizedInvoice_destroy(invoice);
}

static void test_hash_is_stable(void) {
  zerqana_FinalizedInvoice *invoice = simplified_invoice(NULL);
  if (invoice == NULL) return;
  char first[64];
  char second[64];
  zerqana_WriteBuffer a = zerqana_write_buffer_fixed(first, sizeof first);
  zerqana_WriteBuffer b = zerqana_write_buffer_fixed(second, sizeof second);
  CHECK(ok(zerqana_FinalizedInvoice_hash_base64(invoice, &a)));
  CHECK(ok(zerqana_FinalizedInvoice_hash_base64(invoice, &b)));
  CHECK(strlen(first) == 44 && first[43] == '=');
  CHECK(strcmp(first, second) == 0);
  zerqana_FinalizedInvoice_destroy(invoice);
}

static void test_failures(void) {
  zerqana_FinalizedInvoice *invoice = simplified_invoice(NULL);
  if (invoice == NULL) return;
  char small[16];
  zerqana_WriteBuffer fixed = zerqana_write_buffer_fixed(small, sizeof small);
  expect_error(zerqana_FinalizedInvoice_xml(invoice, &fixed), 9, "output write failed");
  CHECK(fixed.grow_failed && small[fixed.len] == '\0'); /* flushed: the array holds a C string */
  fixed = zerqana_write_buffer_fixed(small, sizeof small);
  expect_error(zerqana_FinalizedInvoice_hash_base64(invoice, &fixed), 9, "output write failed");

  zerqana_WriteBuffer *buffer = zerqana_write_buffer_create(16);
  expect_error(zerqana_FinalizedInvoice_xml(NULL, buffer), 1, "handle must not be null");
  expect_error(zerqana_FinalizedInvoice_hash_base64(NULL, buffer), 1, "handle must not be null");
  expect_error(zerqana_FinalizedInvoice_xml(invoice, NULL), 1, "handle must not be null");
  expect_error(zerqana_FinalizedInvoice_hash_base64(invoice, NULL), 1, "handle must not be null");
  zerqana_FinalizedInvoice_destroy(invoice);

  /* A control character is valid UTF-8 and passes the builder, but XML 1.0 cannot carry it. */
  invoice = simplified_invoice("bell \a");
  if (invoice != NULL) {
    expect_error(zerqana_FinalizedInvoice_xml(invoice, buffer), 4,
                 "failed to serialize invoice to XML: character not allowed in XML 1.0");
    expect_error(zerqana_FinalizedInvoice_hash_base64(invoice, buffer), 5,
                 "Signing error: failed to serialize invoice to XML: character not allowed in XML 1.0");
    CHECK(zerqana_write_buffer_len(buffer) == 0);
  }
  zerqana_FinalizedInvoice_destroy(invoice);
  zerqana_write_buffer_destroy(buffer);
}

int main(void) {
  test_xml_matches_the_golden_document();
  test_hash_is_stable();
  test_failures();
  if (failures != 0) fprintf(stderr, "%d check(s) failed\n", failures);
  return failures == 0 ? 0 : 1;
}
