// Holds off POSIX thread cancellation while the library works on a thread.
//
// A thread cancelled at a cancellation point inside a call (a file read, the wait for an API
// call's worker, a host callback) would unwind through noexcept frames and catch-alls,
// which ends the process, or leave a worker using the cancelled thread's stack. While a
// `NoCancel` lives, a cancellation stays pending; it acts at the thread's next
// cancellation point after the call, as if requested then. Nested guards restore the
// state they found.
//
// Thread safety: acts on the calling thread only.
#pragma once

#include <pthread.h>

namespace zerqana {

class NoCancel {
 public:
  NoCancel() noexcept { pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, &previous_); }
  ~NoCancel() { pthread_setcancelstate(previous_, nullptr); }
  NoCancel(const NoCancel&) = delete;
  NoCancel& operator=(const NoCancel&) = delete;

 private:
  int previous_ = PTHREAD_CANCEL_ENABLE;
};

}  // namespace zerqana
