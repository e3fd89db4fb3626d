// Recursive-descent JSON reader; recursion is bounded by kMaxDepth.
#include "json/reader.h"

#include "utf8.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <system_error>

namespace zerqana::json {

namespace {
// Overwrites the whole buffer of a text, in a way the optimiser keeps.
void wipe(std::string& text) noexcept { explicit_bzero(text.data(), text.capacity()); }
}  // namespace

// Zeroes the whole string buffer, capacity included, when a value is destroyed, so decoded text
// such as a credential does not stay behind in freed memory.
Value::~Value() { wipe(string); }
Member::~Member() { wipe(name); }

std::string Error::plain() const {
  if (!position) return message;
  return message + " at line " + std::to_string(position->line) + " column " + std::to_string(position->column);
}

// A quote or backslash in the message gets a backslash before it so the quoted literal stays
// unambiguous; a missing position prints the line and column of a default-built Position.
std::string Error::debug() const {
  std::string out = "Error(\"";
  for (char c : message) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  const Position p = position.value_or(Position{});
  return out + "\", line: " + std::to_string(p.line) + ", column: " + std::to_string(p.column) + ")";
}

// Short description of the value's kind and, for scalars, its text; all three integer kinds read
// as "integer", and strings show their decoded content without escaping.
std::string Value::unexpected() const {
  switch (type) {
    case Type::Null: return "null";
    case Type::Bool: return boolean ? "boolean `true`" : "boolean `false`";
    case Type::Unsigned:
    case Type::Signed:
    case Type::BigInteger: return "integer `" + number_text() + "`";
    case Type::Float: return "floating point `" + number_text() + "`";
    case Type::String: return "string \"" + string + "\"";
    case Type::Array: return "sequence";
    case Type::Object: return "map";
  }
  return "value";
}

// Integers print exactly, a BigInteger from its kept digits. A float prints in the shortest form
// to_chars gives: 3.0 comes out as "3" and then gets ".0" to read "3.0", while 1e20 prints "1e+20"
// and is left as it is.
std::string Value::number_text() const {
  switch (type) {
    case Type::Unsigned: return std::to_string(unsigned_value);
    case Type::Signed: return std::to_string(signed_value);
    case Type::BigInteger: return string;
    case Type::Float: {
      char buf[64];
      auto [written_end, ec] = std::to_chars(buf, buf + sizeof buf, float_value);
      std::string text(buf, ec == std::errc() ? written_end : buf);
      // A float that prints like an integer keeps a fraction so that it reads as a float.
      if (std::isfinite(float_value) && text.find_first_of(".eE") == std::string::npos) text += ".0";
      return text;
    }
    default: return {};
  }
}

// An object with duplicate member names keeps only the last value for each name, because
// operator[] overwrites the earlier entry.
nlohmann::json Value::to_json() const {
  switch (type) {
    case Type::Null: return nullptr;
    case Type::Bool: return boolean;
    case Type::Unsigned: return unsigned_value;
    case Type::Signed: return signed_value;
    case Type::BigInteger: {
      double d = 0;
      // A BigInteger inside a double's range rounds to the nearest double, so here, unlike in the
      // Value itself, its exact digits are lost.
      const auto [last, ec] = std::from_chars(string.data(), string.data() + string.size(), d);
      if (ec != std::errc()) return nullptr;  // beyond the range of a double
      return d;
    }
    case Type::Float: return float_value;
    case Type::String: return string;
    case Type::Array: {
      nlohmann::json out = nlohmann::json::array();
      for (const Value& item : items) out.push_back(item.to_json());
      return out;
    }
    case Type::Object: {
      nlohmann::json out = nlohmann::json::object();
      for (const auto& [name, value] : members) out[name] = value.to_json();
      return out;
    }
  }
  return nullptr;
}

namespace {

// Whether a well-formed JSON number with a non-zero digit is below one in magnitude: the
// power of ten of its first significant digit, exponent included, is negative.
bool below_one(std::string_view number) {
  if (number.front() == '-') number.remove_prefix(1);
  const std::size_t e = number.find_first_of("eE");
  const std::string_view mantissa = number.substr(0, e);
  const std::size_t point = mantissa.find('.');
  const std::string_view whole = mantissa.substr(0, point);
  const std::string_view fraction = point == std::string_view::npos ? std::string_view() : mantissa.substr(point + 1);
  // The digits are at most the text's length, so these stay far inside 64 bits.
  std::int64_t power = 0;
  // Example "12.5e-3": the whole part "12" gives power 1, and the exponent -3 makes it -2, so the
  // number is below one. Example "0.005": no non-zero whole digit, and the first non-zero fraction
  // digit sits at index 2, so power is -3.
  if (const std::size_t first = whole.find_first_not_of('0'); first != std::string_view::npos) {
    power = static_cast<std::int64_t>(whole.size() - first) - 1;
  } else {
    power = -static_cast<std::int64_t>(fraction.find_first_not_of('0')) - 1;
  }
  if (e == std::string_view::npos) return power < 0;
  std::string_view exponent = number.substr(e + 1);
  const bool negative = exponent.front() == '-';
  if (exponent.front() == '-' || exponent.front() == '+') exponent.remove_prefix(1);
  // An exponent beyond any count of digits decides alone.
  constexpr std::int64_t kDecisive = std::int64_t{1} << 40;
  std::int64_t value = 0;
  for (char c : exponent) {
    // Saturating at kDecisive keeps value * 10 from overflowing on an exponent written with
    // thousands of digits.
    value = std::min(kDecisive, value * 10 + (c - '0'));
  }
  return power + (negative ? -value : value) < 0;
}

// A single-pass cursor over the text. pos_ is the byte offset, and line_ and column_ follow it for
// messages. Each parse method starts at the first byte of its construct and leaves pos_ just past
// what it read.
class Reader {
 public:
  Reader(std::string_view text, const Limits& limits) : text_(text), limits_(limits) {}

