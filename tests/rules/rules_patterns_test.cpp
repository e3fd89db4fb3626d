// XPath matches() over XSD patterns: a table of (pattern, value) and the answer (true,
// false, invalid regular expression, or a named capacity), checked against XSD's
// definitions: every true, false and invalid answer of the tables agrees with Saxon-HE
// 9.9's matches() except the two leniencies marked below. Then the bounds on bytes,
// nesting, compiled size and execution; the cache's rules; and the block table.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "invoice/validation/business_rules/patterns.h"
#include "invoice/validation/business_rules/unicode_blocks.h"

namespace zerqana::rules {
namespace {

constexpr std::string_view kInvalid = "invalid XPath regular expression";

// The answer as text: "true", "false", or the failure's display text.
std::string answer(MatchCache& cache, std::string_view value, std::string_view pattern) {
  const auto result = cache.matches(value, pattern);
  if (!result) return result.error().to_string();
  return *result ? "true" : "false";
}

std::string answer(std::string_view value, std::string_view pattern) {
  MatchCache cache;
  return answer(cache, value, pattern);
}

std::string capacity_text(std::string_view name) { return "evaluation capacity exceeded: " + std::string(name); }

struct Case {
  std::string_view pattern;
  std::string_view value;
  std::string_view expected;  // "true", "false", or a failure's text
};

void run_table(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    EXPECT_EQ(answer(c.value, c.pattern), c.expected) << "pattern " << c.pattern << " value " << c.value;
  }
}

TEST(Patterns, PlainPatternsAndAnchors) {
  run_table({
      {"ABC", "xABCx", "true"},
      {"ABC", "xABx", "false"},
      {"", "anything", "true"},
      {"", "", "true"},
      // An empty value without storage (a default string_view, null data), by the plain
      // search and by the engine.
      {"ABC", {}, "false"},
      {"", {}, "true"},
      {"^$", {}, "true"},
      {"a.c", {}, "false"},
      {"abc-1:2_z", "..abc-1:2_z..", "true"},
      {"abc-1:2_z", "abc-1:2", "false"},
      {"a.c", "abc", "true"},
      {"a.c", "ac", "false"},
      {"a.b", "a\nb", "false"},
      {"a.b", "a\rb", "false"},
      {"a.b", "a\xC2\xA0" "b", "true"},
      {"^[0-9]{3}$", "123", "true"},
      {"^[0-9]{3}$", "1234", "false"},
      {"^[0-9]{3}$", "123\n", "false"},
      {"^[0-9]{3}$", "\n123", "false"},
      {"[0-9]{3}", "x1234", "true"},
      {"^$", "", "true"},
      {"^$", "\n", "false"},
      {"^a|b$", "xxb", "true"},
      {"^a|b$", "xax", "false"},
      {"a*?", "", "true"},
      {"(ab)+?c", "ababc", "true"},
      {"a{2,3}", "xaax", "true"},
      {"^a{2,3}$", "aaaa", "false"},
      {"(?:ab)+", "xabx", "true"},
      {"\\.", "a.b", "true"},
      {"\\.", "ab", "false"},
      {"\\n\\t\\r", "\n\t\r", "true"},
      {"\\\\\\|\\$\\^\\-\\[\\]\\(\\)\\{\\}\\*\\+\\?", "\\|$^-[](){}*+?", "true"},
      {"x|", "", "true"},
      {"()", "", "true"},
      {"\xCE\xB1+", "\xCE\xB1\xCE\xB1", "true"},  // alpha: matching is by code point
  });
}

TEST(Patterns, CharacterClasses) {
  run_table({
      {"[a-z-[aeiou]]", "b", "true"},
      {"[a-z-[aeiou]]", "a", "false"},
      {"[a-z-[aeiou]]", "B", "false"},
      // XSD: the complement of a-z, minus the vowels (negation binds to the base only).
      {"[^a-z-[aeiou]]", "a", "false"},
      {"[^a-z-[aeiou]]", "b", "false"},
      {"[^a-z-[aeiou]]", "1", "true"},
      {"[^a-z-[0-9]]", "5", "false"},
      {"[a-z-[^aeiou]]", "a", "true"},
      {"[a-z-[^aeiou]]", "b", "false"},
      {"[a-z-[b-y-[m]]]", "m", "true"},
      {"[a-z-[b-y-[m]]]", "n", "false"},
      {"^[a-z-[aeiou]]+$", "bcd", "true"},
      {"^[a-z-[aeiou]]+$", "bad", "false"},
      {"[a&&b]", "&", "true"},
      {"[a&&b]", "c", "false"},
      {"[a&&b]", "b", "true"},
      {"[:alpha:]", "h", "true"},   // five characters to XSD, not a POSIX class
      {"[:alpha:]", "z", "false"},
      {"[:alpha:]", ":", "true"},
      {"[a^]", "^", "true"},
      {"[^^]", "^", "false"},
      {"[a-]", "-", "true"},
      {"[-a]", "-", "true"},
      {"[-a]", "b", "false"},
      {"[\\-]", "-", "true"},
      {"[\\]]", "]", "true"},
      {"[\\[]", "[", "true"},
      {"[\\n]", "\n", "true"},
      {"[\\\\]", "\\", "true"},
      {"[!-/]", "'", "true"},
      {"[!-/]", "0", "false"},
      // A "-" item right before a subtraction: {!, -} minus #, not a range from ! to -.
      {"[!--[#]]", "!", "true"},
      {"[!--[#]]", "-", "true"},
      {"[!--[#]]", "$", "false"},
      {"[+--[,]]", ",", "false"},
      {"[+--/]", ",", "true"},  // without the subtraction it stays a range
      {"[\\x]", "x", kInvalid},
      {"[\xCE\xB1-\xCF\x89]", "\xCE\xBB", "true"},  // alpha to omega holds lambda
      {"[\xCE\xB1-\xCF\x89]", "a", "false"},
      {"[-[a]]", "a", kInvalid},
      {"[]", "a", kInvalid},
      {"[^]", "a", kInvalid},
      {"[a", "a", kInvalid},
      {"[a-z-[aeiou]", "a", kInvalid},
      {"[a-z-[aeiou]x]", "a", kInvalid},
      {"[a[b]]", "a", kInvalid},
      {"[z-a]", "a", kInvalid},
      {"[a-\\d]", "a", kInvalid},
      {"[\\1]", "1", kInvalid},
      {"a]", "a]", "true"},  // lenient: a lone "]" stands for itself (Saxon refuses it)
  });
}

TEST(Patterns, ClassEscapesAndProperties) {
  run_table({
      {"[\\s]", " ", "true"},
      {"[\\s]", "\t", "true"},
      {"[\\s]", "x", "false"},
      {"[\\s]", "\xC2\xA0", "false"},  // a no-break space is no XML space
      {"\\S", " ", "false"},
      {"[\\S]", "x", "true"},
      {"[^\\S]", "\r", "true"},
      {"[\\S-[x]]", "x", "false"},
      {"\\d", "\xD9\xA3", "true"},  // ARABIC-INDIC DIGIT THREE is Nd
      {"[^\\d]", "5", "false"},
      {"\\D", "a", "true"},
      {"\\w", "a", "true"},
      {"\\w", "\xD8\xB9", "true"},  // ARABIC LETTER AIN
      {"\\w", "!", "false"},
      {"\\w", " ", "false"},
      {"\\w", "$", "true"},  // a symbol (Sc) is a word character in XSD
      {"\\W", "!", "true"},
      {"[\\w-[a]]", "a", "false"},
      {"[\\w-[a]]", "b", "true"},
      {"\\i", ":", "true"},
      {"\\i", "1", "false"},
      {"\\I", "1", "true"},
      {"[\\I]", "a", "false"},
      {"\\c", "1", "true"},
      {"\\c", "!", "false"},
      {"\\C", "!", "true"},
      {"[\\C]", ".", "false"},
      {"[\\P{IsBasicLatin}]", "\xC3\xA9", "true"},
      {"\\p{IsSidetic}", "\xF0\x90\xA5\x80", "true"},  // U+10940, a block of Unicode 17
      {"\\p{IsTaiYo}", "a", "false"},
      {"[\\P{IsBasicLatin}]", "a", "false"},
      {"[\\P{IsBasicLatin}a]", "a", "true"},
      {"[^\\P{IsBasicLatin}]", "a", "true"},
      {"\\P{IsPrivateUseArea}", "\xEE\x80\x80", "false"},  // U+E000, next to the surrogates
      {"\\P{IsPrivateUseArea}", "\xED\x9F\xBF", "true"},   // U+D7FF
      {"\\p{IsBasicLatin}", "a", "true"},
      {"\\p{IsBasicLatin}", "\xC3\xA9", "false"},
      {"\\p{IsBasiclatin}", "a", kInvalid},
      {"\\p{IsNoSuchBlock}", "a", kInvalid},
      {"\\p{IsLatin-1Supplement}", "\xC3\xA9", "true"},
      {"\\p{IsGreek}", "\xCE\xB1", "true"},
      {"\\p{IsGreekandCoptic}", "\xCE\xB1", "true"},
      {"\\p{IsGreek}", "a", "false"},
      {"\\p{IsPrivateUse}", "\xEE\x80\x80", "true"},
      {"\\p{IsCyrillicSupplementary}", "\xD4\x80", "true"},  // U+0500
      {"\\p{IsCyrillicSupplement}", "\xD4\x80", "true"},
      {"\\p{IsHighSurrogates}", "a", "false"},
      {"\\P{IsHighSurrogates}", "a", "true"},
      {"\\p{IsLowSurrogates}", "a", "false"},
      {"\\p{IsHighPrivateUseSurrogates}", "a", "false"},
      // Surrogates: Cs is a category of XSD that no text can hold (Saxon refuses the name).
      {"\\p{Cs}", "a", "false"},
      {"\\P{Cs}", "a", "true"},
      {"\\P{Cs}", "", "false"},
      {"[\\p{Cs}]", "a", "false"},
      {"[^\\p{Cs}]", "a", "true"},
      {"[\\p{Cs}a]", "a", "true"},
      {"\\p{L}", "\xC3\xA9", "true"},
      {"\\p{Lu}", "a", "false"},
      {"\\P{Lu}", "a", "true"},
      {"\\p{Nd}", "7", "true"},
      {"\\p{Sc}", "\xEF\xB7\xBC", "true"},  // RIAL SIGN
      {"\\p{Cn}", "a", "false"},
      {"\\p{Lx}", "a", kInvalid},
      {"\\p{l}", "a", kInvalid},
      {"\\p{Letter}", "a", kInvalid},
      {"\\p{ L}", "a", kInvalid},
      {"\\pL", "a", kInvalid},
      {"\\p{L", "a", kInvalid},
  });
}

TEST(Patterns, BackReferences) {
  run_table({
      {"(a)\\1", "aa", "true"},
      {"(a)\\1", "ab", "false"},
      {"\\1(a)", "aa", kInvalid},
      {"(a\\1)", "aa", kInvalid},
      {"(a)|\\1", "zzz", "true"},
      {"(a)|\\1", "", "true"},
      {"^(?:(a)|b)\\1$", "b", "true"},  // a group that took no part matches the empty text
      {"^(?:(a)|b)\\1$", "aa", "true"},
      {"^(?:(a)|b)\\1$", "a", "false"},
      {"(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)(k)\\11", "abcdefghijkk", "true"},
      {"(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)(k)\\11", "abcdefghijka1", "false"},
      {"^(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)(k)\\11$", "abcdefghijka1", "false"},
      {"^(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)(k)\\11$", "abcdefghijkk", "true"},
      // With one group, \11 is the back-reference 1 followed by the digit 1.
      {"^(a)\\11$", "aa1", "true"},
      {"^(a)\\11$", "aa", "false"},
      {"(a)\\2", "aa", kInvalid},
      // Groups no back-reference names stop capturing; the named ones keep their own.
      {"^(x)(a)(y)(b)\\4\\2$", "xaybba", "true"},
      {"^(x)(a)(y)(b)\\4\\2$", "xaybab", "false"},
      {"^(x)(a)(y)(b)\\2\\4\\2$", "xaybaba", "true"},
      {"^((a)(b))\\1\\3$", "ababb", "true"},
      {"^((a)(b))\\1\\3$", "ababa", "false"},
      {"^(?:(a)|(b))*\\2$", "abb", "true"},
  });
}

TEST(Patterns, OnlyGroupsNamedByABackReferenceCapture) {
  const auto translated = [](std::string_view pattern) {
    auto text = patterns::translate(pattern);
    return text ? *text : text.error().to_string();
  };
  EXPECT_EQ(translated("(a)(b)"), "(?:a)(?:b)");
  EXPECT_EQ(translated("(a)\\1"), "(a)(?(1)\\g{1}|)");
  EXPECT_EQ(translated("(a)(b)\\2"), "(?:a)(b)(?(1)\\g{1}|)");
  EXPECT_EQ(translated("((a)b)(?:c)\\2\\2"), "(?:(a)b)(?:c)(?(1)\\g{1}|)(?(1)\\g{1}|)");
  EXPECT_EQ(translated("[(]"), "[\\x{28}]");
}

// The engine copies a slot pair per capturing group at every step: a thousand groups
// must not make each step a thousand times dearer. Without back-references they capture
// nothing; with them, the step budget shrinks with the frame.
TEST(Patterns, ManyGroupsKeepTheSearchCheap) {
  std::string groups;
  for (int i = 0; i < 1000; ++i) groups += "(a?)";
  EXPECT_EQ(answer("ba", groups + "$"), "true");
  const auto plain = Regex::compile(*patterns::translate(groups + "$"));
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->step_budget(), Regex::kMatchSteps);

