// Integrity checks: verifying a signed simplified sample (load, signature, QR code), and
// the signature and QR checks alone over an already loaded document.

#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>
#include <string>

#include "invoice/integrity/integrity.h"

namespace {

using namespace zerqana::integrity;

const std::string& sample() {
  static const std::string text = [] {
    std::ifstream in(std::string(ZQ_FIXTURES_DIR) + "/samples/Simplified/Invoice/Simplified_Invoice.xml",
                     std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }();
  return text;
}

void BM_VerifySignedSample(benchmark::State& state) {
  const std::string& text = sample();
  for (auto _ : state) {
    auto doc = Xml::parse(text);
    auto verified = signature(*doc);
    if (!verified) state.SkipWithError("signature does not verify");
    auto qr = qr_for_profile(*doc, *verified, QrProfile::Validation);
    if (!qr) state.SkipWithError("QR does not verify");
    benchmark::DoNotOptimize(qr);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_VerifySignedSample);

void BM_SignatureOnly(benchmark::State& state) {
  const std::string& text = sample();
  auto doc = Xml::parse(text);
  for (auto _ : state) {
    auto verified = signature(*doc);
    benchmark::DoNotOptimize(verified);
  }
}
BENCHMARK(BM_SignatureOnly);

void BM_QrOnly(benchmark::State& state) {
  const std::string& text = sample();
  auto doc = Xml::parse(text);
  auto verified = signature(*doc);
  for (auto _ : state) {
    auto qr = qr_for_profile(*doc, *verified, QrProfile::Validation);
    benchmark::DoNotOptimize(qr);
  }
}
BENCHMARK(BM_QrOnly);

}  // namespace
