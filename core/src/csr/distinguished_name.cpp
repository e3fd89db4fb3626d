/*
 * Converts between RFC 4514 name text and DER-ready attribute pairs. On reading, the text is split
 * at unescaped commas into relative names and at unescaped plus signs into pairs. Each pair's type
 * is resolved through kNames, case-insensitively, or taken as a dotted OID. Its value is either
 * unescaped into the string tag that string_tag_for picks, or, after '#', taken as one whole DER
 * value. On writing, a pair whose OID has a table name and whose content suits its tag is shown as
 * NAME=escaped value; any other pair is shown as dotted OID=#hex. Relative names are reversed on
 * reading and walked backwards on writing, so the two directions mirror each other.
 */
#include "csr/distinguished_name.h"

#include <algorithm>
#include <array>
#include <optional>

#include "crypto/der.h"
#include "utf8.h"

namespace zerqana::csr {
namespace {

namespace der = crypto::der;

struct NamedType {
  std::string_view name;
  std::string_view oid;
};

// Attribute type names accepted when reading and shown when writing. Several names may share
// one OID; the shortest (the first of equally short ones) is the one written.
constexpr std::array<NamedType, 24> kNames = {{
    {"CN", "2.5.4.3"},
    {"commonName", "2.5.4.3"},
    {"SN", "2.5.4.4"},
    {"surname", "2.5.4.4"},
    {"serialNumber", "2.5.4.5"},
    {"C", "2.5.4.6"},
    {"countryName", "2.5.4.6"},
    {"L", "2.5.4.7"},
    {"ST", "2.5.4.8"},
    {"STREET", "2.5.4.9"},
    {"O", "2.5.4.10"},
    {"OU", "2.5.4.11"},
    {"title", "2.5.4.12"},
    {"businessCategory", "2.5.4.15"},
    {"postalCode", "2.5.4.17"},
    {"registeredAddress", "2.5.4.26"},
    {"GN", "2.5.4.42"},
    {"givenName", "2.5.4.42"},
    {"dnQualifier", "2.5.4.46"},
    {"organizationIdentifier", "2.5.4.97"},
    {"UID", "0.9.2342.19200300.100.1.1"},
    {"userId", "0.9.2342.19200300.100.1.1"},
    {"DC", "0.9.2342.19200300.100.1.25"},
    {"emailAddress", "1.2.840.113549.1.9.1"},
}};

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

std::optional<std::string_view> shortest_name(std::string_view dotted) {
  std::optional<std::string_view> best;
  for (const NamedType& n : kNames)
    if (n.oid == dotted && (!best || n.name.size() < best->size())) best = n.name;
  return best;
}

// serialNumber and countryName use PrintableString, emailAddress and DC use IA5String, and every
// other type uses UTF8String.
std::uint8_t string_tag_for(std::string_view dotted) {
  if (dotted == "2.5.4.5" || dotted == "2.5.4.6") return der::tag::kPrintableString;
  if (dotted == "1.2.840.113549.1.9.1" || dotted == "0.9.2342.19200300.100.1.25") return der::tag::kIa5String;
  return der::tag::kUtf8String;
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

constexpr char kHex[] = "0123456789abcdef";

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
    // Two hex digits are tried before a special character, so "\2c" becomes a comma and "\\"
    // becomes one backslash. A trailing lone backslash fails.
    if (i + 2 < v.size() + 0 && hex_digit(v[i + 1]) >= 0 && hex_digit(v[i + 2]) >= 0) {
      out.push_back(static_cast<std::uint8_t>(hex_digit(v[i + 1]) * 16 + hex_digit(v[i + 2])));
      i += 2;
      continue;
    }
    if (i + 1 < v.size() && std::string_view(" \"#+,;<=>\\").find(v[i + 1]) != std::string_view::npos) {
      out.push_back(static_cast<std::uint8_t>(v[i + 1]));
      ++i;
      continue;
    }
    return Err(std::string("invalid escape sequence in attribute value"));
  }
  return out;
}

Result<AttributeTypeAndValue, std::string> parse_pair(std::string_view pair) {
  // The split is at the first '=', so later '=' bytes belong to the value.
  std::size_t eq = pair.find('=');
  if (eq == std::string_view::npos) return Err(std::string("attribute without '='"));
  std::string_view type = pair.substr(0, eq);
  std::string_view value = pair.substr(eq + 1);
  std::string dotted;
  // Every name that matches carries the same OID, so it does not matter which match is kept.
  for (const NamedType& n : kNames)
    if (iequals(n.name, type)) dotted = std::string(n.oid);
  if (dotted.empty()) {
    // A type that is neither a table name nor valid dotted text is refused. A dotted type keeps
    // the text as written for string_tag_for.
    if (oid_from_dotted(type).empty()) return Err("unknown attribute type '" + std::string(type) + "'");
    dotted = std::string(type);
  }
  AttributeTypeAndValue atv;
  atv.oid = oid_from_dotted(dotted);
  // The "#hex" form supplies the whole DER value, and its own tag replaces the type's usual string
  // tag.
  if (!value.empty() && value[0] == '#') {
    std::string_view hex = value.substr(1);
    if (hex.size() % 2 != 0) return Err(std::string("odd number of hex digits in attribute value"));
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i < hex.size(); i += 2) {
      int hi = hex_digit(hex[i]), lo = hex_digit(hex[i + 1]);
      if (hi < 0 || lo < 0) return Err(std::string("invalid hex digit in attribute value"));
      bytes.push_back(static_cast<std::uint8_t>(hi * 16 + lo));
    }
    der::Reader reader(bytes);
    auto tlv = reader.read_any();
    // finish must also succeed, so trailing bytes after the single value make the pair fail. An
    // empty "#" fails too.
    if (!tlv || !reader.finish()) return Err(std::string("attribute value is not one DER value"));
    atv.value_tag = tlv->tag;
    atv.value.assign(tlv->content.begin(), tlv->content.end());
    return atv;
  }
  auto bytes = unescape_value(value);
  if (!bytes) return Err(bytes.error());
  atv.value_tag = string_tag_for(dotted);
  atv.value = std::move(*bytes);
  return atv;
}

