// XML layer: loading the largest signed sample under the standard limits, and computing
// its invoice hash (digest input: load, edit, reload, canonicalise; then SHA-256 and base64).

#include <benchmark/benchmark.h>

#include <string>

#include "crypto/base64.h"
#include "crypto/sha256.h"
#include "invoice/xml/canonicalize.h"
#include "invoice/xml/lexical.h"
#include "samples.h"

namespace {

const std::string& sample() { return zerqana::bench::largest_sample(); }

void BM_LoadLargestSample(benchmark::State& state) {
  const std::string& text = sample();
  for (auto _ : state) {
    auto doc = zerqana::xml::lexical::document_with_limits(text, zerqana::xml::XmlLimits::standard());
    if (!doc) state.SkipWithError("load failed");
    benchmark::DoNotOptimize(doc);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_LoadLargestSample);

void BM_InvoiceHashLargestSample(benchmark::State& state) {
  const std::string& text = sample();
  for (auto _ : state) {
    auto input = zerqana::xml::canonicalize::prepare_invoice_digest_input(text);
    if (!input) state.SkipWithError("digest input failed");
    std::string hash = zerqana::crypto::base64_encode(zerqana::crypto::sha256(*input));
    benchmark::DoNotOptimize(hash);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_InvoiceHashLargestSample);

}  // namespace
