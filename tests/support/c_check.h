/*
 * Checks for the C test programs, which see the library through its public header only.
 *
 * CHECK counts a failure and goes on, so one run reports every broken check; the EXPECT_*
 * macros compare the code and message of a failed call and release its error; a program
 * ends with `return zq_check_exit();`. Failures name the file and line of the check.
 *
 * Each test program includes this header from one source file: the failure count is a
 * variable of that file.
 */
#ifndef ZQ_TESTS_SUPPORT_C_CHECK_H
#define ZQ_TESTS_SUPPORT_C_CHECK_H

#include <stdbool.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "zerqana.h"

static int zq_failures = 0;

#define CHECK(cond)                                                            \
  do {                                                                         \
    if (!(cond)) {                                                             \
      fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond); \
      ++zq_failures;                                                           \
    }                                                                          \
  } while (0)

/* A C string as the (pointer, length) pair the text arguments take. */
#define TEXT(s) (s), strlen(s)

/* An optional text argument that is absent. */
static inline zerqana_OptionalText zq_absent(void) {
  zerqana_OptionalText t = {NULL, 0, false};
  return t;
}

/* Compares an error's code and message (the whole message, or its start when `prefix`)
 * and releases the error; a null error is a failure. */
static inline void zq_expect_error_at(const char *file, int line, zerqana_BindingError *error, uint32_t code,
                                      const char *message, bool prefix) {
  if (error == NULL) {
    fprintf(stderr, "%s:%d: expected an error, got none\n", file, line);
    ++zq_failures;
    return;
  }
  zerqana_WriteBuffer *out = zerqana_write_buffer_create(64);
  zerqana_BindingError_message(error, out);
  const char *text = zerqana_write_buffer_bytes(out);
  const size_t len = zerqana_write_buffer_len(out);
  const size_t want = strlen(message);
  const bool text_matches = prefix ? (len >= want && memcmp(text, message, want) == 0)
                                   : (len == want && memcmp(text, message, want) == 0);
  const uint32_t got_code = zerqana_BindingError_code(error);
  if (got_code != code || !text_matches) {
    fprintf(stderr, "%s:%d: expected error %u \"%s\"%s, got %u \"%.*s\"\n", file, line, (unsigned)code, message,
            prefix ? "..." : "", (unsigned)got_code, (int)len, text);
    ++zq_failures;
  }
  zerqana_write_buffer_destroy(out);
  zerqana_BindingError_destroy(error);
}

/* The error must have this code and exactly this message. */
#define EXPECT_ERROR(error, code, message) zq_expect_error_at(__FILE__, __LINE__, (error), (code), (message), false)
/* The error must have this code and a message that starts with `message`. */
#define EXPECT_ERROR_PREFIX(error, code, message) \
  zq_expect_error_at(__FILE__, __LINE__, (error), (code), (message), true)

/* A result record (any zerqana_*Result, a call or a variable, evaluated once) that must
 * have failed with this code and message. */
#define EXPECT_FAIL(result, code, message) ZQ_EXPECT_FAIL_AT(result, code, message, false)
/* As EXPECT_FAIL, with the message compared by its start. */
#define EXPECT_FAIL_PREFIX(result, code, message) ZQ_EXPECT_FAIL_AT(result, code, message, true)
#define ZQ_EXPECT_FAIL_AT(result, code, message, prefix)                                           \
  do {                                                                                             \
    __typeof__(result) zq_result_ = (result);                                                      \
    if (zq_result_.is_ok) {                                                                        \
      fprintf(stderr, "%s:%d: expected a failure, the call succeeded\n", __FILE__, __LINE__);      \
      ++zq_failures;                                                                               \
    } else {                                                                                       \
      zq_expect_error_at(__FILE__, __LINE__, zq_result_.u.error, (code), (message), (prefix));     \
    }                                                                                              \
  } while (0)

/* True when the call succeeded; otherwise prints its message and releases the error. */
static inline bool zq_ok(zerqana_Result r) {
  if (r.is_ok) return true;
  zerqana_WriteBuffer *out = zerqana_write_buffer_create(64);
  zerqana_BindingError_message(r.u.error, out);
  fprintf(stderr, "unexpected error %u: %.*s\n", (unsigned)zerqana_BindingError_code(r.u.error),
          (int)zerqana_write_buffer_len(out), zerqana_write_buffer_bytes(out));
  zerqana_write_buffer_destroy(out);
  zerqana_BindingError_destroy(r.u.error);
  return false;
}

/* Fills the fields every invoice needs besides its parties, lines and VAT category: id,
 * UUID, issue time, currency SAR, a previous-invoice hash ("hash"), counter 1 and payment
 * means 10 (cash). */
static inline void zq_fill_document_fields(zerqana_InvoiceBuilder *b) {
  CHECK(zq_ok(zerqana_InvoiceBuilder_set_id(b, TEXT("INV-1"))));
  CHECK(zq_ok(zerqana_InvoiceBuilder_set_uuid(b, TEXT("3cf5ee18-ee25-44ea-a444-2c37ba7f28be"))));
  CHECK(zq_ok(zerqana_InvoiceBuilder_set_issue_datetime(b, TEXT("2024-01-15T10:30:00Z"))));
  CHECK(zq_ok(zerqana_InvoiceBuilder_set_currency(b, TEXT("SAR"))));
  CHECK(zq_ok(zerqana_InvoiceBuilder_set_previous_invoice_hash(b, TEXT("hash"))));
  CHECK(zq_ok(zerqana_InvoiceBuilder_set_invoice_counter(b, 1)));
  CHECK(zq_ok(zerqana_InvoiceBuilder_set_payment_means_code(b, TEXT("10"))));
}

/* The whole file as a new NUL-terminated string (free() it); NULL when it cannot be read. */
static inline char *zq_read_file(const char *path, size_t *len) {
  FILE *f = fopen(path, "rb");
  if (f == NULL) return NULL;
  char *out = NULL;
  size_t size = 0, cap = 0, got;
  char chunk[4096];
  while ((got = fread(chunk, 1, sizeof chunk, f)) > 0) {
    if (size + got + 1 > cap) {
      cap = (size + got + 1) * 2;
      char *grown = (char *)realloc(out, cap);
      if (grown == NULL) {
        free(out);
        fclose(f);
        return NULL;
      }
      out = grown;
    }
    memcpy(out + size, chunk, got);
    size += got;
  }
  fclose(f);
  if (out == NULL) out = (char *)calloc(1, 1);
  if (out != NULL) out[size] = '\0';
  *len = size;
  return out;
}

/* A file under tests/fixtures, as zq_read_file; a missing fixture ends the program. */
static inline char *zq_read_fixture(const char *relative, size_t *len) {
  char path[4096];
  snprintf(path, sizeof path, "%s/%s", ZQ_FIXTURES_DIR, relative);
  char *text = zq_read_file(path, len);
  if (text == NULL) {
    fprintf(stderr, "cannot read fixture %s\n", path);
    exit(2);
  }
  return text;
}

/* The program's exit status: 0 when every check passed. */
static inline int zq_check_exit(void) {
  if (zq_failures != 0) fprintf(stderr, "%d check(s) failed\n", zq_failures);
  return zq_failures != 0 ? 1 : 0;
}

#endif /* ZQ_TESTS_SUPPORT_C_CHECK_H */
