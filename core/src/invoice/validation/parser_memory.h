// The memory one thread's schema parser works in.
//
// A parse asks for the same few hundred blocks every time (its reader's buffers, element
// and attribute lists, values being checked) and gives them all back when it ends. This
// keeps the blocks a parse gave back, in power-of-two sizes up to kLargestKeptBlock and
// kKeptBytes in all, for the next parse on the thread instead of going back to the C
// library's heap for each. Only the thread that owns it may use it, and it must outlive
// the parser it is given to.
#pragma once

#include <xercesc/framework/MemoryManager.hpp>

#include <cstddef>

#include "kept_memory.h"

namespace zerqana::validation {

class ParserMemory final : public XERCES_CPP_NAMESPACE::MemoryManager {
 public:
  static constexpr std::size_t kHeader = KeptBlocks<1>::kHeader;
  static constexpr unsigned kSmallestClass = 5;  // 32 bytes with the header
  static constexpr unsigned kLargestClass = 18;  // 256 KiB with the header
  static constexpr std::size_t kLargestKeptBlock = std::size_t{1} << kLargestClass;
  static constexpr std::size_t kKeptBytes = std::size_t{1} << 20;

  ParserMemory() = default;

  XERCES_CPP_NAMESPACE::MemoryManager* getExceptionMemoryManager() override;
  // Throws Xerces' OutOfMemoryException when no memory is left, as its own manager does.
  void* allocate(XMLSize_t size) override;
  void deallocate(void* p) override;

  // What the blocks held for reuse cost the heap.
  std::size_t kept_bytes() const { return blocks_.kept_bytes(); }
  // What the blocks handed out and not given back cost the heap (their headers and the C
  // library's own size word and rounding included): what the parser holds.
  std::size_t in_use_bytes() const { return in_use_; }

 private:
  KeptBlocks<kLargestClass - kSmallestClass + 1> blocks_;
  std::size_t in_use_ = 0;
};

}  // namespace zerqana::validation
