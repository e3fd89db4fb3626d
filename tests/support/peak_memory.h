// The process's peak resident memory, for tests that check a reading keeps no record per
// piece of its input: the growth of the peak across one call, in KiB. The peak never falls,
// so memory an earlier test used can hide growth but never invent it.
#pragma once

#include <sys/resource.h>

namespace zqtest {

inline long peak_resident_kib() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

}  // namespace zqtest
