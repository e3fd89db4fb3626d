/*
 * Gives Error its code, text and details by visiting the wrapped value and calling the faces
 * overload or to_string of the type it holds. It also supplies the faces for the environment and
 * decimal errors. A type added to the variant needs matching overloads, or these visits do not
 * compile.
 */
#include "error/error.h"

#include "error/details.h"
#include "error/faces.h"

namespace zerqana {
namespace faces {

std::uint32_t code(const config::EnvironmentParseError&) noexcept { return error_code::kInvalidArgument; }

nlohmann::json details(const config::EnvironmentParseError& e) {
  nlohmann::json out = nlohmann::json::object();
  out["type"] = "invalid_environment";
  // Only the rejected value is kept.
  out["value"] = e.value;
  return out;
}

std::uint32_t code(DecimalError) noexcept { return error_code::kInvalidArgument; }

nlohmann::json details(DecimalError e) { return details::decimal_details(e); }

}  // namespace faces

std::uint32_t Error::kind() const noexcept {
  return std::visit([](const auto& e) { return faces::code(e); }, value_);
}

std::string Error::to_string() const {
  // Messages may quote bytes from outside (paths, answers); the C caller always gets UTF-8.
  return details::text_from_bytes(std::visit([](const auto& e) -> std::string { return e.to_string(); }, value_));
}

std::string Error::details_json() const {
  return details::dump_compact(std::visit([](const auto& e) { return faces::details(e); }, value_));
}

}  // namespace zerqana
