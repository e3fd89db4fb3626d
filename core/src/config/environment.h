// The authority's three target environments.
//
// An environment selects the certificate template name written into a certificate signing
// request and the base path of the authority's API. Values above 2 are invalid wherever an
// environment is accepted.
//
// Thread safety: constant data and pure functions.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace zerqana::config {

enum class Environment : std::uint8_t {
  DeveloperPortal = 0,
  Simulation = 1,
  Core = 2,
};

// The C interface's message for a number that names no environment.
inline constexpr std::string_view kInvalidEnvironmentMessage = "invalid environment";

// Environment for a number from the C interface; absent above 2.
constexpr std::optional<Environment> environment_from_u8(std::uint8_t value) {
  if (value > 2) return std::nullopt;
  return static_cast<Environment>(value);
}

// Certificate template name carried by a certificate signing request.
constexpr std::string_view certificate_template_name(Environment env) {
  switch (env) {
    case Environment::DeveloperPortal: return "TSTZATCA-Code-Signing";
    case Environment::Simulation: return "PREZATCA-Code-Signing";
    case Environment::Core: return "ZATCA-Code-Signing";
  }
  return {};
}

// Path of the environment below the authority's gateway base URL.
constexpr std::string_view api_base_path(Environment env) {
  switch (env) {
    case Environment::DeveloperPortal: return "/e-invoicing/developer-portal/";
    case Environment::Simulation: return "/e-invoicing/simulation/";
    case Environment::Core: return "/e-invoicing/core/";
  }
  return {};
}

static_assert(certificate_template_name(Environment::Simulation) == "PREZATCA-Code-Signing");
static_assert(api_base_path(Environment::DeveloperPortal) == "/e-invoicing/developer-portal/");
static_assert(!environment_from_u8(3).has_value());

}  // namespace zerqana::config
