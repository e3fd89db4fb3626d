// Counting the calls of the global operator new on the calling thread (bench/count_news.cpp
// replaces the operator for the whole program that links it). The count is per thread, so
// that counting adds no shared line to rounds of many threads. Expat, GMP and OpenSSL
// allocate with malloc and are not counted.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

namespace zerqana::bench {

// The operator new calls made on this thread so far.
std::int64_t news_on_this_thread() noexcept;

// Counts the operator new calls of a benchmark loop from its making; `report` adds them per
// iteration as counter `name`.
class NewsPerIteration {
 public:
  explicit NewsPerIteration(std::string name) : name_(std::move(name)) {}
  void report(benchmark::State& state) const {
    state.counters[name_] =
        static_cast<double>(news_on_this_thread() - before_) / static_cast<double>(state.iterations());
  }

 private:
  std::string name_;
  std::int64_t before_ = news_on_this_thread();
};

}  // namespace zerqana::bench
