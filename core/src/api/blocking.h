// Blocking API calls: one operation run to its end on a worker thread of its own.
//
// `run_blocking` starts one thread named "zerqana-http", makes sure the process-wide HTTP
// state exists (made on first use and kept until the process ends; a failed attempt is
// retried by the next call), runs the operation there and joins the thread before it
// returns, so nothing of the call outlives it but that state and the connections pooled
// in the client. The caller checks its arguments before calling, so a refused call starts
// no thread.
//
// Failures that are not the operation's own come back as WorkerFailure, always reported
// with the internal-failure code: "HTTP worker failed: {}" (the thread could not start),
// "runtime init failed: {}", "internal operation panicked" (an exception in the worker),
// "HTTP worker panicked" (the worker ended without a result).
//
// Thread safety: any thread may make blocking calls, also several at once.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "api/http.h"
#include "api/zatca_error.h"
#include "result.h"

namespace zerqana::api {

// Name of the worker thread of a blocking call (at most 15 bytes, the system's limit).
inline constexpr const char* kWorkerThreadName = "zerqana-http";

struct WorkerFailure {
  std::string message;
  friend bool operator==(const WorkerFailure&, const WorkerFailure&) = default;
};

using BlockingError = std::variant<ZatcaError, WorkerFailure>;

namespace detail {
// Runs `work` on a new named thread and joins it; the system's error text when the thread
// cannot be started. `work` must not throw.
std::optional<std::string> run_on_worker(const std::function<void()>& work);
}  // namespace detail

// How many worker threads this process has started (for tests and diagnostics).
std::uint64_t worker_threads_started() noexcept;

// Runs `op` (returning Result<T, ZatcaError>) on the worker thread.
template <class T, class Op>
Result<T, BlockingError> run_blocking(Op&& op) {
  std::optional<Result<T, BlockingError>> out;
  const auto fail = [&out](std::string message) {
    out.emplace(Err(BlockingError(WorkerFailure{std::move(message)})));
  };
  auto start_error = detail::run_on_worker([&]() noexcept {
    try {
      try {
        if (auto ready = http::Runtime::ensure(); !ready) {
          fail("runtime init failed: " + ready.error());
          return;
        }
        auto result = op();
        if (result) {
          out.emplace(std::move(*result));
        } else {
          out.emplace(Err(BlockingError(std::move(result).error())));
        }
      } catch (...) {
        out.reset();
        fail("internal operation panicked");
      }
    } catch (...) {
      out.reset();  // no memory even for the failure: the caller reports a panicked worker
    }
  });
  if (start_error) return Err(BlockingError(WorkerFailure{"HTTP worker failed: " + *start_error}));
  if (!out) return Err(BlockingError(WorkerFailure{"HTTP worker panicked"}));
  return std::move(*out);
}

}  // namespace zerqana::api
