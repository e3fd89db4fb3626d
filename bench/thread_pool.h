// A pool of threads for measuring how work scales from one thread to several.
//
// The threads live for the whole program, so that a round times the work and not the first
// use of a thread (a schema set bound to it, its kept buffers). A round gives the active
// threads `calls` calls of the job for each of them, shared: every thread takes the next
// call when it is free, as the workers of a server take requests from one queue, so a
// thread the machine slows down (a core shared with another, other load) does fewer calls
// instead of holding up the end of the round.
#pragma once

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "floor.h"

namespace zerqana::bench {

class Pool {
 public:
  // Each thread calls `job` once before the pool is ready, to be warm for the first round.
  Pool(int threads, void (*job)()) : job_(job) {
    for (int i = 0; i < threads; ++i) workers_.emplace_back([this, i] { work(i); });
    std::unique_lock<std::mutex> lock(mutex_);
    done_cv_.wait(lock, [&] { return warm_ == static_cast<int>(workers_.size()); });
  }
  ~Pool() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    start_cv_.notify_all();
    for (std::thread& t : workers_) t.join();
  }
  Pool(const Pool&) = delete;
  Pool& operator=(const Pool&) = delete;

  struct Timing {
    double wall_seconds = 0;
    double cpu_seconds = 0;  // the active threads' CPU time, summed
    int calls = 0;           // the calls of the round, all threads together
  };

  // Times `active` threads making `calls * active` calls of the job between them.
  Timing round(int active, int calls) {
    const auto start = std::chrono::steady_clock::now();
    {
      std::lock_guard<std::mutex> lock(mutex_);
      active_ = active;
      total_calls_ = calls * active;
      pending_ = active;
      cpu_ns_ = 0;
      next_call_.store(0, std::memory_order_relaxed);
      ++generation_;
    }
    start_cv_.notify_all();
    std::unique_lock<std::mutex> lock(mutex_);
    done_cv_.wait(lock, [&] { return pending_ == 0; });
    return Timing{std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), cpu_ns_ * 1e-9,
                  total_calls_};
  }

 private:
  void work(int index) {
    job_();
    std::uint64_t seen = 0;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      ++warm_;
    }
    done_cv_.notify_all();
    while (true) {
      int total = 0;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        start_cv_.wait(lock, [&] { return stop_ || generation_ != seen; });
        if (stop_) return;
        seen = generation_;
        if (index >= active_) continue;
        total = total_calls_;
      }
      const double cpu_start = thread_cpu_nanoseconds();
      while (next_call_.fetch_add(1, std::memory_order_relaxed) < total) job_();
      const double cpu = thread_cpu_nanoseconds() - cpu_start;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        cpu_ns_ += cpu;
        --pending_;
      }
      done_cv_.notify_all();
    }
  }

  void (*job_)();
  std::mutex mutex_;
  std::condition_variable start_cv_;
  std::condition_variable done_cv_;
  std::vector<std::thread> workers_;
  std::uint64_t generation_ = 0;
  int warm_ = 0;
  int active_ = 0;
  int total_calls_ = 0;
  std::atomic<int> next_call_{0};
  int pending_ = 0;
  double cpu_ns_ = 0;
  bool stop_ = false;
};

inline double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// A pool's rounds of one thread, then several: per call, the wall time of the round and the
// threads' CPU time, and the throughput and CPU time of the second over the first.
struct Scaling {
  std::vector<double> one, many, speedups, one_cpu, many_cpu, cpu_ratios;

  void add(const Pool::Timing& a, const Pool::Timing& b) {
    one.push_back(a.wall_seconds / a.calls);
    many.push_back(b.wall_seconds / b.calls);
    speedups.push_back(one.back() / many.back());
    one_cpu.push_back(a.cpu_seconds / a.calls);
    many_cpu.push_back(b.cpu_seconds / b.calls);
    cpu_ratios.push_back(many_cpu.back() / one_cpu.back());
  }
};

// The CPUs this process may run on.
inline int usable_cores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) return static_cast<int>(std::thread::hardware_concurrency());
  return CPU_COUNT(&set);
}

}  // namespace zerqana::bench