  std::string referenced;
  for (int i = 1; i <= 500; ++i) referenced += "(a?)\\" + std::to_string(i);
  ASSERT_LE(referenced.size(), patterns::kMaxPatternBytes);
  const auto wide = Regex::compile(*patterns::translate(referenced + "$"));
  ASSERT_TRUE(wide);
  // 500 pairs of 8-byte offsets a frame: at most kMatchFrameBytes / 8,000 steps.
  EXPECT_LT(wide->step_budget(), Regex::kMatchFrameBytes / 8000 + 1);
  EXPECT_GT(wide->step_budget(), 0u);
  EXPECT_EQ(answer(std::string(4000, 'b'), referenced + "$"), capacity_text("regex execution"));
  std::string fewer;
  for (int i = 1; i <= 50; ++i) fewer += "(a?)\\" + std::to_string(i);
  EXPECT_EQ(answer("ba", fewer + "$"), "true");
}

TEST(Patterns, ConstructsOutsideTheLanguageAreRefused) {
  run_table({
      // Verbs and option settings of a backtracking engine.
      {"(*ACCEPT)a", "b", kInvalid},
      {"(*LIMIT_HEAP=1)a", "a", kInvalid},
      {"(*pla:a)", "a", kInvalid},
      {"((*ACCEPT))", "a", kInvalid},
      {"(*UTF)a", "a", kInvalid},
      {"a(*FAIL)|b", "b", kInvalid},
      // Look-around, group syntaxes and modifiers.
      {"(?=a)", "a", kInvalid},
      {"(?!a)", "b", kInvalid},
      {"(?<=a)b", "ab", kInvalid},
      {"(?<n>a)", "a", kInvalid},
      {"(?i)a", "A", kInvalid},
      {"(?#note)a", "a", kInvalid},
      {"(?", "a", kInvalid},
      // Possessive quantifiers.
      {"a*+", "a", kInvalid},
      {"a++", "a", kInvalid},
      {"a?+", "a", kInvalid},
      {"a{2}+", "aa", kInvalid},
      // Escapes outside the XSD set.
      {"\\x41", "A", kInvalid},
      {"\\b", "a", kInvalid},
      {"\\Qa\\E", "a", kInvalid},
      {"\\0", "a", kInvalid},
      {"\\A", "a", kInvalid},
      {"\\z", "a", kInvalid},
      {"\\u0041", "A", kInvalid},
      {"\\g1", "a", kInvalid},
      {"a\\", "a", kInvalid},
      // Unbalanced groups, misplaced quantifiers.
      {"(a", "a", kInvalid},
      {"a)", "a", kInvalid},
      {"*a", "a", kInvalid},
      {"a**", "a", kInvalid},
      {"a{3,2}", "a", kInvalid},
  });
}

