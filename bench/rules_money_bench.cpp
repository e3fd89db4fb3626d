// The document, totals and VAT checks (families 11 and 14, tags 21 to 29) alone: over the
// largest authority sample, and over the standard invoice sample grown to 1,000 and
// 10,000 invoice lines under the root (the per-category sums, the line counts of the tax
// computation and the line net sums are taken once per run, so the time per line stays
// flat).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "invoice/validation/business_rules/rule_run.h"
#include "invoice/validation/business_rules/rule_table.h"

namespace {

using namespace zerqana::rules;

// A single fixed evaluation instant passed to every run, so any rule that depends on the moment of
// evaluation sees the same value in every iteration.
constexpr EvaluationInstant kInstant{1714651200, 0, 0};

std::string read(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::filesystem::path samples() { return std::filesystem::path(ZQ_FIXTURES_DIR) / "samples"; }

// Walks the samples tree recursively and keeps the .xml file with the strictly greatest size, so
// among equal sizes the first one met in the iterator's order wins.
std::string largest_sample() {
  std::filesystem::path largest;
  std::uintmax_t size = 0;
  for (const auto& e : std::filesystem::recursive_directory_iterator(samples())) {
    if (e.path().extension() == ".xml" && e.file_size() > size) {
      size = e.file_size();
      largest = e.path();
    }
  }
  return read(largest);
}

const std::vector<RuleDefinition>& money_rows() {
  // Filtered once, on the first call, by a static initialiser; later calls return the same vector,
  // so the filtering never falls inside a timed loop.
  static const std::vector<RuleDefinition> rows = [] {
    std::vector<RuleDefinition> out;
    for (const RuleDefinition& row : RULES) {
      const std::uint8_t t = row.check.tag;
      // Keeps the totals and VAT families plus every tag from kLineNetTotal through
      // kTaxCurrencyTotal inclusive; the rows are copied out of RULES.
      if (t == tag::kTotals || t == tag::kVat || (t >= tag::kLineNetTotal && t <= tag::kTaxCurrencyTotal)) {
        out.push_back(row);
      }
    }
    return out;
  }();
  return rows;
}

// One minimal standard-rated line: quantity 1 at 1.00 SAR, category S at 15 percent; every copy
// carries the same ID.
constexpr std::string_view kLine =
    "<cac:InvoiceLine><cbc:ID>1</cbc:ID><cbc:InvoicedQuantity unitCode=\"PCE\">1</cbc:InvoicedQuantity>"
    "<cbc:LineExtensionAmount currencyID=\"SAR\">1.00</cbc:LineExtensionAmount><cac:Item><cbc:Name>Item"
    "</cbc:Name><cac:ClassifiedTaxCategory><cbc:ID>S</cbc:ID><cbc:Percent>15</cbc:Percent><cac:TaxScheme>"
    "<cbc:ID>VAT</cbc:ID></cac:TaxScheme></cac:ClassifiedTaxCategory></cac:Item><cac:Price>"
    "<cbc:PriceAmount currencyID=\"SAR\">1.00</cbc:PriceAmount></cac:Price></cac:InvoiceLine>";

// The standard invoice sample with `lines` more invoice lines before its own.
std::string with_lines(std::int64_t lines) {
  std::string text = read(samples() / "Standard/Invoice/Standard_Invoice.xml");
  std::string filler;
  for (std::int64_t i = 0; i < lines; ++i) filler.append(kLine);
  // The sample must hold an invoice line: otherwise find gives npos and insert throws
  // std::out_of_range.
  text.insert(text.find("<cac:InvoiceLine>"), filler);
  return text;
}

EvaluationLimits large_limits() {
  EvaluationLimits limits = EvaluationLimits::standard();
  // Raised so the 10,000 added lines fit; the retained-byte cap is 1 << 32 bytes, that is 4 GiB.
  limits.max_elements = 1'000'000;
  limits.max_dom_nodes = 4'000'000;
  limits.max_retained_bytes = std::uint64_t{1} << 32;
  return limits;
}

void run(benchmark::State& state, const std::string& text, const EvaluationLimits& limits) {
  // The view is parsed once, outside the loop, so the iterations time only the rule run over it.
  RuleResult<XmlView> view = XmlView::parse(text, limits);
  if (!view) {
    state.SkipWithError(view.error().to_string().c_str());
    return;
  }
  for (auto _ : state) {
    RuleRunResult result = run_rules(money_rows(), *view, kInstant, limits);
    if (!result) state.SkipWithError(result.error()->kind.to_string().c_str());
    benchmark::DoNotOptimize(result);
  }
  // For example, 500 iterations over a 40,000-byte text report 20,000,000 bytes.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_MoneyRulesLargestSample(benchmark::State& state) {
  static const std::string text = largest_sample();
  run(state, text, EvaluationLimits::standard());
}
BENCHMARK(BM_MoneyRulesLargestSample)->Unit(benchmark::kMicrosecond);

void BM_MoneyRulesLines(benchmark::State& state) {
  const std::string text = with_lines(state.range(0));
  run(state, text, large_limits());
  // Items count only the added lines, so 10,000 lines over 100 iterations report 1,000,000 items;
  // the sample's own lines are left out.
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_MoneyRulesLines)->Arg(1'000)->Arg(10'000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
