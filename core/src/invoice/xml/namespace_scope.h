// NamespaceScope: the prefix bindings in force while a document is walked in order.
//
// Each prefix heads a chain of its bindings, innermost first, found through an
// open-addressing table, so a lookup costs one probe sequence however many declarations
// are open, and closing an element undoes exactly the bindings it made. A document with
// very many declarations therefore cannot make resolution quadratic. The table keeps the
// prefixes as views: a bound prefix's bytes must stay alive and unchanged until the scope
// is cleared or destroyed (the walkers bind prefixes held by the tree they read or build).
// The table's hash is seeded per process, so no text can make lookups slow.
// `clear` empties the scope but keeps its memory, so one scope serves walk after walk
// without allocating.
//
// Thread safety: a plain value; one walk owns one scope.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <random>
#include <string_view>
#include <vector>

namespace zerqana::xml {

// FNV-1a from a start drawn once per process, then mixed so that every bit counts in a
// table's slot index: a document cannot be written to make its names collide. Shared by
// the prefix table below and the loader's table of namespace URIs.
inline std::uint64_t seeded_hash_start() {
  std::uint64_t seed = 14695981039346656037ull;
  try {
    std::random_device source;
    seed ^= (static_cast<std::uint64_t>(source()) << 32) ^ source();
  } catch (const std::exception&) {  // no random source: the clock still varies it per process
    seed ^= static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  }
  return seed;
}

inline std::uint64_t seeded_hash(std::string_view s) noexcept {
  static const std::uint64_t seed = seeded_hash_start();
  std::uint64_t h = seed;
  for (const char c : s) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  h ^= h >> 33;
  h *= 0xFF51AFD7ED558CCDull;
  h ^= h >> 33;
  return h;
}

template <class Binding>
class NamespaceScope {
 public:
  // Binds `prefix` (empty for the default namespace) until the matching close().
  void bind(std::string_view prefix, Binding binding) {
    if ((prefixes_ + 1) * 2 > slots_.size()) grow();
    Slot& slot = slots_[find(prefix)];
    if (slot.head == kEmptySlot) {
      slot.prefix = prefix;
      slot.head = kUnbound;
      ++prefixes_;
    }
    entries_.push_back(Entry{std::move(binding), static_cast<std::uint32_t>(&slot - slots_.data()), slot.head});
    slot.head = static_cast<std::uint32_t>(entries_.size() - 1);
  }
  // Marks the start of one element's bindings.
  std::size_t open() const noexcept { return entries_.size(); }
  // Drops every binding made since `mark`.
  void close(std::size_t mark) {
    while (entries_.size() > mark) {
      const Entry& e = entries_.back();
      slots_[e.slot].head = e.previous;
      entries_.pop_back();
    }
  }
  // The innermost binding of `prefix`, or nullptr.
  const Binding* lookup(std::string_view prefix) const {
    if (slots_.empty()) return nullptr;
    const std::uint32_t head = slots_[find(prefix)].head;
    if (head == kEmptySlot || head == kUnbound) return nullptr;
    return &entries_[head].binding;
  }
  // The same, to change the binding in place.
  Binding* lookup(std::string_view prefix) {
    return const_cast<Binding*>(static_cast<const NamespaceScope&>(*this).lookup(prefix));
  }
  // Forgets every binding and prefix. The memory is kept for the next walk unless a
  // document with unusually many prefixes made the table large.
  void clear() noexcept {
    entries_.clear();
    prefixes_ = 0;
    if (slots_.size() > kKeptSlots) {
      slots_ = {};
      entries_.shrink_to_fit();
      return;
    }
    for (Slot& s : slots_) s = Slot{};
  }

 private:
  // A slot's head: the index of the prefix's innermost binding, kUnbound when the prefix
  // has no binding open, kEmptySlot for a slot no prefix has used.
  static constexpr std::uint32_t kEmptySlot = 0xFFFFFFFFu;
  static constexpr std::uint32_t kUnbound = 0xFFFFFFFEu;
  static constexpr std::size_t kFirstSlots = 16;
  static constexpr std::size_t kKeptSlots = 1024;

  struct Slot {
    std::string_view prefix;
    std::uint32_t head = kEmptySlot;
  };
  struct Entry {
    Binding binding;
    std::uint32_t slot;
    std::uint32_t previous;  // the slot's head before this binding
  };

  static std::size_t hash(std::string_view s) noexcept { return seeded_hash(s); }

  // The slot of `prefix`, or the empty slot where it would go (the table is never full).
  std::size_t find(std::string_view prefix) const {
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = hash(prefix) & mask;; i = (i + 1) & mask) {
      const Slot& s = slots_[i];
      if (s.head == kEmptySlot || same(s.prefix, prefix)) return i;
    }
  }
  // Prefixes are a few bytes long: a plain loop beats a library call on them.
  static bool same(std::string_view a, std::string_view b) noexcept {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
      if (a[i] != b[i]) return false;
    }
    return true;
  }

  // Doubles the table; the chains move with their prefixes.
  void grow() {
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(old.empty() ? kFirstSlots : old.size() * 2, Slot{});
    std::vector<std::uint32_t> moved_to(old.size());
    for (std::size_t i = 0; i < old.size(); ++i) {
      if (old[i].head == kEmptySlot) continue;
      const std::size_t at = find(old[i].prefix);
      slots_[at] = old[i];
      moved_to[i] = static_cast<std::uint32_t>(at);
    }
    for (Entry& e : entries_) e.slot = moved_to[e.slot];
  }

  std::vector<Slot> slots_;
  std::vector<Entry> entries_;
  std::size_t prefixes_ = 0;
};

}  // namespace zerqana::xml
