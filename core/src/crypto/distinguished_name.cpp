// Distinguished names and their RFC 4514 text; see distinguished_name.h.
#include "crypto/distinguished_name.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>
#include <string_view>

#include "crypto/oids.h"
#include "utf8.h"

namespace zerqana::crypto {
namespace {

// The PrintableString alphabet: ASCII letters, digits, space and ' ( ) + , - . / : = ?. Any other
// byte, such as '@' or '*', fails.
bool printable_char(std::uint8_t c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
         std::string_view(" '()+,-./:=?").find(static_cast<char>(c)) != std::string_view::npos;
}

// False when a value of a checked string type holds what its type does not allow.
bool valid_string_value(std::uint8_t tag, der::Bytes content) {
  // Only UTF8String, PrintableString and IA5String are checked. Every other tag, including
  // TeletexString and non-string types, passes here; value_text decides separately whether such a
  // value can be shown as text.
  switch (tag) {
    case der::tag::kUtf8String:
      return is_valid_utf8(std::string_view(reinterpret_cast<const char*>(content.data()), content.size()));
    case der::tag::kPrintableString: return std::all_of(content.begin(), content.end(), printable_char);
    case der::tag::kIa5String:
      return std::all_of(content.begin(), content.end(), [](std::uint8_t c) { return c < 0x80; });
    default: return true;
  }
}

// The value as UTF-8 text when its tag is one of the string types and its content is valid
// for it (TeletexString is read as Latin-1); else nothing.
std::optional<std::string> value_text(std::uint8_t tag, der::Bytes content) {
  switch (tag) {
    case der::tag::kUtf8String:
    case der::tag::kPrintableString:
    case der::tag::kIa5String:
      // The three checked types copy their bytes unchanged once valid, so their text is exactly
      // the content octets.
      if (!valid_string_value(tag, content)) return std::nullopt;
      return std::string(content.begin(), content.end());
    case der::tag::kTeletexString: {
      std::string out;
      // Each byte is taken as a Latin-1 code point. Bytes below 0x80 are copied, and higher bytes
      // become two UTF-8 bytes; for example 0xE9 gives 0xC0|(0xE9>>6) = 0xC3 and 0x80|(0xE9&0x3F)
      // = 0xA9.
      for (std::uint8_t c : content) {
        if (c < 0x80) {
          out.push_back(static_cast<char>(c));
        } else {
          out.push_back(static_cast<char>(0xC0 | (c >> 6)));
          out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
      }
      return out;
    }
    default:
      // Any other tag gives nothing, which sends the writer to the "#" hex form.
      return std::nullopt;
  }
}

// Linear search of the OID table by dotted text; an OID outside the table gives nullptr.
const oid::NameAttribute* attribute_type(std::string_view dotted) {
  for (const oid::NameAttribute& a : oid::kNameAttributes) {
    if (a.dotted == dotted) return &a;
  }
  return nullptr;
}

void append_escaped(std::string& out, const std::string& text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    const bool first = i == 0;
    const bool last = i + 1 == text.size();
    if (c < 0x20 || c == 0x7F) {
      char buf[4];
      // Four bytes hold the backslash, two digits and the terminating NUL; a tab (0x09) becomes
      // "\09".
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

constexpr char kHexDigits[] = "0123456789abcdef";

// Two lower-case digits per byte, high nibble first; {0x0C, 0x01} gives "0c01".
std::string hex(der::Bytes b) {
  std::string out;
  for (std::uint8_t c : b) {
    out.push_back(kHexDigits[c >> 4]);
    out.push_back(kHexDigits[c & 15]);
  }
  return out;
}

// One attribute as the writer sees it, whoever holds the bytes.
struct Attribute {
  der::Bytes oid;
  // Only the one-byte tag that value_text compares against the string types.
  std::uint8_t tag;
  der::Bytes content;
  der::Bytes encoded;  // the value's whole DER encoding
};

void append_attribute(std::string& out, const Attribute& a, Rfc4514Names names) {
  const std::string dotted = der::oid_to_dotted(a.oid);
  const oid::NameAttribute* type = attribute_type(dotted);
  if (type != nullptr && (names == Rfc4514Names::Known || type->registered)) {
    if (std::optional<std::string> text = value_text(a.tag, a.content)) {
      out += type->name;
      out.push_back('=');
      append_escaped(out, *text);
      return;
    }
  }
  out += dotted;
  out += "=#";
  out += hex(a.encoded);
}

std::string write(const std::vector<std::vector<Attribute>>& rdns, Rfc4514Names names) {
  std::string out;
  // Walks the RDNs back to front, so the last encoded RDN is written first; no RDNs give an empty
  // string.
  for (auto it = rdns.rbegin(); it != rdns.rend(); ++it) {
    if (it != rdns.rbegin()) out.push_back(',');
    for (std::size_t i = 0; i < it->size(); ++i) {
      if (i != 0) out.push_back('+');
      append_attribute(out, (*it)[i], names);
    }
  }
  return out;
}

// Case folding covers only ASCII A-Z; all other bytes must match exactly.
bool iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Splits at every unescaped `sep`; escapes stay in the pieces.
std::vector<std::string_view> split_unescaped(std::string_view s, char sep) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\') {
      ++i;
      continue;
    }
    if (s[i] == sep) {
      out.push_back(s.substr(start, i - start));
      start = i + 1;
    }
  }
  out.push_back(s.substr(start));
  return out;
}

Result<std::vector<std::uint8_t>, std::string> unescape_value(std::string_view v) {
  std::vector<std::uint8_t> out;
  for (std::size_t i = 0; i < v.size(); ++i) {
    if (v[i] != '\\') {
      out.push_back(static_cast<std::uint8_t>(v[i]));
      continue;
    }
    // The hex-pair escape is tried first, so "\2c" yields 0x2C. A lone "\4" at the end fails both
    // tests and is refused.
    if (i + 2 < v.size() && hex_digit(v[i + 1]) >= 0 && hex_digit(v[i + 2]) >= 0) {
      out.push_back(static_cast<std::uint8_t>(hex_digit(v[i + 1]) * 16 + hex_digit(v[i + 2])));
      i += 2;
      continue;
    }
    if (i + 1 < v.size() && std::string_view(" \"#+,;<=>\\").find(v[i + 1]) != std::string_view::npos) {
      out.push_back(static_cast<std::uint8_t>(v[i + 1]));
      ++i;
      continue;
    }
    // A backslash before any other character, or a trailing backslash, is an error. Unescaped
    // special characters are kept as they stand.
    return Err(std::string("invalid escape sequence in attribute value"));
  }
  return out;
}

// The attribute type a name of the table (in any case) or a dotted OID stands for.
Result<std::string, std::string> type_of(std::string_view type) {
  for (const oid::NameAttribute& a : oid::kNameAttributes) {
    // Empty aliases are skipped so that an empty type never matches one.
    if (iequals(a.name, type) || (!a.alias.empty() && iequals(a.alias, type))) return std::string(a.dotted);
  }
  // Anything else must parse as a dotted OID; an empty encoding from oid_from_dotted means
  // refusal. The text is returned unchanged.
  if (der::oid_from_dotted(type).empty()) return Err("unknown attribute type '" + std::string(type) + "'");
  return std::string(type);
}

Result<AttributeTypeAndValue, std::string> parse_pair(std::string_view pair) {
  // Splits at the first '=', so later '=' bytes belong to the value. The type is not trimmed, so "
  // O" differs from "O".
  std::size_t eq = pair.find('=');
  if (eq == std::string_view::npos) return Err(std::string("attribute without '='"));
  std::string_view value = pair.substr(eq + 1);
  ZQ_ASSIGN_OR_RETURN(const std::string dotted, type_of(pair.substr(0, eq)));
  AttributeTypeAndValue atv;
  atv.oid = der::oid_from_dotted(dotted);
  // The hex form keeps the DER value's own tag. "#0c0141" gives tag 0x0C and value {0x41}, and
  // "#0c0" is refused for its odd digit count.
  if (!value.empty() && value[0] == '#') {
    std::string_view digits = value.substr(1);
    if (digits.size() % 2 != 0) return Err(std::string("odd number of hex digits in attribute value"));
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i < digits.size(); i += 2) {
      int hi = hex_digit(digits[i]), lo = hex_digit(digits[i + 1]);
      if (hi < 0 || lo < 0) return Err(std::string("invalid hex digit in attribute value"));
      bytes.push_back(static_cast<std::uint8_t>(hi * 16 + lo));
    }
    der::Reader reader(bytes);
    auto tlv = reader.read_any();
    // The decoded bytes must be exactly one TLV with nothing after it.
    if (!tlv || !reader.finish()) return Err(std::string("attribute value is not one DER value"));
    atv.value_tag = tlv->identifier;
    atv.value.assign(tlv->content.begin(), tlv->content.end());
    return atv;
  }
  ZQ_ASSIGN_OR_RETURN(atv.value, unescape_value(value));
  const oid::NameAttribute* known = attribute_type(dotted);
  // Escaped text takes the table's string tag, for example PrintableString for "C=US", and
  // UTF8String for a dotted OID outside the table.
  atv.value_tag = known != nullptr ? known->string_tag : der::tag::kUtf8String;
  return atv;
}

// Length of a Unicode White_Space character at `s[i]`, or 0.
std::size_t white_space_at(std::string_view s, std::size_t i) {
  const auto u = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char c = u(i);
  // ASCII space and 0x09-0x0D are one byte, and U+0085 and U+00A0 are two. The caller must pass i
  // < s.size(), since s[i] is read unchecked.
  if (c == ' ' || (c >= 0x09 && c <= 0x0D)) return 1;
  if (c == 0xC2 && i + 1 < s.size() && (u(i + 1) == 0x85 || u(i + 1) == 0xA0)) return 2;
  if (i + 2 >= s.size()) return 0;
  // Packs three bytes into one integer so that each three-byte UTF-8 character is one case; E3 80
  // 80 gives 0xE38080.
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
    // Tries widths 1 to 3 and cuts the first character that ends exactly at the end. For a
    // trailing C2 A0, width 1 sees 0xA0 alone and returns 0, while width 2 matches.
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

// The whole input must be one SEQUENCE. An empty SEQUENCE gives a name with no RDNs, but each SET
// needs at least one attribute. `base_offset` reaches every error offset through the readers.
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
      // Each AttributeTypeAndValue must be exactly an OID and one value.
      if (auto f = atv->finish(); !f) return Err(f.error());
      if (!valid_string_value(value->tag, value->content)) {
        return Err(der::DerError{der::DerError::Kind::InvalidValue, value->offset});
      }
      // The stored spans point into `bytes`, which must outlive the returned name.
      rdn.push_back({*oid, *value});
    }
    name.rdns.push_back(std::move(rdn));
  }
  return name;
}

