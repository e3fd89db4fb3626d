// The rule run: the whole table over the largest authority sample, and the cost of hostile
// repetition. A document may carry any number of elements inside ext:ExtensionContent;
// repeating a type code or an invoice line there must cost the run linear time. The
// repetition benchmarks run 1,000 and 10,000 copies (and 50,000 type codes, a document
// near the 8 MiB input bound) and print, at the end, the ratio of the 10,000 time to the
// 1,000 time of each kind: near 10 when the run is linear, near 100 when quadratic. Two
// more kinds pad one value shared by all the copies with white space that grows with them
// (see with_shared_value). The
// repetition runs raise the element, node, retained-text and finding bounds so that every
// copy is evaluated (a rule failing at each copy would otherwise stop the run at 10,000
// findings, and 10,000 lines hold more than 100,000 elements).
// The two runs over the largest sample also report their CPU time over a bare Expat parse
// of the same text ("x_floor"), which moves less than the time when the machine is shared.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>

#include "expat_floor.h"
#include "floor.h"
#include "invoice/validation/business_rules/rule_run.h"
#include "invoice/validation/business_rules/rule_table.h"
#include "samples.h"

namespace {

using namespace zerqana::rules;

constexpr EvaluationInstant kInstant{1714651200, 0, 0};

EvaluationLimits repetition_limits() {
  EvaluationLimits limits = EvaluationLimits::standard();
  limits.max_elements = 1'000'000;
  limits.max_dom_nodes = 4'000'000;
  limits.max_retained_bytes = std::uint64_t{1} << 32;
  limits.max_findings = 10'000'000;
  limits.max_finding_bytes = std::uint64_t{1} << 40;
  return limits;
}

std::string read(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::filesystem::path samples() { return std::filesystem::path(ZQ_FIXTURES_DIR) / "samples"; }

// The standard invoice sample with `copies` of `item` at the start of its extension content.
std::string with_copies(std::string_view item, std::int64_t copies) {
  std::string text = read(samples() / "Standard/Invoice/Standard_Invoice.xml");
  const std::string marker = "<ext:ExtensionContent>";
  const std::size_t at = text.find(marker) + marker.size();
  std::string filler;
  filler.reserve(item.size() * static_cast<std::size_t>(copies));
  for (std::int64_t i = 0; i < copies; ++i) filler.append(item);
  text.insert(at, filler);
  return text;
}

// A simplified summary invoice type code, padded so that 50,000 copies fill the 8 MiB
// input bound (167 bytes each).
constexpr std::string_view kTypeCode =
    "<cbc:InvoiceTypeCode name=\"0211010\">388                                                   "
    "                                                       </cbc:InvoiceTypeCode>";
static_assert(kTypeCode.size() == 167);
constexpr std::string_view kLine =
    "<cac:InvoiceLine><cbc:ID>1</cbc:ID><cbc:InvoicedQuantity unitCode=\"PCE\">1</cbc:InvoicedQuantity>"
    "<cbc:LineExtensionAmount currencyID=\"SAR\">1.00</cbc:LineExtensionAmount><cac:Item><cbc:Name>Item"
    "</cbc:Name><cac:ClassifiedTaxCategory><cbc:ID>S</cbc:ID><cbc:Percent>15</cbc:Percent><cac:TaxScheme>"
    "<cbc:ID>VAT</cbc:ID></cac:TaxScheme></cac:ClassifiedTaxCategory></cac:Item><cac:Price>"
    "<cbc:PriceAmount currencyID=\"SAR\">1.00</cbc:PriceAmount></cac:Price></cac:InvoiceLine>";

// One value shared by `copies` contexts, padded with white space that grows with them, so
// that reading it again at each context would make the run quadratic: a document-level
// charge's indicator shared by its tax categories, or the document currency shared by
// every amount's currencyID.
std::string with_shared_value(std::string_view kind, std::int64_t copies) {
  std::string text = read(samples() / "Standard/Invoice/Standard_Invoice.xml");
  const std::string pad(static_cast<std::size_t>(copies) * 100, ' ');
  std::string repeated;
  if (kind == "indicator") {
    repeated = "<cac:AllowanceCharge><cbc:ChargeIndicator>false" + pad + "</cbc:ChargeIndicator>";
    for (std::int64_t i = 0; i < copies; ++i) {
      repeated += "<cac:TaxCategory><cbc:ID>S</cbc:ID><cbc:Percent>15</cbc:Percent></cac:TaxCategory>";
    }
    repeated += "</cac:AllowanceCharge>";
    text.insert(text.find("<cac:TaxTotal>"), repeated);
  } else {
    const std::string code = "<cbc:DocumentCurrencyCode>SAR</cbc:DocumentCurrencyCode>";
    text.replace(text.find(code), code.size(), "<cbc:DocumentCurrencyCode>SAR" + pad + "</cbc:DocumentCurrencyCode>");
    for (std::int64_t i = 0; i < copies; ++i) repeated += "<cbc:Amount currencyID=\"SAR\">1</cbc:Amount>";
    const std::string marker = "<ext:ExtensionContent>";
    text.insert(text.find(marker) + marker.size(), repeated);
  }
  return text;
}

// Mean seconds per run of each (kind, copies), for the ratio printed at the end.
std::map<std::pair<std::string, std::int64_t>, double>& timings() {
  static std::map<std::pair<std::string, std::int64_t>, double> t;
  return t;
}

double expat_floor() {
  static const double ns = zerqana::bench::floor_nanoseconds(
      [] { zerqana::bench::bare_expat_parse(zerqana::bench::largest_sample()); });
  return ns;
}

void run_table(benchmark::State& state, const std::string& text, const char* kind,
               const EvaluationLimits& limits) {
  RuleResult<XmlView> view = XmlView::parse(text, limits);
  if (!view) {
    state.SkipWithError(view.error().to_string().c_str());
    return;
  }
  // Only the largest sample's run (kind none) reports the ratio to the Expat floor.
  const double floor_ns = kind == nullptr ? expat_floor() : 0;
  zerqana::bench::FloorRatio ratio(floor_ns);
  double seconds = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    RuleRunResult result = run_rules(RULES, *view, kInstant, limits);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!result) state.SkipWithError(result.error()->kind.to_string().c_str());
    benchmark::DoNotOptimize(result);
  }
  if (kind == nullptr) ratio.report(state);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
  state.counters["document_bytes"] = static_cast<double>(text.size());
  if (kind != nullptr) timings()[{kind, state.range(0)}] = seconds / static_cast<double>(state.iterations());
}