TEST(Patterns, NotUtf8IsRefused) {
  EXPECT_FALSE(patterns::translate("a\xFF").ok());
  EXPECT_FALSE(patterns::translate("\xED\xA0\x80").ok());  // an encoded surrogate
}

std::string nested_groups(std::size_t depth, std::string_view inner) {
  return std::string(depth, '(') + std::string(inner) + std::string(depth, ')');
}

// A class with `depth` nested subtractions of the same letter: the letter when the
// number of classes is odd, nothing when it is even.
std::string nested_class(std::size_t subtractions) {
  std::string out = "[a";
  for (std::size_t i = 0; i < subtractions; ++i) out += "-[a";
  out += std::string(subtractions + 1, ']');
  return out;
}

TEST(Patterns, NestingBounds) {
  const std::string depth = capacity_text("regex depth");
  EXPECT_EQ(answer("a", nested_groups(128, "a")), "true");
  EXPECT_EQ(answer("a", nested_groups(129, "a")), depth);
  EXPECT_EQ(answer("a", nested_groups(127, "(?:a)")), "true");
  EXPECT_EQ(answer("a", nested_groups(128, "(?:a)")), depth);
  EXPECT_EQ(answer("a", nested_class(127)), "false");  // 128 classes, depths 0 to 127
  EXPECT_EQ(answer("a", nested_class(126)), "true");
  EXPECT_EQ(answer("a", nested_class(128)), depth);
  // The deepest class inside the deepest groups still compiles.
  EXPECT_EQ(answer("a", nested_groups(128, nested_class(127))), "false");
  EXPECT_EQ(answer("a", nested_groups(128, nested_class(126))), "true");
}

