// Code and details of config::EnvironmentParseError.
#include "config/environment_error.h"

#include <nlohmann/json.hpp>

#include "error/error_code.h"

namespace zerqana::config {

std::uint32_t EnvironmentParseError::code() const noexcept { return error_code::kInvalidArgument; }

// Gives the library's invalid-argument code, and a details object with "type" fixed to
// "invalid_environment" and "value" holding the refused text as a JSON string.
nlohmann::json EnvironmentParseError::details() const {
  nlohmann::json out = nlohmann::json::object();
  out["type"] = "invalid_environment";
  out["value"] = value;
  return out;
}

}  // namespace zerqana::config
