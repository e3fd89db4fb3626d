// Reading certificate-request settings text: the properties reader over hostile shapes, at
// growing sizes. Each reports `x_floor`, its CPU time per call over that of counting the
// text's line breaks in the same run (bench/floor.h): the figure stays flat as the text
// grows when reading costs linear time.
//
// BM_ContinuedBackslashLines: every line ends in three backslashes, so each continues the
// one before and the joined line ends in an ever longer run of backslashes.
// BM_ManyShortKeys: one short key per line, none of them a setting.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "csr/csr_properties.h"
#include "csr/properties.h"
#include "floor.h"

namespace {

zerqana::bench::FloorRatio line_count_floor(const std::string& text) {
  return zerqana::bench::FloorRatio(zerqana::bench::floor_nanoseconds([&] {
    benchmark::DoNotOptimize(std::count(text.begin(), text.end(), '\n'));
  }));
}

void BM_ContinuedBackslashLines(benchmark::State& state) {
  std::string text = "k=";
  for (std::int64_t i = 0; i < state.range(0); ++i) text += "\\\\\\\n";
  text += "end\n";
  const zerqana::bench::FloorRatio ratio = line_count_floor(text);
  for (auto _ : state) {
    auto r = zerqana::csr::parse_properties(text);
    if (!r) state.SkipWithError("the text does not read");
    benchmark::DoNotOptimize(r);
  }
  ratio.report(state);
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_ContinuedBackslashLines)->Arg(1'000)->Arg(100'000)->Unit(benchmark::kMicrosecond);

void BM_ManyShortKeys(benchmark::State& state) {
  std::string text;
  for (std::int64_t i = 0; i < state.range(0); ++i) text += "k" + std::to_string(i) + "\n";
  const zerqana::bench::FloorRatio ratio = line_count_floor(text);
  for (auto _ : state) {
    auto r = zerqana::csr::CsrProperties::from_properties_str(text);
    benchmark::DoNotOptimize(r);
  }
  ratio.report(state);
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_ManyShortKeys)->Arg(1'000)->Arg(100'000)->Unit(benchmark::kMicrosecond);

}  // namespace
