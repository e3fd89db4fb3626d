#include "result.h"
#include "debug_text.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace zerqana {
namespace {

Result<int, std::string> half(int n) {
  if (n % 2 != 0) return Err(std::string("odd"));
  return n / 2;
}

TEST(Result, CarriesValueOrError) {
  auto a = half(4);
  ASSERT_TRUE(a);
  EXPECT_EQ(*a, 2);
  auto b = half(3);
  ASSERT_FALSE(b);
  EXPECT_EQ(b.error(), "odd");
  EXPECT_THROW((void)b.value(), std::logic_error);
}

TEST(Result, MoveOnlyValuesAndVoid) {
  Result<std::unique_ptr<int>, std::string> r(std::make_unique<int>(7));
  std::unique_ptr<int> p = std::move(r).value();
  EXPECT_EQ(*p, 7);
  Result<void, std::string> ok;
  EXPECT_TRUE(ok);
  Result<void, std::string> bad = Err(std::string("no"));
  EXPECT_EQ(bad.error(), "no");
}

// The debug form escapes what would hide or reorder a text when shown: controls, format
// characters (bidi isolates and marks, the Arabic letter mark, tags), spaces other than
// U+0020, separators and private use; letters, marks and symbols stand as they are.
TEST(DebugQuoted, EscapesWhatIsNotPrintable) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"a\"b\\c\n\r\t", R"("a\"b\\c\n\r\t")"},
      {std::string("\0\x01\x7F", 3), R"("\0\u{1}\u{7f}")"},
      {"\xC2\x85\xC2\xA0\xC2\xAD", R"("\u{85}\u{a0}\u{ad}")"},                 // NEL, NBSP, soft hyphen
      {"\xD8\x9C\xE2\x81\xA6x\xE2\x81\xA9", R"("\u{61c}\u{2066}x\u{2069}")"},  // ALM, isolates
      {"\xE2\x80\xAE\xE2\x80\x8B\xE2\x80\xAF\xE3\x80\x80", R"("\u{202e}\u{200b}\u{202f}\u{3000}")"},
      {"\xE2\x80\xA8\xE2\x80\xA9\xEF\xBB\xBF\xEF\xBF\xB9", R"("\u{2028}\u{2029}\u{feff}\u{fff9}")"},
      {"\xEE\x80\x80\xF3\xA0\x81\x81\xF4\x8F\xBF\xBD", R"("\u{e000}\u{e0041}\u{10fffd}")"},
      // Printable: Arabic letters with their marks, an accented letter, a symbol, U+0020.
      {"\xD9\x85\xD9\x8E \xC3\xA9\xE2\x82\xAC", "\"\xD9\x85\xD9\x8E \xC3\xA9\xE2\x82\xAC\""},
      {"\xFF", R"("\u{fffd}")"},  // not UTF-8
  };
  for (const auto& [text, quoted] : cases) EXPECT_EQ(debug_quoted(text), quoted) << quoted;
}

}  // namespace
}  // namespace zerqana
