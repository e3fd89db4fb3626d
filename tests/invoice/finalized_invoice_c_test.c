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

#include "support/c_check.h"
#include "zerqana.h"
#include "zerqana/finalized_invoice.h"
#include "zerqana/invoice.h"

/* The simplified invoice of tests/fixtures/writer/simplified_invoice.xml, with `note`
 * (NULL for none). */
static zerqana_FinalizedInvoice *simplified_invoice(const char *note) {
  /* The builder starts with four absent optional texts. Each setter result goes to CHECK, so a
     refused value is recorded as a failure while the fill carries on. */
  zerqana_InvoiceBuilderResult b = zerqana_InvoiceBuilder_new(ZERQANA_INVOICE_KIND_TAX_INVOICE, ZERQANA_INVOICE_SUB_TYPE_SIMPLIFIED,
                                                              zq_absent(), zq_absent(), zq_absent(), zq_absent());
  CHECK(b.is_ok);
  /* Without a builder nothing else can run. NULL tells every caller to skip its test, and CHECK
     has already recorded the failure. */
  if (!b.is_ok) return NULL;
  zerqana_InvoiceBuilder *builder = b.u.value;
  zerqana_OptionalText no_text = zq_absent();
  /* The seller's address is destroyed below, after build, together with the builder. */
  zerqana_AddressResult address = zerqana_Address_new(TEXT("SAU"), TEXT("Riyadh"), TEXT("King Fahd Road"), TEXT("1234"),
                                                      TEXT("12345"), no_text, no_text, no_text);
  CHECK(address.is_ok);
  CHECK(zq_ok(zerqana_InvoiceBuilder_set_id(builder, TEXT("SME00062"))));
  CHECK(zq_ok(zerqana_InvoiceBuilder_set_uuid(builder, TEXT("6f4d20e0-6bfe-4a80-9389-7dabe6620f12"))));
  CHECK(zq_ok(zerqana_InvoiceBuilder_set_issue_datetime(builder, TEXT("2022-09-07T12:21:28Z"))));
  CHECK(zq_ok(zerqana_InvoiceBuilder_set_currency(builder, TEXT("SAR"))));
  CHECK(zq_ok(zerqana_InvoiceBuilder_set_previous_invoice_hash(
      builder, TEXT("NWZlY2ViNjZmZmM4NmYzOGQ5NTI3ODZjNmQ2OTZjNzljMmRiYzIzOWRkNGU5MWI0NjcyOWQ3M2EyN2ZiNTdlOQ=="))));
  CHECK(zq_ok(zerqana_InvoiceBuilder_set_invoice_counter(builder, 62)));
  CHECK(zq_ok(zerqana_InvoiceBuilder_set_payment_means_code(builder, TEXT("10"))));
  CHECK(zq_ok(zerqana_InvoiceBuilder_set_vat_category(builder, ZERQANA_VAT_CATEGORY_STANDARD)));
  CHECK(zq_ok(zerqana_InvoiceBuilder_set_seller(builder, TEXT("Maximum Speed Tech Supply LTD"), address.u.value,
                                             TEXT("399999999900003"), no_text, no_text)));
  /* The note is set only when one is given. test_failures passes a control character in through
     here. */
  if (note != NULL) CHECK(zq_ok(zerqana_InvoiceBuilder_set_note(builder, TEXT(note), TEXT("en"))));
  CHECK(zq_ok(zerqana_InvoiceBuilder_add_line_item(builder, TEXT("Coffee"), TEXT("3.000"), TEXT("PCE"), TEXT("4.50"),
                                                TEXT("15"), ZERQANA_VAT_CATEGORY_STANDARD)));
  /* On success the caller owns the returned invoice and releases it with
     zerqana_FinalizedInvoice_destroy. */
  zerqana_FinalizedInvoiceResult built = zerqana_InvoiceBuilder_build(builder);
  CHECK(built.is_ok);
  zerqana_Address_destroy(address.u.value);
  zerqana_InvoiceBuilder_destroy(builder);
  return built.is_ok ? built.u.value : NULL;
}

static void test_xml_matches_the_golden_document(void) {
  zerqana_FinalizedInvoice *invoice = simplified_invoice(NULL);
  if (invoice == NULL) return;
  size_t golden_len = 0;
  char *golden = zq_read_fixture("writer/simplified_invoice.xml", &golden_len);
  CHECK(golden != NULL);
  /* The buffer from zerqana_write_buffer_create(0) must take the whole document for the byte
     comparison below to pass. */
  zerqana_WriteBuffer *buffer = zerqana_write_buffer_create(0);
  CHECK(zq_ok(zerqana_FinalizedInvoice_xml(invoice, buffer)));
  /* The length is compared before memcmp, and golden is tested for NULL first, so memcmp only
     reads two ranges of golden_len bytes. */
  CHECK(golden != NULL && zerqana_write_buffer_len(buffer) == golden_len &&
        memcmp(zerqana_write_buffer_bytes(buffer), golden, golden_len) == 0);
  free(golden);
  zerqana_write_buffer_destroy(buffer);
  zerqana_FinalizedInvoice_destroy(invoice);
}

