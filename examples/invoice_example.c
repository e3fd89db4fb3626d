/* Invoicing: fill a builder, build the invoice, print its totals and its invoice hash,
 * save its XML; then show what a refused build reports. */
#include <stdio.h>

#include "example.h"
#include "zerqana/finalized_invoice.h"
#include "zerqana/invoice.h"

/* Stops at the first failed call: prints it and answers false. */
static bool step(const char *what, zerqana_Result r) {
  if (!r.is_ok) example_print_error(what, r.u.error);
  return r.is_ok;
}

static bool fill(zerqana_InvoiceBuilder *b, const zerqana_Address *address) {
  zerqana_OptionalText none = {NULL, 0, false};
  zerqana_OptionalText buyer_vat = {T("399999999800003"), true};
  /* The first invoice of a device chains to the hash the authority fixes for "no
   * previous invoice"; later ones carry the hash of the invoice before them. */
  return step("id", zerqana_InvoiceBuilder_set_id(b, T("SME00010"))) &&
         step("uuid", zerqana_InvoiceBuilder_set_uuid(b, T("8e6000cf-1a98-4174-b3e7-b5d5954bc10d"))) &&
         step("issue date", zerqana_InvoiceBuilder_set_issue_datetime(b, T("2024-01-15T10:30:00Z"))) &&
         step("currency", zerqana_InvoiceBuilder_set_currency(b, T("SAR"))) &&
         step("previous hash",
              zerqana_InvoiceBuilder_set_previous_invoice_hash(b, T(EXAMPLE_PREVIOUS_INVOICE_HASH))) &&
         step("counter", zerqana_InvoiceBuilder_set_invoice_counter(b, 10)) &&
         step("payment means", zerqana_InvoiceBuilder_set_payment_means_code(b, T("10"))) &&
         step("VAT category", zerqana_InvoiceBuilder_set_vat_category(b, ZERQANA_VAT_CATEGORY_STANDARD)) &&
         step("seller", zerqana_InvoiceBuilder_set_seller(b, T("Maximum Speed Tech Supply LTD"), address,
                                                          T("399999999900003"), none, none)) &&
         step("buyer", zerqana_InvoiceBuilder_set_buyer(b, T("Fatoora Samples LTD"), address, buyer_vat, none, none)) &&
         step("line 1", zerqana_InvoiceBuilder_add_line_item(b, T("Pencil"), T("2"), T("PCE"), T("2.00"), T("15"),
                                                             ZERQANA_VAT_CATEGORY_STANDARD)) &&
         step("line 2", zerqana_InvoiceBuilder_add_line_item(b, T("Book"), T("1.5"), T("PCE"), T("10.25"), T("0"),
                                                             ZERQANA_VAT_CATEGORY_ZERO_RATED)) &&
         step("allowance", zerqana_InvoiceBuilder_set_allowance(b, T("Loyalty discount"), T("1.00")));
}

/* Prints one total of the invoice with its two decimals: the library writes amounts in
 * their shortest exact form ("1", "12.5"), a receipt shows "1.00" and "12.50". */
static void print_total(const char *label, const zerqana_InvoiceTotals *totals,
                        zerqana_Result (*get)(const zerqana_InvoiceTotals *, zerqana_WriteBuffer *),
                        zerqana_WriteBuffer *out) {
  zerqana_Result r = get(totals, out);
  if (!r.is_ok) {
    example_print_error(label, r.u.error);
    return;
  }
  const char *text = zerqana_write_buffer_bytes(out);
  const int len = (int)zerqana_write_buffer_len(out);
  const char *point = memchr(text, '.', (size_t)len);
  const int decimals = point == NULL ? 0 : len - (int)(point - text) - 1;
  printf("  %-22s %.*s%s%s SAR\n", label, len, text, point == NULL ? "." : "", decimals >= 2 ? "" : decimals == 1 ? "0" : "00");
  out->len = 0;
}

