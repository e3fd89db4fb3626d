// What a thread keeps from one call to the next, and the blocks a cache keeps for reuse.
//
// A call that builds, loads, writes or checks a document works in large buffers: the list of
// lines, the written and canonical texts, the tree's arenas, the parser's input buffer, the
// element view's lists.
// Freed at the end of every call, they let the C library hand the top of its heap back to the
// system, and the next call faults the same pages in again, which on a large invoice costs
// more than the work itself. So each thread keeps such buffers, emptied, for its next call, up
// to a bound in all (kMaxKeptBytesPerThread, ZERQANA_MAX_KEPT_BYTES_PER_THREAD in the public
// header, unless the host sets another): `KeptBudget` is the thread's account of what its
// caches keep, `KeptSlot` one buffer kept under it. A buffer that would pass the bound is
// freed instead, so a document too large for it is worked on as before, and a thread never
// keeps more than the bound after a call. `KeptMemoryScope` marks a call of the interface:
// when the outermost one ends, a thread that holds more than a bound lowered meanwhile, or
// whose host asked for its memory back, frees what it keeps.
//
// KeptBlocks holds C-library blocks (std::malloc) on one free list per size class, up to a
// bound on the bytes it holds, and frees what it still holds when it ends. Each block starts
// with a header of kHeader bytes that is the cache owner's (it keeps the usable part as
// aligned as malloc's); while a block is kept, the list's link lives there. Under the
// address sanitizer a kept block's usable part reads as freed until it is handed out again,
// so a use of a block after it was given back is reported as it would be after free().
// A plain value for one thread: nothing in it is shared, but the bound, which any thread may
// set.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "thread_cache.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

namespace zerqana {

// The most bytes of working buffers one thread keeps from one call to the next, unless the
// host sets another bound (KeptBudget::set_bound).
inline constexpr std::size_t kMaxKeptBytesPerThread = std::size_t{64} << 20;

// The calling thread's account of the bytes its caches keep between calls.
class KeptBudget {
 public:
  // Counts `bytes` more as kept and answers true, unless that would pass the bound: then
  // nothing is counted and the buffer is to be freed.
  static bool admit(std::size_t bytes) noexcept {
    const std::size_t most = bound();
    if (held_ > most || bytes > most - held_) return false;
    held_ += bytes;
    return true;
  }
  // Counts `bytes` admitted before as no longer kept (taken for use, or freed).
  static void release(std::size_t bytes) noexcept { held_ -= bytes; }
  // What the thread's caches keep now.
  static std::size_t held() noexcept { return held_; }

  // The bound of every thread; a new one holds for what threads keep from then on. Answers
  // the bound before.
  static std::size_t set_bound(std::size_t bytes) noexcept { return bound_.exchange(bytes, std::memory_order_relaxed); }
  static std::size_t bound() noexcept { return bound_.load(std::memory_order_relaxed); }

 private:
  // Trivially destructible, so a cache that ends late in the thread's exit still counts down.
  static inline thread_local constinit std::size_t held_ = 0;
  static inline constinit std::atomic<std::size_t> bound_{kMaxKeptBytesPerThread};
};

// One call of the library's interface on the calling thread, as far as what the thread keeps
// is concerned. Calls nest (a host's write-buffer function may call the library while a call
// writes into it): when the outermost one ends, the thread frees everything it keeps (as
// ThreadCaches::release_all) if it holds more than the bound, which happens only after the
// bound was lowered, or if its memory was asked back during the call.
class KeptMemoryScope {
 public:
  KeptMemoryScope() noexcept { ++depth_; }
  ~KeptMemoryScope() {
    if (--depth_ == 0 && (release_asked_ || KeptBudget::held() > KeptBudget::bound())) release();
  }
  KeptMemoryScope(const KeptMemoryScope&) = delete;
  KeptMemoryScope& operator=(const KeptMemoryScope&) = delete;

