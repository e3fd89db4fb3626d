/*
 * A first program against an installed zerqana (tools/check_install.sh compiles it with the
 * README's lines): builds a simplified tax invoice, the first of its device's chain, prints
 * its invoice hash and checks its XML against the UBL 2.1 schema. Exits 0 when all went well.
 */
#include <stdio.h>
#include <string.h>

#include <zerqana.h>

#define T(s) (s), strlen(s)

/* The authority's previous-invoice hash for the first invoice of a chain. */
static const char kInitialHash[] =
    "NWZlY2ViNjZmZmM4NmYzOGQ5NTI3ODZjNmQ2OTZjNzljMmRiYzIzOWRkNGU5MWI0NjcyOWQ3M2EyN2ZiNTdlOQ==";

/* Prints the error of a failed call and releases it; answers false. */
static bool fail(const char *what, zerqana_BindingError *error) {
  char message[512];
  zerqana_WriteBuffer out = zerqana_write_buffer_fixed(message, sizeof message);
  zerqana_BindingError_message(error, &out);
  fprintf(stderr, "%s: error %u: %s\n", what, (unsigned)zerqana_BindingError_code(error), message);
  zerqana_BindingError_destroy(error);
  return false;
}

static bool ok(const char *what, zerqana_Result r) { return r.is_ok || fail(what, r.u.error); }

static bool fill(zerqana_InvoiceBuilder *b) {
  zerqana_OptionalText none = {NULL, 0, false};
  zerqana_AddressResult address =
      zerqana_Address_new(T("SA"), T("Riyadh"), T("Prince Sultan Street"), T("2322"), T("23333"), none, none, none);
  if (!address.is_ok) return fail("address", address.u.error);
  bool filled = ok("id", zerqana_InvoiceBuilder_set_id(b, T("INV-1"))) &&
                ok("uuid", zerqana_InvoiceBuilder_set_uuid(b, T("8e6000cf-1a98-4174-b3e7-b5d5954bc10d"))) &&
                ok("issued", zerqana_InvoiceBuilder_set_issue_datetime(b, T("2024-12-31T10:15:00Z"))) &&
                ok("currency", zerqana_InvoiceBuilder_set_currency(b, T("SAR"))) &&
                ok("previous hash", zerqana_InvoiceBuilder_set_previous_invoice_hash(b, T(kInitialHash))) &&
                ok("counter", zerqana_InvoiceBuilder_set_invoice_counter(b, 1)) &&
                ok("payment means", zerqana_InvoiceBuilder_set_payment_means_code(b, T("10"))) &&
                ok("category", zerqana_InvoiceBuilder_set_vat_category(b, ZERQANA_VAT_CATEGORY_STANDARD)) &&
                ok("seller", zerqana_InvoiceBuilder_set_seller(b, T("Maximum Speed Tech Supply LTD"), address.u.value,
                                                               T("399999999900003"), none, none)) &&
                ok("line", zerqana_InvoiceBuilder_add_line_item(b, T("Coffee beans 250 g"), T("2"), T("PCE"),
                                                                T("45.00"), T("15"), ZERQANA_VAT_CATEGORY_STANDARD));
  zerqana_Address_destroy(address.u.value);
  return filled;
}

/* Prints the invoice hash and checks the XML against the schema. */
static bool show(const zerqana_FinalizedInvoice *invoice, zerqana_WriteBuffer *out) {
  if (!ok("hash", zerqana_FinalizedInvoice_hash_base64(invoice, out))) return false;
  printf("invoice hash: %.*s\n", (int)zerqana_write_buffer_len(out), zerqana_write_buffer_bytes(out));
  out->len = 0;
  if (!ok("xml", zerqana_FinalizedInvoice_xml(invoice, out))) return false;
  zerqana_BoolResult schema = zerqana_Xml_validate(zerqana_write_buffer_bytes(out), zerqana_write_buffer_len(out));
  if (!schema.is_ok) return fail("schema", schema.u.error);
  printf("UBL 2.1 schema: valid\n");
  return true;
}

int main(void) {
  zerqana_OptionalText none = {NULL, 0, false};
  zerqana_InvoiceBuilderResult builder = zerqana_InvoiceBuilder_new(
      ZERQANA_INVOICE_KIND_TAX_INVOICE, ZERQANA_INVOICE_SUB_TYPE_SIMPLIFIED, none, none, none, none);
  if (!builder.is_ok) {
    fail("builder", builder.u.error);
    return 1;
  }
  zerqana_FinalizedInvoice *invoice = NULL;
  if (fill(builder.u.value)) {
    zerqana_FinalizedInvoiceResult built = zerqana_InvoiceBuilder_build(builder.u.value);
    if (built.is_ok) invoice = built.u.value;
    else fail("build", built.u.error);
  }
  zerqana_InvoiceBuilder_destroy(builder.u.value);
  zerqana_WriteBuffer *out = zerqana_write_buffer_create(4096);
  const bool good = invoice != NULL && out != NULL && show(invoice, out);
  zerqana_write_buffer_destroy(out);
  zerqana_FinalizedInvoice_destroy(invoice);
  return good ? 0 : 1;
}
