// The strict JSON reader: nesting limit, error positions, refused syntax, escapes.
#include <gtest/gtest.h>

#include <string>

#include "json/reader.h"

namespace zerqana::json {
namespace {

TEST(JsonReader, NestingLimitAndPositions) {
  const auto nested = [](int depth) { return std::string(depth, '[') + std::string(depth, ']'); };
  EXPECT_TRUE(parse(nested(127)).ok());
  auto deep = parse(nested(128));
  ASSERT_FALSE(deep.ok());
  EXPECT_EQ(deep.error().message, "recursion limit exceeded");

  auto eof = parse("");
  ASSERT_FALSE(eof.ok());
  EXPECT_EQ(eof.error().plain(), "EOF while parsing a value at line 1 column 0");
  auto second_line = parse("{\n  \"a\" 1}");
  ASSERT_FALSE(second_line.ok());
  EXPECT_EQ(second_line.error().plain(), "expected `:` at line 2 column 7");

  for (const char* bad : {"[1,]", "{\"a\":1,}", "01", "1.", "\"\\x\"", "\"\\ud800\"", "\"a\nb\"", "nul", "[1 2]"}) {
    EXPECT_FALSE(parse(bad).ok()) << bad;
  }
  auto escaped = parse(R"("\u00e9\ud83d\ude00\n")");
  ASSERT_TRUE(escaped.ok());
  EXPECT_EQ(escaped->string, "\xC3\xA9\xF0\x9F\x98\x80\n");
}

}  // namespace
}  // namespace zerqana::json
