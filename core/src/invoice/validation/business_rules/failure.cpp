/*
 * Turns a failure into its display text by visiting the variant. Kinds that carry data get a fixed
 * prefix followed by their message or capacity name. Kinds without data map to a fixed sentence.
 */
#include "invoice/validation/business_rules/failure.h"

#include <type_traits>

namespace zerqana::rules {

namespace {

// Display texts of the variants without data, and the prefixes of those with data.
constexpr std::string_view kInvalidXmlPrefix = "invalid XML: ";
constexpr std::string_view kUnsupportedXmlPrefix = "unsupported XML: ";
// The payload follows the prefix as given. For example, the digit-limit failure with capacity
// "decimal digits" reads "evaluation capacity exceeded: decimal digits".
constexpr std::string_view kCapacityPrefix = "evaluation capacity exceeded: ";
constexpr std::string_view kInvalidDecimalText = "invalid xs:decimal lexical value";
constexpr std::string_view kDivisionByZeroText = "decimal division by zero";
constexpr std::string_view kInvalidDoubleText = "invalid xs:double lexical value";
constexpr std::string_view kMultipleValuesText =
    "expected zero or one value, found multiple values";
constexpr std::string_view kInvalidBooleanText = "invalid xs:boolean lexical value";
constexpr std::string_view kInvalidRegexText = "invalid XPath regular expression";
constexpr std::string_view kInvalidDateTimeText = "invalid XML Schema date or time";

// Reserving the combined length first means the two appends never reallocate.
std::string joined(std::string_view prefix, std::string_view payload) {
  std::string out;
  out.reserve(prefix.size() + payload.size());
  out.append(prefix);
  out.append(payload);
  return out;
}

}  // namespace

std::string FailureKind::to_string() const {
  return std::visit(
      [](const auto& v) -> std::string {
        using V = std::decay_t<decltype(v)>;
        // The last branch is a plain else, so any alternative not named in an earlier branch gets
        // the date-or-time text.
        if constexpr (std::is_same_v<V, InvalidXml>) return joined(kInvalidXmlPrefix, v.message);
        else if constexpr (std::is_same_v<V, UnsupportedXml>)
          return joined(kUnsupportedXmlPrefix, v.message);
        else if constexpr (std::is_same_v<V, CapacityExceeded>)
          return joined(kCapacityPrefix, v.capacity);
        else if constexpr (std::is_same_v<V, InvalidDecimal>) return std::string(kInvalidDecimalText);
        else if constexpr (std::is_same_v<V, DivisionByZero>) return std::string(kDivisionByZeroText);
        else if constexpr (std::is_same_v<V, InvalidDouble>) return std::string(kInvalidDoubleText);
        else if constexpr (std::is_same_v<V, MultipleValues>) return std::string(kMultipleValuesText);
        else if constexpr (std::is_same_v<V, InvalidBoolean>) return std::string(kInvalidBooleanText);
        else if constexpr (std::is_same_v<V, InvalidRegex>) return std::string(kInvalidRegexText);
        else return std::string(kInvalidDateTimeText);
      },
      value_);
}

}  // namespace zerqana::rules
