/* The invoice builder as a C program sees it, through the shared library: a builder is
 * filled, a refused argument leaves it usable, it builds once and is then used up. */
#include <stdio.h>
#include <string.h>

#include "zerqana.h"
#include "zerqana/invoice.h"

#define T(s) s, strlen(s)

static int failures = 0;

static void check(int ok, const char *what) {
  if (!ok) {
    fprintf(stderr, "FAILED: %s\n", what);
    ++failures;
  }
}

/* Checks the error of a failed call (and frees it). */
static void expect_error(zerqana_Result r, uint32_t code, const char *message) {
  char text[256];
  zerqana_WriteBuffer buffer;
  check(!r.is_ok, message);
  if (r.is_ok) return;
  buffer = zerqana_write_buffer_fixed(text, sizeof text);
  zerqana_BindingError_message(r.u.error, &buffer);
  check(zerqana_BindingError_code(r.u.error) == code, message);
  check(strcmp(text, message) == 0, message);
  zerqana_BindingError_destroy(r.u.error);
}

int main(void) {
  zerqana_OptionalText absent = {NULL, 0, false};
  zerqana_AddressResult address =
      zerqana_Address_new(T("sa"), T("Riyadh"), T("King Fahd Rd"), T("1234"), T("12345"), absent, absent, absent);
  zerqana_InvoiceBuilderResult created = zerqana_InvoiceBuilder_new(0, 1, absent, absent, absent, absent);
  zerqana_InvoiceBuilder *b;
  zerqana_FinalizedInvoiceResult built;
  zerqana_Result r;

  check(address.is_ok && created.is_ok, "new");
  if (!address.is_ok || !created.is_ok) return 1;
  b = created.u.value;
  check(zerqana_InvoiceBuilder_set_id(b, T("INV-1")).is_ok, "set_id");
  check(zerqana_InvoiceBuilder_set_uuid(b, T("3cf5ee18-ee25-44ea-a444-2c37ba7f28be")).is_ok, "set_uuid");
  check(zerqana_InvoiceBuilder_set_issue_datetime(b, T("2024-01-15T10:30:00Z")).is_ok, "set_issue_datetime");
  check(zerqana_InvoiceBuilder_set_currency(b, T("SAR")).is_ok, "set_currency");
  check(zerqana_InvoiceBuilder_set_previous_invoice_hash(b, T("hash")).is_ok, "set_previous_invoice_hash");
  check(zerqana_InvoiceBuilder_set_invoice_counter(b, 1).is_ok, "set_invoice_counter");
  check(zerqana_InvoiceBuilder_set_payment_means_code(b, T("10")).is_ok, "set_payment_means_code");
  check(zerqana_InvoiceBuilder_set_vat_category(b, 1).is_ok, "set_vat_category");
  check(zerqana_InvoiceBuilder_set_seller(b, T("Shop"), address.u.value, T("300000000000003"), absent, absent).is_ok,
        "set_seller");
  check(zerqana_InvoiceBuilder_add_line_item(b, T("Item"), T("3"), T("PCE"), T("0.35"), T("15"), 1).is_ok,
        "add_line_item");
  expect_error(zerqana_InvoiceBuilder_add_line_item(b, T("Item"), T("3"), T("PCE"), T("0.35"), T("15"), 9), 1,
               "invalid VAT category");

  built = zerqana_InvoiceBuilder_build(b);
  check(built.is_ok, "build");
  if (built.is_ok) zerqana_FinalizedInvoice_destroy(built.u.value);
  if (!built.is_ok) zerqana_BindingError_destroy(built.u.error);
  r = zerqana_InvoiceBuilder_set_id(b, T("INV-2"));
  expect_error(r, 1, "builder has been consumed");

  zerqana_InvoiceBuilder_destroy(b);
  zerqana_Address_destroy(address.u.value);
  zerqana_InvoiceBuilder_destroy(NULL);
  return failures == 0 ? 0 : 1;
}
