/* The invoice builder as a C program sees it, through the shared library: a builder is
 * filled, a refused argument leaves it usable, it builds once and is then used up. */
#include <string.h>

#include "support/c_check.h"
#include "zerqana.h"
#include "zerqana/invoice.h"

/* Builds one invoice, shows that a refused argument leaves the builder usable, then shows that the
   built builder refuses further use. */
int main(void) {
  zerqana_OptionalText absent = zq_absent();
  /* A lower-case country code is accepted. */
  zerqana_AddressResult address =
      zerqana_Address_new(TEXT("sa"), TEXT("Riyadh"), TEXT("King Fahd Rd"), TEXT("1234"), TEXT("12345"), absent, absent, absent);
  zerqana_InvoiceBuilderResult created = zerqana_InvoiceBuilder_new(
      ZERQANA_INVOICE_KIND_TAX_INVOICE, ZERQANA_INVOICE_SUB_TYPE_SIMPLIFIED, absent, absent, absent, absent);
  zerqana_InvoiceBuilder *b;
  zerqana_FinalizedInvoiceResult built;
  zerqana_Result r;

  CHECK(address.is_ok && created.is_ok);
  if (!address.is_ok || !created.is_ok) return 1;
  b = created.u.value;
  zq_fill_document_fields(b);
  CHECK(zq_ok(zerqana_InvoiceBuilder_set_vat_category(b, ZERQANA_VAT_CATEGORY_STANDARD)));
  CHECK(zq_ok(zerqana_InvoiceBuilder_set_seller(b, TEXT("Shop"), address.u.value, TEXT("300000000000003"), absent, absent)));
  CHECK(zq_ok(zerqana_InvoiceBuilder_add_line_item(b, TEXT("Item"), TEXT("3"), TEXT("PCE"), TEXT("0.35"), TEXT("15"),
                                                   ZERQANA_VAT_CATEGORY_STANDARD)));
  /* Category 9 is refused, yet the build below still succeeds. */
  EXPECT_FAIL(zerqana_InvoiceBuilder_add_line_item(b, TEXT("Item"), TEXT("3"), TEXT("PCE"), TEXT("0.35"), TEXT("15"), 9),
              ZERQANA_ERROR_INVALID_ARGUMENT, "invalid VAT category");

  /* build uses the builder up, and exactly one of the value or the error is released. */
  built = zerqana_InvoiceBuilder_build(b);
  CHECK(built.is_ok);
  if (built.is_ok) zerqana_FinalizedInvoice_destroy(built.u.value);
  if (!built.is_ok) zerqana_BindingError_destroy(built.u.error);
  /* The used builder refuses setters but still has to be destroyed. */
  r = zerqana_InvoiceBuilder_set_id(b, TEXT("INV-2"));
  EXPECT_FAIL(r, ZERQANA_ERROR_INVALID_ARGUMENT, "builder has been consumed");

  zerqana_InvoiceBuilder_destroy(b);
  zerqana_Address_destroy(address.u.value);
  /* Destroying a NULL builder is allowed. */
  zerqana_InvoiceBuilder_destroy(NULL);
  return zq_check_exit();
}