TEST(Patterns, ByteBounds) {
  const std::string bytes = capacity_text("regex bytes");
  const std::string pattern_4096 = std::string(4095, 'a') + ".";
  const std::string value_4096 = std::string(4095, 'a') + "b";
  EXPECT_EQ(answer(value_4096, pattern_4096), "true");
  EXPECT_EQ(answer(value_4096, pattern_4096 + "?"), bytes);
  EXPECT_EQ(answer(value_4096 + "c", "a."), bytes);
  EXPECT_EQ(answer(value_4096 + "c", "a"), bytes);  // before the substring test
  EXPECT_EQ(answer(std::string(4096, 'a'), std::string(4096, 'a')), "true");
}

TEST(Patterns, CompiledSizeAndExecutionBounds) {
  const std::string compiled = capacity_text("regex compiled bytes");
  const std::string execution = capacity_text("regex execution");
  run_table({
      {"a{70000}", "a", compiled},  // above the engine's largest count
      {"a{60000}", "a", "false"},
      {"(?:\\I\\C){2000}", "a", compiled},
      {"((a{100}){100}){100}", "a", compiled},
      {"a{1000}", "a", "false"},
  });
  // A set named again and again inside one class costs nothing more; outside a class
  // every escape is a class of its own.
  std::string named_often;
  for (int i = 0; i < 2000; ++i) named_often += "\\C";
  EXPECT_EQ(answer("!", "[" + named_often + "]"), "true");
  EXPECT_EQ(answer("!", named_often), compiled);
  // Exponential backtracking stops at the step budget.
  EXPECT_EQ(answer(std::string(40, 'a') + "!", "^(a|a)*$"), execution);
  EXPECT_EQ(answer(std::string(40, 'a') + "!", "^(a+)+$"), execution);
  // The budget covers the whole search, not each start position again.
  EXPECT_EQ(answer(std::string(4096, 'a'), "(?:a|a){16}[b-z]"), execution);
  // Long values within the budget.
  EXPECT_EQ(answer(std::string(4096, 'a'), "^(a)*$"), "true");
  EXPECT_EQ(answer(std::string(4095, 'a') + "b", "^(?:a)*b$"), "true");
  EXPECT_EQ(answer(std::string(4096, 'a'), "[b-z]"), "false");
}

