/*
 * Reading a finalized invoice through the C interface: the writer's golden document read
 * from a file and from text writes back byte for byte, its data and totals are copies
 * that outlive it, and the failures come back with their codes (argument checks, missing
 * files, an endless device, documents the reader refuses). Uses the public headers only.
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

static const char kGolden[] = ZQ_FIXTURES_DIR "/writer/simplified_invoice.xml";

/* The whole file, NUL-terminated; NULL when it cannot be read. */
static char *read_all(const char *path, size_t *len) {
  FILE *f = fopen(path, "rb");
  if (f == NULL) return NULL;
  char *out = NULL;
  size_t size = 0, cap = 0, got;
  char chunk[4096];
  while ((got = fread(chunk, 1, sizeof chunk, f)) > 0) {
    if (size + got + 1 > cap) {
      cap = (size + got + 1) * 2;
      out = realloc(out, cap);
    }
    memcpy(out + size, chunk, got);
    size += got;
  }
  fclose(f);
  if (out != NULL) out[size] = '\0';
  *len = size;
  return out;
}

/* Checks the code and message of an error and releases it. */
static void expect_error(zerqana_BindingError *error, uint32_t code, const char *message) {
  char text[1024];
  zerqana_WriteBuffer buffer = zerqana_write_buffer_fixed(text, sizeof text);
  zerqana_BindingError_message(error, &buffer);
  CHECK(zerqana_BindingError_code(error) == code);
  CHECK(strcmp(text, message) == 0);
  if (zerqana_BindingError_code(error) != code || strcmp(text, message) != 0) {
    fprintf(stderr, "  got %u %s\n  expected %u %s\n", zerqana_BindingError_code(error), text, code, message);
  }
  zerqana_BindingError_destroy(error);
}

static void expect_read_error(zerqana_FinalizedInvoiceResult r, uint32_t code, const char *message) {
  CHECK(!r.is_ok);
  if (r.is_ok) {
    zerqana_FinalizedInvoice_destroy(r.u.value);
    return;
  }
  expect_error(r.u.error, code, message);
}

/* The invoice's XML text, as a new NUL-terminated string. */
static char *xml_of(const zerqana_FinalizedInvoice *invoice) {
  zerqana_WriteBuffer *buffer = zerqana_write_buffer_create(4096);
  zerqana_Result r = zerqana_FinalizedInvoice_xml(invoice, buffer);
  CHECK(r.is_ok);
  char *out = NULL;
  if (r.is_ok) {
    size_t len = zerqana_write_buffer_len(buffer);
    out = malloc(len + 1);
    memcpy(out, zerqana_write_buffer_bytes(buffer), len);
    out[len] = '\0';
  } else {
    zerqana_BindingError_destroy(r.u.error);
  }
  zerqana_write_buffer_destroy(buffer);
  return out;
}

static void test_golden_round_trip(void) {
  size_t len = 0;
  char *golden = read_all(kGolden, &len);
  CHECK(golden != NULL);
  if (golden == NULL) return;

  zerqana_FinalizedInvoiceResult from_file = zerqana_FinalizedInvoice_from_file(TEXT(kGolden));
  zerqana_FinalizedInvoiceResult from_text = zerqana_FinalizedInvoice_from_xml(golden, len);
  CHECK(from_file.is_ok);
  CHECK(from_text.is_ok);
  if (from_file.is_ok && from_text.is_ok) {
    char *again = xml_of(from_file.u.value);
    CHECK(again != NULL && strcmp(again, golden) == 0);
    free(again);

    zerqana_InvoiceDataResult data = zerqana_FinalizedInvoice_data(from_text.u.value);
    zerqana_InvoiceTotalsResult totals = zerqana_FinalizedInvoice_totals(from_text.u.value);
    CHECK(data.is_ok);
    CHECK(totals.is_ok);
    /* The copies outlive the invoice. */
    zerqana_FinalizedInvoice_destroy(from_text.u.value);
    from_text.u.value = NULL;
    if (data.is_ok) {
      char id[64];
      zerqana_WriteBuffer buffer = zerqana_write_buffer_fixed(id, sizeof id);
      CHECK(zerqana_InvoiceData_id(data.u.value, &buffer).is_ok);
      CHECK(strcmp(id, "SME00062") == 0);
      zerqana_PartyResult buyer = zerqana_InvoiceData_buyer(data.u.value);
      CHECK(buyer.is_ok && buyer.u.value == NULL);
      zerqana_InvoiceData_destroy(data.u.value);
    }
    if (totals.is_ok) {
      char payable[64];
      zerqana_WriteBuffer buffer = zerqana_write_buffer_fixed(payable, sizeof payable);
      CHECK(zerqana_InvoiceTotals_payable_amount(totals.u.value, &buffer).is_ok);
      CHECK(strcmp(payable, "15.53") == 0 || (fprintf(stderr, "  payable %s\n", payable), 0));
      zerqana_InvoiceTotals_destroy(totals.u.value);
    }
  }
  if (from_file.is_ok) zerqana_FinalizedInvoice_destroy(from_file.u.value);
  if (from_text.is_ok) zerqana_FinalizedInvoice_destroy(from_text.u.value);
  free(golden);
}

static void test_failures(void) {
  /* Argument checks. */
  expect_read_error(zerqana_FinalizedInvoice_from_xml("\xC3", 1), 1, "text must be valid UTF-8");
  expect_read_error(zerqana_FinalizedInvoice_from_xml("<a>\0</a>", 8), 1, "text must not contain NUL");
  expect_read_error(zerqana_FinalizedInvoice_from_file("a\0b", 3), 1, "text must not contain NUL");
  expect_read_error(zerqana_FinalizedInvoice_from_xml(NULL, 5), 4, "XML parse error: InvalidXml(\"no element found at line 1, column 1\")");

  /* Files: missing, endless, a directory. */
  expect_read_error(zerqana_FinalizedInvoice_from_file(TEXT("/nonexistent/zerqana.xml")), 6,
                    "failed to read /nonexistent/zerqana.xml: No such file or directory");
  expect_read_error(zerqana_FinalizedInvoice_from_file(TEXT("/dev/zero")), 4,
                    "XML parse error: Limit(\"XML input bytes\")");
  expect_read_error(zerqana_FinalizedInvoice_from_file(TEXT("/")), 6, "failed to read /: Is a directory");

  /* Documents the reader refuses. */
  expect_read_error(zerqana_FinalizedInvoice_from_xml(TEXT("<Invoice/>")), 1, "Missing required field: ID");

  /* Null handles. */
  zerqana_InvoiceDataResult data = zerqana_FinalizedInvoice_data(NULL);
  CHECK(!data.is_ok);
  if (!data.is_ok) expect_error(data.u.error, 1, "handle must not be null");
  zerqana_InvoiceTotalsResult totals = zerqana_FinalizedInvoice_totals(NULL);
  CHECK(!totals.is_ok);
  if (!totals.is_ok) expect_error(totals.u.error, 1, "handle must not be null");
}

int main(void) {
  test_golden_round_trip();
  test_failures();
  if (failures != 0) fprintf(stderr, "%d check(s) failed\n", failures);
  return failures == 0 ? 0 : 1;
}
