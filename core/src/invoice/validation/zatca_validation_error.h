// ZatcaValidationError: a staged validation run that could not be evaluated to its end.
//
// It carries the message (also its display text), the rule id being evaluated when a
// rule stage failed, the location of the failure, the partial report gathered so far,
// the failure kind and the failed stage. The kind decides the C code (`code`):
// invalid_xml 4, unsupported_xml 1, capacity_exceeded 1, invalid_context
// 1, rule_evaluation 2, schema 3, integrity 5. `details` gives the JSON details value
// with type "zatca_validation_execution".
//
// The location and the report are held in their JSON value form (a location is its
// one-member object such as {"x_path":…}; the report is the staged report's value form
// with all its keys), and the stage as its word ("xsd", "cen", "ksa", "signature", "qr",
// "previous_invoice_hash"), so that this error does not depend on the report types.
//
// Thread safety: plain values.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "error/json_value.h"

namespace zerqana::validation {

enum class ZatcaValidationErrorKind : std::uint8_t {
  InvalidXml = 0,        // not well-formed XML
  UnsupportedXml = 1,    // well-formed but refused, or no UBL Invoice or CreditNote root
  CapacityExceeded = 2,  // an evaluation capacity ran out
  InvalidContext = 3,    // invalid options
  RuleEvaluation = 4,    // a rule cannot be evaluated for another reason
  Schema = 5,            // the schema stage cannot run
  Integrity = 6,         // a signature, QR or previous-invoice-hash check cannot be evaluated
};

inline constexpr std::array<std::string_view, 7> kZatcaValidationErrorKindWords = {
    "invalid_xml", "unsupported_xml", "capacity_exceeded", "invalid_context",
    "rule_evaluation", "schema", "integrity"};

// The details word of a kind ("invalid_xml", ...).
constexpr std::string_view kind_word(ZatcaValidationErrorKind kind) noexcept {
  const auto i = static_cast<std::size_t>(kind);
  return i < kZatcaValidationErrorKindWords.size() ? kZatcaValidationErrorKindWords[i]
                                                   : std::string_view("rule_evaluation");
}

struct ZatcaValidationError {
  std::string message;
  std::optional<std::string> assertion_site;   // the rule id, when a rule stage failed
  std::optional<JsonValue> location;           // e.g. {"x_path":"/Invoice/…"}
  JsonValue report;                            // the partial report, value form
  ZatcaValidationErrorKind kind = ZatcaValidationErrorKind::RuleEvaluation;
  std::optional<std::string> stage;            // the failed stage's word

  // Display text: the message, unchanged.
  const std::string& to_string() const noexcept { return message; }
  std::uint32_t code() const noexcept;

  // {"assertion_site","diagnostics":[{"message"}],"kind","location","report","stage",
  //  "type":"zatca_validation_execution"}, absent values as null. Never fails.
  nlohmann::json details() const;

  friend bool operator==(const ZatcaValidationError&, const ZatcaValidationError&) = default;
};

}  // namespace zerqana::validation
