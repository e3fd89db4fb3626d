// Marks for the address sanitizer the blocks a cache keeps for reuse instead of freeing
// them: a kept block reads as freed until the cache hands it out again, so a use of a
// block after it was given back is reported as it would be after free(). Without the
// sanitizer both are nothing.
#pragma once

#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

namespace zerqana {

inline void mark_kept(void* at, std::size_t bytes) noexcept {
#if defined(__SANITIZE_ADDRESS__)
  ASAN_POISON_MEMORY_REGION(at, bytes);
#else
  (void)at;
  (void)bytes;
#endif
}

inline void mark_handed_out(void* at, std::size_t bytes) noexcept {
#if defined(__SANITIZE_ADDRESS__)
  ASAN_UNPOISON_MEMORY_REGION(at, bytes);
#else
  (void)at;
  (void)bytes;
#endif
}

}  // namespace zerqana
