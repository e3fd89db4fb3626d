// Schema stage costs over the authority samples, against plain Xerces-C validating the
// same documents with a cached grammar; and what one more validating thread costs.
//
// BM_StageAgainstPlainXerces is the figure to watch: each round times plain Xerces-C and
// then the schema stage over all samples (in alternating order, on the thread's CPU clock so
// that a busy machine's preemption does not count), and the counter `ratio` is the median of
// the rounds' stage/plain ratios (target: at most 1.15). The floor is a SAX2 reader with a
// locked grammar pool compiled from the same fifteen schema texts as published (decimal
// amounts), namespaces, schema validation and no handlers of its own.
#include <benchmark/benchmark.h>

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "invoice/validation/schema_adapter.h"
#include "invoice/validation/schema_stage.h"
#include "expat_floor.h"
#include "floor.h"
#include "plain_xerces.h"

namespace {

namespace fs = std::filesystem;
using namespace zerqana::validation;

const std::vector<std::string>& samples() {
  static const std::vector<std::string> texts = [] {
    std::vector<fs::path> paths;
    for (const auto& e : fs::recursive_directory_iterator(fs::path(ZQ_FIXTURES_DIR) / "samples")) {
      if (e.is_regular_file() && e.path().extension() == ".xml") paths.push_back(e.path());
    }
    std::sort(paths.begin(), paths.end());
    std::vector<std::string> out;
    for (const fs::path& p : paths) {
      std::ifstream in(p, std::ios::binary);
      std::ostringstream s;
      s << in.rdbuf();
      out.push_back(s.str());
    }
    if (out.empty()) throw std::runtime_error("no authority samples");
    return out;
  }();
  return texts;
}

std::size_t total_bytes() {
  std::size_t n = 0;
  for (const std::string& s : samples()) n += s.size();
  return n;
}

double thread_cpu_seconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0.0 : v[v.size() / 2];
}

zerqana::bench::PlainXerces& plain() { return zerqana::bench::plain_xerces(); }

void stage_all(benchmark::State& state) {
  for (const std::string& xml : samples()) {
    if (!validate_xml_invoice_from_str(xml).ok()) state.SkipWithError("sample is not schema-valid");
  }
}

void plain_all(benchmark::State& state) {
  for (const std::string& xml : samples()) {
    if (plain().parse(xml) != 0) state.SkipWithError("plain Xerces reports errors on a sample");
  }
}

// Warm: both validators are compiled before timing starts. One iteration covers all samples.
void BM_SchemaStageSamples(benchmark::State& state) {
  stage_all(state);
  for (auto _ : state) stage_all(state);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * total_bytes()));
  state.counters["docs"] = static_cast<double>(samples().size());
}
BENCHMARK(BM_SchemaStageSamples)->Unit(benchmark::kMicrosecond);

void BM_PlainXercesSamples(benchmark::State& state) {
  plain_all(state);
  for (auto _ : state) plain_all(state);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * total_bytes()));
  state.counters["docs"] = static_cast<double>(samples().size());
}
BENCHMARK(BM_PlainXercesSamples)->Unit(benchmark::kMicrosecond);

void BM_StageAgainstPlainXerces(benchmark::State& state) {
  stage_all(state);
  plain_all(state);
  std::vector<double> stage_s, plain_s, ratios;
  bool stage_first = false;
  for (auto _ : state) {
    double s = 0, p = 0;
    auto time_stage = [&] {
      double t0 = thread_cpu_seconds();
      stage_all(state);
      s = thread_cpu_seconds() - t0;
    };
    auto time_plain = [&] {
      double t0 = thread_cpu_seconds();
      plain_all(state);
      p = thread_cpu_seconds() - t0;
    };
    if (stage_first) {
      time_stage();
      time_plain();
    } else {
      time_plain();
      time_stage();
    }
    stage_first = !stage_first;
    stage_s.push_back(s);
    plain_s.push_back(p);
    ratios.push_back(s / p);
  }
  const double docs = static_cast<double>(samples().size());
  state.counters["stage_us_per_doc"] = median(stage_s) * 1e6 / docs;
  state.counters["plain_us_per_doc"] = median(plain_s) * 1e6 / docs;
  state.counters["ratio"] = median(ratios);
}
BENCHMARK(BM_StageAgainstPlainXerces)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

