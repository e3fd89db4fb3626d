/*
 * Turns byte strings and diagnostics into the JSON detail objects that errors carry.
 * text_from_bytes repairs ill-formed UTF-8 by walking the input with next_sequence, one character
 * or one ill-formed run at a time, and writing U+FFFD for each run. diagnostic_json, diagnostics,
 * message_details and io_details build objects with a "type" string and a "diagnostics" array.
 * dump_compact serializes such values to single-line text.
 */
#include "error/details.h"

#include <cstddef>
#include <cstdint>

#include <nlohmann/json.hpp>

namespace zerqana::details {
namespace {

constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";

// Length of the well-formed UTF-8 prefix of `bytes` that starts one character, or the
// length of the maximal ill-formed subpart (at least 1) with `valid` set to false.
std::size_t next_sequence(std::string_view bytes, bool& valid) {
  // Callers pass a non-empty view. The result is always at least 1, so their loops always advance.
  const auto lead = static_cast<std::uint8_t>(bytes[0]);
  valid = true;
  if (lead < 0x80) return 1;
  std::size_t need = 0;
  std::uint8_t lo = 0x80;
  std::uint8_t hi = 0xBF;  // allowed range of the second byte
  // The lead bytes 0xC0, 0xC1 and 0xF5 to 0xFF are never valid. The narrowed second-byte ranges
  // exclude overlong forms (E0, F0), surrogates (ED) and code points above U+10FFFF (F4).
  if (lead >= 0xC2 && lead <= 0xDF) {
    need = 1;
  } else if (lead == 0xE0) {
    need = 2, lo = 0xA0;
  } else if ((lead >= 0xE1 && lead <= 0xEC) || lead == 0xEE || lead == 0xEF) {
    need = 2;
  } else if (lead == 0xED) {
    need = 2, hi = 0x9F;
  } else if (lead == 0xF0) {
    need = 3, lo = 0x90;
  } else if (lead >= 0xF1 && lead <= 0xF3) {
    need = 3;
  } else if (lead == 0xF4) {
    need = 3, hi = 0x8F;
  } else {
    valid = false;
    return 1;
  }
  std::size_t i = 1;
  for (; i <= need; ++i) {
    if (i >= bytes.size()) break;
    const auto b = static_cast<std::uint8_t>(bytes[i]);
    const std::uint8_t min = i == 1 ? lo : 0x80;
    const std::uint8_t max = i == 1 ? hi : 0xBF;
    if (b < min || b > max) break;
  }
  // For example, "\xE2\x82" at the end of the input passes i=1, stops at i=2 and returns 2 invalid
  // bytes, which become one replacement character. "\xED\xA0\x80" stops at i=1 because A0 is above
  // 9F, and each following byte is an invalid lead, giving three replacement characters.
  if (i <= need) valid = false;
  return i;
}

}  // namespace

std::string text_from_bytes(std::string_view bytes) {
  // Sized in a first pass, so that no growth leaves a copy of the text behind (answers
  // carry credentials): each invalid sequence becomes a replacement character.
  std::size_t size = 0;
  for (std::string_view rest = bytes; !rest.empty();) {
    bool valid = false;
    const std::size_t n = next_sequence(rest, valid);
    // Each ill-formed run is counted as the three bytes of U+FFFD, whatever its own length.
    size += valid ? n : kReplacementCharacter.size();
    rest.remove_prefix(n);
  }
  std::string out;
  out.reserve(size);
  while (!bytes.empty()) {
    bool valid = false;
    const std::size_t n = next_sequence(bytes, valid);
    if (valid) {
      out.append(bytes.substr(0, n));
    } else {
      out.append(kReplacementCharacter);
    }
    bytes.remove_prefix(n);
  }
  return out;
}

std::string dump_compact(const nlohmann::json& value) {
  // An indent of -1 gives one line without newlines. Non-ASCII text is kept as UTF-8, and invalid
  // UTF-8 in strings is replaced instead of throwing.
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

nlohmann::json diagnostic_json(const Diagnostic& diagnostic) {
  nlohmann::json out = nlohmann::json::object();
  out["message"] = diagnostic.message;
  // Absent optional fields are written as null, so every diagnostic object has all five keys.
  out["file"] = diagnostic.file ? nlohmann::json(*diagnostic.file) : nlohmann::json(nullptr);
  out["line"] = diagnostic.line ? nlohmann::json(*diagnostic.line) : nlohmann::json(nullptr);
  out["column"] = diagnostic.column ? nlohmann::json(*diagnostic.column) : nlohmann::json(nullptr);
  out["severity"] = diagnostic.severity ? nlohmann::json(severity_text(*diagnostic.severity))
                                        : nlohmann::json(nullptr);
  return out;
}

nlohmann::json diagnostics(std::string_view type, const std::vector<Diagnostic>& list) {
  nlohmann::json items = nlohmann::json::array();
  for (const Diagnostic& d : list) items.push_back(diagnostic_json(d));
  nlohmann::json out = nlohmann::json::object();
  out["diagnostics"] = std::move(items);
  out["type"] = type;
  return out;
}

// A single message is wrapped in the same shape as diagnostics(), but its entry has only a
// "message" key.
nlohmann::json message_details(std::string_view type, std::string_view message) {
  nlohmann::json entry = nlohmann::json::object();
  entry["message"] = message;
  nlohmann::json out = nlohmann::json::object();
  nlohmann::json items = nlohmann::json::array();
  items.push_back(std::move(entry));
  out["diagnostics"] = std::move(items);
  out["type"] = type;
  return out;
}

nlohmann::json io_details(std::string_view path, std::string_view io_error) {
  nlohmann::json out = message_details("io", io_error);
  // The path is repaired first, so a path that is not UTF-8 can still be stored as a JSON string.
  out["path"] = text_from_bytes(path);
  return out;
}

}  // namespace zerqana::details
