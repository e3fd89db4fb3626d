// The options reader over the strict JSON reader's value tree.
#include "invoice/validation/options_json.h"

#include <array>

#include "invoice/calendar.h"

namespace zerqana::validation::zatca {
namespace {

using json::Value;
using Type = json::Value::Type;
using Status = Result<void, json::Error>;

// The order here is the field index used everywhere else. Index 0 is evaluated_at and index 1 is
// previous_invoice_hash, an array's element positions map onto it, and set_field branches on index
// 0.
constexpr std::array<std::string_view, 2> kKeys = {"evaluated_at", "previous_invoice_hash"};
constexpr std::string_view kStruct = "struct ZatcaValidationOptions";

// Errors are positioned at the end of the offending value, so an object-level error points past
// the whole object.
json::Error error_at(const Value& where, std::string message) { return json::Error{std::move(message), where.end}; }

json::Error invalid_type(const Value& found, std::string_view expected) {
  return error_at(found, "invalid type: " + found.unexpected() + ", expected " + std::string(expected));
}

// Reads exactly n ASCII digits starting at `at` as a decimal number, for example "2025" gives
// 2025. It returns false if the text is too short or a byte is not a digit; `out` may then hold a
// partial value.
bool digits(std::string_view s, std::size_t at, std::size_t n, int& out) {
  if (at + n > s.size()) return false;
  out = 0;
  for (std::size_t i = at; i < at + n; ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    out = out * 10 + (s[i] - '0');
  }
  return true;
}

Status set_field(std::size_t index, const Value& v, ZatcaValidationOptions& out) {
  // Null leaves the field at its default, the same as omitting the key.
  if (v.is_null()) return {};
  if (index == 0) {
    if (v.type != Type::String) return Err(invalid_type(v, "an RFC 3339 date-time with offset"));
    auto time = parse_rfc3339(v.string);
    if (!time) return Err(error_at(v, "invalid RFC 3339 date-time with offset: \"" + v.string + "\""));
    out.evaluated_at = *time;
    return {};
  }
  if (v.type != Type::String) return Err(invalid_type(v, "a string"));
  out.previous_invoice_hash = v.string;
  return {};
}

}  // namespace

std::optional<OffsetDateTime> parse_rfc3339(std::string_view s) {
  int year, month, day, hour, minute, second;
  // digits checks its own bounds, so the year can be read before the size check. Once size is at
  // least 19, indexes 4 through 18 exist.
  if (!digits(s, 0, 4, year) || s.size() < 19 || s[4] != '-' || !digits(s, 5, 2, month) || s[7] != '-' ||
      !digits(s, 8, 2, day) || (s[10] != 'T' && s[10] != 't') || !digits(s, 11, 2, hour) || s[13] != ':' ||
      !digits(s, 14, 2, minute) || s[16] != ':' || !digits(s, 17, 2, second)) {
    return std::nullopt;
  }
  // Second 60 fails here, which is how a leap second is refused. The date check rejects days such
  // as February 30.
  if (!calendar::is_valid_date(year, month, day) || hour > 23 || minute > 59 || second > 59) return std::nullopt;
  std::size_t at = 19;
  std::uint32_t nanos = 0;
  if (at < s.size() && s[at] == '.') {
    const std::size_t start = ++at;
    while (at < s.size() && s[at] >= '0' && s[at] <= '9') ++at;
    const std::size_t n = at - start;
    if (n == 0 || n > 9) return std::nullopt;
    // Pads the fraction on the right to nine digits: ".5" gives 500000000 and ".123" gives
    // 123000000 nanoseconds.
    for (std::size_t i = 0; i < 9; ++i) nanos = nanos * 10 + (i < n ? static_cast<std::uint32_t>(s[start + i] - '0') : 0);
  }
  int offset = 0;
  // Z or z is accepted only as the last character.
  if (at + 1 == s.size() && (s[at] == 'Z' || s[at] == 'z')) {
    offset = 0;
  } else {
    int oh, om;
    // The offset must be exactly the last six characters. "+03:00" gives 10800 seconds, and
    // "-00:00" gives -1 times 0, which is 0.
    if (at + 6 != s.size() || (s[at] != '+' && s[at] != '-') || !digits(s, at + 1, 2, oh) || s[at + 3] != ':' ||
        !digits(s, at + 4, 2, om) || oh > 23 || om > 59) {
      return std::nullopt;
    }
    offset = (s[at] == '-' ? -1 : 1) * (oh * 3600 + om * 60);
  }
  return OffsetDateTime{year,
                        static_cast<std::uint8_t>(month),
                        static_cast<std::uint8_t>(day),
                        static_cast<std::uint8_t>(hour),
                        static_cast<std::uint8_t>(minute),
                        static_cast<std::uint8_t>(second),
                        nanos,
                        offset};
}

Result<ZatcaValidationOptions, json::Error> decode_validation_options(std::string_view text) {
  ZQ_ASSIGN_OR_RETURN(auto parsed, json::parse(text));
  const Value& v = parsed;
  ZatcaValidationOptions out;
  if (v.type == Type::Object) {
    std::array<bool, kKeys.size()> seen{};
    // Each key is looked up linearly in kKeys. An unknown or repeated key fails before its value
    // is decoded, and members are applied in the order written.
    for (const auto& [key, value] : v.members) {
      std::size_t i = 0;
      while (i < kKeys.size() && kKeys[i] != key) ++i;
      if (i == kKeys.size()) {
        return Err(error_at(v, "unknown field `" + key + "`, expected `evaluated_at` or `previous_invoice_hash`"));
      }
      if (seen[i]) return Err(error_at(v, "duplicate field `" + key + "`"));
      seen[i] = true;
      if (auto st = set_field(i, value, out); !st) return Err(std::move(st).error());
    }
    return out;
  }
  if (v.type == Type::Array) {
    // Elements fill the fields by position. An empty array gives all defaults. The length check
    // comes after the first two elements are decoded, so a type error in either of those is
    // reported first.
    for (std::size_t i = 0; i < v.items.size() && i < kKeys.size(); ++i) {
      if (auto st = set_field(i, v.items[i], out); !st) return Err(std::move(st).error());
    }
    if (v.items.size() > kKeys.size()) {
      return Err(error_at(v, "invalid length " + std::to_string(v.items.size()) + ", expected " +
                                 std::string(kStruct) + " with 2 elements"));
    }
    return out;
  }
  // Strings, numbers, booleans and null at the top level all end here.
  return Err(invalid_type(v, kStruct));
}

}  // namespace zerqana::validation::zatca