// The engine tests a character against a class member by member, runs through a group or
// an alternative between two steps and matches a counted repetition's least count without
// a step, so a pattern of one wide class, of many, or of many groups or back-references (a
// currency code's pattern is document text) could take seconds within the step budget: the
// budget shrinks by what a step may cost, and such a search ends in "regex execution".
TEST(Patterns, WideClassesAndCountsShrinkTheBudget) {
  auto utf8 = [](char32_t c) {
    std::string o;
    if (c < 0x800) {
      o += static_cast<char>(0xC0 | (c >> 6));
    } else {
      o += static_cast<char>(0xE0 | (c >> 12));
      o += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    }
    o += static_cast<char>(0x80 | (c & 0x3F));
    return o;
  };
  std::string wide = "[";
  for (char32_t i = 0; i < 1340; ++i) wide += utf8(0x4E00 + 2 * i);  // 1,340 members apart
  wide += utf8(0x7FA) + "]";
  std::string value = "!";
  for (int i = 0; i < 2047; ++i) value += utf8(0x7FA);  // 4,095 bytes, every character in the class but "!"
  struct Cost {
    std::string pattern;
    std::uint64_t step_cost;
  };
  // Classes one after another: a step may run through all of them.
  std::string sequence = "(?:";
  for (int i = 0; i < 120; ++i) {
    sequence += "[";
    for (char32_t c = 0x410; c < 0x41F; ++c) sequence += utf8(c);
    sequence += "]";
  }
  sequence += ")+!";
  // Constructs outside classes (literals, parentheses, quantifiers, the "[" of a class)
  // one each, class members one each (a property four), times the counts: nested ones
  // multiplied, of those side by side the largest.
  for (const Cost& c : {Cost{"[a-z]+!", 3 + 1}, Cost{"\\w+", 2 + 16}, Cost{wide + "+!", 3 + 1341},
                        Cost{wide + "{1000}!", (4 + 1341) * 1000}, Cost{"a{3}b{5,}", 6 * 5},
                        Cost{"(?:a{100}){100}", 7 * 4096}, Cost{sequence, 124 + 15 * 120},
                        Cost{"(a)\\1\\1", 5 + 2 * 4},
                        // A group repeated up to m times is m copies: its most count.
                        Cost{"(?:a){0,4096}[bc]", 8 * 4096}, Cost{"(a*)\\1{0,2000}[bc]", 14 * 2000},
                        Cost{"[a-[b]]{0,1000}[bc]", 8 * 1000}, Cost{"a{0,4096}[bc]", 6},
                        Cost{"(?:a){0,10}(?:b){0,10}", 10 * 10}, Cost{"(?:(?:a){0,10}b){0,10}", 10 * 100},
                        // Not a repetition to the engine: text.
                        Cost{"(a){,4096}", 5}, Cost{"(a){2,5,7}", 7}}) {
    const auto translation = patterns::translate_with_cost(c.pattern);
    ASSERT_TRUE(translation) << c.pattern;
    EXPECT_EQ(translation->step_cost, c.step_cost) << c.pattern.substr(0, 20);
    const auto regex = Regex::compile(translation->text, translation->step_cost);
    ASSERT_TRUE(regex);
    EXPECT_EQ(regex->step_budget(), std::clamp<std::uint64_t>(Regex::kMatchWork / c.step_cost, 1, Regex::kMatchSteps));
  }
  const std::string execution = capacity_text("regex execution");
  EXPECT_EQ(answer(value, wide + "+!"), execution);
  EXPECT_EQ(answer(value, wide + "{1000}!"), execution);
  std::string cyrillic = "!";
  for (int i = 0; i < 2047; ++i) cyrillic += utf8(0x41E);
  EXPECT_EQ(answer(cyrillic, sequence), execution);
  std::string literals = "(?:";
  for (int i = 0; i < 24; ++i) literals += (i > 0 ? "|" : "") + std::string(150, 'a') + static_cast<char>('b' + i);
  literals += ")";
  EXPECT_EQ(answer("b" + std::string(4095, 'a'), literals), execution);
  // Groups and back-references cost their passes too.
  std::string references = ".*(a)", empty_groups = ".*a";
  for (int i = 0; i < 2000; ++i) references += "\\1";
  for (int i = 0; i < 1000; ++i) empty_groups += "(?:)";
  EXPECT_EQ(answer(std::string(4094, 'a') + "cb", references + "b"), execution);
  EXPECT_EQ(answer(std::string(4094, 'a') + "cb", empty_groups + "b"), execution);
  EXPECT_EQ(answer(std::string(4096, 'a'), "(?:a){0,4096}[bc]"), execution);
  EXPECT_EQ(answer(std::string(15, 'a'), "(?:a?){0,4096}[bc]"), execution);
  // Ordinary patterns keep their answers, repetitions side by side and braces the engine
  // reads as text too.
  for (const auto& [text, pattern] : std::vector<std::pair<std::string, std::string>>{
           {"SAR", "[A-Z]{3}"}, {"SAR", "S.R"}, {"SAR", "(?:[A-Z]){3}"}, {"SAR", "(?:[A-Z]){0,3}$"},
           {"aaaaaaaaaabbbbbbbbbbccccccccccdddddddddd", "(?:a){0,10}(?:b){0,10}(?:c){0,10}(?:d){0,10}"},
           {"ABCDEFGH01234567ABCDEFGH01234567", "(?:[A-Z]){0,8}(?:[0-9]){0,8}(?:[A-Z]){0,8}(?:[0-9]){0,8}"},
           {std::string(100, 'x') + "a{,4096}", "(a){,4096}"}}) {
    EXPECT_EQ(answer(text, pattern), "true") << pattern;
  }
  // Short values still get their answers.
  EXPECT_EQ(answer(utf8(0x7FA) + utf8(0x4E02) + "!", wide + "+!"), "true");
  EXPECT_EQ(answer("!" + utf8(0x7FA), wide + "+!"), "false");
  // A repetition is not made possessive: scanning the rest of the value from every start
  // position would cost no step.
  EXPECT_EQ(answer("!" + std::string(4094, 'a'), "\\c+!"), execution);
}

