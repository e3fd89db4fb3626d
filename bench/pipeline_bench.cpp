// Six-stage validation of the largest authority sample (a simplified credit note, so the
// signature and QR stages run too), warm: every thread has compiled its schema set and run
// the document once before anything is timed.
//
// BM_SixStages: one call per iteration on the benchmark's thread (target: under 0.5 ms).
// Besides `x_floor` it reports `parts_floor_ns`, the least any six-stage run of this document
// costs with the libraries it is built on, measured in the same run: plain Xerces-C
// validating the text (bench/plain_xerces.h), one bare Expat parse of it (the load that the
// rule, signature, QR and previous-hash stages read) and one secp256k1 verification of its
// signature; and `x_parts_floor`, its CPU time per call over that sum. Where `parts_floor_ns`
// alone passes 500,000 the machine cannot meet the target with these libraries.
// BM_SchemaStage, BM_RuleStages, BM_IntegrityStages: the parts of one run, each with its own
// parse of the text as the run does it (rules: element view and both rule stages;
// integrity: load, signature, QR code), to show where the time of BM_SixStages goes.
// BM_SixStages and BM_SchemaStage also report `news_per_run`: the calls of the global
// operator new (ours, the standard library's and Xerces') per run on the benchmark's thread;
// Expat, GMP and OpenSSL allocate with malloc and are not counted.
// Each of the four reports `x_floor`, its CPU time per call over that of Expat parsing the
// same text with no handlers in the same run (bench/floor.h): the figure to compare between
// runs on a shared machine.
// BM_EightThreadsAgainstOne: a pool of eight threads that live for the whole program
// (bench/thread_pool.h); each round lets one of them, then all eight, validate the document
// kCallsPerRound times per thread, the calls shared among the threads as a server's workers
// share requests, and takes the wall time. Counters: `one_us_per_doc` and `eight_us_per_doc` (wall time per
// document for the whole pool), `speedup` (median over the rounds of the throughput of eight
// threads over one; target: at least 6) and `cores` (what the machine offers: with fewer than
// eight free cores the speedup cannot reach eight). `one_cpu_us_per_doc`, `eight_cpu_us_per_doc`
// and `cpu_ratio` (their quotient, median over the rounds) count the threads' own CPU time:
// a ratio near 1 says that eight threads do not slow each other down (no lock, no shared
// line, no allocator contention), so a speedup short of eight on a shared machine is the
// other load taking cores; a ratio well above 1 is contention in what the threads run, or
// the machine's cores slowing each other down. `floor_speedup` and `floor_cpu_ratio` are
// the same figures for the bare Expat parse of the text (no allocation after the parser,
// nothing shared) timed by a second pool in the same rounds: what the machine allows.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "count_news.h"
#include "expat_floor.h"
#include "floor.h"
#include "invoice/integrity/integrity.h"
#include "invoice/validation/business_rules/evaluation_limits.h"
#include "invoice/validation/business_rules/rule_run.h"
#include "invoice/validation/business_rules/rule_table.h"
#include "invoice/validation/pipeline.h"
#include "invoice/validation/schema_stage.h"
#include "plain_xerces.h"
#include "samples.h"
#include "signature_floor.h"
#include "thread_pool.h"

