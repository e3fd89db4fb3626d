// The scan for the next byte that an escaping writer replaces: the inner loop of writing
// every text and attribute value. `escape` gives a byte's replacement, empty for a byte
// written as it is; at least one and at most seven bytes may have one.
//
// Thread safety: pure functions.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zerqana::xml::escape_scan {

// Which bytes `escape` replaces, as a table: the scan for the next one is the inner loop
// of writing every text and value.
template <std::string_view (*escape)(char)>
constexpr std::array<bool, 256> escaped_bytes() {
  std::array<bool, 256> table{};
  for (std::size_t c = 0; c < table.size(); ++c) table[c] = !escape(static_cast<char>(c)).empty();
  return table;
}

// The bytes `escape` replaces, listed.
struct ByteList {
  std::array<std::uint8_t, 8> bytes{};
  std::size_t count = 0;
};
template <std::string_view (*escape)(char)>
constexpr ByteList escaped_list() {
  ByteList list;
  for (std::size_t c = 0; c < 256; ++c) {
    if (!escape(static_cast<char>(c)).empty()) list.bytes[list.count++] = static_cast<std::uint8_t>(c);
  }
  return list;
}

// Whether any of the eight bytes of `word` is one that `escape` replaces (each is tested
// with the usual zero-byte test on the word xor that byte repeated).
template <std::string_view (*escape)(char)>
inline bool word_has_escaped_byte(std::uint64_t word) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ull;
  constexpr std::uint64_t kHighs = 0x8080808080808080ull;
  static constexpr ByteList kList = escaped_list<escape>();
  static_assert(kList.count > 0 && kList.count < kList.bytes.size());
  std::uint64_t found = 0;
  for (std::size_t k = 0; k < kList.count; ++k) {
    const std::uint64_t x = word ^ (kOnes * kList.bytes[k]);
    found |= (x - kOnes) & ~x & kHighs;
  }
  return found != 0;
}

// The index of the first byte of `value` at or after `from` that `escape` replaces, or
// value.size(). Spans with nothing to replace are passed over sixteen bytes at a time where
// the processor compares sixteen at once, else eight at a time.
template <std::string_view (*escape)(char)>
inline std::size_t next_escaped(std::string_view value, std::size_t from) {
  static constexpr std::array<bool, 256> kEscaped = escaped_bytes<escape>();
  const std::size_t size = value.size();
#if defined(__SSE2__)
  static constexpr ByteList kList = escaped_list<escape>();
  while (size - from >= 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(value.data() + from));
    __m128i hits = _mm_setzero_si128();
    for (std::size_t k = 0; k < kList.count; ++k) {
      hits = _mm_or_si128(hits, _mm_cmpeq_epi8(block, _mm_set1_epi8(static_cast<char>(kList.bytes[k]))));
    }
    const auto mask = static_cast<unsigned>(_mm_movemask_epi8(hits));
    if (mask != 0) return from + static_cast<std::size_t>(__builtin_ctz(mask));
    from += 16;
  }
#endif
  while (size - from >= sizeof(std::uint64_t)) {
    std::uint64_t word;
    std::memcpy(&word, value.data() + from, sizeof word);
    if (word_has_escaped_byte<escape>(word)) break;
    from += sizeof word;
  }
  while (from < size && !kEscaped[static_cast<unsigned char>(value[from])]) ++from;
  return from;
}

}  // namespace zerqana::xml::escape_scan
