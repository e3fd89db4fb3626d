#include "invoice/validation/business_rules/regex.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <algorithm>
#include <stdexcept>
#include <string>

namespace zerqana::rules {

namespace {

// Makes the search one anchored match: the lazy prefix tries every start position in
// turn inside that match, so the step budget covers them all. (Left to itself the engine
// restarts its budget at every start position, and a 4,096-byte value multiplies it.)
// The pattern goes into a group of its own, so that its alternatives all follow the
// prefix and a quantifier at its start has nothing to repeat.
constexpr std::string_view kSearchPrefix = "(?s:.)*?(?:";
constexpr std::string_view kSearchSuffix = ")";

struct Contexts {
  pcre2_compile_context* compile = nullptr;
  pcre2_match_context* match = nullptr;
};

// Built once per process and only read afterwards.
const Contexts& contexts() {
  static const Contexts shared = [] {
    Contexts c;
    c.compile = pcre2_compile_context_create(nullptr);
    c.match = pcre2_match_context_create(nullptr);
    if (c.compile == nullptr || c.match == nullptr) throw std::bad_alloc();
    pcre2_set_parens_nest_limit(c.compile, Regex::kParensNestLimit);
    pcre2_set_match_limit(c.match, Regex::kMatchSteps);
    pcre2_set_depth_limit(c.match, Regex::kMatchDepth);
    pcre2_set_heap_limit(c.match, Regex::kMatchHeapKib);
    return c;
  }();
  return shared;
}

FailureKind compile_failure(int code) {
  switch (code) {
    case PCRE2_ERROR_PARENTHESES_NEST_TOO_DEEP:
      return FailureKind::CapacityExceeded{capacity::kRegexDepth};
    case PCRE2_ERROR_PATTERN_TOO_LARGE:
    case PCRE2_ERROR_QUANTIFIER_TOO_BIG:
      return FailureKind::CapacityExceeded{capacity::kRegexCompiledBytes};
    case PCRE2_ERROR_HEAP_FAILED:
      throw std::bad_alloc();
    default:
      return FailureKind::InvalidRegex{};
  }
}

}  // namespace

void Regex::Free::operator()(pcre2_real_code_8* code) const noexcept { pcre2_code_free(code); }
void Regex::Free::operator()(pcre2_real_match_context_8* context) const noexcept { pcre2_match_context_free(context); }

RuleResult<Regex> Regex::compile(std::string_view pattern, std::uint64_t step_cost) {
  std::string text;
  text.reserve(kSearchPrefix.size() + pattern.size() + kSearchSuffix.size());
  text += kSearchPrefix;
  text += pattern;
  text += kSearchSuffix;
  int error = 0;
  PCRE2_SIZE offset = 0;
  pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(),
                                   PCRE2_UTF | PCRE2_NEVER_BACKSLASH_C | PCRE2_NO_AUTO_POSSESS, &error, &offset,
                                   contexts().compile);
  if (code == nullptr) return Err(compile_failure(error));
  Regex regex(code);
  std::size_t size = 0;
  pcre2_pattern_info(code, PCRE2_INFO_SIZE, &size);
  if (size > kMaxCompiledBytes) return Err(FailureKind::CapacityExceeded{capacity::kRegexCompiledBytes});
  std::size_t frame = 0;
  pcre2_pattern_info(code, PCRE2_INFO_FRAMESIZE, &frame);
  if (frame > 0 && kMatchFrameBytes / frame < regex.steps_) {
    regex.steps_ = static_cast<std::uint32_t>(std::max<std::uint64_t>(1, kMatchFrameBytes / frame));
  }
  if (step_cost > 1 && kMatchWork / step_cost < regex.steps_) {
    regex.steps_ = static_cast<std::uint32_t>(std::max<std::uint64_t>(1, kMatchWork / step_cost));
  }
  regex.match_.reset(pcre2_match_context_copy(contexts().match));
  if (!regex.match_) throw std::bad_alloc();
  pcre2_set_match_limit(regex.match_.get(), regex.steps_);
  return regex;
}

Regex::Scratch::Scratch() noexcept = default;
Regex::Scratch::~Scratch() { pcre2_match_data_free(data_); }

RuleResult<bool> Regex::search(std::string_view value) const {
  Scratch scratch;
  return search(value, scratch);
}

RuleResult<bool> Regex::search(std::string_view value, Scratch& scratch) const {
  // One pair of offsets is all the answer needs; the engine keeps its frames in the
  // match data, which the scratch keeps between searches.
  if (scratch.data_ == nullptr) {
    scratch.data_ = pcre2_match_data_create(1, nullptr);
    if (scratch.data_ == nullptr) throw std::bad_alloc();
  }
  static constexpr char kEmpty[] = "";
  const char* subject = value.empty() ? kEmpty : value.data();
  const int rc = pcre2_match(code_.get(), reinterpret_cast<PCRE2_SPTR>(subject), value.size(), 0,
                             PCRE2_ANCHORED, scratch.data_, match_.get());
  if (rc >= 0) return true;
  switch (rc) {
    case PCRE2_ERROR_NOMATCH:
      return false;
    case PCRE2_ERROR_MATCHLIMIT:
    case PCRE2_ERROR_DEPTHLIMIT:
    case PCRE2_ERROR_HEAPLIMIT:
      return Err(FailureKind::CapacityExceeded{capacity::kRegexExecution});
    case PCRE2_ERROR_NOMEMORY:
      throw std::bad_alloc();
    default:
      throw std::logic_error("regular-expression search failed: code " + std::to_string(rc));
  }
}

}  // namespace zerqana::rules
