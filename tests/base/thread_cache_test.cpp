// Per-thread objects: one per thread and cache, freed on request (newest first, with what
// their destructors make) and when the thread ends, however late in its end it made them.
#include "thread_cache.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <cstdlib>
#include <thread>
#include <vector>

namespace zerqana {
namespace {

std::atomic<int> g_live{0};
thread_local std::vector<int>* t_destroyed = nullptr;  // the order of destruction, when watched

template <int kId>
struct Counted {
  Counted() { ++g_live; }
  ~Counted() {
    --g_live;
    if (t_destroyed != nullptr) t_destroyed->push_back(kId);
  }
  Counted(const Counted&) = delete;
  Counted& operator=(const Counted&) = delete;
  int value = 0;
};

// Its destructor uses another cache, as a cache giving a buffer back to another would.
struct UsesAnotherWhenDestroyed : Counted<9> {
  ~UsesAnotherWhenDestroyed() { ThreadCache<Counted<3>>::get().value = 1; }
};

TEST(ThreadCache, EachThreadHasItsOwnAndAReleaseMakesItAnew) {
  std::thread([] {
    EXPECT_EQ(ThreadCache<Counted<1>>::if_alive(), nullptr);
    Counted<1>& first = ThreadCache<Counted<1>>::get();
    first.value = 7;
    EXPECT_EQ(&ThreadCache<Counted<1>>::get(), &first);
    EXPECT_EQ(ThreadCache<Counted<1>>::if_alive(), &first);
    std::thread([] { EXPECT_EQ(ThreadCache<Counted<1>>::get().value, 0); }).join();
    using OtherUse = ThreadCache<Counted<1>, struct OtherUseTag>;
    EXPECT_EQ(OtherUse::get().value, 0);

    ThreadCaches::release_all();
    EXPECT_EQ(g_live, 0);
    EXPECT_EQ(ThreadCache<Counted<1>>::if_alive(), nullptr);
    EXPECT_EQ(ThreadCache<Counted<1>>::get().value, 0);
  }).join();
  EXPECT_EQ(g_live, 0);
}

TEST(ThreadCache, AReleaseFreesNewestFirstAndWhatDestructorsMake) {
  std::thread([] {
    std::vector<int> destroyed;
    t_destroyed = &destroyed;
    ThreadCache<Counted<1>>::get();
    ThreadCache<UsesAnotherWhenDestroyed>::get();
    ThreadCache<Counted<2>>::get();
    ThreadCaches::release_all();
    EXPECT_EQ(destroyed, (std::vector<int>{2, 9, 3, 1}));
    EXPECT_EQ(g_live, 0);
    t_destroyed = nullptr;
    ThreadCache<UsesAnotherWhenDestroyed>::get();  // freed with the thread, and what it makes then
  }).join();
  EXPECT_EQ(g_live, 0);
}

// A host's pthread key destructor and C++ thread_local destructor run after the thread's
// C++ objects are destroyed: what a use from there makes is freed all the same.
struct UsesACacheWhenDestroyed {
  bool armed = false;
  ~UsesACacheWhenDestroyed() {
    if (armed) ThreadCache<UsesAnotherWhenDestroyed>::get();
  }
};
thread_local UsesACacheWhenDestroyed t_host_object;

TEST(ThreadCache, WhatAThreadMakesWhileItEndsIsFreed) {
  pthread_key_t key;
  ASSERT_EQ(pthread_key_create(&key, [](void*) { ThreadCache<Counted<4>>::get(); }), 0);
  for (const bool in_life : {false, true}) {
    std::thread([&] {
      pthread_setspecific(key, &key);
      t_host_object.armed = true;
      if (in_life) ThreadCache<Counted<4>>::get();
    }).join();
    EXPECT_EQ(g_live, 0) << in_life;
  }
  pthread_key_delete(key);
}

}  // namespace
}  // namespace zerqana