void BM_RulesLargestSample(benchmark::State& state) {
  run_table(state, zerqana::bench::largest_sample(), nullptr, EvaluationLimits::standard());
}
BENCHMARK(BM_RulesLargestSample)->Unit(benchmark::kMicrosecond);

// Element view and rule run together, as a validation pays them.
void BM_ViewAndRulesLargestSample(benchmark::State& state) {
  const std::string& text = zerqana::bench::largest_sample();
  zerqana::bench::FloorRatio ratio(expat_floor());
  for (auto _ : state) {
    RuleRunResult result = run_rules(RULES, text, kInstant, EvaluationLimits::standard());
    if (!result) state.SkipWithError(result.error()->kind.to_string().c_str());
    benchmark::DoNotOptimize(result);
  }
  ratio.report(state);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ViewAndRulesLargestSample)->Unit(benchmark::kMicrosecond);

void BM_RulesRepeatedTypeCodes(benchmark::State& state) {
  run_table(state, with_copies(kTypeCode, state.range(0)), "type codes", repetition_limits());
}
BENCHMARK(BM_RulesRepeatedTypeCodes)->Arg(1'000)->Arg(10'000)->Arg(50'000)->Unit(benchmark::kMillisecond);

void BM_RulesRepeatedLines(benchmark::State& state) {
  run_table(state, with_copies(kLine, state.range(0)), "lines", repetition_limits());
}
BENCHMARK(BM_RulesRepeatedLines)->Arg(1'000)->Arg(10'000)->Unit(benchmark::kMillisecond);

void BM_RulesSharedIndicator(benchmark::State& state) {
  run_table(state, with_shared_value("indicator", state.range(0)), "shared indicator", repetition_limits());
}
BENCHMARK(BM_RulesSharedIndicator)->Arg(1'000)->Arg(10'000)->Unit(benchmark::kMillisecond);

void BM_RulesSharedCurrency(benchmark::State& state) {
  run_table(state, with_shared_value("currency", state.range(0)), "shared currency", repetition_limits());
}
BENCHMARK(BM_RulesSharedCurrency)->Arg(1'000)->Arg(10'000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  for (const char* kind : {"type codes", "lines", "shared indicator", "shared currency"}) {
    const auto small = timings().find({kind, 1'000});
    const auto large = timings().find({kind, 10'000});
    if (small == timings().end() || large == timings().end() || small->second <= 0) continue;
    std::printf("rule run, 10,000 against 1,000 repeated %s: %.1f times the time (linear: about 10)\n", kind,
                large->second / small->second);
  }
  return 0;
}
