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
//   compiled program above kMaxCompiledBytes, or a
//   counted repetition above the engine's maximum        CapacityExceeded "regex compiled bytes"
//   any other compile error                              InvalidRegex
//   more than kMatchSteps backtracking steps, nesting
//   deeper than kMatchDepth or kMatchHeapKib of frames   CapacityExceeded "regex execution"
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

namespace zerqana::rules {

class Regex {
 public:
  // Backtracking steps one search may take.
  static constexpr std::uint32_t kMatchSteps = 100'000;
  // Nested backtracking points of one search (the engine's default is 10,000,000).
  static constexpr std::uint32_t kMatchDepth = 25'000;
  // Heap for the backtracking frames of one search, in KiB (default 20,000,000).
  static constexpr std::uint32_t kMatchHeapKib = 16'384;
  // Room for 128 open groups, each holding a character class with 127 nested
  // subtractions (two parentheses per level), and the search prefix.
  static constexpr std::uint32_t kParensNestLimit = 128 + 2 * 128 + 8;
  static constexpr std::size_t kMaxCompiledBytes = 0x40000;

  static RuleResult<Regex> compile(std::string_view pattern);

  // Whether the pattern matches anywhere in `value`.
  RuleResult<bool> search(std::string_view value) const;

 private:
  struct Free {
    void operator()(pcre2_real_code_8* code) const noexcept;
  };
  explicit Regex(pcre2_real_code_8* code) : code_(code) {}
  std::unique_ptr<pcre2_real_code_8, Free> code_;
};

}  // namespace zerqana::rules
