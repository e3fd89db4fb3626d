// Per-thread working objects that stay usable while the thread ends.
//
// The library keeps buffers, parsers and validators per thread so that call after call reuses
// their memory. A C++ thread_local object is destroyed before the thread's pthread key
// destructors and, on the main thread, before the atexit handlers run; a call from there (a
// host flushing its last invoices as a thread or the process ends) must not meet an object
// that is gone. `ThreadCache<T, Tag>::get()` gives the thread's kept T while it lives and,
// once the thread has destroyed it, a T of its own held under a pthread key, freed by that
// key's destructor (on the main thread at exit, with the process).
//
// `Tag` tells apart caches of one type kept for different purposes.
//
// Thread safety: each thread has its own objects; nothing is shared.
#pragma once

#include <pthread.h>

#include <cstdint>
#include <new>

namespace zerqana {

template <class T, class Tag = T>
class ThreadCache {
 public:
  static T& get() {
    if (state_ != State::Gone) [[likely]] {
      thread_local Holder holder;
      return holder.value;
    }
    return late();
  }

  // The thread's kept T while it lives; nullptr before it is made and once the thread has
  // destroyed it (for giving something back to it without making one).
  static T* if_alive() {
    if (state_ != State::Alive) return nullptr;
    return &get();
  }

 private:
  enum class State : std::uint8_t { Unmade, Alive, Gone };
  struct Holder {
    Holder() { state_ = State::Alive; }
    ~Holder() { state_ = State::Gone; }
    Holder(const Holder&) = delete;
    Holder& operator=(const Holder&) = delete;
    T value{};
  };

  static T& late() {
    static const pthread_key_t key = [] {
      pthread_key_t k;
      if (pthread_key_create(&k, [](void* p) { delete static_cast<T*>(p); }) != 0) throw std::bad_alloc();
      return k;
    }();
    if (void* p = pthread_getspecific(key)) return *static_cast<T*>(p);
    T* made = new T{};
    if (pthread_setspecific(key, made) != 0) {
      delete made;
      throw std::bad_alloc();
    }
    return *made;
  }

  // Trivially destructible, so it still answers after the thread's other objects are gone.
  static inline thread_local constinit State state_ = State::Unmade;
};

}  // namespace zerqana
