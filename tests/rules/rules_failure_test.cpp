// Failure kinds of the rule engine: display texts, order, copies, capacity names, and the
// XML white-space trim.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "invoice/validation/business_rules/failure.h"
#include "invoice/validation/business_rules/whitespace.h"

namespace zerqana::rules {
namespace {

// Pairs a failure kind with the variant index it must report and the exact text to_string must
// give, so one table checks both the display text and each alternative's place in the variant.
struct DisplayCase {
  FailureKind kind;
  std::size_t index;
  std::string text;
};

// The ten cases run through indices 0 to 9 in order, so inserting, removing or reordering an
// alternative breaks this test even when every text is unchanged.
TEST(FailureKind, DisplayTextsInVariantOrder) {
  const std::vector<DisplayCase> cases = {
      {FailureKind::InvalidXml{"x"}, 0, "invalid XML: x"},
      {FailureKind::UnsupportedXml{"DOCTYPE"}, 1, "unsupported XML: DOCTYPE"},
      {FailureKind::CapacityExceeded{capacity::kFindings}, 2,
       "evaluation capacity exceeded: findings"},
      {FailureKind::InvalidDecimal{}, 3, "invalid xs:decimal lexical value"},
      {FailureKind::DivisionByZero{}, 4, "decimal division by zero"},
      {FailureKind::InvalidDouble{}, 5, "invalid xs:double lexical value"},
      {FailureKind::MultipleValues{}, 6, "expected zero or one value, found multiple values"},
      {FailureKind::InvalidBoolean{}, 7, "invalid xs:boolean lexical value"},
      {FailureKind::InvalidRegex{}, 8, "invalid XPath regular expression"},
      {FailureKind::InvalidDateTime{}, 9, "invalid XML Schema date or time"},
  };
  // The expected text is streamed on an index mismatch so the failing alternative is named in the
  // output.
  for (const DisplayCase& c : cases) {
    EXPECT_EQ(c.kind.index(), c.index) << c.text;
    EXPECT_EQ(c.kind.to_string(), c.text);
  }
}

// Every name in capacity::kNames must show verbatim after the fixed prefix; two names are also
// spelled out here, so a changed entry in the table is caught and not just echoed back.
TEST(FailureKind, CapacityNamesDisplayAsGiven) {
  for (std::string_view name : capacity::kNames) {
    const FailureKind kind = FailureKind::CapacityExceeded{name};
    EXPECT_EQ(kind.to_string(), "evaluation capacity exceeded: " + std::string(name));
  }
  EXPECT_EQ(FailureKind(FailureKind::CapacityExceeded{capacity::kDateYear}).to_string(),
            "evaluation capacity exceeded: date year");
  EXPECT_EQ(FailureKind(FailureKind::CapacityExceeded{capacity::kDecimalDigits}).to_string(),
            "evaluation capacity exceeded: decimal digits");
}

// find matches only whole names: "date" is a prefix of "date year" yet finds nothing, and an empty
// string finds nothing.
TEST(FailureKind, CapacityLookupGivesTheStaticName) {
  const std::string held = "XML depth";  // e.g. a loader limit name kept in a string
  const auto found = capacity::find(held);
  ASSERT_TRUE(found.has_value());
  // Comparing data() pointers shows the result points into the static table and not into the
  // caller's string, so the found name stays valid after that string is gone.
  EXPECT_EQ(found->data(), capacity::kXmlDepth.data());  // the static text, not the copy
  EXPECT_TRUE(capacity::find("date year").has_value());
  EXPECT_FALSE(capacity::find("date").has_value());
  EXPECT_FALSE(capacity::find("").has_value());
}

// The copy is read only after the original object is destroyed and the source string is changed,
// so it must hold its own message text.
TEST(FailureKind, CopiesKeepTheirOwnMessage) {
  std::string message = "unclosed element";
  auto original = std::make_unique<FailureKind>(FailureKind::InvalidXml{message});
  const FailureKind copy = *original;
  original.reset();
  message.assign("changed");
  EXPECT_EQ(copy.to_string(), "invalid XML: unclosed element");
  EXPECT_EQ(copy, FailureKind(FailureKind::InvalidXml{"unclosed element"}));
  // Equality also compares the alternative: the same message under UnsupportedXml is unequal.
  EXPECT_NE(copy, FailureKind(FailureKind::UnsupportedXml{"unclosed element"}));
  ASSERT_NE(copy.get_if<FailureKind::InvalidXml>(), nullptr);
  EXPECT_TRUE(copy.is<FailureKind::InvalidXml>());
}

// Only tab, line feed, carriage return and space are cut, and only from both ends; inner runs, a
// no-break space, form feed and vertical tab all stay.
TEST(TrimXmlWhitespace, RemovesOnlyTabLineFeedCarriageReturnAndSpace) {
  struct Case {
    std::string in;
    std::string out;
  };
  const std::vector<Case> cases = {
      {"", ""},
      {" \t\r\n \n", ""},
      {"  12.50\n", "12.50"},
      {"\tinner  blanks stay\r\n", "inner  blanks stay"},
      {"\xC2\xA0" "1 ", "\xC2\xA0" "1"},  // a leading no-break space is content
      {"\f1\v", "\f1\v"},                  // form feed and vertical tab too
      {"x", "x"},
  };
  // The input is printed in brackets so leading and trailing blanks show in a failure message.
  for (const Case& c : cases) EXPECT_EQ(trim_xml_whitespace(c.in), c.out) << '[' << c.in << ']';
}

}  // namespace
}  // namespace zerqana::rules