namespace {

using namespace zerqana::validation;
using namespace zerqana::validation::zatca;

constexpr int kThreads = 8;
constexpr int kCallsPerRound = 40;

const ZatcaValidationOptions& options() {
  static const ZatcaValidationOptions value = [] {
    std::ifstream in(std::string(ZQ_FIXTURES_DIR) + "/samples/pih.txt", std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ZatcaValidationOptions{OffsetDateTime{2025, 1, 1, 0, 0, 0, 0, 0}, ss.str()};
  }();
  return value;
}

// One run; a run that ends in an error or misses a stage would time something else.
void validate_once() {
  auto report = validate_zatca_invoice_from_str(zerqana::bench::largest_sample(), options());
  if (!report || !report->is_complete()) throw std::runtime_error("the sample does not run through six stages");
  benchmark::DoNotOptimize(report);
}

zerqana::bench::FloorRatio expat_floor() {
  const std::string& text = zerqana::bench::largest_sample();
  return zerqana::bench::FloorRatio(
      zerqana::bench::floor_nanoseconds([&] { zerqana::bench::bare_expat_parse(text); }));
}

// Plain Xerces-C validation, one bare Expat parse and one secp256k1 verification of the
// largest sample.
double parts_floor_nanoseconds() {
  const std::string& text = zerqana::bench::largest_sample();
  const zerqana::bench::SampleSignature signature(text);
  zerqana::bench::PlainXerces& xerces = zerqana::bench::plain_xerces();
  auto validate = [&] {
    if (xerces.parse(text) != 0) throw std::runtime_error("plain Xerces reports errors on the sample");
  };
  validate();
  return zerqana::bench::floor_nanoseconds([&] {
    validate();
    zerqana::bench::bare_expat_parse(text);
    signature.verify();
  });
}

void BM_SixStages(benchmark::State& state) {
  validate_once();
  const double parts_floor_ns = parts_floor_nanoseconds();
  const zerqana::bench::FloorRatio ratio = expat_floor();
  const zerqana::bench::FloorRatio parts(parts_floor_ns);
  const zerqana::bench::NewsPerIteration news("news_per_run");
  for (auto _ : state) validate_once();
  ratio.report(state);
  parts.report(state, "parts_floor_ns", "x_parts_floor");
  news.report(state);
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(zerqana::bench::largest_sample().size()));
}
BENCHMARK(BM_SixStages)->Unit(benchmark::kMicrosecond);

void BM_SchemaStage(benchmark::State& state) {
  const std::string& text = zerqana::bench::largest_sample();
  // Warm, like the six stages: the thread's validator is made before anything is counted.
  if (!validate_xml_invoice_report_from_str(text)) throw std::runtime_error("the sample fails the schema stage");
  const zerqana::bench::FloorRatio ratio = expat_floor();
  const zerqana::bench::NewsPerIteration news("news_per_run");
  for (auto _ : state) {
    auto report = validate_xml_invoice_report_from_str(text);
    if (!report) state.SkipWithError("schema stage failed");
    benchmark::DoNotOptimize(report);
  }
  ratio.report(state);
  news.report(state);
}
BENCHMARK(BM_SchemaStage)->Unit(benchmark::kMicrosecond);

void BM_RuleStages(benchmark::State& state) {
  const std::string& text = zerqana::bench::largest_sample();
  const zerqana::rules::EvaluationLimits limits = zerqana::rules::EvaluationLimits::standard();
  // 2025-01-01T00:00:00Z.
  const zerqana::rules::EvaluationInstant instant{1'735'689'600, 0, 0};
  const zerqana::bench::FloorRatio ratio = expat_floor();
  for (auto _ : state) {
    auto report = zerqana::rules::run_rules(zerqana::rules::RULES, text, instant, limits);
    if (!report) state.SkipWithError("rule stages failed");
    benchmark::DoNotOptimize(report);
  }
  ratio.report(state);
}
BENCHMARK(BM_RuleStages)->Unit(benchmark::kMicrosecond);

void BM_IntegrityStages(benchmark::State& state) {
  namespace integrity = zerqana::integrity;
  const std::string& text = zerqana::bench::largest_sample();
  const zerqana::bench::FloorRatio ratio = expat_floor();
  for (auto _ : state) {
    auto doc = integrity::Xml::parse(text);
    if (!doc) state.SkipWithError("load failed");
    auto verified = integrity::signature(*doc);
    if (!verified) state.SkipWithError("signature does not verify");
    auto qr = integrity::qr_for_profile(*doc, *verified, integrity::QrProfile::Validation);
    benchmark::DoNotOptimize(qr);
  }
  ratio.report(state);
}
BENCHMARK(BM_IntegrityStages)->Unit(benchmark::kMicrosecond);

void parse_once() { zerqana::bench::bare_expat_parse(zerqana::bench::largest_sample()); }

void BM_EightThreadsAgainstOne(benchmark::State& state) {
  static zerqana::bench::Pool pool(kThreads, &validate_once);
  static zerqana::bench::Pool floor_pool(kThreads, &parse_once);
  // The floor's calls are shorter; as many of them fill about as much time.
  const int floor_calls = kCallsPerRound * 8;
  zerqana::bench::Scaling run, floor;
  for (auto _ : state) {
    const zerqana::bench::Pool::Timing a = pool.round(1, kCallsPerRound);
    const zerqana::bench::Pool::Timing b = pool.round(kThreads, kCallsPerRound);
    run.add(a, b);
    const zerqana::bench::Pool::Timing fa = floor_pool.round(1, floor_calls);
    const zerqana::bench::Pool::Timing fb = floor_pool.round(kThreads, floor_calls);
    floor.add(fa, fb);
  }
  state.counters["one_us_per_doc"] = zerqana::bench::median(run.one) * 1e6;
  state.counters["eight_us_per_doc"] = zerqana::bench::median(run.many) * 1e6;
  state.counters["speedup"] = zerqana::bench::median(run.speedups);
  state.counters["one_cpu_us_per_doc"] = zerqana::bench::median(run.one_cpu) * 1e6;
  state.counters["eight_cpu_us_per_doc"] = zerqana::bench::median(run.many_cpu) * 1e6;
  state.counters["cpu_ratio"] = zerqana::bench::median(run.cpu_ratios);
  state.counters["floor_speedup"] = zerqana::bench::median(floor.speedups);
  state.counters["floor_cpu_ratio"] = zerqana::bench::median(floor.cpu_ratios);
  state.counters["cores"] = zerqana::bench::usable_cores();
}
BENCHMARK(BM_EightThreadsAgainstOne)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

}  // namespace
