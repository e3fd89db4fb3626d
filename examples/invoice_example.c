/* Invoicing: fill a builder, build the invoice, write its XML and its invoice hash. */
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
              zerqana_InvoiceBuilder_set_previous_invoice_hash(
                  b, T("NWZlY2ViNjZmZmM4NmYzOGQ5NTI3ODZjNmQ2OTZjNzljMmRiYzIzOWRkNGU5MWI0NjcyOWQ3M2EyN2ZiNTdlOQ=="))) &&
         step("counter", zerqana_InvoiceBuilder_set_invoice_counter(b, 10)) &&
         step("payment means", zerqana_InvoiceBuilder_set_payment_means_code(b, T("10"))) &&
         step("VAT category", zerqana_InvoiceBuilder_set_vat_category(b, 1)) &&
         step("seller", zerqana_InvoiceBuilder_set_seller(b, T("Maximum Speed Tech Supply LTD"), address,
                                                          T("399999999900003"), none, none)) &&
         step("buyer", zerqana_InvoiceBuilder_set_buyer(b, T("Fatoora Samples LTD"), address, buyer_vat, none, none)) &&
         step("line 1", zerqana_InvoiceBuilder_add_line_item(b, T("Pencil"), T("2"), T("PCE"), T("2.00"), T("15"), 1)) &&
         step("line 2", zerqana_InvoiceBuilder_add_line_item(b, T("Book"), T("1.5"), T("PCE"), T("10.25"), T("0"), 2));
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
  /* Kind 0 (tax invoice), sub type 0 (standard); no original invoice. */
  zerqana_InvoiceBuilderResult builder = zerqana_InvoiceBuilder_new(0, 0, none, none, none, none);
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

  zerqana_WriteBuffer *out = zerqana_write_buffer_create(4096);
  bool written = step("xml", zerqana_FinalizedInvoice_xml(invoice, out));
  if (written) printf("XML: %zu bytes\n", zerqana_write_buffer_len(out));
  out->len = 0;
  written = written && step("invoice hash", zerqana_FinalizedInvoice_hash_base64(invoice, out));
  if (written) example_print_buffer("invoice hash", out);
  zerqana_write_buffer_destroy(out);
  if (!written) {
    zerqana_FinalizedInvoice_destroy(invoice);
    return NULL;
  }
  return invoice;
}
