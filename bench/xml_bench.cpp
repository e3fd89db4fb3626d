// XML layer: loading the largest signed sample under the standard limits (into a new tree,
// and into a tree the thread keeps), and computing its invoice hash (digest input: load,
// leave out the signing structures, canonicalise; then SHA-256 and base64). "x_floor" is
// the ratio to a bare Expat parse of the same text (floor.h).

#include <benchmark/benchmark.h>

#include <string>

#include "crypto/base64.h"
#include "crypto/sha256.h"
#include "expat_floor.h"
#include "floor.h"
#include "invoice/xml/canonicalize.h"
#include "invoice/xml/lexical.h"
#include "samples.h"

namespace {

const std::string& sample() { return zerqana::bench::largest_sample(); }

double floor_ns() {
  static const double ns = zerqana::bench::floor_nanoseconds([] { zerqana::bench::bare_expat_parse(sample()); });
  return ns;
}

void BM_LoadLargestSample(benchmark::State& state) {
  const std::string& text = sample();
  zerqana::bench::FloorRatio ratio(floor_ns());
  for (auto _ : state) {
    auto doc = zerqana::xml::lexical::document_with_limits(text, zerqana::xml::XmlLimits::standard());
    if (!doc) state.SkipWithError("load failed");
    benchmark::DoNotOptimize(doc);
  }
  ratio.report(state);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_LoadLargestSample);

void BM_LoadLargestSampleIntoKeptTree(benchmark::State& state) {
  const std::string& text = sample();
  zerqana::bench::FloorRatio ratio(floor_ns());
  for (auto _ : state) {
    zerqana::xml::lexical::ScratchTree scratch;
    auto loaded = scratch.load(text, zerqana::xml::XmlLimits::standard());
    if (!loaded) state.SkipWithError("load failed");
    benchmark::DoNotOptimize(scratch.tree().node_count());
  }
  ratio.report(state);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_LoadLargestSampleIntoKeptTree);

void BM_InvoiceHashLargestSample(benchmark::State& state) {
  const std::string& text = sample();
  zerqana::bench::FloorRatio ratio(floor_ns());
  for (auto _ : state) {
    auto input = zerqana::xml::canonicalize::prepare_invoice_digest_input(text);
    if (!input) state.SkipWithError("digest input failed");
    std::string hash = zerqana::crypto::base64_encode(zerqana::crypto::sha256(*input));
    benchmark::DoNotOptimize(hash);
  }
  ratio.report(state);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_InvoiceHashLargestSample);

}  // namespace
