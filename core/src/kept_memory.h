// Blocks a cache keeps for reuse instead of freeing them.
//
// KeptBlocks holds C-library blocks (std::malloc) on one free list per size class, up to a
// bound on the bytes it holds, and frees what it still holds when it ends. Each block starts
// with a header of kHeader bytes that is the cache owner's (it keeps the usable part as
// aligned as malloc's); while a block is kept, the list's link lives there. Under the
// address sanitizer a kept block's usable part reads as freed until it is handed out again,
// so a use of a block after it was given back is reported as it would be after free().
// A plain value for one thread: nothing in it is shared.
#pragma once

#include <array>
#include <cstddef>
#include <cstdlib>
#include <new>
#include <utility>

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

template <std::size_t kClasses>
class KeptBlocks {
 public:
  static constexpr std::size_t kHeader = 16;

  // What a block whose usable part has `usable` bytes costs the heap: that, its header,
  // and the C library's own size word, rounded to the C library's 16-byte granularity.
  static constexpr std::size_t heap_cost(std::size_t usable) noexcept {
    return (usable + kHeader + sizeof(std::size_t) + 15) & ~std::size_t{15};
  }

  KeptBlocks() = default;
  KeptBlocks(const KeptBlocks&) = delete;
  KeptBlocks& operator=(const KeptBlocks&) = delete;
  ~KeptBlocks() {
    for (FreeBlock*& head : heads_) {
      while (head != nullptr) std::free(std::exchange(head, head->next));
    }
  }

  // A kept block of class `cls` (header included) whose usable part has `usable` bytes,
  // or nullptr when the class has none.
  void* take(std::size_t cls, std::size_t usable) noexcept {
    FreeBlock*& head = heads_[cls];
    if (head == nullptr) return nullptr;
    bytes_ -= heap_cost(usable);
    void* block = std::exchange(head, head->next);
    mark_handed_out(static_cast<char*>(block) + kHeader, usable);
    return block;
  }

  // Keeps `block` (header included) of class `cls` unless that would make what the kept
  // blocks cost the heap pass `bound`; false when it did not keep it.
  bool give(void* block, std::size_t cls, std::size_t usable, std::size_t bound) noexcept {
    if (bytes_ + heap_cost(usable) > bound) return false;
    bytes_ += heap_cost(usable);
    FreeBlock*& head = heads_[cls];
    head = ::new (block) FreeBlock{head};
    mark_kept(static_cast<char*>(block) + kHeader, usable);
    return true;
  }

  // What the kept blocks cost the heap.
  std::size_t kept_bytes() const noexcept { return bytes_; }

 private:
  struct FreeBlock {
    FreeBlock* next;
  };

  std::array<FreeBlock*, kClasses> heads_{};
  std::size_t bytes_ = 0;
};

}  // namespace zerqana
