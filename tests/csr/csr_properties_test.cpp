#include <gtest/gtest.h>

#include <string>

#include "csr/properties.h"
#include "support/peak_memory.h"

namespace zerqana::csr {
namespace {

// One accepted-form case: a trace name, the input text, the key to look up, and its expected
// value.
struct Case {
  const char* name;
  std::string text;
  std::string key;
  std::string value;
};

TEST(PropertiesReader, AcceptedForms) {
  const Case cases[] = {
      {"equals", "k=v", "k", "v"},
      {"colon", "k:v", "k", "v"},
      {"space only", "k v", "k", "v"},
      {"spaces around equals", "k  =  v", "k", "v"},
      {"spaces around colon", "k :\tv", "k", "v"},
      {"trailing space kept", "k= a ", "k", "a "},
      {"key only", "k", "k", ""},
      {"key and separator only", "k=", "k", ""},
      {"leading white space", "  \t k=v", "k", "v"},
      {"second separator belongs to value", "k==v", "k", "=v"},
      {"escaped separator in key", "a\\=b=c", "a=b", "c"},
      {"escaped space in key", "a\\ b=c", "a b", "c"},
      {"escapes", "k=\\t\\n\\r\\f\\q", "k", "\t\n\r\fq"},
      {"unicode escape", "k=\\u00e9", "k", "\xC3\xA9"},
      {"unicode escape upper hex", "k=\\u00E9", "k", "\xC3\xA9"},
      {"surrogate pair escapes", "k=\\uD83D\\uDE00", "k", "\xF0\x9F\x98\x80"},
      {"continuation drops indentation", "k=ab\\\n    cd", "k", "abcd"},
      {"continuation with CRLF", "k=ab\\\r\n  cd\r\n", "k", "abcd"},
      {"continuation with CR", "k=ab\\\r  cd", "k", "abcd"},
      {"even backslashes do not continue", "k=ab\\\\\nx=y", "k", "ab\\"},
      {"later entry wins", "k=1\nk=2", "k", "2"},
      {"comment ending in backslash does not continue", "# note \\\nk=v", "k", "v"},
      {"bang comment", "! note\nk=v", "k", "v"},
      {"comment char inside value", "k=a#b", "k", "a#b"},
      {"arabic value", "k=\xD8\xB4\xD8\xB1\xD9\x83\xD8\xA9", "k", "\xD8\xB4\xD8\xB1\xD9\x83\xD8\xA9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = parse_properties(c.text);
    ASSERT_TRUE(r) << r.error().message;
    auto it = r->find(c.key);
    ASSERT_NE(it, r->end());
    EXPECT_EQ(it->second, c.value);
  }
}

TEST(PropertiesReader, SkipsBlankAndCommentLines) {
  // Lines holding only space, tab or form feed, and comments after leading white space, add no
  // entries, so only k remains.
  auto r = parse_properties("\n   \n\t\f\n# c\n  ! c\nk=v\n");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->size(), 1u);
}

TEST(PropertiesReader, MalformedUnicodeEscapes) {
  struct Bad {
    std::string text;
    std::string message;
    std::uint32_t line;
  };
  const Bad cases[] = {
      {"k=\\u00g9", "Malformed \\uxxxx encoding: not hex. (line_number = 1)", 1},
      {"a=b\n\nk=\\u00", "Malformed \\uxxxx encoding: not enough digits. (line_number = 3)", 3},
      {"k=\\uD800", "Malformed \\uxxxx encoding: invalid character. (line_number = 1)", 1},
      {"k=\\uDC00\\uD800", "Malformed \\uxxxx encoding: invalid character. (line_number = 1)", 1},
      {"x=1\nk=a\\\n  \\u12", "Malformed \\uxxxx encoding: not enough digits. (line_number = 2)", 2},
      {"\\uzzzz=v", "Malformed \\uxxxx encoding: not hex. (line_number = 1)", 1},
  };
  for (const Bad& c : cases) {
    SCOPED_TRACE(c.text);
    auto r = parse_properties(c.text);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message, c.message);
    EXPECT_EQ(r.error().line, c.line);
  }
}

TEST(PropertiesReader, LongContinuationOfBackslashLines) {
  // Every line ends in three backslashes, so each continues the one before and the joined
  // line grows into a long run of backslashes, whose length decides nothing: each line's own
  // backslashes say whether it continues (bench/csr_bench times the reading as it grows).
  constexpr std::size_t kLines = 200'000;
  std::string text = "k=";
  // Each line is three backslashes and LF. The pair is one literal backslash and the third
  // continues the line, so the value gains one backslash per line.
  for (std::size_t i = 0; i < kLines; ++i) text += "\\\\\\\n";
  text += "end\n";
  auto r = parse_properties(text);
  ASSERT_TRUE(r) << r.error().message;
  // 200,000 backslashes followed by "end".
  EXPECT_EQ(r->at("k"), std::string(kLines, '\\') + "end");
}

TEST(PropertiesReader, ManyLinesNeedNoMemoryPerLine) {
  // Eight million empty lines: reading them keeps no record per line.
  const std::string text(8'000'000, '\n');
  // The 8 MB text already exists before this sample, so the difference counts only what the reader
  // adds. Peak memory never falls, so this is a new high.
  const long before = zqtest::peak_resident_kib();
  auto r = parse_properties(text);
  const long grown = zqtest::peak_resident_kib() - before;
  ASSERT_TRUE(r);
  EXPECT_TRUE(r->empty());
  // 32 * 1024 KiB is a 32 MiB ceiling, about four bytes per line.
  EXPECT_LT(grown, 32 * 1024) << "peak memory grew by " << grown << " KiB";
}

}  // namespace
}  // namespace zerqana::csr