static void test_hash_is_stable(void) {
  zerqana_FinalizedInvoice *invoice = simplified_invoice(NULL);
  if (invoice == NULL) return;
  /* Two separate 64-byte arrays hold the two results. That leaves room for the 44 characters and
     the terminator that strlen below relies on. */
  char first[64];
  char second[64];
  zerqana_WriteBuffer a = zerqana_write_buffer_fixed(first, sizeof first);
  zerqana_WriteBuffer b = zerqana_write_buffer_fixed(second, sizeof second);
  CHECK(zq_ok(zerqana_FinalizedInvoice_hash_base64(invoice, &a)));
  CHECK(zq_ok(zerqana_FinalizedInvoice_hash_base64(invoice, &b)));
  /* 44 characters with one trailing '=' is the Base64 length of 32 bytes: 11 groups of four
     characters give 33 bytes, less one for the padding. */
  CHECK(strlen(first) == 44 && first[43] == '=');
  CHECK(strcmp(first, second) == 0);
  zerqana_FinalizedInvoice_destroy(invoice);
}

static void test_failures(void) {
  zerqana_FinalizedInvoice *invoice = simplified_invoice(NULL);
  if (invoice == NULL) return;
  char small[16];
  /* A 16-byte array is too small both for the XML and for the 44-character hash, so both calls
     fail with the internal write error. */
  zerqana_WriteBuffer fixed = zerqana_write_buffer_fixed(small, sizeof small);
  EXPECT_FAIL(zerqana_FinalizedInvoice_xml(invoice, &fixed), ZERQANA_ERROR_INTERNAL, "output write failed");
  CHECK(fixed.grow_failed && small[fixed.len] == '\0'); /* flushed: the array holds a C string */
  /* The failed write left len and grow_failed set, so a fresh fixed buffer over the same array is
     made before hashing. */
  fixed = zerqana_write_buffer_fixed(small, sizeof small);
  EXPECT_FAIL(zerqana_FinalizedInvoice_hash_base64(invoice, &fixed), ZERQANA_ERROR_INTERNAL, "output write failed");

  /* One heap buffer serves both the null-handle checks and the XML character checks. A null
     invoice and a null buffer give the same code and message. */
  zerqana_WriteBuffer *buffer = zerqana_write_buffer_create(16);
  EXPECT_FAIL(zerqana_FinalizedInvoice_xml(NULL, buffer), ZERQANA_ERROR_INVALID_ARGUMENT, "handle must not be null");
  EXPECT_FAIL(zerqana_FinalizedInvoice_hash_base64(NULL, buffer),
              ZERQANA_ERROR_INVALID_ARGUMENT, "handle must not be null");
  EXPECT_FAIL(zerqana_FinalizedInvoice_xml(invoice, NULL), ZERQANA_ERROR_INVALID_ARGUMENT, "handle must not be null");
  EXPECT_FAIL(zerqana_FinalizedInvoice_hash_base64(invoice, NULL),
              ZERQANA_ERROR_INVALID_ARGUMENT, "handle must not be null");
  zerqana_FinalizedInvoice_destroy(invoice);

  /* A control character is valid UTF-8 and passes the builder, but XML 1.0 cannot carry it. */
  invoice = simplified_invoice("bell \a");
  /* If the helper failed, CHECK has already recorded it and the character checks are skipped. */
  if (invoice != NULL) {
    EXPECT_FAIL(zerqana_FinalizedInvoice_xml(invoice, buffer), ZERQANA_ERROR_XML,
                 "failed to serialize invoice to XML: character not allowed in XML 1.0");
    /* The hash reports the same serialization failure, but as a crypto error whose message gains a
       "Signing error: " prefix, so hashing goes through the XML text. */
    EXPECT_FAIL(zerqana_FinalizedInvoice_hash_base64(invoice, buffer), ZERQANA_ERROR_CRYPTO,
                 "Signing error: failed to serialize invoice to XML: character not allowed in XML 1.0");
    /* None of the failed calls on this buffer, including the null-invoice calls above, left any
       bytes in it. */
    CHECK(zerqana_write_buffer_len(buffer) == 0);
  }
  zerqana_FinalizedInvoice_destroy(invoice);
  zerqana_write_buffer_destroy(buffer);
}

/* The tests run in this order, and the exit status is whatever zq_check_exit derives from all
   recorded CHECK results. */
int main(void) {
  test_xml_matches_the_golden_document();
  test_hash_is_stable();
  test_failures();
  return zq_check_exit();
}
