// Distinguished names and their RFC 4514 text; see distinguished_name.h.
#include "crypto/distinguished_name.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string_view>

namespace zerqana::crypto {
namespace {

struct ShortName {
  std::array<std::uint8_t, 10> oid;
  std::size_t oid_len;
  const char* name;
};

// The attribute types RFC 4514 section 3 registers, by their DER OID content octets.
constexpr ShortName kShortNames[] = {
    {{0x55, 0x04, 0x03}, 3, "CN"},
    {{0x55, 0x04, 0x07}, 3, "L"},
    {{0x55, 0x04, 0x08}, 3, "ST"},
    {{0x55, 0x04, 0x0A}, 3, "O"},
    {{0x55, 0x04, 0x0B}, 3, "OU"},
    {{0x55, 0x04, 0x06}, 3, "C"},
    {{0x55, 0x04, 0x09}, 3, "STREET"},
    {{0x09, 0x92, 0x26, 0x89, 0x93, 0xF2, 0x2C, 0x64, 0x01, 0x19}, 10, "DC"},
    {{0x09, 0x92, 0x26, 0x89, 0x93, 0xF2, 0x2C, 0x64, 0x01, 0x01}, 10, "UID"},
};

const char* short_name(der::Bytes oid) {
  for (const auto& s : kShortNames) {
    if (oid.size() == s.oid_len && std::equal(oid.begin(), oid.end(), s.oid.begin())) return s.name;
  }
  return nullptr;
}

bool is_text_tag(std::uint8_t t) {
  return t == der::tag::kUtf8String || t == der::tag::kPrintableString || t == der::tag::kIa5String ||
         t == der::tag::kTeletexString;
}

bool valid_utf8(der::Bytes b) {
  std::size_t i = 0;
  while (i < b.size()) {
    const std::uint8_t c = b[i];
    std::size_t n;
    std::uint32_t cp;
    if (c < 0x80) { ++i; continue; }
    if (c >= 0xC2 && c <= 0xDF) { n = 1; cp = c & 0x1F; }
    else if (c >= 0xE0 && c <= 0xEF) { n = 2; cp = c & 0x0F; }
    else if (c >= 0xF0 && c <= 0xF4) { n = 3; cp = c & 0x07; }
    else return false;
    if (b.size() - i <= n) return false;
    for (std::size_t k = 1; k <= n; ++k) {
      if ((b[i + k] & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (b[i + k] & 0x3F);
    }
    if ((n == 2 && cp < 0x800) || (n == 3 && (cp < 0x10000 || cp > 0x10FFFF)) ||
        (cp >= 0xD800 && cp <= 0xDFFF)) {
      return false;
    }
    i += n + 1;
  }
  return true;
}

bool printable_char(std::uint8_t c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
         std::string_view(" '()+,-./:=?").find(static_cast<char>(c)) != std::string_view::npos;
}

bool valid_string_value(const der::Tlv& v) {
  switch (v.tag) {
    case der::tag::kUtf8String: return valid_utf8(v.content);
    case der::tag::kPrintableString: return std::all_of(v.content.begin(), v.content.end(), printable_char);
    case der::tag::kIa5String:
      return std::all_of(v.content.begin(), v.content.end(), [](std::uint8_t c) { return c < 0x80; });
    default: return true;
  }
}

// The value as UTF-8 text: TeletexString is read as Latin-1, the others are ASCII or UTF-8.
std::string value_text(const der::Tlv& v) {
  if (v.tag != der::tag::kTeletexString) return std::string(v.content.begin(), v.content.end());
  std::string out;
  for (std::uint8_t c : v.content) {
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

void append_escaped(std::string& out, const std::string& text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    const bool first = i == 0;
    const bool last = i + 1 == text.size();
    if (c < 0x20 || c == 0x7F) {
      char buf[4];
      std::snprintf(buf, sizeof buf, "\\%02x", c);
      out += buf;
    } else if ((first && c == '#') || (c == ' ' && (first || last)) ||
               std::string_view("\"+,;<>\\").find(static_cast<char>(c)) != std::string_view::npos) {
      out.push_back('\\');
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back(static_cast<char>(c));
    }
  }
}

std::string hex(der::Bytes b) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (std::uint8_t c : b) {
    out.push_back(kHex[c >> 4]);
    out.push_back(kHex[c & 15]);
  }
  return out;
}

// Length of a Unicode White_Space character at `s[i]`, or 0.
std::size_t white_space_at(std::string_view s, std::size_t i) {
  const auto u = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char c = u(i);
  if (c == ' ' || (c >= 0x09 && c <= 0x0D)) return 1;
  if (c == 0xC2 && i + 1 < s.size() && (u(i + 1) == 0x85 || u(i + 1) == 0xA0)) return 2;
  if (i + 2 >= s.size()) return 0;
  const std::uint32_t cp3 = (std::uint32_t{c} << 16) | (std::uint32_t{u(i + 1)} << 8) | u(i + 2);
  switch (cp3) {
    case 0xE19A80:                            // U+1680
    case 0xE280A8: case 0xE280A9:             // U+2028, U+2029
    case 0xE280AF: case 0xE2819F:             // U+202F, U+205F
    case 0xE38080:                            // U+3000
      return 3;
    default: break;
  }
  if (c == 0xE2 && u(i + 1) == 0x80 && u(i + 2) >= 0x80 && u(i + 2) <= 0x8A) return 3;  // U+2000..200A
  return 0;
}

std::string_view trim_white_space(std::string_view s) {
  while (!s.empty()) {
    const std::size_t n = white_space_at(s, 0);
    if (n == 0) break;
    s.remove_prefix(n);
  }
  for (;;) {
    bool cut = false;
    for (std::size_t n = 1; n <= 3 && n <= s.size(); ++n) {
      if (white_space_at(s, s.size() - n) == n) {
        s.remove_suffix(n);
        cut = true;
        break;
      }
    }
    if (!cut) break;
  }
  return s;
}

}  // namespace

Result<DistinguishedName, der::DerError> parse_name(der::Bytes bytes, std::size_t base_offset) {
  der::Reader outer(bytes, base_offset);
  auto seq = outer.enter(der::tag::kSequence);
  if (!seq) return Err(seq.error());
  if (auto f = outer.finish(); !f) return Err(f.error());
  DistinguishedName name;
  while (!seq->at_end()) {
    auto set = seq->enter(der::tag::kSet);
    if (!set) return Err(set.error());
    RelativeDistinguishedName rdn;
    if (set->at_end()) return Err(der::DerError{der::DerError::Kind::InvalidValue, set->offset()});
    while (!set->at_end()) {
      auto atv = set->enter(der::tag::kSequence);
      if (!atv) return Err(atv.error());
      auto oid = atv->read_oid();
      if (!oid) return Err(oid.error());
      auto value = atv->read_any();
      if (!value) return Err(value.error());
      if (auto f = atv->finish(); !f) return Err(f.error());
      if (!valid_string_value(*value)) {
        return Err(der::DerError{der::DerError::Kind::InvalidValue, value->offset});
      }
      rdn.push_back({*oid, *value});
    }
    name.rdns.push_back(std::move(rdn));
  }
  return name;
}

std::string rfc4514(const DistinguishedName& name) {
  std::string out;
  for (auto it = name.rdns.rbegin(); it != name.rdns.rend(); ++it) {
    if (it != name.rdns.rbegin()) out.push_back(',');
    for (std::size_t i = 0; i < it->size(); ++i) {
      if (i != 0) out.push_back('+');
      const NameAttribute& a = (*it)[i];
      const char* sn = short_name(a.type_oid);
      if (sn != nullptr && is_text_tag(a.value.tag)) {
        out += sn;
        out.push_back('=');
        append_escaped(out, value_text(a.value));
      } else {
        out += der::oid_to_dotted(a.type_oid);
        out += "=#";
        out += hex(a.value.raw);
      }
    }
  }
  return out;
}

std::string comma_space_form(std::string_view text) {
  std::string out;
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = text.find(',', start);
    const std::string_view piece =
        text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
    out += trim_white_space(piece);
    if (comma == std::string_view::npos) break;
    out += ", ";
    start = comma + 1;
  }
  return out;
}

std::string issuer_text(const DistinguishedName& name) { return comma_space_form(rfc4514(name)); }

}  // namespace zerqana::crypto