std::size_t resident_bytes() {
  std::ifstream statm("/proc/self/statm");
  std::size_t size = 0, resident = 0;
  statm >> size >> resident;
  return resident * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

// Threads that each validate every sample once and then wait; the resident set is read
// while they are all alive. Reports the growth and the compiles per extra thread.
void BM_ExtraValidatingThread(benchmark::State& state) {
  const int threads = static_cast<int>(state.range(0));
  stage_all(state);  // this thread's validator is ready; the extra threads are measured
  for (auto _ : state) {
    std::mutex m;
    std::condition_variable cv;
    int ready = 0;
    bool release = false;
    const std::size_t rss_before = resident_bytes();
    const std::uint64_t compiles_before = compile_count();
    std::vector<std::thread> pool;
    for (int i = 0; i < threads; ++i) {
      pool.emplace_back([&] {
        for (const std::string& xml : samples()) benchmark::DoNotOptimize(validate_xml_invoice_from_str(xml));
        std::unique_lock lock(m);
        ++ready;
        cv.notify_all();
        cv.wait(lock, [&] { return release; });
      });
    }
    {
      std::unique_lock lock(m);
      cv.wait(lock, [&] { return ready == threads; });
    }
    const std::size_t rss_during = resident_bytes();
    const std::uint64_t compiles = compile_count() - compiles_before;
    {
      std::lock_guard lock(m);
      release = true;
    }
    cv.notify_all();
    for (std::thread& t : pool) t.join();
    const double grown = rss_during > rss_before ? static_cast<double>(rss_during - rss_before) : 0.0;
    state.counters["rss_kib_per_thread"] = grown / 1024.0 / threads;
    state.counters["compiles_per_thread"] = static_cast<double>(compiles) / threads;
  }
}
BENCHMARK(BM_ExtraValidatingThread)->Arg(1)->Arg(4)->Iterations(1)->Unit(benchmark::kMillisecond);

// Foreign content in the extension of the first sample with `names` elements, each of one
// local name in a namespace of its own: every one is a distinct name without declaration,
// which the validator files in a table that never grows. The stage stops at its bound on
// such names, so `x_floor` (over Expat's bare parse of the same text) falls as the text grows
// instead of rising with it.
void BM_ManyUndeclaredNames(benchmark::State& state) {
  const std::string& base = samples().front();
  const std::size_t open = base.find("<ext:ExtensionContent>") + std::string_view("<ext:ExtensionContent>").size();
  const std::size_t close = base.find("</ext:ExtensionContent>");
  std::string foreign = R"(<x:w xmlns:x="urn:x">)";
  for (std::int64_t i = 0; i < state.range(0); ++i) {
    const std::string n = std::to_string(i);
    foreign += "<p" + n + ":e xmlns:p" + n + "=\"urn:x" + n + "\"/>";
  }
  foreign += "</x:w>";
  const std::string text = base.substr(0, open) + foreign + base.substr(close);
  benchmark::DoNotOptimize(validate_xml_invoice_from_str(text));
  const zerqana::bench::FloorRatio ratio(
      zerqana::bench::floor_nanoseconds([&] { zerqana::bench::bare_expat_parse(text); }));
  for (auto _ : state) benchmark::DoNotOptimize(validate_xml_invoice_from_str(text));
  ratio.report(state);
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_ManyUndeclaredNames)->Arg(200)->Arg(50'000)->Unit(benchmark::kMicrosecond);

// What the first validation in the process pays once.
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
