// Ratio of a benchmark to a floor measured in the same run.
//
// Absolute times move with the machine; the ratio to a bare operation of the platform
// library underneath (an Expat parse, a PCRE2 search) measured in the same process does
// not move much, so it is what a reader compares between runs. `FloorRatio` times the
// benchmark loop itself; `report` adds the counter "x_floor" (benchmark time per
// iteration over floor time per call).
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>

namespace zerqana::bench {

// Mean time of one call of `floor`, in nanoseconds, over at least 20 ms of calls.
template <class Floor>
double floor_nanoseconds(Floor&& floor) {
  using Clock = std::chrono::steady_clock;
  std::uint64_t calls = 0;
  const auto start = Clock::now();
  auto now = start;
  do {
    for (int i = 0; i < 16; ++i) floor();
    calls += 16;
    now = Clock::now();
  } while (now - start < std::chrono::milliseconds(20));
  return std::chrono::duration<double, std::nano>(now - start).count() / static_cast<double>(calls);
}

// Construct before the benchmark loop and call `report` after it.
class FloorRatio {
 public:
  explicit FloorRatio(double floor_ns) : floor_ns_(floor_ns), start_(std::chrono::steady_clock::now()) {}
  void report(benchmark::State& state) const {
    const double elapsed = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start_).count();
    const double per_iteration = elapsed / static_cast<double>(state.iterations());
    state.counters["floor_ns"] = floor_ns_;
    state.counters["x_floor"] = per_iteration / floor_ns_;
  }

 private:
  double floor_ns_;
  std::chrono::steady_clock::time_point start_;
};

}  // namespace zerqana::bench
