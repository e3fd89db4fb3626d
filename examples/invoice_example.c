/*
 * Invoicing: fill a builder, build the invoice, print its totals and its invoice hash, save
 * its XML; then show what a refused build reports.
 *
 * The fields are those the authority's rules look for, so that its rules find nothing to
 * say that the builder could have avoided: the seller's commercial registration number with
 * its scheme (CRN), national addresses with street, a building number of 4 digits, a postal
 * code of 5 digits, city, district and additional number, and a buyer with its VAT number
 * and address on the standard invoice. Every line is at the standard rate: a zero-rated or
 * exempt line needs an exemption reason code, which the builder does not write.
 */
#include <stdio.h>

#include "example.h"

/* Stops at the first failed call: prints it and answers false. */
static bool step(const char *what, zerqana_Result r) {
  if (!r.is_ok) example_print_error(what, r.u.error);
  return r.is_ok;
}

/* A national address in Riyadh; NULL (the error printed) when it is refused. */
static zerqana_Address *address(const char *street, const char *building, const char *postal_code,
                                const char *district, const char *additional_number) {
  zerqana_OptionalText none = {NULL, 0, false};
  zerqana_OptionalText extra = {T(additional_number), true};
  zerqana_OptionalText quarter = {T(district), true};
  zerqana_AddressResult made =
      zerqana_Address_new(T("SA"), T("Riyadh"), T(street), T(building), T(postal_code), none, extra, quarter);
  if (made.is_ok) return made.u.value;
  example_print_error("address", made.u.error);
  return NULL;
}

static bool fill_seller(zerqana_InvoiceBuilder *b) {
  zerqana_OptionalText crn = {T("1010010000"), true};
  zerqana_OptionalText scheme = {T("CRN"), true};
  zerqana_Address *at = address("Prince Sultan Street", "2322", "23333", "Al-Murabba", "1234");
  bool ok = at != NULL && step("seller", zerqana_InvoiceBuilder_set_seller(b, T("Maximum Speed Tech Supply LTD"), at,
                                                                          T("399999999900003"), crn, scheme));
  zerqana_Address_destroy(at);
  return ok;
}

static bool fill_buyer(zerqana_InvoiceBuilder *b) {
  zerqana_OptionalText none = {NULL, 0, false};
  zerqana_OptionalText vat = {T("399999999800003"), true};
  zerqana_Address *at = address("Salah Al-Din Street", "1111", "12222", "Al-Murooj", "3333");
  bool ok = at != NULL &&
            step("buyer", zerqana_InvoiceBuilder_set_buyer(b, T("Fatoora Samples LTD"), at, vat, none, none));
  zerqana_Address_destroy(at);
  return ok;
}