  // Frees what the calling thread keeps now, or at the end of the call it is inside of, whose
  // objects may be in use.
  static void release_thread_memory() noexcept {
    if (depth_ == 0) {
      release();
    } else {
      release_asked_ = true;
    }
  }

 private:
  static void release() noexcept {
    release_asked_ = false;
    ThreadCaches::release_all();
  }

  static inline thread_local constinit unsigned depth_ = 0;
  static inline thread_local constinit bool release_asked_ = false;
};

// Bytes admitted to the thread's budget for one kept buffer; released when it goes. Belongs
// to the thread whose budget it counts in.
class KeptBytes {
 public:
  KeptBytes() = default;
  KeptBytes(const KeptBytes&) = delete;
  KeptBytes& operator=(const KeptBytes&) = delete;
  ~KeptBytes() { release(); }

  // Counts `bytes` instead of what was counted before; false, the count unchanged, when the
  // budget cannot take the difference.
  bool admit(std::size_t bytes) noexcept {
    if (bytes > bytes_ && !KeptBudget::admit(bytes - bytes_)) return false;
    if (bytes < bytes_) KeptBudget::release(bytes_ - bytes);
    bytes_ = bytes;
    return true;
  }
  void release() noexcept { KeptBudget::release(std::exchange(bytes_, 0)); }
  std::size_t bytes() const noexcept { return bytes_; }

 private:
  std::size_t bytes_ = 0;
};

// What a buffer holds on the heap, for the budget.
inline std::size_t held_bytes(const std::string& s) noexcept { return s.capacity() + 1; }
template <class T>
std::size_t held_bytes(const std::vector<T>& v) noexcept {
  return v.capacity() * sizeof(T);
}

// Names of the buffers several modules share: one kept buffer serves every use of its kind on
// a thread (the uses of one kind never overlap in a call).
namespace kept {
// A canonical form of an invoice: the digest input written, or derived from a tree.
struct CanonicalText;
// A signed document's text, from the signing that writes it to the record that held it.
struct SignedText;
}  // namespace kept

// Whether a kept buffer holding `held` bytes may serve a use that needs `needed`: not one
// far larger, when what it serves may go on to be held by a record the caller keeps (a small
// invoice would carry a large one's storage, uncounted, for as long as it lives).
inline bool fits_use(std::size_t held, std::size_t needed) noexcept {
  constexpr std::size_t kSlack = std::size_t{64} << 10;
  return held <= kSlack || held / 2 <= needed;
}

// One buffer of type `Buffer` (with `clear()` and a `held_bytes` overload) that the calling
// thread keeps for the next use of kind `Tag`, within the thread's budget.
template <class Buffer, class Tag = Buffer>
class KeptSlot {
 public:
  // The kept buffer, empty but with its capacity; a new empty one when none is kept (or its
  // use on this thread has it already).
  static Buffer take() {
    Slot& slot = ThreadCache<Slot, Tag>::get();
    slot.bytes.release();
    return std::move(slot.buffer);
  }

  // The kept buffer when it fits a use of `needed` bytes (fits_use); else a new empty one,
  // the kept one staying for a larger use.
  static Buffer take_for(std::size_t needed) {
    Slot& slot = ThreadCache<Slot, Tag>::get();
    if (!fits_use(slot.bytes.bytes(), needed)) return Buffer{};
    return take();
  }

  // Keeps `buffer`, emptied, for the next use, unless the thread's budget cannot take it (or
  // a larger one is kept already): then it is freed when the caller's value goes.
  static void give(Buffer& buffer) noexcept {
    Slot* slot = ThreadCache<Slot, Tag>::if_alive();
    if (slot == nullptr) return;  // the thread is ending
    const std::size_t bytes = held_bytes(buffer);
    if (bytes <= slot->bytes.bytes() || !slot->bytes.admit(bytes)) return;
    buffer.clear();
    slot->buffer = std::move(buffer);
  }

 private:
  struct Slot {
    Buffer buffer;
    KeptBytes bytes;
  };
};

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
