// A strict JSON reader, shared by the modules that decode JSON into records of their own
// (the API client's answers, validation options).
//
// Record decoders need more than a general-purpose parser gives: every member of an object
// in document order (duplicate keys are an error only for keys a record knows), the exact
// kind of every number, a nesting limit, and line and column positions in error texts.
// `parse` reads a whole text (RFC 8259; only JSON white space may follow the value) into a
// `Value` tree that keeps all of this.
//
// Strings must be valid UTF-8 after escapes are resolved (lone surrogate escapes and
// invalid bytes are refused), so a text read from raw bytes is checked as well.
//
// Thread safety: pure functions over plain values.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "result.h"

namespace zerqana::json {

// Arrays and objects may nest at most this many levels minus one: a value at this depth
// (the outermost array or object counting as one) is refused.
inline constexpr std::size_t kMaxDepth = 128;

// Where the reader stood: line from 1, column = bytes read on that line.
struct Position {
  std::size_t line = 0;
  std::size_t column = 0;
  friend bool operator==(const Position&, const Position&) = default;
};

// A reading or decoding failure: a message and, when known, the position.
struct Error {
  std::string message;
  std::optional<Position> position;

  // "message" or "message at line L column C".
  std::string plain() const;
  // Error("message", line: L, column: C), with 0 for an unknown position.
  std::string debug() const;

  friend bool operator==(const Error&, const Error&) = default;
};

class Value {
 public:
  enum class Type : std::uint8_t { Null, Bool, Unsigned, Signed, Float, String, Array, Object };

  Type type = Type::Null;
  bool boolean = false;
  std::uint64_t unsigned_value = 0;  // Type::Unsigned: a non-negative integer
  std::int64_t signed_value = 0;     // Type::Signed: a negative integer
  double float_value = 0;            // Type::Float: a fraction, exponent or out-of-range integer
  std::string string;                // Type::String: the decoded text
  std::vector<Value> items;          // Type::Array
  std::vector<std::pair<std::string, Value>> members;  // Type::Object, in document order
  Position end;                      // position just after the value

  bool is_null() const noexcept { return type == Type::Null; }

  // What was found, as an invalid-type message names it: "null", "boolean `true`",
  // "integer `42`", "floating point `1.5`", "string \"x\"", "sequence", "map".
  std::string unexpected() const;

  // The number as text: integers in decimal digits, fractions in shortest round-trip form.
  std::string number_text() const;

  // The value as a general JSON value (objects sorted by key; a repeated key keeps its
  // last value), for compact printing.
  nlohmann::json to_json() const;
};

// Reads the whole text as one JSON value.
Result<Value, Error> parse(std::string_view text);

}  // namespace zerqana::json