  Result<Value, Error> document() {
    skip_ws();
    Value value;
    if (auto st = parse_value(value, 0); !st) return Err(std::move(st).error());
    skip_ws();
    if (pos_ < text_.size()) {
      advance();
      return fail("trailing characters");
    }
    return value;
  }

 private:
  using Status = Result<void, Error>;

  // Out of line, so that the recursive parse keeps small frames: the options text is read
  // on the caller's stack, nested up to kMaxDepth levels.
  [[gnu::noinline, gnu::cold]] Err<Error> fail(const char* message) const {
    // The position is the cursor after the caller's advance, which for most errors is the column
    // of the byte that caused it.
    return Err(Error{std::string(message), Position{line_, column_}});
  }
  // The error is marked as a capacity error, set apart from syntax errors by its flag.
  [[gnu::noinline, gnu::cold]] Err<Error> too_many_values() const {
    Error error{"more than " + std::to_string(limits_.max_values) + " JSON values", Position{line_, column_}};
    error.capacity = true;
    return Err(std::move(error));
  }

  bool at_end() const { return pos_ >= text_.size(); }
  unsigned char peek() const { return static_cast<unsigned char>(text_[pos_]); }
  // Columns count bytes, not characters, and restart at 0 after an LF, so the first byte of a line
  // is column 1 once read; a CR alone does not start a new line.
  void advance() {
    if (text_[pos_] == '\n') {
      ++line_;
      column_ = 0;
    } else {
      ++column_;
    }
    ++pos_;
  }
  void skip_ws() {
    while (!at_end() && (peek() == ' ' || peek() == '\t' || peek() == '\n' || peek() == '\r')) advance();
  }