static void print_totals(const zerqana_FinalizedInvoice *invoice) {
  zerqana_InvoiceTotalsResult totals = zerqana_FinalizedInvoice_totals(invoice);
  if (!totals.is_ok) {
    example_print_error("totals", totals.u.error);
    return;
  }
  zerqana_WriteBuffer *out = zerqana_write_buffer_create(64);
  printf("totals:\n");
  print_total("line extension", totals.u.value, zerqana_InvoiceTotals_line_extension, out);
  print_total("allowance total", totals.u.value, zerqana_InvoiceTotals_allowance_total, out);
  print_total("taxable amount", totals.u.value, zerqana_InvoiceTotals_taxable_amount, out);
  print_total("VAT", totals.u.value, zerqana_InvoiceTotals_tax_amount, out);
  print_total("tax inclusive", totals.u.value, zerqana_InvoiceTotals_tax_inclusive, out);
  print_total("payable", totals.u.value, zerqana_InvoiceTotals_payable_amount, out);
  zerqana_write_buffer_destroy(out);
  zerqana_InvoiceTotals_destroy(totals.u.value);
}

/* A builder with nothing filled in: build refuses it and lists every missing field in the
 * error's details JSON. */
static void show_refused_build(void) {
  zerqana_OptionalText none = {NULL, 0, false};
  printf("== invoicing: an empty builder is refused\n");
  zerqana_InvoiceBuilderResult builder = zerqana_InvoiceBuilder_new(
      ZERQANA_INVOICE_KIND_TAX_INVOICE, ZERQANA_INVOICE_SUB_TYPE_SIMPLIFIED, none, none, none, none);
  if (!builder.is_ok) {
    example_print_error("new builder", builder.u.error);
    return;
  }
  zerqana_FinalizedInvoiceResult built = zerqana_InvoiceBuilder_build(builder.u.value);
  if (built.is_ok) {
    printf("unexpected: an empty invoice was built\n");
    zerqana_FinalizedInvoice_destroy(built.u.value);
  } else {
    example_print_error("build", built.u.error);
  }
  zerqana_InvoiceBuilder_destroy(builder.u.value);
}

zerqana_FinalizedInvoice *example_invoice(void) {
  printf("== invoicing: a standard tax invoice\n");
  zerqana_OptionalText none = {NULL, 0, false};
  zerqana_AddressResult address =
      zerqana_Address_new(T("SA"), T("Riyadh"), T("King Fahd Road"), T("1234"), T("12345"), none, none, none);
  if (!address.is_ok) {
    example_print_error("address", address.u.error);
    return NULL;
  }
  /* A standard tax invoice: no original invoice. */
  zerqana_InvoiceBuilderResult builder = zerqana_InvoiceBuilder_new(
      ZERQANA_INVOICE_KIND_TAX_INVOICE, ZERQANA_INVOICE_SUB_TYPE_STANDARD, none, none, none, none);
  if (!builder.is_ok) {
    example_print_error("new builder", builder.u.error);
    zerqana_Address_destroy(address.u.value);
    return NULL;
  }
  bool filled = fill(builder.u.value, address.u.value);
  zerqana_Address_destroy(address.u.value);
  zerqana_FinalizedInvoice *invoice = NULL;
  if (filled) {
    zerqana_FinalizedInvoiceResult built = zerqana_InvoiceBuilder_build(builder.u.value);
    if (built.is_ok) invoice = built.u.value;
    else example_print_error("build", built.u.error);
  }
  zerqana_InvoiceBuilder_destroy(builder.u.value);
  if (invoice == NULL) return NULL;
  print_totals(invoice);

  zerqana_WriteBuffer *out = zerqana_write_buffer_create(4096);
  bool written = step("xml", zerqana_FinalizedInvoice_xml(invoice, out));
  if (written) printf("XML: %zu bytes\n", zerqana_write_buffer_len(out));
  written = written && example_save_buffer("invoice.xml", out);
  written = written && step("invoice hash", zerqana_FinalizedInvoice_hash_base64(invoice, out));
  if (written) example_print_buffer("invoice hash", out);
  zerqana_write_buffer_destroy(out);
  if (!written) {
    zerqana_FinalizedInvoice_destroy(invoice);
    return NULL;
  }
  show_refused_build();
  return invoice;
}
