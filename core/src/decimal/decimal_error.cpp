// Code and details of DecimalError.
#include <nlohmann/json.hpp>

#include "decimal/decimal.h"
#include "error/error_code.h"

namespace zerqana {

// Both kinds share one code; only details() tells them apart.
std::uint32_t DecimalError::code() const noexcept { return error_code::kInvalidArgument; }

nlohmann::json DecimalError::details() const {
  nlohmann::json out = nlohmann::json::object();
  // Any kind other than InvalidNotation is reported as out of range.
  out["type"] = kind_ == InvalidNotation ? "invalid_decimal" : "decimal_out_of_range";
  return out;
}

}  // namespace zerqana
