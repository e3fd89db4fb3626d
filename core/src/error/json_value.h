// JsonValue: a JSON value that an error record carries (an answer of the authority, a
// partial validation report), held so that error headers need only <nlohmann/json_fwd.hpp>.
//
// It converts from and to nlohmann::json and compares by value; a default JsonValue is
// null. Whoever reads or builds the value includes the whole JSON header.
//
// Thread safety: a plain value.
#pragma once

#include <memory>

#include <nlohmann/json_fwd.hpp>

namespace zerqana {

class JsonValue {
 public:
  JsonValue() noexcept;
  JsonValue(nlohmann::json value);  // NOLINT: implicit by design
  JsonValue(const JsonValue& other);
  JsonValue(JsonValue&& other) noexcept;
  JsonValue& operator=(const JsonValue& other);
  JsonValue& operator=(JsonValue&& other) noexcept;
  ~JsonValue();

  const nlohmann::json& get() const noexcept;
  operator const nlohmann::json&() const noexcept { return get(); }  // NOLINT: implicit by design

  friend bool operator==(const JsonValue& a, const JsonValue& b);

 private:
  // Empty for null (a default or moved-from value).
  std::unique_ptr<nlohmann::json> value_;
};

}  // namespace zerqana
