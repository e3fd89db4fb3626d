#include "api/blocking.h"

#include <pthread.h>

#include <atomic>
#include <system_error>
#include <thread>

#include "no_cancel.h"
#include "system_io.h"

namespace zerqana::api {
namespace {

std::atomic<std::uint64_t> started{0};

}  // namespace

std::uint64_t worker_threads_started() noexcept { return started.load(std::memory_order_relaxed); }

namespace detail {

std::optional<std::string> run_on_worker(const std::function<void()>& work) {
  // The worker uses the caller's stack until it is joined, and the join is a cancellation
  // point: the caller is not cancelled before the worker ends.
  const NoCancel no_cancel;
  try {
    std::thread worker([&work] {
      pthread_setname_np(pthread_self(), kWorkerThreadName);
      work();
    });
    started.fetch_add(1, std::memory_order_relaxed);
    worker.join();
  } catch (const std::system_error& e) {
    const std::error_category& category = e.code().category();
    if (category == std::generic_category() || category == std::system_category()) {
      return system_error_text(e.code().value());
    }
    return e.code().message();
  }
  return std::nullopt;
}

}  // namespace detail
}  // namespace zerqana::api
