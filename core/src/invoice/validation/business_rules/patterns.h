// XPath `matches(value, pattern)` for the business rules: the XSD pattern translator and
// the per-evaluation match cache.
//
// Several rules test a value with matches() and no flags: a search for the pattern
// anywhere in the value, in the regular-expression language of XPath 2.0 (XSD 1.0
// patterns plus "^" and "$", reluctant quantifiers, non-capturing groups and
// back-references). `MatchCache::matches` answers such a test:
//   1. a value or pattern above 4,096 bytes fails with "regex bytes";
//   2. a pattern made only of ASCII letters, digits, "-", ":" and "_" (the empty one
//      too) is a substring test, never cached;
//   3. a (value, pattern) pair asked before gets its first answer again, a failure too;
//   4. a 129th distinct pair fails with "regex patterns" (not cached);
//   5. otherwise the pattern is translated (`patterns::translate`), compiled and searched
//      under the bounds of `Regex`, and the answer (true, false or a failure) is kept.
//
// The translator turns an XSD pattern into the engine's syntax, or refuses it with
// InvalidRegex (anything outside the language: look-around, possessive quantifiers,
// "(?" other than "(?:", "(*", escapes outside the XSD set, unknown property or block
// names, back-references to groups not yet closed, unbalanced groups and brackets) or
// with CapacityExceeded "regex depth" (a 129th open group, a 129th nested class
// subtraction). Every XSD character class becomes one single-character matcher; a class
// subtraction is the base class behind a negative look-ahead of the subtracted one, so
// [^a-z-[aeiou]] is (not a-z) minus the vowels as XSD defines it. "^" and "$" anchor the
// whole value. A back-reference to a group that did not take part matches the empty text.
// Only the groups a back-reference names stay capturing in the engine's text, numbered
// among themselves in order ((a)(b)\2 becomes (?:a)(b)(?(1)\g{1}|)); the others match
// the same without capturing.
// \p{IsX} names the Unicode blocks of unicode_blocks.h exactly (case counts); Cs and the
// surrogate blocks match nothing.
// The engine tests a character against a class member by member, runs through a whole
// group or alternative between two backtracking steps, matches the least count of a
// counted repetition without a step and writes a group repeated up to m times as m copies,
// so a step can cost up to every construct (literals, parentheses, back-references...) and
// class member of the pattern, times the counts (a group's most, anything else's least).
// The translation carries that bound (`Translation::step_cost`), by which the search's
// step budget shrinks: a hostile pattern then ends in "regex execution" after about as
// much work as an ordinary one may take.
//
// Thread safety: `translate` and `block_range` are pure. A MatchCache belongs to one rule
// evaluation on one thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "invoice/validation/business_rules/failure.h"
#include "invoice/validation/business_rules/regex.h"

namespace zerqana::rules {

namespace patterns {

inline constexpr std::size_t kMaxValueBytes = 4096;
inline constexpr std::size_t kMaxPatternBytes = 4096;
inline constexpr std::size_t kMaxCacheEntries = 128;
// Groups open at once, and the nesting of class subtractions (depth 0 to 127).
inline constexpr std::size_t kMaxGroupDepth = 128;
inline constexpr std::size_t kMaxClassDepth = 128;

struct CodePointRange {
  char32_t first;
  char32_t last;
  friend bool operator==(const CodePointRange&, const CodePointRange&) = default;
};

// The first and last code point of the Unicode block named `name` (without the "Is"
// prefix, blanks removed: "BasicLatin", "Latin-1Supplement"), or nothing.
std::optional<CodePointRange> block_range(std::string_view name);

// The XSD pattern written for the engine of `Regex`.
RuleResult<std::string> translate(std::string_view pattern);

// A translation with a bound on the character tests the engine may make between two of
// its backtracking steps (see `Regex::compile`).
struct Translation {
  std::string text;
  std::uint64_t step_cost = 1;
};
RuleResult<Translation> translate_with_cost(std::string_view pattern);

}  // namespace patterns

class MatchCache {
 public:
  RuleResult<bool> matches(std::string_view value, std::string_view pattern);

  // Distinct (value, pattern) pairs answered by the engine so far.
  std::size_t size() const noexcept { return results_.size(); }

 private:
  // Ordered bytewise by value, then pattern; looked up without copying the texts.
  struct Less {
    using is_transparent = void;
    template <class A, class B>
    bool operator()(const A& a, const B& b) const {
      return std::pair<std::string_view, std::string_view>(a.first, a.second) <
             std::pair<std::string_view, std::string_view>(b.first, b.second);
    }
  };
  using Key = std::pair<std::string, std::string>;

  // A pattern is translated and compiled once however many values it meets.
  const RuleResult<std::shared_ptr<const Regex>>& compiled(std::string_view pattern);

  std::map<Key, RuleResult<bool>, Less> results_;
  std::map<std::string, RuleResult<std::shared_ptr<const Regex>>, std::less<>> compiled_;
  Regex::Scratch scratch_;  // the engine's frames, kept for this evaluation's searches
};

}  // namespace zerqana::rules
