// Regex: the backtracking regular-expression engine of the business rules (PCRE2), under
// fixed bounds. The only file that includes PCRE2's header.
//
// Patterns are compiled in UTF mode, interpreted (no JIT), with \C refused. A search runs
// under one step budget for the whole search, not one per start position: the search is
// a single anchored match of a lazy any-character prefix followed by the pattern, so a
// hostile pattern costs at most the budget however long the value. Bounds and the
// failures they give:
//
//   parentheses nested deeper than kParensNestLimit      CapacityExceeded "regex depth"
//   compiled program above kMaxCompiledBytes (or the
//   engine's own limit, below it: about 64 KiB with the
//   two-byte links of the system's PCRE2), or a counted
//   repetition above the engine's maximum                CapacityExceeded "regex compiled bytes"
//   any other compile error                              InvalidRegex
//   more than the search's step budget, nesting
//   deeper than kMatchDepth or kMatchHeapKib of frames   CapacityExceeded "regex execution"
//
// The step budget is kMatchSteps, less for a pattern with wide frames: the engine copies
// its whole frame, one slot pair per capturing group, at every step, so a search may copy
// at most kMatchFrameBytes of frames in all (a budget of at least one step). The
// translator keeps capturing only the groups a back-reference names, so a pattern
// without back-references has the narrowest frames whatever its groups. It is less too
// for a pattern whose steps cost more than one character test (the caller's bound, the
// translator's `step_cost`): a search may make about kMatchWork tests in its steps. The
// engine does not make a repetition possessive on its own (that would scan the rest of
// the value at every start position without a step), so a repetition gives one step back
// for every character it took.
//
// Callers hand in a pattern written for the engine (the XSD translator does) and values
// that are valid UTF-8; a value that is not is a broken invariant (std::logic_error).
//
// Thread safety: a compiled Regex is immutable and may be searched from several threads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "invoice/validation/business_rules/failure.h"

struct pcre2_real_code_8;
struct pcre2_real_match_context_8;
struct pcre2_real_match_data_8;

namespace zerqana::rules {

class Regex {
 public:
  // Backtracking steps one search may take.
  static constexpr std::uint32_t kMatchSteps = 100'000;
  // Frame bytes one search may copy: kMatchSteps frames of 512 bytes (room for about
  // 24 capturing groups) before the budget shrinks.
  static constexpr std::uint64_t kMatchFrameBytes = std::uint64_t{kMatchSteps} * 512;
  // Character tests the steps of one search may make: kMatchSteps steps of up to 16 tests
  // before the budget shrinks.
  static constexpr std::uint64_t kMatchWork = std::uint64_t{kMatchSteps} * 16;
  // Nested backtracking points of one search (the engine's default is 10,000,000).
  static constexpr std::uint32_t kMatchDepth = 25'000;
  // Heap for the backtracking frames of one search, in KiB (default 20,000,000).
  static constexpr std::uint32_t kMatchHeapKib = 16'384;
  // Room for 128 open groups, each holding a character class with 127 nested
  // subtractions (two parentheses per level), and the search prefix.
  static constexpr std::uint32_t kParensNestLimit = 128 + 2 * 128 + 8;
  static constexpr std::size_t kMaxCompiledBytes = 0x40000;

  // `step_cost`: the character tests one step of the pattern may make, at most.
  static RuleResult<Regex> compile(std::string_view pattern, std::uint64_t step_cost = 1);

  // The engine's working memory for searches on one thread: its backtracking frames (up to
  // kMatchHeapKib) stay from one search to the next, so that a run of searches does not
  // fetch them fresh from the system each time; given back with the Scratch.
  class Scratch {
   public:
    Scratch() noexcept;
    ~Scratch();
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;

   private:
    friend class Regex;
    pcre2_real_match_data_8* data_ = nullptr;
  };

  // Whether the pattern matches anywhere in `value`.
  RuleResult<bool> search(std::string_view value, Scratch& scratch) const;
  RuleResult<bool> search(std::string_view value) const;

  // The backtracking steps one search of this pattern may take.
  std::uint32_t step_budget() const noexcept { return steps_; }

 private:
  struct Free {
    void operator()(pcre2_real_code_8* code) const noexcept;
    void operator()(pcre2_real_match_context_8* context) const noexcept;
  };
  explicit Regex(pcre2_real_code_8* code) : code_(code) {}
  std::unique_ptr<pcre2_real_code_8, Free> code_;
  // The search's bounds, with this pattern's step budget.
  std::unique_ptr<pcre2_real_match_context_8, Free> match_;
  std::uint32_t steps_ = kMatchSteps;
};

}  // namespace zerqana::rules
