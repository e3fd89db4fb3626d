// A thread that ends its run just as another replaces the compiled set: its own look at
// the set in use came before the replacement, and its slot was still locked when the
// replacing thread looked for idle validators. It must not go idle with a validator over
// the old set. The moment is made to last by holding the thread inside the unlock of its
// slot's lock (the first lock its call takes).
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <pthread.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "invoice/validation/schema_adapter.h"
#include "invoice/validation/schema_stage.h"
#include "schema/schema_documents.h"

namespace {

thread_local bool t_capture = false;                 // note the next lock this thread takes
thread_local pthread_mutex_t* t_captured = nullptr;  // and hold the thread when it unlocks it
std::atomic<bool> g_in_unlock{false};
std::atomic<bool> g_release{false};

}  // namespace

extern "C" int pthread_mutex_lock(pthread_mutex_t* m) {
  static const auto real = reinterpret_cast<int (*)(pthread_mutex_t*)>(dlsym(RTLD_NEXT, "pthread_mutex_lock"));
  const int r = real(m);
  if (t_capture) {
    t_capture = false;
    t_captured = m;
  }
  return r;
}

extern "C" int pthread_mutex_unlock(pthread_mutex_t* m) {
  static const auto real = reinterpret_cast<int (*)(pthread_mutex_t*)>(dlsym(RTLD_NEXT, "pthread_mutex_unlock"));
  if (t_captured != nullptr && m == t_captured) {
    t_captured = nullptr;
    g_in_unlock = true;
    while (!g_release.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return real(m);
}

namespace zerqana::validation {
namespace {

using namespace test_documents;

TEST(SchemaRenewal, ThreadEndingItsRunWhileTheSetIsReplacedDoesNotKeepTheOldSet) {
  auto adapter = shared_adapter();
  ASSERT_TRUE(adapter.ok());
  const std::string small = invoice();
  ASSERT_TRUE(validate_xml_invoice_from_str(small).ok());
  ASSERT_EQ(live_set_count(), 1u);
  std::atomic<bool> again{false};
  std::thread other([&] {
    const RunOptions options{nullptr, RunBounds{100'000, 128, 400'000}};
    (void)(*adapter)->validate(small, options);  // the thread's slot and validator exist
    t_capture = true;
    const ValidationOutcome held = (*adapter)->validate(small, options);  // held in its unlock
    EXPECT_TRUE(held.root_valid);
    while (!again.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE((*adapter)->validate(small, options).root_valid);
  });
  while (!g_in_unlock.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  const std::uint64_t first = (*adapter)->generation_id();
  int next = 0;
  for (int documents = 0; (*adapter)->generation_id() == first && documents < 10; ++documents) {
    ASSERT_TRUE(validate_xml_invoice_from_str(fresh_names_invoice(next)).ok());
  }
  ASSERT_NE((*adapter)->generation_id(), first);
  g_release = true;  // the other thread ends its call and idles
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (live_set_count() != 1 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(live_set_count(), 1u);
  again = true;
  other.join();
  EXPECT_EQ(live_set_count(), 1u);
}

}  // namespace
}  // namespace zerqana::validation
