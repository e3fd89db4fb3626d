// Per-thread working objects, freed when their thread ends or when it asks.
//
// The library keeps buffers, parsers and validators per thread so that call after call reuses
// their memory. `ThreadCache<T, Tag>::get()` gives the calling thread's T, made on its first
// use; `Tag` tells apart caches of one type kept for different purposes.
//
// Every object a thread keeps stands on one list of the thread's (`ThreadCaches`), freed by
// the destructor of a pthread key when the thread ends. That destructor runs after the
// thread's C++ thread_local objects are gone, and the C library runs it again for a key set
// while destructors run, so what a call from a host's thread_local destructor or pthread
// key destructor makes is freed too, whenever the thread's first call came. (A thread_local
// object with a destructor of its own, made that late, would never be destroyed: the C
// library has run the thread's C++ destructors already.) The C library gives key
// destructors PTHREAD_DESTRUCTOR_ITERATIONS rounds only: what a call in the last round makes
// stays unless the caller frees it (zerqana_release_thread_memory). The main thread's objects
// stay until the process ends, as exit() runs no key destructors, so calls from atexit
// handlers find them.
//
// `ThreadCaches::release_all()` frees the calling thread's objects at once; the next use
// makes them anew, as on a fresh thread. Nothing may hold a reference into one across it.
//
// Thread safety: each thread has its own objects and list; nothing is shared.
#pragma once

#include <pthread.h>

#include <new>

namespace zerqana {

class ThreadCaches {
 public:
  // An object on a thread's list; `destroy` frees it (and the entry, which is part of it).
  struct Entry {
    Entry* next = nullptr;
    void (*destroy)(Entry*) noexcept = nullptr;
  };

  // Puts `entry` first on the calling thread's list. Throws std::bad_alloc, leaving the list
  // as it was, when the C library cannot record the thread's clean-up.
  static void add(Entry& entry) {
    if (!key_set_) {
      if (pthread_setspecific(key(), &key_set_) != 0) throw std::bad_alloc();
      key_set_ = true;
    }
    entry.next = head_;
    head_ = &entry;
  }

  // Frees the calling thread's objects, newest first, and whatever their destructors make.
  static void release_all() noexcept {
    while (Entry* entry = head_) {
      head_ = entry->next;
      entry->destroy(entry);
    }
  }

 private:
  static pthread_key_t key() {
    static const pthread_key_t made = [] {
      pthread_key_t k;
      if (pthread_key_create(&k, &at_thread_end) != 0) throw std::bad_alloc();
      return k;
    }();
    return made;
  }

  // The C library has set the key's value to null before calling this: an object made from
  // here on sets it again, and so has this called once more.
  static void at_thread_end(void*) noexcept {
    key_set_ = false;
    release_all();
  }

  // Trivially destructible, so they still answer after the thread's C++ objects are gone.
  static inline thread_local constinit Entry* head_ = nullptr;
  static inline thread_local constinit bool key_set_ = false;
};

template <class T, class Tag = T>
class ThreadCache {
 public:
  static T& get() {
    if (T* value = current_) [[likely]] return *value;
    return make();
  }

  // The thread's T when it has one, else nullptr (for giving something back to it without
  // making one).
  static T* if_alive() noexcept { return current_; }

 private:
  struct Node : ThreadCaches::Entry {
    T value{};
  };

  static T& make() {
    Node* node = new Node();
    node->destroy = &destroy;
    try {
      ThreadCaches::add(*node);
    } catch (...) {
      delete node;
      throw;
    }
    current_ = &node->value;
    return node->value;
  }

  static void destroy(ThreadCaches::Entry* entry) noexcept {
    current_ = nullptr;  // a use from inside its destructor finds none, or makes a new one
    delete static_cast<Node*>(entry);
  }

  static inline thread_local constinit T* current_ = nullptr;
};

}  // namespace zerqana
