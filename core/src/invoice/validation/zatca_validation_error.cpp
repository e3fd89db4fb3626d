// Code and details of validation::ZatcaValidationError.
#include "invoice/validation/zatca_validation_error.h"

#include <array>

#include <nlohmann/json.hpp>

#include "error/error_code.h"

namespace zerqana::validation {
namespace {

// C code by failure kind.
constexpr std::array<std::uint32_t, 7> kKindCodes = {
    error_code::kXmlFailure,        // invalid_xml
    error_code::kInvalidArgument,   // unsupported_xml
    error_code::kInvalidArgument,   // capacity_exceeded
    error_code::kInvalidArgument,   // invalid_context
    error_code::kValidationFailed,  // rule_evaluation
    error_code::kParseFailure,      // schema
    error_code::kCryptoFailure,     // integrity
};
static_assert(kKindCodes.size() == kZatcaValidationErrorKindWords.size());

}  // namespace

nlohmann::json ZatcaValidationError::details() const {
  nlohmann::json out = nlohmann::json::object();
  out["assertion_site"] = assertion_site ? nlohmann::json(*assertion_site) : nlohmann::json(nullptr);
  nlohmann::json entry = nlohmann::json::object();
  entry["message"] = message;
  nlohmann::json list = nlohmann::json::array();
  list.push_back(std::move(entry));
  out["diagnostics"] = std::move(list);
  out["kind"] = kind_word(kind);
  out["location"] = location ? location->get() : nlohmann::json(nullptr);
  out["report"] = report.get();
  out["stage"] = stage ? nlohmann::json(*stage) : nlohmann::json(nullptr);
  out["type"] = "zatca_validation_execution";
  return out;
}

std::uint32_t ZatcaValidationError::code() const noexcept {
  const auto i = static_cast<std::size_t>(kind);
  // A kind outside the table can only come from a bad cast; report it as a rule failure.
  return i < kKindCodes.size() ? kKindCodes[i] : error_code::kValidationFailed;
}

}  // namespace zerqana::validation
