#include "error/umbrella/error.h"

#include <nlohmann/json.hpp>

#include "error/details.h"

namespace zerqana {

std::uint32_t Error::kind() const noexcept {
  return std::visit([](const auto& e) { return e.code(); }, value_);
}

std::string Error::to_string() const {
  // Messages may quote bytes from outside (paths, answers); the C caller always gets UTF-8.
  return details::text_from_bytes(std::visit([](const auto& e) -> std::string { return e.to_string(); }, value_));
}

std::string Error::details_json() const {
  return details::dump_compact(std::visit([](const auto& e) { return e.details(); }, value_));
}

}  // namespace zerqana
