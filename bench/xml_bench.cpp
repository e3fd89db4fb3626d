// XML layer: loading the largest signed sample under the standard limits (into a new tree,
// and into a tree the thread keeps), and computing its invoice hash (digest input: load,
// leave out the signing structures, canonicalise; then SHA-256 and base64). "x_floor" is
// the ratio to a bare Expat parse of the same text (floor.h). The last case hashes the same
// sample with one namespace of a 64 KiB URI used by a tag of 2,000 attributes and by 2,000
// elements of two attributes each: its time stays near that of the sample's own size, not
// the URI's length times the attributes.

#include <benchmark/benchmark.h>

#include <string>
#include <string_view>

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

const std::string& sample_with_long_shared_uri() {
  static const std::string text = [] {
    std::string t = sample();
    const std::string uri = "urn:" + std::string(std::size_t{64} << 10, 'u');
    std::string notes = "<cbc:Note xmlns:p=\"" + uri + "\" xmlns:q=\"" + uri + "x\"";
    for (int i = 0; i < 2000; ++i) notes += " p:a" + std::to_string(i) + "=\"v\"";
    notes += ">n";
    for (int i = 0; i < 2000; ++i) notes += "<q:n p:a=\"1\" q:a=\"2\"/>";
    notes += "</cbc:Note>";
    const std::size_t at = t.find("<cbc:DocumentCurrencyCode>");
    if (at != std::string::npos) t.insert(at, notes);
    return t;
  }();
  return text;
}

void BM_InvoiceHashLongSharedUri(benchmark::State& state) {
  const std::string& text = sample_with_long_shared_uri();
  if (text.size() == sample().size()) state.SkipWithError("no place for the notes");
  for (auto _ : state) {
    auto input = zerqana::xml::canonicalize::prepare_invoice_digest_input(text);
    if (!input) state.SkipWithError("digest input failed");
    std::string hash = zerqana::crypto::base64_encode(zerqana::crypto::sha256(*input));
    benchmark::DoNotOptimize(hash);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_InvoiceHashLongSharedUri)->Unit(benchmark::kMillisecond);

}  // namespace
