// A simplified tax invoice of many lines made through the C builder, for C++ tests that work
// with the library through its public header only.
#pragma once

#include <string>
#include <vector>

#include "zerqana.h"

// The invoice, or nullptr when the builder refused a step (each step's error is released).
inline zerqana_FinalizedInvoice* zq_c_invoice_of_lines(int lines) {
  const zerqana_OptionalText none{nullptr, 0, false};
  zerqana_InvoiceBuilderResult made = zerqana_InvoiceBuilder_new(
      ZERQANA_INVOICE_KIND_TAX_INVOICE, ZERQANA_INVOICE_SUB_TYPE_SIMPLIFIED, none, none, none, none);
  if (!made.is_ok) {
    zerqana_BindingError_destroy(made.u.error);
    return nullptr;
  }
  zerqana_InvoiceBuilder* b = made.u.value;
  zerqana_AddressResult address =
      zerqana_Address_new("SA", 2, "Riyadh", 6, "King Fahd Rd", 12, "1234", 4, "12345", 5, none, none, none);
  if (!address.is_ok) {
    zerqana_BindingError_destroy(address.u.error);
    zerqana_InvoiceBuilder_destroy(b);
    return nullptr;
  }
  const std::string hash = "NWZlY2ViNjZmZmM4NmYzOGQ5NTI3ODZjNmQ2OTZjNzljMmRiYzIzOWRkNGU5MWI0NjcyOWQ3M2EyN2ZiNTdlOQ==";
  // Every step runs even after an earlier one is refused, and each result is collected so it can
  // be checked below.
  std::vector<zerqana_Result> steps = {
      zerqana_InvoiceBuilder_set_id(b, "INV-1", 5),
      zerqana_InvoiceBuilder_set_uuid(b, "3cf5ee18-ee25-44ea-a444-2c37ba7f28be", 36),
      zerqana_InvoiceBuilder_set_issue_datetime(b, "2024-01-15T10:30:00Z", 20),
      zerqana_InvoiceBuilder_set_currency(b, "SAR", 3),
      zerqana_InvoiceBuilder_set_previous_invoice_hash(b, hash.data(), hash.size()),
      zerqana_InvoiceBuilder_set_invoice_counter(b, 1),
      zerqana_InvoiceBuilder_set_payment_means_code(b, "10", 2),
      zerqana_InvoiceBuilder_set_vat_category(b, ZERQANA_VAT_CATEGORY_STANDARD),
      zerqana_InvoiceBuilder_set_seller(b, "Shop", 4, address.u.value, "399999999900003", 15, none, none)};
  // Line i gets description "Item i", price (10+i).25 and quantity 1 + i % 7, which cycles from 1
  // to 7. For example, i = 8 gives "Item 8", "18.25" and "2".
  for (int i = 0; i < lines; ++i) {
    const std::string description = "Item " + std::to_string(i);
    const std::string price = std::to_string(10 + i) + ".25";
    const std::string quantity = std::to_string(1 + i % 7);
    steps.push_back(zerqana_InvoiceBuilder_add_line_item(b, description.data(), description.size(), quantity.data(),
                                                         quantity.size(), "PCE", 3, price.data(), price.size(), "15", 2,
                                                         ZERQANA_VAT_CATEGORY_STANDARD));
  }
  // The address is released once all steps have run, whatever their results.
  zerqana_Address_destroy(address.u.value);
  bool refused = false;
  // Each refused step's error is destroyed here, so no error leaks. The refused flag records that
  // at least one step failed.
  for (zerqana_Result& step : steps) {
    if (step.is_ok) continue;
    refused = true;
    zerqana_BindingError_destroy(step.u.error);
  }
  // The build is attempted even after a refusal. The builder is destroyed before either result is
  // checked, so it is released on every path.
  zerqana_FinalizedInvoiceResult built = zerqana_InvoiceBuilder_build(b);
  zerqana_InvoiceBuilder_destroy(b);
  if (!built.is_ok) {
    zerqana_BindingError_destroy(built.u.error);
    return nullptr;
  }
  // An invoice that built despite a refused step is destroyed. A null return therefore means that
  // a step or the build failed.
  if (refused) {
    zerqana_FinalizedInvoice_destroy(built.u.value);
    return nullptr;
  }
  return built.u.value;
}