std::string rfc4514(const DistinguishedName& name) {
  std::vector<std::vector<Attribute>> rdns;
  rdns.reserve(name.rdns.size());
  for (const RelativeDistinguishedName& rdn : name.rdns) {
    std::vector<Attribute>& out = rdns.emplace_back();
    // The Tlv's raw bytes serve as the hex form, so unnamed values show the certificate's own
    // encoding.
    for (const NameAttribute& a : rdn) out.push_back({a.type_oid, a.value.tag, a.value.content, a.value.raw});
  }
  return write(rdns, Rfc4514Names::Registered);
}

std::string rfc4514(const OwnedName& name, Rfc4514Names names) {
  // The hex form shows the value's DER, encoded once here for every attribute.
  std::vector<std::vector<std::uint8_t>> encoded;
  for (const auto& rdn : name) {
    // Encodes every value first and in the same traversal as the second loop, so `next` picks each
    // attribute's own encoding. `encoded` outlives write, whose Attribute spans view it.
    for (const AttributeTypeAndValue& a : rdn) encoded.push_back(der::tlv(a.value_tag, a.value));
  }
  std::vector<std::vector<Attribute>> rdns;
  rdns.reserve(name.size());
  std::size_t next = 0;
  for (const auto& rdn : name) {
    std::vector<Attribute>& out = rdns.emplace_back();
    for (const AttributeTypeAndValue& a : rdn) out.push_back({a.oid, a.value_tag.first(), a.value, encoded[next++]});
  }
  return write(rdns, names);
}

