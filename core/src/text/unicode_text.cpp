#include "text/unicode_text.h"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cstdint>
#include <limits>

namespace zerqana::text {
namespace {

// ICU's UTF-8 macros index with 32-bit integers; the texts here can be longer (a C caller's
// text has no size bound), so each code point is decoded in a window of at most four bytes.
bool whitespace_at(const std::uint8_t* s, std::size_t size, std::size_t at, std::size_t& next) {
  const auto n = static_cast<std::int32_t>(std::min<std::size_t>(4, size - at));
  std::int32_t k = 0;
  UChar32 c;
  U8_NEXT(s + at, k, n, c);
  next = at + static_cast<std::size_t>(k);
  return c >= 0 && u_isUWhiteSpace(c);
}

bool whitespace_before(const std::uint8_t* s, std::size_t begin, std::size_t end,
                       std::size_t& prev) {
  const std::size_t window = std::max(begin, end >= 4 ? end - 4 : 0);
  auto k = static_cast<std::int32_t>(end - window);
  UChar32 c;
  U8_PREV(s + window, 0, k, c);
  prev = window + static_cast<std::size_t>(k);
  return c >= 0 && u_isUWhiteSpace(c);
}

// The largest UTF-8 text ICU upper-cases in one call.
constexpr std::size_t kUpperChunk = static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max() / 4);

}  // namespace

std::string_view trim_whitespace(std::string_view text) {
  const auto* s = reinterpret_cast<const std::uint8_t*>(text.data());
  const std::size_t size = text.size();
  std::size_t begin = 0;
  std::size_t next = 0;
  while (begin < size && whitespace_at(s, size, begin, next)) begin = next;
  std::size_t end = size;
  std::size_t prev = 0;
  while (end > begin && whitespace_before(s, begin, end, prev)) end = prev;
  return text.substr(begin, end - begin);
}

bool is_blank(std::string_view text) { return trim_whitespace(text).empty(); }

std::string to_upper_in_pieces(std::string_view text, std::size_t piece) {
  // Root-locale upper-casing maps each code point without regard to its neighbours, so a
  // long text is cased in pieces cut between code points: before a lead byte whose
  // sequence would run past the cut, else at the cut (a stray continuation byte is
  // replaced on its own wherever the cut falls).
  piece = std::max<std::size_t>(piece, 4);
  std::string out;
  while (!text.empty()) {
    std::size_t take = std::min(text.size(), piece);
    if (take < text.size()) {
      for (std::size_t back = 1; back <= 3; ++back) {
        const auto byte = static_cast<std::uint8_t>(text[take - back]);
        if (U8_IS_TRAIL(byte)) continue;
        const std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : 2;
        if (U8_IS_LEAD(byte) && length > back) take -= back;
        break;
      }
    }
    icu::UnicodeString u = icu::UnicodeString::fromUTF8(
        icu::StringPiece(text.data(), static_cast<std::int32_t>(take)));
    u.toUpper(icu::Locale::getRoot());
    u.toUTF8String(out);
    text.remove_prefix(take);
  }
  return out;
}

std::string to_upper(std::string_view text) { return to_upper_in_pieces(text, kUpperChunk); }

bool is_decimal_digit(char32_t code_point) {
  return u_charType(static_cast<UChar32>(code_point)) == U_DECIMAL_DIGIT_NUMBER;
}

}  // namespace zerqana::text
