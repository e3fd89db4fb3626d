// Schema stage costs: one warm validation of an authority sample, and the per-thread
// compile of the built-in set.
#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "invoice/validation/schema_adapter.h"
#include "invoice/validation/schema_stage.h"

namespace {

using namespace zerqana::validation;

std::string sample(const char* relative) {
  std::ifstream in(std::string(ZQ_FIXTURES_DIR) + "/samples/" + relative, std::ios::binary);
  if (!in) throw std::runtime_error(std::string("missing fixture ") + relative);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Warm: the thread's set is compiled before timing starts.
void BM_SchemaValidateSample(benchmark::State& state, const char* relative) {
  const std::string xml = sample(relative);
  if (!validate_xml_invoice_from_str(xml).ok()) {
    state.SkipWithError("sample is not schema-valid");
    return;
  }
  for (auto _ : state) {
    auto result = validate_xml_invoice_from_str(xml);
    benchmark::DoNotOptimize(result);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(xml.size()));
}
BENCHMARK_CAPTURE(BM_SchemaValidateSample, standard_invoice, "Standard/Invoice/Standard_Invoice.xml")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_SchemaValidateSample, simplified_invoice, "Simplified/Invoice/Simplified_Invoice.xml")
    ->Unit(benchmark::kMicrosecond);

// The validator alone, without the bounded loader's gate.
void BM_SchemaAdapterOnly(benchmark::State& state) {
  const std::string xml = sample("Standard/Invoice/Standard_Invoice.xml");
  auto adapter = thread_adapter();
  if (!adapter) {
    state.SkipWithError("schema set did not compile");
    return;
  }
  for (auto _ : state) {
    ValidationOutcome outcome = (*adapter)->validate(xml);
    benchmark::DoNotOptimize(outcome);
  }
}
BENCHMARK(BM_SchemaAdapterOnly)->Unit(benchmark::kMicrosecond);

// What the first validation on a new thread pays once.
void BM_SchemaCompile(benchmark::State& state) {
  for (auto _ : state) {
    auto adapter = Adapter::compile();
    if (!adapter) {
      state.SkipWithError("schema set did not compile");
      return;
    }
    benchmark::DoNotOptimize(adapter);
  }
}
BENCHMARK(BM_SchemaCompile)->Unit(benchmark::kMillisecond);

}  // namespace
