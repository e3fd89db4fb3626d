#include "invoice/validation/parser_memory.h"

#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/PlatformUtils.hpp>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace zerqana::validation {
namespace {

namespace xc = XERCES_CPP_NAMESPACE;

// The size class a block was made in, kept in its header; blocks too large to keep carry 0.
constexpr unsigned kUnkept = 0;

// The smallest class whose blocks hold `bytes` (at least one).
unsigned class_of(std::size_t bytes) {
  return std::max(ParserMemory::kSmallestClass, static_cast<unsigned>(std::bit_width(bytes - 1)));
}

// The header holds the class and the usable size of the block.
void* marked(void* block, unsigned cls, std::size_t usable) {
  static_assert(sizeof(unsigned) + sizeof(std::size_t) <= ParserMemory::kHeader);
  std::memcpy(block, &cls, sizeof cls);
  std::memcpy(static_cast<char*>(block) + sizeof(unsigned), &usable, sizeof usable);
  return static_cast<char*>(block) + ParserMemory::kHeader;
}

void* new_block(std::size_t usable, unsigned cls) {
  if (usable > SIZE_MAX - ParserMemory::kHeader) throw xc::OutOfMemoryException();
  void* block = std::malloc(usable + ParserMemory::kHeader);
  if (block == nullptr) throw xc::OutOfMemoryException();
  return marked(block, cls, usable);
}

// What a block costs the heap (a 16-byte block costs 48).
constexpr std::size_t heap_cost(std::size_t usable) { return KeptBlocks<1>::heap_cost(usable); }

}  // namespace

xc::MemoryManager* ParserMemory::getExceptionMemoryManager() { return xc::XMLPlatformUtils::fgMemoryManager; }

void* ParserMemory::allocate(XMLSize_t size) {
  if (size > kLargestKeptBlock - kHeader) {
    void* p = new_block(size, kUnkept);
    in_use_ += heap_cost(size);
    return p;
  }
  const unsigned cls = class_of(size + kHeader);
  const std::size_t usable = (std::size_t{1} << cls) - kHeader;
  void* block = blocks_.take(cls - kSmallestClass, usable);
  void* p = block != nullptr ? marked(block, cls, usable) : new_block(usable, cls);
  in_use_ += heap_cost(usable);
  return p;
}

void ParserMemory::deallocate(void* p) {
  if (p == nullptr) return;
  void* block = static_cast<char*>(p) - kHeader;
  unsigned cls = kUnkept;
  std::size_t usable = 0;
  std::memcpy(&cls, block, sizeof cls);
  std::memcpy(&usable, static_cast<char*>(block) + sizeof(unsigned), sizeof usable);
  in_use_ -= heap_cost(usable);
  if (cls == kUnkept || !blocks_.give(block, cls - kSmallestClass, usable, kKeptBytes)) {
    std::free(block);
  }
}

}  // namespace zerqana::validation