TEST(MatchCache, KeepsAnswersAndFailuresButNotTheFastPathOrItsOwnBounds) {
  MatchCache cache;
  const std::string patterns_full = capacity_text("regex patterns");
  EXPECT_EQ(answer(cache, "abc", "b"), "true");  // plain: not cached
  EXPECT_EQ(answer(cache, "abc", ""), "true");
  EXPECT_EQ(cache.size(), 0u);
  EXPECT_EQ(answer(cache, std::string(5000, 'a'), "a."), capacity_text("regex bytes"));
  EXPECT_EQ(cache.size(), 0u);
  EXPECT_EQ(answer(cache, "a", "["), kInvalid);  // failures are kept
  EXPECT_EQ(cache.size(), 1u);
  EXPECT_EQ(answer(cache, "a", "["), kInvalid);
  EXPECT_EQ(cache.size(), 1u);
  for (int i = 1; i < 128; ++i) {
    EXPECT_EQ(answer(cache, "v" + std::to_string(i), "v[0-9]+"), "true");
  }
  EXPECT_EQ(cache.size(), 128u);
  // The 129th pair fails, and the failure is not kept; the first 128 still answer.
  EXPECT_EQ(answer(cache, "w", "v[0-9]+"), patterns_full);
  EXPECT_EQ(answer(cache, "v1", "v[0-9]"), patterns_full);
  EXPECT_EQ(cache.size(), 128u);
  EXPECT_EQ(answer(cache, "v127", "v[0-9]+"), "true");
  EXPECT_EQ(answer(cache, "v5", "v[0-9]+"), "true");
  EXPECT_EQ(answer(cache, "a", "["), kInvalid);
  // Plain patterns and over-long texts never reach the cache.
  EXPECT_EQ(answer(cache, "xyz", "y"), "true");
  EXPECT_EQ(answer(cache, "xyz", "q"), "false");
  EXPECT_EQ(answer(cache, std::string(4097, 'a'), "a."), capacity_text("regex bytes"));
}

