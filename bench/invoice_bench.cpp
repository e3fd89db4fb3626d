// Building invoices: the checks, VAT grouping and totals of InvoiceBuilder::build for a
// small (10-line) and a large (1,000-line) invoice over several VAT groups.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "invoice/builder.h"

namespace zerqana::invoice {
namespace {

Decimal D(const std::string& text) { return Decimal::parse(text).value(); }

std::vector<LineItem> make_lines(int count) {
  const char* const rates[] = {"15", "5", "0"};
  std::vector<LineItem> lines;
  for (int i = 0; i < count; ++i) {
    LineItem l;
    l.description = "Item " + std::to_string(i);
    l.unit_code = "PCE";
    l.quantity = D(std::to_string(1 + i % 7) + ".5");
    l.unit_price = D(std::to_string(10 + i) + ".125");
    l.vat_rate = D(rates[i % 3]);
    l.vat_category = i % 3 == 2 ? VatCategory::ZeroRated : VatCategory::Standard;
    l.total_amount = Decimal::product_rounded(l.quantity, l.unit_price).value();
    l.vat_amount = Decimal::line_vat(l.quantity, l.unit_price, l.vat_rate).value();
    lines.push_back(std::move(l));
  }
  return lines;
}

InvoiceBuilder make_builder(const std::vector<LineItem>& lines) {
  InvoiceBuilder b(InvoiceType::tax_invoice(InvoiceSubType::Simplified));
  b.id = "INV-1";
  b.uuid = "3cf5ee18-ee25-44ea-a444-2c37ba7f28be";
  b.issue_datetime = "2024-01-15T10:30:00Z";
  b.currency = "SAR";
  b.previous_invoice_hash = "NWZlY2ViNjZmZmM4NmYzOGQ5NTI3ODZjNmQ2OTZjNzljMmRiYzIzOWRkNGU5MWI0NjcyOWQ3M2EyN2ZiNTdlOQ==";
  b.invoice_counter = 1;
  Address address{"King Fahd Rd", std::nullopt, "1234", std::nullopt, "Riyadh", "12345", std::nullopt,
                  CountryCode::parse("SA").value()};
  b.seller = Party<SellerRole>::create("Shop", address, "300000000000003", std::nullopt).value();
  b.payment_means_code = "10";
  b.vat_category = VatCategory::Standard;
  b.adjustment_vat_rate = D("15");
  b.invoice_level_discount = D("1.50");
  b.line_items = lines;
  return b;
}

void BM_BuildInvoice(benchmark::State& state) {
  const auto lines = make_lines(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    InvoiceBuilder b = make_builder(lines);
    state.ResumeTiming();
    auto r = std::move(b).build();
    if (!r.ok()) state.SkipWithError("build failed");
    benchmark::DoNotOptimize(r);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_BuildInvoice)->Arg(10)->Arg(1000);

}  // namespace
}  // namespace zerqana::invoice