static bool fill(zerqana_InvoiceBuilder *b, const struct example_document *document, uint64_t counter,
                 const char *previous_hash) {
  bool ok = step("id", zerqana_InvoiceBuilder_set_id(b, T(document->id))) &&
            step("uuid", zerqana_InvoiceBuilder_set_uuid(b, T(document->uuid))) &&
            step("issue date", zerqana_InvoiceBuilder_set_issue_datetime(b, T(document->issued))) &&
            step("currency", zerqana_InvoiceBuilder_set_currency(b, T("SAR"))) &&
            step("previous hash", zerqana_InvoiceBuilder_set_previous_invoice_hash(b, T(previous_hash))) &&
            step("counter", zerqana_InvoiceBuilder_set_invoice_counter(b, counter)) &&
            step("payment means", zerqana_InvoiceBuilder_set_payment_means_code(b, T(document->payment_means))) &&
            step("VAT category", zerqana_InvoiceBuilder_set_vat_category(b, ZERQANA_VAT_CATEGORY_STANDARD)) &&
            fill_seller(b) && (!document->has_buyer || fill_buyer(b));
  if (document->sub_type == ZERQANA_INVOICE_SUB_TYPE_SIMPLIFIED) {
    return ok &&
           step("line 1", zerqana_InvoiceBuilder_add_line_item(b, T("Coffee beans 250 g"), T("2"), T("PCE"), T("45.00"),
                                                               T("15"), ZERQANA_VAT_CATEGORY_STANDARD)) &&
           step("line 2", zerqana_InvoiceBuilder_add_line_item(b, T("Paper cups, pack of 50"), T("1"), T("PCE"),
                                                               T("12.00"), T("15"), ZERQANA_VAT_CATEGORY_STANDARD));
  }
  return ok &&
         step("line 1", zerqana_InvoiceBuilder_add_line_item(b, T("Espresso machine service"), T("1"), T("PCE"),
                                                             T("850.00"), T("15"), ZERQANA_VAT_CATEGORY_STANDARD)) &&
         step("line 2", zerqana_InvoiceBuilder_add_line_item(b, T("Descaling tablets"), T("3"), T("PCE"), T("22.00"),
                                                             T("15"), ZERQANA_VAT_CATEGORY_STANDARD)) &&
         step("allowance", zerqana_InvoiceBuilder_set_allowance(b, T("Loyalty discount"), T("16.00")));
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

int example_refused_build(void) {
  zerqana_OptionalText none = {NULL, 0, false};
  printf("== invoicing: an empty builder is refused, every missing field listed\n");
  zerqana_InvoiceBuilderResult builder = zerqana_InvoiceBuilder_new(
      ZERQANA_INVOICE_KIND_TAX_INVOICE, ZERQANA_INVOICE_SUB_TYPE_SIMPLIFIED, none, none, none, none);
  if (!builder.is_ok) {
    example_print_error("new builder", builder.u.error);
    return 0;
  }
  zerqana_FinalizedInvoiceResult built = zerqana_InvoiceBuilder_build(builder.u.value);
  zerqana_InvoiceBuilder_destroy(builder.u.value);
  if (built.is_ok) {
    printf("unexpected: an empty invoice was built\n");
    zerqana_FinalizedInvoice_destroy(built.u.value);
    return 0;
  }
  const int refused = zerqana_BindingError_code(built.u.error) == ZERQANA_ERROR_VALIDATION;
  example_print_error("build", built.u.error);
  return refused;
}

zerqana_FinalizedInvoice *example_invoice(const struct example_document *document, uint64_t counter,
                                          const char *previous_hash) {
  printf("== invoicing: %s %s, number %u of the chain\n", document->title, document->id, (unsigned)counter);
  zerqana_OptionalText none = {NULL, 0, false};
  zerqana_InvoiceBuilderResult builder =
      zerqana_InvoiceBuilder_new(ZERQANA_INVOICE_KIND_TAX_INVOICE, document->sub_type, none, none, none, none);
  if (!builder.is_ok) {
    example_print_error("new builder", builder.u.error);
    return NULL;
  }
  zerqana_FinalizedInvoice *invoice = NULL;
  if (fill(builder.u.value, document, counter, previous_hash)) {
    zerqana_FinalizedInvoiceResult built = zerqana_InvoiceBuilder_build(builder.u.value);
    if (built.is_ok) invoice = built.u.value;
    else example_print_error("build", built.u.error);
  }
  zerqana_InvoiceBuilder_destroy(builder.u.value);
  if (invoice == NULL) return NULL;
  print_totals(invoice);

  char name[64];
  snprintf(name, sizeof name, "%s-invoice.xml", document->name);
  zerqana_WriteBuffer *out = zerqana_write_buffer_create(4096);
  bool written = step("xml", zerqana_FinalizedInvoice_xml(invoice, out)) && example_save_buffer(name, out);
  written = written && step("invoice hash", zerqana_FinalizedInvoice_hash_base64(invoice, out));
  if (written) example_print_buffer("invoice hash", out);
  zerqana_write_buffer_destroy(out);
  if (!written) {
    zerqana_FinalizedInvoice_destroy(invoice);
    return NULL;
  }
  return invoice;
}
