// Building invoices: the checks, VAT grouping and totals of InvoiceBuilder::build for a
// small (10-line) and a large (1,000-line) invoice over several VAT groups.
//
// BM_BuildManyRates: every line at a rate of its own (up to the 10,001 rates a line may
// carry), at growing sizes. It reports `x_floor`, its CPU time per build (with the copy of
// the lines it builds from) over that of the copy alone in the same run (bench/floor.h):
// the figure stays flat as the invoice grows when grouping costs linear time.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "floor.h"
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

void BM_BuildManyRates(benchmark::State& state) {
  std::vector<LineItem> lines = make_lines(static_cast<int>(state.range(0)));
  for (std::size_t i = 0; i < lines.size(); ++i) {
    LineItem& l = lines[i];
    const std::size_t hundredths = i % 10'001;
    l.vat_category = VatCategory::Standard;
    l.vat_rate = D(std::to_string(hundredths / 100) + "." + std::to_string(hundredths % 100 / 10) +
                   std::to_string(hundredths % 10));
    l.vat_amount = Decimal::line_vat(l.quantity, l.unit_price, l.vat_rate).value();
  }
  // No document allowance: the lines need not hold a group at its rate.
  const auto builder = [&] {
    InvoiceBuilder b = make_builder(lines);
    b.invoice_level_discount = Decimal();
    return b;
  };
  const zerqana::bench::FloorRatio ratio(zerqana::bench::floor_nanoseconds([&] {
    InvoiceBuilder b = builder();
    benchmark::DoNotOptimize(b);
  }));
  for (auto _ : state) {
    auto r = builder().build();
    if (!r.ok()) state.SkipWithError("build failed");
    benchmark::DoNotOptimize(r);
  }
  ratio.report(state);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_BuildManyRates)->Arg(100)->Arg(10'000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace zerqana::invoice
