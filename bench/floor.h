// Ratio of a benchmark to a floor measured in the same run.
//
// Absolute times move with the machine; the ratio to a bare operation of the platform
// library underneath (an Expat parse, a PCRE2 search) measured in the same process moves
// much less, so it is what a reader compares between runs. Both sides are timed in CPU
// time of the calling thread, so other load on a shared machine disturbs them little.
// `FloorRatio` times the benchmark loop itself; `report` adds the counters "floor_ns"
// (CPU time of one floor call) and "x_floor" (CPU time per benchmark iteration over it), or
// the names it is given for a second floor.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <ctime>

namespace zerqana::bench {

inline double thread_cpu_nanoseconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e9 + static_cast<double>(t.tv_nsec);
}

// Mean CPU time of one call of `floor`, in nanoseconds, over at least 50 ms of calls.
// Calls go in batches long enough (1 ms at least) that reading the clock costs nothing.
template <class Floor>
double floor_nanoseconds(Floor&& floor) {
  std::uint64_t batch = 1;
  while (true) {
    const double start = thread_cpu_nanoseconds();
    for (std::uint64_t i = 0; i < batch; ++i) floor();
    if (thread_cpu_nanoseconds() - start >= 1e6) break;
    batch *= 2;
  }
  std::uint64_t calls = 0;
  const double start = thread_cpu_nanoseconds();
  double now = start;
  do {
    for (std::uint64_t i = 0; i < batch; ++i) floor();
    calls += batch;
    now = thread_cpu_nanoseconds();
  } while (now - start < 50e6);
  return (now - start) / static_cast<double>(calls);
}

// Construct before the benchmark loop and call `report` after it.
class FloorRatio {
 public:
  explicit FloorRatio(double floor_ns) : floor_ns_(floor_ns), start_(thread_cpu_nanoseconds()) {}
  void report(benchmark::State& state, const char* floor_name = "floor_ns", const char* ratio_name = "x_floor") const {
    const double per_iteration = (thread_cpu_nanoseconds() - start_) / static_cast<double>(state.iterations());
    state.counters[floor_name] = floor_ns_;
    state.counters[ratio_name] = per_iteration / floor_ns_;
  }

 private:
  double floor_ns_;
  double start_;
};

}  // namespace zerqana::bench
