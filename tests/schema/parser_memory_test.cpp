// The schema parser's per-thread memory: blocks come back for the next request of their
// size, the whole size asked for is usable, and what is kept stays within its bound.
#include <gtest/gtest.h>
#include <xercesc/util/OutOfMemoryException.hpp>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

#include <malloc.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "invoice/validation/parser_memory.h"

namespace zerqana::validation {
namespace {

TEST(ParserMemory, GivesBackBlocksOfTheSameSizeAndKeepsEveryRequestedByteUsable) {
  ParserMemory memory;
  for (const std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{16}, std::size_t{17}, std::size_t{1000},
                                 std::size_t{48 * 1024}, ParserMemory::kLargestKeptBlock - ParserMemory::kHeader}) {
    SCOPED_TRACE(size);
    void* first = memory.allocate(size);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(first) % 16, 0u);
    std::memset(first, 0xA5, size);
    memory.deallocate(first);
    EXPECT_GT(memory.kept_bytes(), 0u);
    void* again = memory.allocate(size);
    EXPECT_EQ(again, first);
    std::memset(again, 0x5A, size);
    memory.deallocate(again);
  }
  memory.deallocate(nullptr);
}

TEST(ParserMemory, KeepsNoBlockLargerThanItsLargestSizeAndNoMoreThanItsBound) {
  ParserMemory memory;
  void* large = memory.allocate(ParserMemory::kLargestKeptBlock);
  std::memset(large, 1, ParserMemory::kLargestKeptBlock);
  memory.deallocate(large);
  EXPECT_EQ(memory.kept_bytes(), 0u);

  // Twice the bound in blocks of the largest kept size, all given back at once: kept up to
  // the bound, counted as the heap counts them.
  const std::size_t largest = ParserMemory::kLargestKeptBlock - ParserMemory::kHeader;
  std::vector<void*> blocks;
  for (std::size_t i = 0; i < 2 * ParserMemory::kKeptBytes / ParserMemory::kLargestKeptBlock; ++i) {
    blocks.push_back(memory.allocate(largest));
  }
  for (void* block : blocks) memory.deallocate(block);
  const std::size_t cost = KeptBlocks<1>::heap_cost(largest);
  EXPECT_EQ(memory.kept_bytes(), ParserMemory::kKeptBytes / cost * cost);

  // Small blocks given back fill what is left of the bound, and the rest go to the heap.
  blocks.clear();
  for (int i = 0; i < 10'000; ++i) blocks.push_back(memory.allocate(8));
  for (void* block : blocks) memory.deallocate(block);
  EXPECT_LE(memory.kept_bytes(), ParserMemory::kKeptBytes);
  EXPECT_GT(memory.kept_bytes(), ParserMemory::kKeptBytes - KeptBlocks<1>::heap_cost(16));
}

// What the parser holds is counted as the heap counts it, kept and unkept blocks alike,
// and falls back to nothing once all is given back. Xerces-C asks for many small blocks
// (every prefix a parser has read stays in three of them), whose heap cost is several
// times what was asked for.
TEST(ParserMemory, CountsWhatTheBlocksHandedOutCostTheHeap) {
  {
    ParserMemory memory;
    EXPECT_EQ(memory.in_use_bytes(), 0u);
    void* small = memory.allocate(100);
    const std::size_t one = memory.in_use_bytes();
    EXPECT_GE(one, 100 + ParserMemory::kHeader);
    void* large = memory.allocate(ParserMemory::kLargestKeptBlock + 1000);
    EXPECT_GE(memory.in_use_bytes(), one + ParserMemory::kLargestKeptBlock + 1000);
    memory.deallocate(small);
    void* again = memory.allocate(90);  // the kept block again, counted again
    EXPECT_EQ(again, small);
    memory.deallocate(large);
    EXPECT_EQ(memory.in_use_bytes(), one);
    memory.deallocate(again);
    EXPECT_EQ(memory.in_use_bytes(), 0u);
  }
#if !defined(__SANITIZE_ADDRESS__)
  for (const std::size_t size : {std::size_t{8}, std::size_t{24}, std::size_t{100}, std::size_t{5000}}) {
    SCOPED_TRACE(size);
    ParserMemory memory;
    std::vector<void*> blocks;
    blocks.reserve(100'000);
    const struct mallinfo2 before = mallinfo2();
    for (int i = 0; i < 100'000; ++i) blocks.push_back(memory.allocate(size));
    const struct mallinfo2 after = mallinfo2();
    const double heap = static_cast<double>((after.uordblks + after.hblkhd) - (before.uordblks + before.hblkhd));
    EXPECT_NEAR(static_cast<double>(memory.in_use_bytes()) / heap, 1.0, 0.05);
    for (void* block : blocks) memory.deallocate(block);
    EXPECT_EQ(memory.in_use_bytes(), 0u);
    // What stays kept costs the heap what it is counted at, within the bound.
    const struct mallinfo2 kept = mallinfo2();
    const double held = static_cast<double>((kept.uordblks + kept.hblkhd) - (before.uordblks + before.hblkhd));
    EXPECT_LE(memory.kept_bytes(), ParserMemory::kKeptBytes);
    EXPECT_NEAR(static_cast<double>(memory.kept_bytes()) / held, 1.0, 0.05);
  }
#endif
}

#if defined(__SANITIZE_ADDRESS__)
// Under the address sanitizer a kept block reads as freed, so a use after it was given
// back is reported, until it is handed out again.
TEST(ParserMemory, AKeptBlockReadsAsFreedUntilHandedOutAgain) {
  ParserMemory memory;
  auto* block = static_cast<char*>(memory.allocate(100));
  memory.deallocate(block);
  EXPECT_TRUE(__asan_address_is_poisoned(block));
  EXPECT_TRUE(__asan_address_is_poisoned(block + 99));
  EXPECT_EQ(memory.allocate(100), block);
  EXPECT_EQ(__asan_region_is_poisoned(block, 100), nullptr);
  memory.deallocate(block);
}
#endif

// A size that overflows with the header; a size the heap merely refuses takes the same path.
TEST(ParserMemory, ReportsARequestItCannotMeetAsXercesDoes) {
  ParserMemory memory;
  EXPECT_THROW(memory.allocate(SIZE_MAX), XERCES_CPP_NAMESPACE::OutOfMemoryException);
  EXPECT_EQ(memory.kept_bytes(), 0u);
}

}  // namespace
}  // namespace zerqana::validation