  // Every value begun is counted, nested ones included, before its content is read. With
  // max_values 3, "[1,2]" is three values and passes, while "[1,2,3]" fails at the 3.
  Status parse_value(Value& out, std::size_t depth) {
    if (at_end()) return fail("EOF while parsing a value");
    if (++values_ > limits_.max_values) return too_many_values();
    switch (peek()) {
      case 'n': return literal("null", out, Value::Type::Null, false);
      case 't': return literal("true", out, Value::Type::Bool, true);
      case 'f': return literal("false", out, Value::Type::Bool, false);
      case '"':
        out.type = Value::Type::String;
        if (auto st = parse_string(out.string); !st) return st;
        break;
      case '[':
        // Depth grows only at [ and {: the n-th nested bracket gets depth n, and parse_array and
        // parse_object reject it once n reaches kMaxDepth, so at most kMaxDepth - 1 levels nest.
        if (auto st = parse_array(out, depth + 1); !st) return st;
        break;
      case '{':
        if (auto st = parse_object(out, depth + 1); !st) return st;
        break;
      default:
        if (peek() == '-' || (peek() >= '0' && peek() <= '9')) {
          if (auto st = parse_number(out); !st) return st;
          break;
        }
        advance();
        return fail("expected value");
    }
    // Literals return early and set end themselves; every other kind records here the position
    // just past its last byte.
    out.end = Position{line_, column_};
    return {};
  }

  // The word is compared byte by byte, so "nul" at the end of text is an EOF error, while "nux"
  // fails at the x.
  [[gnu::noinline]] Status literal(std::string_view word, Value& out, Value::Type type, bool boolean) {
    for (char c : word) {
      if (at_end()) return fail("EOF while parsing a value");
      if (text_[pos_] != c) {
        advance();
        return fail("expected ident");
      }
      advance();
    }
    out.type = type;
    out.boolean = boolean;
    out.end = Position{line_, column_};
    return {};
  }

  [[gnu::noinline]] Status parse_number(Value& out) {
    const std::size_t start = pos_;
    const bool negative = peek() == '-';
    if (negative) advance();
    if (at_end()) return fail("EOF while parsing a value");
    // A leading zero may be followed only by a fraction or an exponent: "01" fails, while "0.5"
    // and "0e3" continue.
    if (peek() == '0') {
      advance();
      if (!at_end() && peek() >= '0' && peek() <= '9') {
        advance();
        return fail("invalid number");
      }
    } else if (peek() >= '1' && peek() <= '9') {
      while (!at_end() && peek() >= '0' && peek() <= '9') advance();
    } else {
      advance();
      return fail("invalid number");
    }
    bool is_float = false;
    if (!at_end() && peek() == '.') {
      is_float = true;
      advance();
      if (at_end()) return fail("EOF while parsing a value");
      if (!(peek() >= '0' && peek() <= '9')) {
        advance();
        return fail("invalid number");
      }
      while (!at_end() && peek() >= '0' && peek() <= '9') advance();
    }
    if (!at_end() && (peek() == 'e' || peek() == 'E')) {
      is_float = true;
      advance();
      if (!at_end() && (peek() == '+' || peek() == '-')) advance();
      if (at_end()) return fail("EOF while parsing a value");
      if (!(peek() >= '0' && peek() <= '9')) {
        advance();
        return fail("invalid number");
      }
      while (!at_end() && peek() >= '0' && peek() <= '9') advance();
    }
    // The digits include the sign, so from_chars reads "-42" directly into the signed type.
    const std::string_view digits = text_.substr(start, pos_ - start);
    if (!is_float) {
      if (negative) {
        std::int64_t v = 0;
        auto [p, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v);
        if (ec == std::errc() && p == digits.data() + digits.size()) {
          // "-0" is still an integer; it is kept as the unsigned zero.
          if (v == 0) {
            out.type = Value::Type::Unsigned;
          } else {
            out.type = Value::Type::Signed;
            out.signed_value = v;
          }
          return {};
        }
      } else {
        // Example: 18446744073709551615 fits and stays Unsigned, while 18446744073709551616
        // overflows from_chars and falls through to BigInteger.
        std::uint64_t v = 0;
        auto [p, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v);
        if (ec == std::errc() && p == digits.data() + digits.size()) {
          out.type = Value::Type::Unsigned;
          out.unsigned_value = v;
          return {};
        }
      }
      // Outside 64 bits: the digits are kept as written, never rounded through a double
      // (a request id must come back exactly as sent).
      out.type = Value::Type::BigInteger;
      out.string.assign(digits);
      return {};
    }
    // strtod needs a terminated text and reads the C locale's decimal point; from_chars
    // is locale-free.
    double d = 0;
    auto [p, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), d);
    // On out of range from_chars leaves d unchanged, so below_one decides. "1e-400" reads as 0, or
    // as negative zero after a minus, while "1e400" fails.
    if (ec == std::errc::result_out_of_range) {
      // Underflow reads as zero; overflow is out of range.
      if (!below_one(digits)) return fail("number out of range");
      d = negative ? -0.0 : 0.0;
    } else if (ec != std::errc() || p != digits.data() + digits.size() || !std::isfinite(d)) {
      return fail("number out of range");
    }
    out.type = Value::Type::Float;
    out.float_value = d;
    return {};
  }

