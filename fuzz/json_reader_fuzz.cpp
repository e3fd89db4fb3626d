// libFuzzer target: the strict JSON reader.
//
// Besides not crashing, it checks the reader's promises: what it accepts, a second strict
// reader (nlohmann-json) accepts as the same value; an integer keeps its exact digits; the
// value limit refuses a text exactly when it holds more values than allowed, as a capacity
// error; and positions never run past the text.
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "json/reader.h"

using namespace zerqana;

namespace {

// Counts the tree's values and checks each one's own promises. False when the tree holds a
// value that the second reader cannot hold (an integer beyond the range of a double).
std::size_t walk(const json::Value& v, std::string_view text, bool& comparable) {
  if (v.end.line == 0 || v.end.column > text.size()) throw std::logic_error("position outside the text");
  std::size_t count = 1;
  switch (v.type) {
    case json::Value::Type::BigInteger: {
      const std::string_view digits = v.string;
      const std::size_t sign = !digits.empty() && digits[0] == '-' ? 1 : 0;
      if (digits.size() <= sign || digits.find_first_not_of("0123456789", sign) != std::string_view::npos ||
          text.find(digits) == std::string_view::npos || v.number_text() != digits) {
        throw std::logic_error("big integer lost its digits");
      }
      std::int64_t as_signed = 0;
      std::uint64_t as_unsigned = 0;
      const char* end = digits.data() + digits.size();
      const bool fits = sign ? std::from_chars(digits.data(), end, as_signed).ec == std::errc()
                             : std::from_chars(digits.data(), end, as_unsigned).ec == std::errc();
      if (fits) throw std::logic_error("big integer that fits 64 bits");
      if (v.to_json().is_null()) comparable = false;
      break;
    }
    case json::Value::Type::Array:
      for (const auto& item : v.items) count += walk(item, text, comparable);
      break;
    case json::Value::Type::Object:
      for (const auto& member : v.members) count += walk(member.value, text, comparable);
      break;
    default: break;
  }
  return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto value = json::parse(text);
  if (!value) {
    if (value.error().capacity) throw std::logic_error("capacity error without a limit");
    return 0;
  }
  bool comparable = true;
  const std::size_t count = walk(*value, text, comparable);

  if (!json::parse(text, json::Limits{count}).ok()) throw std::logic_error("refused at its own value count");
  auto limited = json::parse(text, json::Limits{count - 1});
  if (limited || !limited.error().capacity) throw std::logic_error("value limit not kept");

  if (comparable) {
    const nlohmann::json other = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (other.is_discarded()) throw std::logic_error("accepted what a strict reader refuses");
    if (other.dump() != value->to_json().dump()) throw std::logic_error("read as another value");
  }
  return 0;
}