Result<OwnedName, std::string> parse_rfc4514(std::string_view text) {
  OwnedName name;
  // Empty text gives a name with no RDNs instead of a missing-'=' error.
  if (text.empty()) return name;
  for (std::string_view rdn_text : split_unescaped(text, ',')) {
    std::vector<AttributeTypeAndValue> rdn;
    for (std::string_view pair : split_unescaped(rdn_text, '+')) {
      ZQ_ASSIGN_OR_RETURN(AttributeTypeAndValue atv, parse_pair(pair));
      rdn.push_back(std::move(atv));
    }
    name.push_back(std::move(rdn));
  }
  // Text lists the last RDN first; "CN=a,O=b" becomes [[O=b],[CN=a]].
  std::reverse(name.begin(), name.end());
  return name;
}

// Exactly three output bytes per input byte; "a," gives "\61\2c", which unescape_value reads back
// through its hex-pair path.
std::string escape_every_byte(std::string_view text) {
  std::string out;
  out.reserve(text.size() * 3);
  for (unsigned char c : text) {
    out += '\\';
    out += kHexDigits[c >> 4];
    out += kHexDigits[c & 0xF];
  }
  return out;
}

// "CN=a\,b,O=c" gives "CN=a\, b, O=c", and empty text gives empty output.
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

// Always uses registered names, because the DistinguishedName overload of rfc4514 does.
std::string issuer_text(const DistinguishedName& name) { return comma_space_form(rfc4514(name)); }

}  // namespace zerqana::crypto