bool printable_char(std::uint8_t c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
         std::string_view(" '()+,-./:=?").find(static_cast<char>(c)) != std::string_view::npos;
}

// Any tag not listed here returns false, which sends the pair to the "#hex" form.
bool content_valid(std::uint8_t tag, const std::vector<std::uint8_t>& v) {
  switch (tag) {
    case der::tag::kUtf8String:
      return is_valid_utf8(std::string_view(reinterpret_cast<const char*>(v.data()), v.size()));
    case der::tag::kPrintableString:
      return std::all_of(v.begin(), v.end(), printable_char);
    case der::tag::kIa5String:
    case der::tag::kTeletexString:
      // Teletex text is shown only when it is plain ASCII, so the output stays UTF-8.
      return std::all_of(v.begin(), v.end(), [](std::uint8_t c) { return c < 0x80; });
    default:
      return false;
  }
}

std::string escape_value(const std::vector<std::uint8_t>& v) {
  std::string out;
  for (std::size_t i = 0; i < v.size(); ++i) {
    const std::uint8_t c = v[i];
    if (i == 0 && c == '#') {
      out += "\\#";
    } else if (c == ' ' && (i == 0 || i + 1 == v.size())) {
      out += "\\ ";
    } else if (std::string_view("\"+,;<>\\").find(static_cast<char>(c)) != std::string_view::npos) {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c == 0x7F) {
      out += '\\';
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

std::string pair_to_string(const AttributeTypeAndValue& atv) {
  const std::string dotted = der::oid_to_dotted(atv.oid);
  // Both the table name and valid content are required. The name is upper-cased, so
  // "organizationIdentifier" is written as "ORGANIZATIONIDENTIFIER".
  if (auto name = shortest_name(dotted); name && content_valid(atv.value_tag, atv.value)) {
    std::string upper(*name);
    for (char& c : upper)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return upper + "=" + escape_value(atv.value);
  }
  // The fallback writes the hex of the whole encoding returned by der::tlv, not only the content.
  std::vector<std::uint8_t> encoded = der::tlv(atv.value_tag, atv.value);
  std::string out = dotted + "=#";
  for (std::uint8_t b : encoded) {
    out += kHex[b >> 4];
    out += kHex[b & 0xF];
  }
  return out;
}

}  // namespace

std::string dn_value(std::string_view text) {
  std::string out;
  // Each byte becomes three characters. For example, "A," becomes "\41\2c", which unescape_value
  // reads back as the same bytes.
  out.reserve(text.size() * 3);
  for (unsigned char c : text) {
    out += '\\';
    out += kHex[c >> 4];
    out += kHex[c & 0xF];
  }
  return out;
}

std::vector<std::uint8_t> oid_from_dotted(std::string_view dotted) {
  std::vector<std::uint64_t> arcs;
  std::size_t i = 0;
  while (i <= dotted.size()) {
    std::size_t j = dotted.find('.', i);
    if (j == std::string_view::npos) j = dotted.size();
    std::string_view part = dotted.substr(i, j - i);
    // Arcs are limited to 18 digits, which keeps v below 10^18 so it cannot overflow 64 bits. An
    // empty arc, including one from a leading or trailing dot, or a leading zero, makes the text
    // invalid.
    if (part.empty() || part.size() > 18 || (part.size() > 1 && part[0] == '0')) return {};
    std::uint64_t v = 0;
    for (char c : part) {
      if (c < '0' || c > '9') return {};
      v = v * 10 + static_cast<std::uint64_t>(c - '0');
    }
    arcs.push_back(v);
    i = j + 1;
  }
  // At least two arcs are needed. The first must be 0, 1 or 2, and under 0 or 1 the second must
  // not exceed 39, so the combined first value decodes without ambiguity.
  if (arcs.size() < 2 || arcs[0] > 2 || (arcs[0] < 2 && arcs[1] > 39)) return {};
  std::vector<std::uint8_t> out;
  // Base-128 digits, most significant first, with the high bit set on all but the last. For
  // example, 840 becomes 0x86 0x48.
  auto put = [&](std::uint64_t v) {
    std::uint8_t buf[10];
    int k = 0;
    do {
      buf[k++] = static_cast<std::uint8_t>(v & 0x7F);
      v >>= 7;
    } while (v != 0);
    while (k > 1) out.push_back(static_cast<std::uint8_t>(buf[--k] | 0x80));
    out.push_back(buf[0]);
  };
  put(arcs[0] * 40 + arcs[1]);
  for (std::size_t k = 2; k < arcs.size(); ++k) put(arcs[k]);
  return out;
}

Result<DistinguishedName, std::string> parse_distinguished_name(std::string_view text) {
  DistinguishedName name;
  // Empty text is the empty name, not an error.
  if (text.empty()) return name;
  for (std::string_view rdn_text : split_unescaped(text, ',')) {
    RelativeDistinguishedName rdn;
    for (std::string_view pair : split_unescaped(rdn_text, '+')) {
      auto atv = parse_pair(pair);
      if (!atv) return Err(atv.error());
      rdn.push_back(std::move(*atv));
    }
    name.push_back(std::move(rdn));
  }
  // "CN=a,O=b" is read as [CN=a],[O=b] and comes out as [O=b],[CN=a].
  std::reverse(name.begin(), name.end());
  return name;
}

std::string distinguished_name_to_string(const DistinguishedName& name) {
  std::string out;
  // Walking backwards puts the last DER relative name first, which undoes the reversal done when
  // reading.
  for (auto it = name.rbegin(); it != name.rend(); ++it) {
    if (it != name.rbegin()) out += ',';
    for (std::size_t k = 0; k < it->size(); ++k) {
      if (k != 0) out += '+';
      out += pair_to_string((*it)[k]);
    }
  }
  return out;
}

}  // namespace zerqana::csr
