// XPath matches() of the business rules: a pattern asked once per cache (translated,
// compiled and searched) and one answered from the cache, each with its ratio to a floor
// measured in the same run: the uncached match to a bare search of the compiled pattern,
// the cached match to the substring test that plain patterns get.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "floor.h"
#include "invoice/validation/business_rules/patterns.h"
#include "invoice/validation/business_rules/regex.h"

namespace {

using zerqana::rules::MatchCache;
using zerqana::rules::Regex;

// A currency code tested against a pattern made of document text.
constexpr const char* kValue = "SAR";
constexpr const char* kPattern = "^[A-Z]{3}$";

double search_floor() {
  static const double ns = [] {
    const auto regex = Regex::compile(*zerqana::rules::patterns::translate(kPattern));
    return zerqana::bench::floor_nanoseconds([&] { benchmark::DoNotOptimize(regex->search(kValue)); });
  }();
  return ns;
}

double substring_floor() {
  static const double ns = zerqana::bench::floor_nanoseconds([] {
    benchmark::DoNotOptimize(memmem(kValue, std::strlen(kValue), "SAR", 3));
  });
  return ns;
}

void BM_UncachedMatch(benchmark::State& state) {
  zerqana::bench::FloorRatio ratio(search_floor());
  for (auto _ : state) {
    MatchCache cache;
    auto r = cache.matches(kValue, kPattern);
    if (!r || !*r) state.SkipWithError("no match");
    benchmark::DoNotOptimize(r);
  }
  ratio.report(state);
}
BENCHMARK(BM_UncachedMatch);

void BM_CachedMatch(benchmark::State& state) {
  MatchCache cache;
  (void)cache.matches(kValue, kPattern);
  zerqana::bench::FloorRatio ratio(substring_floor());
  for (auto _ : state) {
    auto r = cache.matches(kValue, kPattern);
    benchmark::DoNotOptimize(r);
  }
  ratio.report(state);
}
BENCHMARK(BM_CachedMatch);

// A hostile pattern stops at the step budget: the time of one exhausted search.
void BM_CatastrophicMatch(benchmark::State& state) {
  const std::string value = std::string(40, 'a') + "!";
  zerqana::bench::FloorRatio ratio(search_floor());
  for (auto _ : state) {
    MatchCache cache;
    auto r = cache.matches(value, "^(a|a)*$");
    if (r) state.SkipWithError("no capacity failure");
    benchmark::DoNotOptimize(r);
  }
  ratio.report(state);
}
BENCHMARK(BM_CatastrophicMatch);

}  // namespace
