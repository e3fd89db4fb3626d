// Replaces the global operator new of a benchmark program to count its calls per thread.
#include "count_news.h"

#include <cstdlib>
#include <new>

namespace {

thread_local std::int64_t news = 0;

}  // namespace

std::int64_t zerqana::bench::news_on_this_thread() noexcept { return news; }

[[gnu::noinline]] void* operator new(std::size_t size) {
  ++news;
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
[[gnu::noinline]] void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  ++news;
  return std::malloc(size == 0 ? 1 : size);
}
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
