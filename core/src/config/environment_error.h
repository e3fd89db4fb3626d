// EnvironmentParseError: an environment name that names none of the authority's target
// environments. It holds the refused text; its display text is "invalid environment
// type: {}". The umbrella Error wraps it with code 1 and the details
// {"type":"invalid_environment","value":text}. (The C interface takes environments as
// numbers and refuses bad ones itself, so nothing in the library makes this error today.)
//
// Thread safety: a plain value.
#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace zerqana::config {

struct EnvironmentParseError {
  std::string value;

  std::string to_string() const { return "invalid environment type: " + value; }
  std::uint32_t code() const noexcept;
  nlohmann::json details() const;

  friend bool operator==(const EnvironmentParseError&, const EnvironmentParseError&) = default;
};

}  // namespace zerqana::config
