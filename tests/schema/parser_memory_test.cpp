// The schema parser's per-thread memory: blocks come back for the next request of their
// size, the whole size asked for is usable, and what is kept stays within its bound.
#include <gtest/gtest.h>
#include <xercesc/util/OutOfMemoryException.hpp>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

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

  // Twice the bound in blocks of the largest kept size, all given back at once.
  std::vector<void*> blocks;
  for (std::size_t i = 0; i < 2 * ParserMemory::kKeptBytes / ParserMemory::kLargestKeptBlock; ++i) {
    blocks.push_back(memory.allocate(ParserMemory::kLargestKeptBlock - ParserMemory::kHeader));
  }
  for (void* block : blocks) memory.deallocate(block);
  EXPECT_EQ(memory.kept_bytes(), ParserMemory::kKeptBytes);

  // Small blocks given back beyond the bound go to the heap too.
  void* small = memory.allocate(8);
  EXPECT_EQ(memory.kept_bytes(), ParserMemory::kKeptBytes);
  memory.deallocate(small);
  EXPECT_EQ(memory.kept_bytes(), ParserMemory::kKeptBytes);
}

// What the parser holds is counted by usable size, kept and unkept blocks alike, and
// falls back to nothing once all is given back.
TEST(ParserMemory, CountsWhatIsHandedOutAndNotGivenBack) {
  ParserMemory memory;
  EXPECT_EQ(memory.in_use_bytes(), 0u);
  void* small = memory.allocate(100);  // 128-byte class
  EXPECT_EQ(memory.in_use_bytes(), 128 - ParserMemory::kHeader);
  void* large = memory.allocate(ParserMemory::kLargestKeptBlock + 1000);
  EXPECT_EQ(memory.in_use_bytes(), 128 - ParserMemory::kHeader + ParserMemory::kLargestKeptBlock + 1000);
  memory.deallocate(small);
  EXPECT_EQ(memory.in_use_bytes(), ParserMemory::kLargestKeptBlock + 1000);
  void* again = memory.allocate(90);  // the kept block again
  EXPECT_EQ(again, small);
  memory.deallocate(large);
  memory.deallocate(again);
  EXPECT_EQ(memory.in_use_bytes(), 0u);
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
