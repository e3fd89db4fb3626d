// Byte edits: how the XML layer changes a document without re-serialising it.
//
// An Edit replaces the bytes [start, end) of the unedited source by `replacement`
// (start == end inserts before the byte at start; an empty replacement deletes).
// `edit::apply` takes a whole list at once, checks every edit before copying a byte
// (ranges on UTF-8 character boundaries, no overlaps, no two edits at one anchor, the
// result within kMaxDocumentBytes) and splices them into one new buffer. Every byte
// outside the edited ranges stays exactly as it was.
//
// Thread safety: pure functions over values.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "result.h"

namespace zerqana::xml {

struct Edit {
  std::string replacement;
  std::size_t start = 0;
  std::size_t end = 0;
};

namespace edit {

inline constexpr std::string_view kOutsideBoundaries = "XML edit is outside valid UTF-8 source boundaries";
inline constexpr std::string_view kOverlap = "XML edits overlap or share an uncoalesced anchor";
inline constexpr std::string_view kLengthOverflow = "XML edit output exceeds byte limit";
inline constexpr std::string_view kTooLong = "XML edit output exceeds document byte limit";

// Applies `edits` (offsets into `source`, in any order) in one pass. On failure returns
// the message of the first failing edit in (start, end) order; the source is untouched.
Result<std::string, std::string> apply(std::string_view source, std::vector<Edit> edits);

}  // namespace edit
}  // namespace zerqana::xml
