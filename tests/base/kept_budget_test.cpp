// The thread's budget of kept memory under a bound any thread may change, and what the end of
// an interface call does with it.
#include "kept_memory.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <thread>

namespace zerqana {
namespace {

constexpr std::size_t kMiB = std::size_t{1} << 20;

// Sets the bound for as long as it lives.
class BoundSet {
 public:
  explicit BoundSet(std::size_t bytes) : before_(KeptBudget::set_bound(bytes)) {}
  ~BoundSet() { KeptBudget::set_bound(before_); }
  BoundSet(const BoundSet&) = delete;
  BoundSet& operator=(const BoundSet&) = delete;

 private:
  std::size_t before_;
};

TEST(KeptBudget, ABoundLoweredBelowWhatIsHeldAdmitsNothingMore) {
  std::thread([] {
    ASSERT_TRUE(KeptBudget::admit(2 * kMiB));
    {
      const BoundSet lowered(kMiB);
      EXPECT_FALSE(KeptBudget::admit(1));
      KeptBudget::release(2 * kMiB - kMiB / 2);
      EXPECT_TRUE(KeptBudget::admit(kMiB / 2));
      EXPECT_FALSE(KeptBudget::admit(1));
      const BoundSet nothing(0);
      EXPECT_FALSE(KeptBudget::admit(1));
    }
    EXPECT_EQ(KeptBudget::bound(), kMaxKeptBytesPerThread);
    KeptBudget::release(KeptBudget::held());
  }).join();
}

// A buffer kept in a slot goes when the outermost call ends over the bound, or when a release
// was asked during it; not when an inner call ends.
TEST(KeptMemoryScope, TheOutermostCallGivesBackWhatPassesTheBoundOrWasAskedBack) {
  using Slot = KeptSlot<std::string, struct TestText>;
  const auto keep_one = [] {
    std::string text = Slot::take();
    text.assign(std::size_t{2} * kMiB, 'x');
    Slot::give(text);
    return KeptBudget::held();
  };
  std::thread([&] {
    ASSERT_GT(keep_one(), 2 * kMiB);
    {
      const KeptMemoryScope outer;
      const BoundSet lowered(kMiB);
      {
        const KeptMemoryScope inner;
      }
      EXPECT_GT(KeptBudget::held(), 2 * kMiB) << "an inner call's end frees nothing";
    }
    EXPECT_GT(KeptBudget::held(), 2 * kMiB) << "the bound was back when the call ended";
    {
      const BoundSet lowered(kMiB);
      { const KeptMemoryScope call; }
      EXPECT_EQ(KeptBudget::held(), 0u);
    }

    ASSERT_GT(keep_one(), 2 * kMiB);
    {
      const KeptMemoryScope outer;
      {
        const KeptMemoryScope inner;
        KeptMemoryScope::release_thread_memory();
      }
      EXPECT_GT(KeptBudget::held(), 2 * kMiB) << "asked during a call, freed when it ends";
    }
    EXPECT_EQ(KeptBudget::held(), 0u);
    EXPECT_EQ(Slot::take().capacity() < kMiB, true);

    ASSERT_GT(keep_one(), 2 * kMiB);
    KeptMemoryScope::release_thread_memory();
    EXPECT_EQ(KeptBudget::held(), 0u);
  }).join();
}

}  // namespace
}  // namespace zerqana