TEST(MatchCache, KeysCompareValueAndPatternBytewise) {
  MatchCache cache;
  EXPECT_EQ(answer(cache, "ab", "a.b"), "false");
  EXPECT_EQ(answer(cache, "a.b", "a.b"), "true");
  EXPECT_EQ(answer(cache, "a", "b.a"), "false");
  EXPECT_EQ(answer(cache, "ab.a", ""), "true");
  EXPECT_EQ(cache.size(), 3u);
  EXPECT_EQ(answer(cache, "a.b", "a.b"), "true");
  EXPECT_EQ(cache.size(), 3u);
}

TEST(UnicodeBlocks, TableIsSortedAndNamesBlocksExactly) {
  for (std::size_t i = 1; i < patterns::kUnicodeBlocks.size(); ++i) {
    EXPECT_LT(patterns::kUnicodeBlocks[i - 1].name, patterns::kUnicodeBlocks[i].name);
  }
  const auto basic_latin = patterns::block_range("BasicLatin");
  ASSERT_TRUE(basic_latin);
  EXPECT_EQ(*basic_latin, (patterns::CodePointRange{0, 0x7F}));
  EXPECT_EQ(patterns::block_range("Latin-1Supplement"), (patterns::CodePointRange{0x80, 0xFF}));
  EXPECT_EQ(patterns::block_range("Arabic"), (patterns::CodePointRange{0x600, 0x6FF}));
  EXPECT_EQ(patterns::block_range("Greek"), patterns::block_range("GreekandCoptic"));
  EXPECT_EQ(patterns::block_range("PrivateUse"), (patterns::CodePointRange{0xE000, 0xF8FF}));
  EXPECT_EQ(patterns::block_range("CyrillicSupplementary"), (patterns::CodePointRange{0x500, 0x52F}));
  EXPECT_EQ(patterns::block_range("SupplementaryPrivateUseArea-B"), (patterns::CodePointRange{0x100000, 0x10FFFF}));
  // Blocks of Unicode 16 and 17.
  EXPECT_EQ(patterns::block_range("Sidetic"), (patterns::CodePointRange{0x10940, 0x1095F}));
  EXPECT_EQ(patterns::block_range("TaiYo"), (patterns::CodePointRange{0x1E6C0, 0x1E6FF}));
  EXPECT_EQ(patterns::block_range("CJKUnifiedIdeographsExtensionJ"), (patterns::CodePointRange{0x323B0, 0x3347F}));
  EXPECT_EQ(patterns::block_range("Todhri"), (patterns::CodePointRange{0x105C0, 0x105FF}));
  EXPECT_EQ(patterns::block_range("HighSurrogates"), std::nullopt);
  EXPECT_EQ(patterns::block_range("basiclatin"), std::nullopt);
  EXPECT_EQ(patterns::block_range("Basic Latin"), std::nullopt);
  EXPECT_EQ(patterns::block_range(""), std::nullopt);
}

}  // namespace
}  // namespace zerqana::rules
