// FailureKind: why the evaluation of a business rule cannot be finished.
//
// Every operation of the rule engine answers with its value or with a FailureKind: a value
// that is not of its XML Schema type, an exhausted capacity, a document that is not an
// invoice. A FailureKind is not a rule finding. A rule that does not hold makes a finding;
// a FailureKind ends the whole rule run.
//
// The variants are small structs held in one std::variant, in this fixed order (the index
// is part of the contract, callers derive codes from it):
//   0 InvalidXml{message}        "invalid XML: {}"
//   1 UnsupportedXml{message}    "unsupported XML: {}"
//   2 CapacityExceeded{capacity} "evaluation capacity exceeded: {}"
//   3 InvalidDecimal             "invalid xs:decimal lexical value"
//   4 DivisionByZero             "decimal division by zero"
//   5 InvalidDouble              "invalid xs:double lexical value"
//   6 MultipleValues             "expected zero or one value, found multiple values"
//   7 InvalidBoolean             "invalid xs:boolean lexical value"
//   8 InvalidRegex               "invalid XPath regular expression"
//   9 InvalidDateTime            "invalid XML Schema date or time"
//
// A capacity is named by a static text, one of the names in `capacity::kNames`; the
// failure keeps only a view of it, so copies never allocate for it. `RuleResult<T>` is
// the value-or-FailureKind answer of every rule-engine operation.
//
// Thread safety: a plain value; copies are independent.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

#include "error/variant_error.h"
#include "result.h"

namespace zerqana::rules {

// The names of every bounded resource of a rule evaluation. A CapacityExceeded failure
// carries one of these (views of static storage, so they outlive every failure).
namespace capacity {
// Raised by the rule run.
inline constexpr std::string_view kFindings = "findings";
inline constexpr std::string_view kFindingBytes = "finding bytes";
// Raised by the element view when it keeps more text than allowed.
inline constexpr std::string_view kXmlRetainedBytes = "XML retained bytes";
// Raised by exact decimals (parse and every operation with a digit limit).
inline constexpr std::string_view kDecimalDigits = "decimal digits";
// Raised by the date rules for a year outside the supported calendar range.
inline constexpr std::string_view kDateYear = "date year";
// Raised by the regular-expression match cache.
inline constexpr std::string_view kRegexPatterns = "regex patterns";
inline constexpr std::string_view kRegexBytes = "regex bytes";
inline constexpr std::string_view kRegexDepth = "regex depth";
inline constexpr std::string_view kRegexCompiledBytes = "regex compiled bytes";
inline constexpr std::string_view kRegexExecution = "regex execution";
// The XML loader's limits, passed on unchanged by the element view.
inline constexpr std::string_view kXmlInputBytes = "XML input bytes";
inline constexpr std::string_view kXmlNodes = "XML nodes";
inline constexpr std::string_view kXmlDepth = "XML depth";
inline constexpr std::string_view kXmlDomNodes = "XML DOM nodes";

inline constexpr std::array<std::string_view, 14> kNames = {
    kFindings,      kFindingBytes,  kXmlRetainedBytes,   kDecimalDigits,  kDateYear,
    kRegexPatterns, kRegexBytes,    kRegexDepth,         kRegexCompiledBytes,
    kRegexExecution, kXmlInputBytes, kXmlNodes,          kXmlDepth,       kXmlDomNodes};

// The static name equal to `name`, or nothing when `name` is no capacity of the rule
// engine. Lets a caller that holds a limit name in a string (a loader error, say) turn it
// into the static text a CapacityExceeded failure keeps.
constexpr std::optional<std::string_view> find(std::string_view name) noexcept {
  for (std::string_view known : kNames) {
    if (known == name) return known;
  }
  return std::nullopt;
}
}  // namespace capacity

struct FailureKindRecords {
  struct InvalidXml {
    std::string message;
    friend bool operator==(const InvalidXml&, const InvalidXml&) = default;
  };
  struct UnsupportedXml {
    std::string message;
    friend bool operator==(const UnsupportedXml&, const UnsupportedXml&) = default;
  };
  struct CapacityExceeded {
    std::string_view capacity;  // static text, see capacity::kNames
    friend bool operator==(const CapacityExceeded&, const CapacityExceeded&) = default;
  };
  struct InvalidDecimal {
    friend bool operator==(const InvalidDecimal&, const InvalidDecimal&) = default;
  };
  struct DivisionByZero {
    friend bool operator==(const DivisionByZero&, const DivisionByZero&) = default;
  };
  struct InvalidDouble {
    friend bool operator==(const InvalidDouble&, const InvalidDouble&) = default;
  };
  struct MultipleValues {
    friend bool operator==(const MultipleValues&, const MultipleValues&) = default;
  };
  struct InvalidBoolean {
    friend bool operator==(const InvalidBoolean&, const InvalidBoolean&) = default;
  };
  struct InvalidRegex {
    friend bool operator==(const InvalidRegex&, const InvalidRegex&) = default;
  };
  struct InvalidDateTime {
    friend bool operator==(const InvalidDateTime&, const InvalidDateTime&) = default;
  };

  using Value = std::variant<InvalidXml, UnsupportedXml, CapacityExceeded, InvalidDecimal,
                             DivisionByZero, InvalidDouble, MultipleValues, InvalidBoolean,
                             InvalidRegex, InvalidDateTime>;
};

// Made implicitly from every record, so `return Err(FailureKind::InvalidDecimal{})` reads
// well; `index()` is the record's position in the list above (0 InvalidXml ... 9
// InvalidDateTime).
class FailureKind : public VariantError<FailureKindRecords> {
 public:
  using VariantError::VariantError;
  using Variant = Value;

  // The display text of the table above.
  std::string to_string() const;
};

static_assert(std::variant_size_v<FailureKind::Variant> == 10);
static_assert(std::is_same_v<std::variant_alternative_t<2, FailureKind::Variant>,
                             FailureKind::CapacityExceeded>);
static_assert(std::is_same_v<std::variant_alternative_t<9, FailureKind::Variant>,
                             FailureKind::InvalidDateTime>);

// The answer of every rule-engine operation: its value, or why evaluation cannot go on.
template <class T>
using RuleResult = Result<T, FailureKind>;

}  // namespace zerqana::rules
