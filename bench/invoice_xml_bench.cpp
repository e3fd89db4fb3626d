// Writing a 1,000-line invoice as UBL XML, and computing the invoice hash of a 10- and a
// 1,000-line invoice (the writer makes the canonical bytes itself; SHA-256 over them), in
// the core and through the C interface (target for 10 lines: 30 µs at most). The hash
// reports its ratio "x_floor" to writing the text and one SHA-256 over it, measured in the
// same run (floor.h).
#include <benchmark/benchmark.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "crypto/sha256.h"
#include "floor.h"
#include "invoice/builder.h"
#include "invoice/sign/invoice_hash.h"
#include "invoice/sign/signature_values.h"
#include "invoice/xml/invoice_xml.h"
#include "zerqana/finalized_invoice.h"

namespace zerqana::xml {
namespace {

using namespace zerqana::invoice;

Decimal D(const std::string& text) { return Decimal::parse(text).value(); }

FinalizedInvoice make_invoice(int line_count) {
  InvoiceBuilder b(InvoiceType::tax_invoice(InvoiceSubType::Standard));
  b.id = "INV-1";
  b.uuid = "3cf5ee18-ee25-44ea-a444-2c37ba7f28be";
  b.issue_datetime = "2024-01-15T10:30:00Z";
  b.currency = "SAR";
  b.previous_invoice_hash = "NWZlY2ViNjZmZmM4NmYzOGQ5NTI3ODZjNmQ2OTZjNzljMmRiYzIzOWRkNGU5MWI0NjcyOWQ3M2EyN2ZiNTdlOQ==";
  b.invoice_counter = 1;
  Address address{"King Fahd Rd", std::nullopt, "1234", std::nullopt, "Riyadh", "12345", std::nullopt,
                  CountryCode::parse("SA").value()};
  b.seller = Party<SellerRole>::create("Shop & Co", address, "300000000000003", std::nullopt).value();
  b.buyer = Party<BuyerRole>::create("Buyer", address, std::string("399999999800003"), std::nullopt).value();
  b.payment_means_code = "10";
  b.vat_category = VatCategory::Standard;
  const char* const rates[] = {"15", "5", "0"};
  for (int i = 0; i < line_count; ++i) {
    LineItem l;
    l.description = "Item <" + std::to_string(i) + "> & accessories";
    l.unit_code = "PCE";
    l.quantity = D(std::to_string(1 + i % 7) + ".5");
    l.unit_price = D(std::to_string(10 + i) + ".125");
    l.vat_rate = D(rates[i % 3]);
    l.vat_category = i % 3 == 2 ? VatCategory::ZeroRated : VatCategory::Standard;
    l.total_amount = Decimal::product_rounded(l.quantity, l.unit_price).value();
    l.vat_amount = Decimal::line_vat(l.quantity, l.unit_price, l.vat_rate).value();
    b.line_items.push_back(std::move(l));
  }
  return std::move(b).build().value();
}

void BM_WriteInvoiceXml(benchmark::State& state) {
  const FinalizedInvoice invoice = make_invoice(static_cast<int>(state.range(0)));
  std::size_t bytes = 0;
  for (auto _ : state) {
    auto text = to_xml(invoice);
    if (!text) state.SkipWithError("writing failed");
    bytes = text->size();
    benchmark::DoNotOptimize(text);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_WriteInvoiceXml)->Arg(1000);

// Writing the text and hashing it once: what the hash of a written invoice cannot avoid.
double write_and_sha_floor(const FinalizedInvoice& invoice) {
  return bench::floor_nanoseconds([&] {
    auto text = to_xml(invoice);
    benchmark::DoNotOptimize(crypto::sha256(*text));
  });
}

void BM_InvoiceHash(benchmark::State& state) {
  const FinalizedInvoice invoice = make_invoice(static_cast<int>(state.range(0)));
  bench::FloorRatio ratio(write_and_sha_floor(invoice));
  for (auto _ : state) {
    auto hash = sign::hash_base64(invoice);
    if (!hash) state.SkipWithError("hashing failed");
    benchmark::DoNotOptimize(hash);
  }
  ratio.report(state);
}
BENCHMARK(BM_InvoiceHash)->Arg(10)->Arg(1000)->Unit(benchmark::kMicrosecond);

// The same hash taken the way the text of an invoice written elsewhere is hashed: write,
// load, canonicalise, SHA-256. What the writer-made digest input saves.
void BM_InvoiceHashThroughLoad(benchmark::State& state) {
  const FinalizedInvoice invoice = make_invoice(static_cast<int>(state.range(0)));
  bench::FloorRatio ratio(write_and_sha_floor(invoice));
  for (auto _ : state) {
    auto hash = sign::invoice_hash_base64_from_xml(*to_xml(invoice));
    if (!hash) state.SkipWithError("hashing failed");
    benchmark::DoNotOptimize(hash);
  }
  ratio.report(state);
}
BENCHMARK(BM_InvoiceHashThroughLoad)->Arg(10)->Arg(1000)->Unit(benchmark::kMicrosecond);

// zerqana_FinalizedInvoice_hash_base64 on a handle read back from the invoice's text.
void BM_InvoiceHashC(benchmark::State& state) {
  const FinalizedInvoice invoice = make_invoice(static_cast<int>(state.range(0)));
  const std::string text = to_xml(invoice).value();
  const zerqana_FinalizedInvoiceResult read = zerqana_FinalizedInvoice_from_xml(text.data(), text.size());
  if (!read.is_ok) throw std::runtime_error("the invoice text does not read back");
  zerqana_WriteBuffer* out = zerqana_write_buffer_create(64);
  bench::FloorRatio ratio(write_and_sha_floor(invoice));
  for (auto _ : state) {
    out->len = 0;
    const zerqana_Result r = zerqana_FinalizedInvoice_hash_base64(read.u.value, out);
    if (!r.is_ok) state.SkipWithError("hashing failed");
  }
  ratio.report(state);
  zerqana_write_buffer_destroy(out);
  zerqana_FinalizedInvoice_destroy(read.u.value);
}
BENCHMARK(BM_InvoiceHashC)->Arg(10)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace zerqana::xml
