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

TEST(JsonReader, IntegersKeepTheirKindAndDigits) {
  struct Case {
    const char* text;
    Value::Type type;
    const char* digits;
  };
  const Case cases[] = {
      {"0", Value::Type::Unsigned, "0"},
      {"-0", Value::Type::Unsigned, "0"},
      {"18446744073709551615", Value::Type::Unsigned, "18446744073709551615"},
      {"-9223372036854775808", Value::Type::Signed, "-9223372036854775808"},
      {"18446744073709551616", Value::Type::BigInteger, "18446744073709551616"},
      {"-9223372036854775809", Value::Type::BigInteger, "-9223372036854775809"},
      {"123456789012345678901234567890", Value::Type::BigInteger, "123456789012345678901234567890"},
  };
  for (const auto& c : cases) {
    auto v = parse(c.text);
    ASSERT_TRUE(v.ok()) << c.text;
    EXPECT_EQ(v->type, c.type) << c.text;
    EXPECT_EQ(v->number_text(), c.digits);
    EXPECT_EQ(v->unexpected(), std::string("integer `") + c.digits + "`");
  }
  auto fraction = parse("1e2");
  ASSERT_TRUE(fraction.ok());
  EXPECT_EQ(fraction->type, Value::Type::Float);
  EXPECT_EQ(fraction->number_text(), "100.0");
  // Printed as a general value, a big integer is the nearest double.
  EXPECT_EQ(parse("[123456789012345678901234567890]")->to_json().dump(), "[1.2345678901234568e+29]");
  EXPECT_EQ(parse(std::string(400, '9'))->to_json().dump(), "null");
}

// A number too small for a double reads as zero, one too large is refused, whatever way its
// digits and exponent put it there.
TEST(JsonReader, NumbersBeyondADouble) {
  const std::string zeros(400, '0');
  struct Case {
    std::string text;
    const char* read;  // the number's text, or null when refused as out of range
  };
  const Case cases[] = {
      {"1e-400", "0.0"},
      {"-1E-400", "-0.0"},
      {"0." + zeros + "1", "0.0"},
      {"-0." + zeros + "1", "-0.0"},
      {"0." + zeros + "1e5", "0.0"},
      {"0." + zeros + "1e+20", "0.0"},
      {"1e400", nullptr},
      {"-1e400", nullptr},
      {"1" + zeros + ".5", nullptr},
      {"1" + zeros + "e-1", nullptr},
      {"1" + zeros + ".0E-20", nullptr},
      {"0.01e311", nullptr},
      {"0.0001e-312", "1e-316"},
      {"0.0e99999", "0.0"},
  };
  for (const auto& c : cases) {
    auto v = parse(c.text);
    if (!v.ok()) {
      EXPECT_EQ(c.read, nullptr) << c.text << ": " << v.error().plain();
      EXPECT_EQ(v.error().message, "number out of range") << c.text;
    } else {
      EXPECT_NE(c.read, nullptr) << c.text << " read as " << v->number_text();
      if (c.read != nullptr) {
        EXPECT_EQ(v->number_text(), c.read) << c.text;
      }
    }
  }
}

TEST(JsonReader, ValueLimit) {
  // Every value counts, containers and members' values alike; names do not.
  const std::string text = R"({"a":[1,2],"b":{"c":null}})";  // 6 values
  EXPECT_TRUE(parse(text, Limits{6}).ok());
  auto over = parse(text, Limits{5});
  ASSERT_FALSE(over.ok());
  EXPECT_EQ(over.error().message, "more than 5 JSON values");
  EXPECT_TRUE(over.error().capacity);
  // A syntax error is no capacity error.
  auto bad = parse("[1,]");
  ASSERT_FALSE(bad.ok());
  EXPECT_FALSE(bad.error().capacity);
}

// A string is decoded into storage reserved once for its whole raw form, so no reallocation
// leaves a copy of part of it (a credential) behind: an escaped quote or backslash does not
// end the reservation early. Checked through the capacity the decoded text ends with, which
// a grown buffer would have doubled past the raw length.
TEST(JsonReader, StringStorageCoversTheWholeString) {
  const std::string tail(1000, 'b');
  struct Case {
    std::string raw;      // between the quotes
    std::string decoded;
  };
  const Case cases[] = {
      {"a\\\"" + tail, "a\"" + tail},
      {"\\\\" + tail + "\\\"", "\\" + tail + "\""},
      {tail + "\\u00e9\\n", tail + "\xC3\xA9\n"},
  };
  for (const Case& c : cases) {
    auto v = parse("{\"k\":\"" + c.raw + "\",\"after\":\"x\\\\\"}");
    ASSERT_TRUE(v.ok()) << c.raw.substr(0, 8);
    const Value& s = v->members.at(0).value;
    EXPECT_EQ(s.string, c.decoded);
    EXPECT_LE(s.string.capacity(), c.raw.size()) << c.raw.substr(0, 8);
    EXPECT_EQ(v->members.at(1).value.string, "x\\");
  }
}

}  // namespace
}  // namespace zerqana::json
