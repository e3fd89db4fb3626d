/*
 * Checks a whole list of byte edits and then splices them into one new string. The edits are
 * sorted by (start, end), each is validated and the output length is totalled, and only then are
 * untouched runs and replacements copied in one forward pass.
 */
#include "invoice/xml/edit.h"

#include <algorithm>

#include "invoice/xml/limits.h"

namespace zerqana::xml::edit {
namespace {

bool on_boundary(std::string_view source, std::size_t offset) {
  if (offset == 0 || offset == source.size()) return true;
  const auto byte = static_cast<unsigned char>(source[offset]);
  // Bytes 0x80 to 0xBF continue a UTF-8 character, so an offset there would split one; offset
  // size() itself is never indexed.
  return byte < 0x80 || byte > 0xBF;
}

}  // namespace

Result<std::string, std::string> apply(std::string_view source, std::vector<Edit> edits) {
  std::stable_sort(edits.begin(), edits.end(), [](const Edit& a, const Edit& b) {
    return a.start != b.start ? a.start < b.start : a.end < b.end;
  });

  // Every check happens before the first byte is copied.
  std::size_t length = source.size();
  for (std::size_t i = 0; i < edits.size(); ++i) {
    const Edit& e = edits[i];
    if (e.start > e.end || e.end > source.size() || !on_boundary(source, e.start) ||
        !on_boundary(source, e.end)) {
      return Err(std::string(kOutsideBoundaries));
    }
    // After sorting, [5,5) comes before [5,9); they share a start, so they are refused as two
    // edits at one anchor.
    if (i > 0 && (e.start < edits[i - 1].end || e.start == edits[i - 1].start)) {
      return Err(std::string(kOverlap));
    }
    const std::size_t removed = e.end - e.start;  // removed <= length: ranges are disjoint
    length -= removed;
    // Catches size_t wraparound. For example, 10 source bytes with [2,4) replaced by "abc" and
    // [6,6) by "x" total 10 - 2 + 3 + 1 = 12.
    if (length + e.replacement.size() < length) return Err(std::string(kLengthOverflow));
    length += e.replacement.size();
  }
  if (length > kMaxDocumentBytes) return Err(std::string(kTooLong));

  // One forward pass into a buffer of the final size: untouched runs, then replacements.
  std::string out;
  out.reserve(length);
  std::size_t copied = 0;
  for (const Edit& e : edits) {
    out.append(source.substr(copied, e.start - copied));
    out.append(e.replacement);
    copied = e.end;
  }
  out.append(source.substr(copied));
  return out;
}

}  // namespace zerqana::xml::edit