  // Reads four hex digits of either case, most significant first, so "00e9" gives 0xE9; a non-hex
  // byte is consumed and then reported.
  Result<std::uint32_t, Error> hex4() {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) {
      if (at_end()) return fail("EOF while parsing a string");
      const unsigned char c = peek();
      advance();
      v <<= 4;
      if (c >= '0' && c <= '9') v |= c - '0';
      else if (c >= 'a' && c <= 'f') v |= c - 'a' + 10;
      else if (c >= 'A' && c <= 'F') v |= c - 'A' + 10;
      else return fail("invalid escape");
    }
    return v;
  }


  // One UTF-8 sequence starting at the current byte (already known to be >= 0x80).
  Status utf8_sequence(std::string& out) {
    // The lead byte gives the sequence length and the allowed range of the second byte through
    // utf8_lead; every later byte must lie in 0x80 to 0xBF.
    const Utf8Lead rule = utf8_lead(peek());
    const std::size_t len = rule.length;
    const unsigned char lo = rule.low, hi = rule.high;
    if (len == 0) {
      advance();
      return fail("invalid unicode code point");
    }
    // A sequence cut off by the end of text moves the cursor to the end without counting lines or
    // columns, so the error reports the last position reached before the lead byte.
    if (text_.size() - pos_ < len) {
      pos_ = text_.size();
      return fail("EOF while parsing a string");
    }
    for (std::size_t k = 1; k < len; ++k) {
      const unsigned char ck = static_cast<unsigned char>(text_[pos_ + k]);
      const bool ok = k == 1 ? (ck >= lo && ck <= hi) : (ck >= 0x80 && ck <= 0xBF);
      if (!ok) {
        advance();
        return fail("invalid unicode code point");
      }
    }
    // The whole sequence is checked before any byte is appended, so an invalid sequence adds
    // nothing to out.
    out.append(text_.substr(pos_, len));
    for (std::size_t k = 0; k < len; ++k) advance();
    return {};
  }

  // Bytes from the current position to the quote that closes the string, or to the end.
  std::size_t raw_string_length() const {
    // Example: for the raw text ab\"c" that follows the opening quote, the backslash skips the
    // escaped quote and the result is 5.
    std::size_t i = pos_;
    while (true) {
      i = text_.find_first_of("\"\\", i);
      if (i == std::string_view::npos) return text_.size() - pos_;
      if (text_[i] == '"') return i - pos_;
      i += 2;  // a backslash and the byte it escapes
      if (i >= text_.size()) return text_.size() - pos_;
    }
  }

