/*
 * Holds a JSON value behind a unique_ptr and stores nothing for null, so a copy allocates only
 * when there is content, and get always returns a reference.
 */
#include "error/json_value.h"

#include <nlohmann/json.hpp>

namespace zerqana {
namespace {

std::unique_ptr<nlohmann::json> copy_of(const nlohmann::json& value) {
  // A null source yields an empty pointer, keeping the rule that value_ is empty exactly when the
  // value is null.
  return value.is_null() ? nullptr : std::make_unique<nlohmann::json>(value);
}

}  // namespace

JsonValue::JsonValue() noexcept = default;
JsonValue::JsonValue(nlohmann::json value)
    : value_(value.is_null() ? nullptr : std::make_unique<nlohmann::json>(std::move(value))) {}
JsonValue::JsonValue(const JsonValue& other) : value_(copy_of(other.get())) {}
JsonValue::JsonValue(JsonValue&& other) noexcept = default;
JsonValue& JsonValue::operator=(const JsonValue& other) {
  if (this != &other) value_ = copy_of(other.get());
  return *this;
}
JsonValue& JsonValue::operator=(JsonValue&& other) noexcept = default;
JsonValue::~JsonValue() = default;

const nlohmann::json& JsonValue::get() const noexcept {
  // Kept for the process: a host's exit handler may still call in after static
  // destruction has begun.
  static const nlohmann::json& kNull = *new const nlohmann::json();
  // Default, moved-from and null-built values all read as this one shared null, so any two of them
  // compare equal.
  return value_ ? *value_ : kNull;
}

bool operator==(const JsonValue& a, const JsonValue& b) { return a.get() == b.get(); }

}  // namespace zerqana
