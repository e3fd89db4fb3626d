// Invoices built, signed and read through the C interface, as a billing system calls it, for
// the benchmarks that time whole calls: the authority's test certificate and key as the
// signer, a simplified tax invoice of any number of lines, and helpers that fail loudly (a
// benchmark of a failing call measures nothing).
#pragma once

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "zerqana.h"

namespace zerqana::bench {

#define ZQ_TEXT(s) s, sizeof(s) - 1

// The authority's initial previous-invoice hash, that of the first invoice of a chain.
inline constexpr char kInitialHash[] =
    "NWZlY2ViNjZmZmM4NmYzOGQ5NTI3ODZjNmQ2OTZjNzljMmRiYzIzOWRkNGU5MWI0NjcyOWQ3M2EyN2ZiNTdlOQ==";

inline std::string read_fixture(const std::string& rel) {
  std::ifstream in(std::string(ZQ_FIXTURES_DIR) + "/" + rel, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

inline void ok(const zerqana_Result& r, const char* what) {
  if (!r.is_ok) {
    zerqana_BindingError_destroy(r.u.error);
    throw std::runtime_error(what);
  }
}
template <class R>
auto value(R r, const char* what) {
  if (!r.is_ok) {
    zerqana_BindingError_destroy(r.u.error);
    throw std::runtime_error(what);
  }
  return r.u.value;
}

// The signer of the authority's test certificate, and a seller's address.
struct CInputs {
  std::string certificate = read_fixture("certs/cert.pem");
  std::string key = read_fixture("certs/key.pem");
  zerqana_Signer* signer = value(zerqana_Signer_from_pem(certificate.data(), certificate.size(), key.data(), key.size()),
                                 "signer");
  zerqana_Address* address = value(zerqana_Address_new(ZQ_TEXT("SA"), ZQ_TEXT("Riyadh"), ZQ_TEXT("King Fahd Rd"),
                                                       ZQ_TEXT("1234"), ZQ_TEXT("12345"), {nullptr, 0, false},
                                                       {nullptr, 0, false}, {nullptr, 0, false}),
                                   "address");
  CInputs() = default;
  CInputs(const CInputs&) = delete;
  CInputs& operator=(const CInputs&) = delete;
  ~CInputs() {
    zerqana_Address_destroy(address);
    zerqana_Signer_destroy(signer);
  }
};

// A simplified tax invoice of `lines` lines built through the C interface; `counter` makes
// invoices of different threads differ.
inline zerqana_FinalizedInvoice* build_invoice(const CInputs& in, int lines, std::uint64_t counter = 1) {
  const zerqana_OptionalText none{nullptr, 0, false};
  zerqana_InvoiceBuilder* b = value(zerqana_InvoiceBuilder_new(ZERQANA_INVOICE_KIND_TAX_INVOICE,
                                                               ZERQANA_INVOICE_SUB_TYPE_SIMPLIFIED, none, none, none, none),
                                    "builder");
  ok(zerqana_InvoiceBuilder_set_id(b, ZQ_TEXT("INV-1")), "id");
  ok(zerqana_InvoiceBuilder_set_uuid(b, ZQ_TEXT("3cf5ee18-ee25-44ea-a444-2c37ba7f28be")), "uuid");
  ok(zerqana_InvoiceBuilder_set_issue_datetime(b, ZQ_TEXT("2024-01-15T10:30:00Z")), "issue time");
  ok(zerqana_InvoiceBuilder_set_currency(b, ZQ_TEXT("SAR")), "currency");
  ok(zerqana_InvoiceBuilder_set_previous_invoice_hash(b, ZQ_TEXT(kInitialHash)), "previous hash");
  ok(zerqana_InvoiceBuilder_set_invoice_counter(b, counter), "counter");
  ok(zerqana_InvoiceBuilder_set_payment_means_code(b, ZQ_TEXT("10")), "payment means");
  ok(zerqana_InvoiceBuilder_set_vat_category(b, ZERQANA_VAT_CATEGORY_STANDARD), "category");
  ok(zerqana_InvoiceBuilder_set_seller(b, ZQ_TEXT("Shop"), in.address, ZQ_TEXT("399999999900003"), none, none),
     "seller");
  char description[32];
  char price[32];
  char quantity[8];
  for (int i = 0; i < lines; ++i) {
    const int d = std::snprintf(description, sizeof description, "Item %d", i);
    const int p = std::snprintf(price, sizeof price, "%d.25", 10 + i);
    const int q = std::snprintf(quantity, sizeof quantity, "%d", 1 + i % 7);
    ok(zerqana_InvoiceBuilder_add_line_item(b, description, static_cast<std::size_t>(d), quantity,
                                            static_cast<std::size_t>(q), ZQ_TEXT("PCE"), price,
                                            static_cast<std::size_t>(p), ZQ_TEXT("15"),
                                            ZERQANA_VAT_CATEGORY_STANDARD),
       "line");
  }
  zerqana_FinalizedInvoice* invoice = value(zerqana_InvoiceBuilder_build(b), "build");
  zerqana_InvoiceBuilder_destroy(b);
  return invoice;
}

// Build, sign (with the post-condition) and take the signed text into `out`: one call of a
// caller.
inline void build_sign(const CInputs& in, int lines, zerqana_WriteBuffer* out, std::uint64_t counter = 1) {
  zerqana_FinalizedInvoice* invoice = build_invoice(in, lines, counter);
  zerqana_SignedInvoice* signed_invoice = value(zerqana_Signer_sign(in.signer, invoice), "sign");
  out->len = 0;
  ok(zerqana_SignedInvoice_xml(signed_invoice, out), "signed xml");
  zerqana_SignedInvoice_destroy(signed_invoice);
  zerqana_FinalizedInvoice_destroy(invoice);
}

inline std::string text_of(const zerqana_WriteBuffer* buffer) {
  return std::string(zerqana_write_buffer_bytes(buffer), zerqana_write_buffer_len(buffer));
}

}  // namespace zerqana::bench