  [[gnu::noinline]] Status parse_string(std::string& out) {
    advance();  // opening quote
    // The decoded text is never longer than its raw form up to the closing quote (or the
    // end): reserving that much up front means no reallocation leaves copies of a credential
    // behind. An escaped quote does not close the string.
    out.reserve(raw_string_length());
    while (true) {
      if (at_end()) return fail("EOF while parsing a string");
      const unsigned char c = peek();
      if (c == '"') {
        advance();
        return {};
      }
      // Raw bytes below 0x20, tab and newline included, are rejected and must be written as
      // escapes.
      if (c < 0x20) {
        advance();
        return fail("control character (\\u0000-\\u001F) found while parsing a string");
      }
      if (c >= 0x80) {
        if (auto st = utf8_sequence(out); !st) return st;
        continue;
      }
      advance();
      if (c != '\\') {
        out += static_cast<char>(c);
        continue;
      }
      if (at_end()) return fail("EOF while parsing a string");
      const unsigned char e = peek();
      advance();
      switch (e) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
          ZQ_ASSIGN_OR_RETURN(auto first, hex4());
          std::uint32_t cp = first;
          if (cp >= 0xDC00 && cp <= 0xDFFF) return fail("lone leading surrogate in hex escape");
          if (cp >= 0xD800 && cp <= 0xDBFF) {
            if (text_.size() - pos_ < 2 || text_[pos_] != '\\' || text_[pos_ + 1] != 'u') {
              return fail("unexpected end of hex escape");
            }
            advance();
            advance();
            ZQ_ASSIGN_OR_RETURN(auto second, hex4());
            if (second < 0xDC00 || second > 0xDFFF) return fail("lone leading surrogate in hex escape");
            cp = 0x10000 + ((cp - 0xD800) << 10) + (second - 0xDC00);
          }
          append_utf8(out, static_cast<char32_t>(cp));
          break;
        }
        default: return fail("invalid escape");
      }
    }
  }

  // The bracket is consumed before the depth check, so the error position points at it.
  [[gnu::noinline]] Status parse_array(Value& out, std::size_t depth) {
    advance();  // [
    if (depth >= kMaxDepth) return fail("recursion limit exceeded");
    out.type = Value::Type::Array;
    skip_ws();
    if (at_end()) return fail("EOF while parsing a list");
    if (peek() == ']') {
      advance();
      return {};
    }
    while (true) {
      Value item;
      if (auto st = parse_value(item, depth); !st) return st;
      out.items.push_back(std::move(item));
      skip_ws();
      if (at_end()) return fail("EOF while parsing a list");
      const unsigned char c = peek();
      advance();
      if (c == ']') return {};
      if (c != ',') return fail("expected `,` or `]`");
      skip_ws();
      // A comma must be followed by another value: "[1,]" fails as a trailing comma, with the ]
      // consumed.
      if (!at_end() && peek() == ']') {
        advance();
        return fail("trailing comma");
      }
    }
  }

  [[gnu::noinline]] Status parse_object(Value& out, std::size_t depth) {
    advance();  // {
    if (depth >= kMaxDepth) return fail("recursion limit exceeded");
    out.type = Value::Type::Object;
    skip_ws();
    if (at_end()) return fail("EOF while parsing an object");
    if (peek() == '}') {
      advance();
      return {};
    }
    // Each pass expects a key, either right after { or after a comma, so "{"a":1,}" reaches the
    // closing brace here and is reported as a trailing comma.
    while (true) {
      if (at_end()) return fail("EOF while parsing an object");
      if (peek() != '"') {
        advance();
        return fail(peek_was_close() ? "trailing comma" : "key must be a string");
      }
      // Keys decode through parse_string the same way values do, escapes included; a repeated key
      // is kept as a second member, in source order.
      std::string key;
      if (auto st = parse_string(key); !st) return st;
      skip_ws();
      if (at_end()) return fail("EOF while parsing an object");
      if (peek() != ':') {
        advance();
        return fail("expected `:`");
      }
      advance();
      skip_ws();
      Value value;
      if (auto st = parse_value(value, depth); !st) return st;
      out.members.push_back(Member{std::move(key), std::move(value)});
      skip_ws();
      if (at_end()) return fail("EOF while parsing an object");
      const unsigned char c = peek();
      advance();
      if (c == '}') return {};
      if (c != ',') return fail("expected `,` or `}`");
      skip_ws();
    }
  }

  // After advance(): whether the byte just read was a closing brace.
  bool peek_was_close() const { return pos_ > 0 && text_[pos_ - 1] == '}'; }

  // The text and the limits are referenced, not copied, and must outlive the reader; parsed
  // strings are copied into the Value, so the result does not refer into the text.
  std::string_view text_;
  const Limits& limits_;
  std::size_t values_ = 0;  // values begun so far
  std::size_t pos_ = 0;
  std::size_t line_ = 1;
  std::size_t column_ = 0;
};

}  // namespace

// A new Reader is built for each call, so no value count or position carries over from one parse
// to the next.
Result<Value, Error> parse(std::string_view text, const Limits& limits) { return Reader(text, limits).document(); }

}  // namespace zerqana::json
