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

void* marked(void* block, unsigned cls) {
  std::memcpy(block, &cls, sizeof cls);
  return static_cast<char*>(block) + ParserMemory::kHeader;
}

void* new_block(std::size_t usable, unsigned cls) {
  if (usable > SIZE_MAX - ParserMemory::kHeader) throw xc::OutOfMemoryException();
  void* block = std::malloc(usable + ParserMemory::kHeader);
  if (block == nullptr) throw xc::OutOfMemoryException();
  return marked(block, cls);
}

}  // namespace

xc::MemoryManager* ParserMemory::getExceptionMemoryManager() { return xc::XMLPlatformUtils::fgMemoryManager; }

void* ParserMemory::allocate(XMLSize_t size) {
  if (size > kLargestKeptBlock - kHeader) return new_block(size, kUnkept);
  const unsigned cls = class_of(size + kHeader);
  const std::size_t usable = (std::size_t{1} << cls) - kHeader;
  if (void* block = blocks_.take(cls - kSmallestClass, usable)) return marked(block, cls);
  return new_block(usable, cls);
}

void ParserMemory::deallocate(void* p) {
  if (p == nullptr) return;
  void* block = static_cast<char*>(p) - kHeader;
  unsigned cls = kUnkept;
  std::memcpy(&cls, block, sizeof cls);
  if (cls == kUnkept || !blocks_.give(block, cls - kSmallestClass, (std::size_t{1} << cls) - kHeader, kKeptBytes)) {
    std::free(block);
  }
}

}  // namespace zerqana::validation
