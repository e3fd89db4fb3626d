#include "invoice/validation/parser_memory.h"

#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/PlatformUtils.hpp>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <new>
#include <utility>

#include "kept_memory.h"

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
  void* block = ::operator new(usable + ParserMemory::kHeader, std::nothrow);
  if (block == nullptr) throw xc::OutOfMemoryException();
  return marked(block, cls);
}

}  // namespace

ParserMemory::~ParserMemory() {
  for (FreeBlock*& head : heads_) {
    while (head != nullptr) ::operator delete(std::exchange(head, head->next));
  }
}

xc::MemoryManager* ParserMemory::getExceptionMemoryManager() { return xc::XMLPlatformUtils::fgMemoryManager; }

void* ParserMemory::allocate(XMLSize_t size) {
  if (size > kLargestKeptBlock - kHeader) return new_block(size, kUnkept);
  const unsigned cls = class_of(size + kHeader);
  FreeBlock*& head = heads_[cls - kSmallestClass];
  if (head != nullptr) {
    FreeBlock* block = std::exchange(head, head->next);
    kept_ -= std::size_t{1} << cls;
    mark_handed_out(reinterpret_cast<char*>(block) + kHeader, (std::size_t{1} << cls) - kHeader);
    return marked(block, cls);
  }
  return new_block((std::size_t{1} << cls) - kHeader, cls);
}

void ParserMemory::deallocate(void* p) {
  if (p == nullptr) return;
  void* block = static_cast<char*>(p) - kHeader;
  unsigned cls = kUnkept;
  std::memcpy(&cls, block, sizeof cls);
  if (cls == kUnkept || kept_ + (std::size_t{1} << cls) > kKeptBytes) {
    ::operator delete(block);
    return;
  }
  FreeBlock*& head = heads_[cls - kSmallestClass];
  head = new (block) FreeBlock{head};
  kept_ += std::size_t{1} << cls;
  mark_kept(p, (std::size_t{1} << cls) - kHeader);
}

}  // namespace zerqana::validation
