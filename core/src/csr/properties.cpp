#include "csr/properties.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "utf8.h"

namespace zerqana::csr {
namespace {

struct PhysicalLine {
  std::string_view text;
  std::uint64_t number;  // 1-based; 64 bits, as a text given in memory may pass 2^32 lines
};

// The physical lines of a text, split at LF, CR or CR LF, one at a time; text after the last
// line break is a line when it is not empty.
class Lines {
 public:
  explicit Lines(std::string_view text) : rest_(text) {}

  bool next(PhysicalLine& line) {
    if (rest_.empty()) return false;
    const std::size_t end = rest_.find_first_of("\r\n");
    line = {rest_.substr(0, end), number_++};
    if (end == std::string_view::npos) {
      rest_ = {};
    } else {
      const bool crlf = rest_[end] == '\r' && end + 1 < rest_.size() && rest_[end + 1] == '\n';
      rest_.remove_prefix(end + (crlf ? 2 : 1));
    }
    return true;
  }

 private:
  std::string_view rest_;
  std::uint64_t number_ = 1;
};

// White space between and around keys and values.
bool is_key_space(char c) { return c == ' ' || c == '\t' || c == '\f'; }
// White space for recognising blank and comment lines.
bool is_line_space(char c) { return is_key_space(c) || c == '\r' || c == '\n'; }

std::size_t skip(std::string_view s, std::size_t i, bool (*pred)(char)) {
  while (i < s.size() && pred(s[i])) ++i;
  return i;
}

bool continues(std::string_view line) {
  std::size_t n = 0;
  while (n < line.size() && line[line.size() - 1 - n] == '\\') ++n;
  return n % 2 == 1;
}


int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

constexpr std::string_view kNotHex = "Malformed \\uxxxx encoding: not hex.";
constexpr std::string_view kNotEnoughDigits = "Malformed \\uxxxx encoding: not enough digits.";
constexpr std::string_view kInvalidCharacter = "Malformed \\uxxxx encoding: invalid character.";

// Reads the four hex digits after "\u" at position i (pointing at the first digit).
Result<char32_t, std::string_view> read_u_escape(std::string_view s, std::size_t i) {
  if (s.size() - i < 4) {
    // Fewer than four characters left: report a non-hex one first if there is one.
    for (std::size_t k = i; k < s.size(); ++k)
      if (hex_value(s[k]) < 0) return Err(kNotHex);
    return Err(kNotEnoughDigits);
  }
  char32_t v = 0;
  for (std::size_t k = i; k < i + 4; ++k) {
    int h = hex_value(s[k]);
    if (h < 0) return Err(kNotHex);
    v = v * 16 + static_cast<char32_t>(h);
  }
  return v;
}

// Unescapes [begin, end) of a logical line into out. A high surrogate escape directly followed
// by a low surrogate escape forms one character; any other surrogate is no character.
Result<void, std::string_view> unescape(std::string_view s, std::string& out) {
  for (std::size_t i = 0; i < s.size();) {
    char c = s[i];
    if (c != '\\') {
      out += c;
      ++i;
      continue;
    }
    if (i + 1 >= s.size()) {  // a lone trailing backslash stands for nothing
      ++i;
      continue;
    }
    char e = s[i + 1];
    i += 2;
    switch (e) {
      case 't': out += '\t'; break;
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 'f': out += '\f'; break;
      case 'u': {
        auto cp = read_u_escape(s, i);
        if (!cp) return Err(cp.error());
        i += 4;
        char32_t v = *cp;
        if (v >= 0xD800 && v <= 0xDBFF && i + 6 <= s.size() && s[i] == '\\' && s[i + 1] == 'u') {
          auto low = read_u_escape(s, i + 2);
          if (low && *low >= 0xDC00 && *low <= 0xDFFF) {
            v = 0x10000 + ((v - 0xD800) << 10) + (*low - 0xDC00);
            i += 6;
          }
        }
        if (v >= 0xD800 && v <= 0xDFFF) return Err(kInvalidCharacter);
        append_utf8(out, v);
        break;
      }
      default: {
        // The escaped character stands for itself; copy the whole UTF-8 sequence.
        out += e;
        while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) out += s[i++];
        break;
      }
    }
  }
  return {};
}

}  // namespace

Result<Properties, PropertiesError> parse_properties(std::string_view text, std::span<const std::string_view> keep) {
  Properties out;
  Lines lines(text);
  PhysicalLine physical{};
  while (lines.next(physical)) {
    std::string_view first = physical.text;
    std::size_t lead = skip(first, 0, is_line_space);
    if (lead == first.size()) continue;                      // blank
    if (first[lead] == '#' || first[lead] == '!') continue;  // comment, never continues
    const std::uint64_t entry_line = physical.number;

    // Join continuation lines into one logical line. Whether a line continues depends on
    // the backslashes that end that physical line alone, so each line is counted once.
    std::string logical(first.substr(lead));
    bool more = continues(logical);
    while (more) {
      logical.pop_back();
      if (!lines.next(physical)) break;
      std::string_view next = physical.text;
      next.remove_prefix(skip(next, 0, is_key_space));
      logical.append(next);
      more = continues(next);
    }

    // Key: up to the first unescaped separator or white space.
    std::string_view line = logical;
    std::size_t k = 0;
    while (k < line.size()) {
      char c = line[k];
      if (c == '\\') {
        k += 2;
        continue;
      }
      if (c == '=' || c == ':' || is_key_space(c)) break;
      ++k;
    }
    if (k > line.size()) k = line.size();
    std::size_t v = skip(line, k, is_key_space);
    if (v < line.size() && (line[v] == '=' || line[v] == ':')) v = skip(line, v + 1, is_key_space);

    // The message names any line; the diagnostic's line field holds 32 bits, and is
    // absent past them.
    auto fail = [&](std::string_view what) {
      std::optional<std::uint32_t> number;
      if (entry_line <= std::numeric_limits<std::uint32_t>::max()) {
        number = static_cast<std::uint32_t>(entry_line);
      }
      return PropertiesError{std::string(what) + " (line_number = " + std::to_string(entry_line) + ")",
                             number};
    };
    std::string key, value;
    if (auto r = unescape(line.substr(0, k), key); !r) return Err(fail(r.error()));
    if (auto r = unescape(line.substr(v), value); !r) return Err(fail(r.error()));
    if (!keep.empty() && std::find(keep.begin(), keep.end(), key) == keep.end()) continue;
    out[std::move(key)] = std::move(value);
  }
  return out;
}

}  // namespace zerqana::csr
