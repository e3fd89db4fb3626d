// Byte edits: splicing in one pass, and the four refusals, each before any byte moves.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "invoice/xml/edit.h"
#include "invoice/xml/limits.h"

namespace zerqana::xml {
namespace {

Result<std::string, std::string> splice(std::string_view source, std::vector<Edit> edits) {
  return edit::apply(source, std::move(edits));
}

TEST(ByteEdits, Splices) {
  struct Case {
    const char* name;
    std::vector<Edit> edits;
    const char* expected;
  };
  // Ranges are half-open byte offsets into the source: {"", 2, 5} removes bytes 2, 3 and 4, and
  // touching ranges such as 0..5 and 5..9 are allowed.
  const std::vector<Case> cases = {
      {"no edits", {}, "0123456789"},
      {"insert at start and append", {{"<", 0, 0}, {">", 10, 10}}, "<0123456789>"},
      {"deletion", {{"", 2, 5}}, "0156789"},
      {"replacement", {{"abc", 3, 4}}, "012abc456789"},
      {"given out of order", {{"B", 8, 9}, {"A", 1, 2}}, "0A234567B9"},
      {"touching ranges", {{"x", 0, 5}, {"y", 5, 9}}, "xy9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto out = splice("0123456789", c.edits);
    ASSERT_TRUE(out.ok()) << out.error();
    EXPECT_EQ(*out, c.expected);
  }
}

TEST(ByteEdits, Refusals) {
  const std::string text = "caf\xC3\xA9 au lait";  // é is bytes 3..5
  struct Case {
    const char* name;
    std::vector<Edit> edits;
    std::string_view message;
  };
  // Two edits with the same start count as overlapping, even when one is a pure insertion.
  const std::vector<Case> cases = {
      {"overlap", {{"", 0, 3}, {"", 2, 6}}, edit::kOverlap},
      {"same anchor", {{"x", 5, 5}, {"y", 5, 9}}, edit::kOverlap},
      {"two insertions at one point", {{"x", 2, 2}, {"y", 2, 2}}, edit::kOverlap},
      {"inside a character", {{"", 4, 5}}, edit::kOutsideBoundaries},
      {"end inside a character", {{"", 0, 4}}, edit::kOutsideBoundaries},
      {"end past the source", {{"", 2, 99}}, edit::kOutsideBoundaries},
      {"reversed", {{"", 6, 2}}, edit::kOutsideBoundaries},
      // Sorted by start, the boundary fault at 4 comes before the overlap further on.
      {"first failing edit decides", {{"", 7, 9}, {"", 8, 10}, {"", 4, 4}}, edit::kOutsideBoundaries},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto out = splice(text, c.edits);
    ASSERT_FALSE(out.ok());
    EXPECT_EQ(out.error(), c.message);
  }
}

TEST(ByteEdits, OutputLimit) {
  const std::string source(1000, 'a');
  // fill brings the output to exactly kMaxDocumentBytes: 1,000 source bytes plus the rest.
  const std::string fill(kMaxDocumentBytes - source.size(), 'b');
  auto exact = splice(source, {{fill, 1000, 1000}});
  ASSERT_TRUE(exact.ok());
  EXPECT_EQ(exact->size(), kMaxDocumentBytes);
  // One byte more than the limit is refused.
  auto over = splice(source, {{fill + "c", 1000, 1000}});
  ASSERT_FALSE(over.ok());
  EXPECT_EQ(over.error(), edit::kTooLong);
  // Checked with no edits too.
  const std::string long_source(kMaxDocumentBytes + 1, 'a');
  auto unchanged = splice(long_source, {});
  ASSERT_FALSE(unchanged.ok());
  EXPECT_EQ(unchanged.error(), edit::kTooLong);
  // A deletion that brings a long source under the limit is fine.
  auto shortened = splice(long_source, {{"", 0, 1}});
  ASSERT_TRUE(shortened.ok());
  EXPECT_EQ(shortened->size(), kMaxDocumentBytes);
}

}  // namespace
}  // namespace zerqana::xml
