// libFuzzer target: XSD pattern translation, compilation and search under the bounds.
//
// The input is a pattern, a NUL byte and a value (the value must be UTF-8, as every text
// of a loaded document is). Besides not crashing, not leaking and staying within the
// time limit, it checks the promises of the match cache: a pattern the translator refuses
// is refused by the cache too; every failure is an invalid pattern or one of the regex
// capacities; asking again gives the same answer.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string_view>

#include "invoice/validation/business_rules/patterns.h"
#include "invoice/validation/business_rules/regex.h"
#include "utf8.h"

using namespace zerqana;
using namespace zerqana::rules;

namespace {

void require(bool condition, const char* what) {
  if (!condition) throw std::logic_error(what);
}

bool is_regex_failure(const FailureKind& failure) {
  if (failure.is<FailureKind::InvalidRegex>()) return true;
  const auto* capacity = failure.get_if<FailureKind::CapacityExceeded>();
  return capacity != nullptr &&
         (capacity->capacity == capacity::kRegexBytes || capacity->capacity == capacity::kRegexDepth ||
          capacity->capacity == capacity::kRegexCompiledBytes || capacity->capacity == capacity::kRegexExecution);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t nul = input.find('\0');
  const std::string_view pattern = input.substr(0, nul);
  const std::string_view value = nul == std::string_view::npos ? std::string_view() : input.substr(nul + 1);
  if (!is_valid_utf8(value)) return 0;

  const auto translated = patterns::translate(pattern);
  if (translated) {
    const auto regex = Regex::compile(*translated);
    if (regex) {
      const auto found = regex->search(value);
      require(found || is_regex_failure(found.error()), "search failed outside the regex failures");
    } else {
      require(is_regex_failure(regex.error()), "compile failed outside the regex failures");
    }
  } else {
    require(is_regex_failure(translated.error()), "translation failed outside the regex failures");
  }

  MatchCache cache;
  const auto first = cache.matches(value, pattern);
  const auto again = cache.matches(value, pattern);
  require(first.ok() == again.ok(), "a cached answer changed");
  require(first.ok() ? *first == *again : first.error() == again.error(), "a cached answer changed");
  if (!first) require(is_regex_failure(first.error()), "match failed outside the regex failures");
  if (!translated && pattern.size() <= patterns::kMaxPatternBytes && value.size() <= patterns::kMaxValueBytes) {
    require(!first.ok() && first.error() == translated.error(), "a refused pattern matched");
  }
  return 0;
}
