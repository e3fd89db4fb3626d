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
#include <limits>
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

// What one text may make the reader build. The tree costs over a hundred bytes a value
// whatever the text's size, so a reader of untrusted text bounds the count of values.
struct Limits {
  std::size_t max_values = SIZE_MAX;
};

// Where the reader stood: line from 1, column = bytes read on that line.
struct Position {
  std::size_t line = 0;
  std::size_t column = 0;
  friend bool operator==(const Position&, const Position&) = default;
};

// A reading or decoding failure: a message and, when known, the position. `capacity` marks
// a text refused for its size (a limit of the reader or of a decoder), not for its form.
struct Error {
  std::string message;
  std::optional<Position> position;
  bool capacity = false;

  // "message" or "message at line L column C".
  std::string plain() const;
  // Error("message", line: L, column: C), with 0 for an unknown position.
  std::string debug() const;

  friend bool operator==(const Error&, const Error&) = default;
};

struct Member;

// Texts of a tree are overwritten when it is destroyed, a tree that failed to parse and the
// moved-from values a growing list leaves behind included: answers carry credentials.
class Value {
 public:
  enum class Type : std::uint8_t { Null, Bool, Unsigned, Signed, BigInteger, Float, String, Array, Object };

  Value() = default;
  Value(const Value&) = default;
  Value(Value&&) noexcept = default;
  Value& operator=(const Value&) = default;
  Value& operator=(Value&&) noexcept = default;
  ~Value();

  Type type = Type::Null;
  bool boolean = false;
  std::uint64_t unsigned_value = 0;  // Type::Unsigned: a non-negative integer
  std::int64_t signed_value = 0;     // Type::Signed: a negative integer
  double float_value = 0;            // Type::Float: a number with a fraction or an exponent
  std::string string;                // Type::String: the decoded text; Type::BigInteger: the
                                     // digits (and sign) of an integer outside 64 bits, as written
  std::vector<Value> items;          // Type::Array
  // Type::Object, in document order. A vector may name an element type that is still
  // incomplete (Member needs Value); std::pair<std::string, Value> here could not.
  std::vector<Member> members;
  Position end;                      // position just after the value

  bool is_null() const noexcept { return type == Type::Null; }

  // What was found, as an invalid-type message names it: "null", "boolean `true`",
  // "integer `42`", "floating point `1.5`", "string \"x\"", "sequence", "map".
  std::string unexpected() const;

  // The number as text: integers in their exact decimal digits, whatever their size;
  // other numbers in shortest round-trip form.
  std::string number_text() const;

  // The value as a general JSON value (objects sorted by key; a repeated key keeps its
  // last value), for compact printing. An integer outside 64 bits becomes the nearest
  // double there, or null beyond the range of a double.
  nlohmann::json to_json() const;
};

struct Member {
  Member() = default;
  Member(std::string n, Value v) noexcept : name(std::move(n)), value(std::move(v)) {}
  Member(const Member&) = default;
  Member(Member&&) noexcept = default;
  Member& operator=(const Member&) = default;
  Member& operator=(Member&&) noexcept = default;
  ~Member();

  std::string name;
  Value value;
};

// Reads the whole text as one JSON value. A text with more values than `limits` allow fails
// with "more than N JSON values" (a capacity error).
Result<Value, Error> parse(std::string_view text, const Limits& limits = {});

}  // namespace zerqana::json
