// Cost of the decimal operations on the invoice path: parsing field texts, adding
// amounts, and the two-place products of line amounts and line VAT.
#include <benchmark/benchmark.h>

#include <array>
#include <string_view>

#include "decimal/decimal.h"

namespace {

using zerqana::Decimal;

// The texts cover a short integer, short fractions, a large amount, a negative with four places
// and a 29-digit integer.
constexpr std::array<std::string_view, 6> kTexts = {
    "3", "0.35", "15", "1234567.89", "-0.0349", "79228162514264337593543950335",
};

// The result of from_str is dereferenced unchecked, so every text given here must parse.
Decimal must(std::string_view text) { return *Decimal::from_str(text); }

void BM_Parse(benchmark::State& state) {
  // The counter walks kTexts in turn, so successive iterations parse different shapes and the
  // average spans all six.
  std::size_t i = 0;
  for (auto _ : state) {
    auto r = Decimal::from_str(kTexts[i++ % kTexts.size()]);
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_Parse);

void BM_ToString(benchmark::State& state) {
  // The value is parsed once; each iteration times only its formatting to text.
  const Decimal d = must("1234567.89");
  for (auto _ : state) benchmark::DoNotOptimize(d.to_string());
}
BENCHMARK(BM_ToString);

void BM_Add(benchmark::State& state) {
  const Decimal a = must("1234567.89");
  // The addends have different scales (two places and three), so the sum has to align them.
  const Decimal b = must("0.015");
  for (auto _ : state) {
    auto r = Decimal::add(a, b);
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_Add);

void BM_ProductRounded(benchmark::State& state) {
  // 3.5 times 12.345 is 43.2075 exactly, so the result has to be rounded to two places.
  const Decimal quantity = must("3.5");
  const Decimal price = must("12.345");
  for (auto _ : state) {
    auto r = Decimal::product_rounded(quantity, price);
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_ProductRounded);

void BM_LineVat(benchmark::State& state) {
  const Decimal quantity = must("3.5");
  const Decimal price = must("12.345");
  // The VAT is taken at a rate of 15 on the same quantity and price as the product benchmark
  // above.
  const Decimal rate = must("15");
  for (auto _ : state) {
    auto r = Decimal::line_vat(quantity, price, rate);
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_LineVat);

}  // namespace
