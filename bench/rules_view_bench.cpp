// The business rules' element view of the largest authority sample, from its text and
// from a tree already loaded, with its ratio to a bare Expat parse of the same text.
#include <benchmark/benchmark.h>

#include <string>

#include "expat_floor.h"
#include "floor.h"
#include "invoice/validation/business_rules/xml.h"
#include "invoice/xml/lexical.h"
#include "samples.h"

namespace {

using zerqana::rules::EvaluationLimits;
using zerqana::rules::XmlView;

// The text comes from samples.h, which reads it once per process, and both benchmarks share it.
const std::string& sample() { return zerqana::bench::largest_sample(); }

double expat_floor() {
  // Measured once, on first use, and shared by both benchmarks as the same Expat floor.
  static const double ns = zerqana::bench::floor_nanoseconds([] { zerqana::bench::bare_expat_parse(sample()); });
  return ns;
}

void BM_ViewOfLargestSample(benchmark::State& state) {
  const std::string& text = sample();
  zerqana::bench::FloorRatio ratio(expat_floor());
  for (auto _ : state) {
    // Each iteration builds the view from raw text under the standard limits, so the timing
    // includes parsing.
    auto view = XmlView::parse(text, EvaluationLimits::standard());
    if (!view) state.SkipWithError("view failed");
    benchmark::DoNotOptimize(view);
  }
  ratio.report(state);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ViewOfLargestSample);

void BM_ViewOfLoadedLargestSample(benchmark::State& state) {
  const std::string& text = sample();
  // The tree is loaded once, before timing starts, so the loop measures only building the view
  // from it.
  auto doc = zerqana::xml::lexical::document_with_limits(text, zerqana::xml::XmlLimits::standard());
  if (!doc) {
    state.SkipWithError("load failed");
    return;
  }
  zerqana::bench::FloorRatio ratio(expat_floor());
  for (auto _ : state) {
    auto view = XmlView::from_document(*doc, EvaluationLimits::standard());
    if (!view) state.SkipWithError("view failed");
    benchmark::DoNotOptimize(view);
  }
  ratio.report(state);
  // Bytes still count the whole text, so the throughput compares directly with the parse-from-text
  // benchmark.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ViewOfLoadedLargestSample);

}  // namespace
