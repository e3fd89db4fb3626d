// Strict DER reading and writing; see der.h.
#include "crypto/der.h"

#include <gmp.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <string>

namespace zerqana::crypto::der {
namespace {

const char* kind_name(DerError::Kind k) {
  switch (k) {
    case DerError::Kind::Truncated: return "Truncated";
    case DerError::Kind::IndefiniteLength: return "IndefiniteLength";
    case DerError::Kind::NonMinimalLength: return "NonMinimalLength";
    case DerError::Kind::LengthTooLarge: return "LengthTooLarge";
    case DerError::Kind::HighTagNumber: return "HighTagNumber";
    case DerError::Kind::UnexpectedTag: return "UnexpectedTag";
    case DerError::Kind::TrailingData: return "TrailingData";
    case DerError::Kind::InvalidInteger: return "InvalidInteger";
    case DerError::Kind::InvalidBoolean: return "InvalidBoolean";
    case DerError::Kind::InvalidNull: return "InvalidNull";
    case DerError::Kind::InvalidBitString: return "InvalidBitString";
    case DerError::Kind::InvalidOid: return "InvalidOid";
    case DerError::Kind::InvalidValue: return "InvalidValue";
    case DerError::Kind::ConstructedString: return "ConstructedString";
  }
  return "Invalid";
}

const char* kind_text(DerError::Kind k) {
  switch (k) {
    case DerError::Kind::Truncated: return "truncated DER input";
    case DerError::Kind::IndefiniteLength: return "indefinite length";
    case DerError::Kind::NonMinimalLength: return "non-minimal length";
    case DerError::Kind::LengthTooLarge: return "length too large";
    case DerError::Kind::HighTagNumber: return "unsupported tag number";
    case DerError::Kind::UnexpectedTag: return "unexpected tag";
    case DerError::Kind::TrailingData: return "trailing data";
    case DerError::Kind::InvalidInteger: return "invalid INTEGER";
    case DerError::Kind::InvalidBoolean: return "invalid BOOLEAN";
    case DerError::Kind::InvalidNull: return "invalid NULL";
    case DerError::Kind::InvalidBitString: return "invalid BIT STRING";
    case DerError::Kind::InvalidOid: return "invalid OBJECT IDENTIFIER";
    case DerError::Kind::InvalidValue: return "invalid value";
    case DerError::Kind::ConstructedString: return "constructed string";
  }
  return "invalid DER";
}

std::string hex_byte(std::uint8_t b) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "0x%02x", b);
  return buf;
}

DerError fail(DerError::Kind k, std::size_t offset) { return DerError{k, offset}; }

// A universal tag with the constructed bit whose type is a string (bit and octet strings,
// the character strings, the two times, ObjectDescriptor): BER may cut such a value into
// pieces, DER never does (X.690 10.2). EXTERNAL, EMBEDDED PDV, CHARACTER STRING, SEQUENCE
// and SET are constructed by definition and stay allowed.
bool constructed_string(std::uint8_t t) {
  if ((t & 0xE0) != 0x20) return false;
  switch (t & 0x1F) {
    case 3: case 4: case 7: case 12:
    case 18: case 19: case 20: case 21: case 22: case 23: case 24:
    case 25: case 26: case 27: case 28: case 30:
      return true;
    default:
      return false;
  }
}

}  // namespace

std::string DerError::to_string() const {
  std::string s = kind_text(kind);
  if (kind == Kind::UnexpectedTag) {
    s += " " + hex_byte(found_tag) + " (expected " + hex_byte(expected_tag) + ")";
  }
  s += " at offset " + std::to_string(offset);
  return s;
}

std::string DerError::debug() const {
  std::string s = "DerError { kind: ";
  s += kind_name(kind);
  s += ", offset: " + std::to_string(offset);
  if (kind == Kind::UnexpectedTag) {
    s += ", expected: " + hex_byte(expected_tag) + ", found: " + hex_byte(found_tag);
  }
  s += " }";
  return s;
}

std::optional<std::uint8_t> Reader::peek_tag() const noexcept {
  if (at_end()) return std::nullopt;
  return data_[pos_];
}

Result<Tlv, DerError> Reader::read_any() {
  const std::size_t start = pos_;
  const std::size_t n = data_.size();
  if (pos_ >= n) return Err(fail(DerError::Kind::Truncated, base_ + pos_));
  const std::uint8_t t = data_[pos_];
  if (constructed_string(t)) return Err(fail(DerError::Kind::ConstructedString, base_ + pos_));
  std::size_t p = pos_ + 1;
  if ((t & 0x1F) == 0x1F) {
    // The number in base 128, most significant group first, the last octet's top bit
    // clear; no leading zero group, and at least 31 (DER writes 0 to 30 in one octet).
    std::uint32_t number = 0;
    for (;;) {
      if (p >= n) return Err(fail(DerError::Kind::Truncated, base_ + p));
      if (p - start >= kMaxIdentifierBytes) return Err(fail(DerError::Kind::HighTagNumber, base_ + start));
      const std::uint8_t octet = data_[p++];
      if (number == 0 && (octet & 0x7F) == 0) return Err(fail(DerError::Kind::HighTagNumber, base_ + start));
      number = (number << 7) | (octet & 0x7F);
      if ((octet & 0x80) == 0) break;
    }
    if (number < 31) return Err(fail(DerError::Kind::HighTagNumber, base_ + start));
  }
  const std::size_t identifier_end = p;
  if (p >= n) return Err(fail(DerError::Kind::Truncated, base_ + p));
  const std::uint8_t first = data_[p++];
  std::size_t len = 0;
  if (first < 0x80) {
    len = first;
  } else if (first == 0x80) {
    return Err(fail(DerError::Kind::IndefiniteLength, base_ + p - 1));
  } else {
    const std::size_t k = first & 0x7F;
    if (k > 4) return Err(fail(DerError::Kind::LengthTooLarge, base_ + p - 1));
    if (n - p < k) return Err(fail(DerError::Kind::Truncated, base_ + p));
    if (data_[p] == 0) return Err(fail(DerError::Kind::NonMinimalLength, base_ + p - 1));
    for (std::size_t i = 0; i < k; ++i) len = (len << 8) | data_[p + i];
    if (len < 0x80) return Err(fail(DerError::Kind::NonMinimalLength, base_ + p - 1));
    p += k;
  }
  if (len > kMaxLength) return Err(fail(DerError::Kind::LengthTooLarge, base_ + identifier_end));
  if (n - p < len) return Err(fail(DerError::Kind::Truncated, base_ + p));
  Tlv out;
  out.tag = t;
  out.identifier = Identifier::of(data_.subspan(start, identifier_end - start));
  out.content = data_.subspan(p, len);
  out.raw = data_.subspan(start, p + len - start);
  out.offset = base_ + start;
  pos_ = p + len;
  return out;
}

Result<Tlv, DerError> Reader::read(std::uint8_t expected_tag) {
  if (at_end()) return Err(fail(DerError::Kind::Truncated, base_ + pos_));
  if (data_[pos_] != expected_tag) {
    DerError e = fail(DerError::Kind::UnexpectedTag, base_ + pos_);
    e.expected_tag = expected_tag;
    e.found_tag = data_[pos_];
    return Err(e);
  }
  return read_any();
}

Result<Reader, DerError> Reader::enter(std::uint8_t expected_tag) {
  auto t = read(expected_tag);
  if (!t) return Err(t.error());
  const std::size_t content_offset = t->offset + (t->raw.size() - t->content.size());
  return Reader(t->content, content_offset);
}

Result<void, DerError> Reader::finish() const {
  if (!at_end()) return Err(fail(DerError::Kind::TrailingData, base_ + pos_));
  return {};
}

bool is_minimal_integer(Bytes c) noexcept {
  if (c.empty()) return false;
  if (c.size() >= 2) {
    if (c[0] == 0x00 && (c[1] & 0x80) == 0) return false;
    if (c[0] == 0xFF && (c[1] & 0x80) != 0) return false;
  }
  return true;
}

Result<Bytes, DerError> Reader::read_integer() {
  auto t = read(tag::kInteger);
  if (!t) return Err(t.error());
  if (!is_minimal_integer(t->content)) return Err(fail(DerError::Kind::InvalidInteger, t->offset));
  return t->content;
}

Result<std::uint64_t, DerError> Reader::read_small_unsigned() {
  auto c = read_integer();
  if (!c) return Err(c.error());
  const std::size_t at = offset();
  Bytes v = *c;
  if ((v[0] & 0x80) != 0) return Err(fail(DerError::Kind::InvalidInteger, at));
  if (v[0] == 0 && v.size() > 1) v = v.subspan(1);
  if (v.size() > 8) return Err(fail(DerError::Kind::InvalidInteger, at));
  std::uint64_t out = 0;
  for (std::uint8_t b : v) out = (out << 8) | b;
  return out;
}

Result<bool, DerError> Reader::read_boolean() {
  auto t = read(tag::kBoolean);
  if (!t) return Err(t.error());
  if (t->content.size() != 1 || (t->content[0] != 0x00 && t->content[0] != 0xFF)) {
    return Err(fail(DerError::Kind::InvalidBoolean, t->offset));
  }
  return t->content[0] == 0xFF;
}

Result<void, DerError> Reader::read_null() {
  auto t = read(tag::kNull);
  if (!t) return Err(t.error());
  if (!t->content.empty()) return Err(fail(DerError::Kind::InvalidNull, t->offset));
  return {};
}

bool is_valid_oid(Bytes c) noexcept {
  if (c.empty()) return false;
  bool at_arc_start = true;
  for (std::size_t i = 0; i < c.size(); ++i) {
    if (at_arc_start && c[i] == 0x80) return false;  // non-minimal arc
    at_arc_start = (c[i] & 0x80) == 0;
  }
  return at_arc_start;  // the last octet ends an arc
}

namespace {

// The longest subidentifier written in decimal: 64 octets, 448 bits, 135 digits (a UUID arc
// takes 19 octets). Longer ones make the whole identifier read "invalid", never a known type.
constexpr std::size_t kMaxWideArcOctets = 64;

// One subidentifier of at least 64 bits (its base-128 octets, each with its high bit as
// written), as big-endian octets; `less` is subtracted from it (it is far larger).
std::vector<std::uint8_t> wide_subidentifier(Bytes groups, std::uint8_t less) {
  std::vector<std::uint8_t> out((groups.size() * 7 + 7) / 8, 0);
  std::size_t bit = 0;  // from the least significant end
  for (std::size_t i = groups.size(); i-- > 0; bit += 7) {
    const unsigned value = groups[i] & 0x7Fu;
    const std::size_t at = out.size() - 1 - bit / 8;
    out[at] |= static_cast<std::uint8_t>(value << (bit % 8));
    if (bit % 8 > 1 && at > 0) out[at - 1] |= static_cast<std::uint8_t>(value >> (8 - bit % 8));
  }
  unsigned borrow = less;
  for (std::size_t i = out.size(); i-- > 0 && borrow != 0;) {
    const unsigned octet = out[i];
    out[i] = static_cast<std::uint8_t>(octet - borrow);
    borrow = octet < borrow ? 1 : 0;
  }
  return out;
}

}  // namespace

std::string oid_to_dotted(Bytes c) {
  std::string out;
  bool first = true;
  std::size_t start = 0;  // the first octet of the subidentifier being read
  std::uint64_t v = 0;
  bool wide = false;  // the subidentifier does not fit in 64 bits
  for (std::size_t i = 0; i < c.size(); ++i) {
    const std::uint8_t b = c[i];
    if (v > (UINT64_MAX >> 7)) wide = true;
    v = (v << 7) | (b & 0x7F);
    if ((b & 0x80) != 0) continue;
    const Bytes groups = c.subspan(start, i + 1 - start);
    // Conversion to decimal costs time quadratic in an arc's length; no registered arc comes
    // near this many octets, and a request may hold megabytes of them.
    if (wide && groups.size() > kMaxWideArcOctets) return "invalid";
    if (first) {
      // The first subidentifier holds two arcs: 40 x the first (0, 1 or 2) plus the second.
      if (wide) {
        out = "2." + unsigned_decimal(wide_subidentifier(groups, 80));
      } else {
        const std::uint64_t top = v < 40 ? 0 : (v < 80 ? 1 : 2);
        out = std::to_string(top) + "." + std::to_string(v - 40 * top);
      }
      first = false;
    } else {
      out += ".";
      out += wide ? unsigned_decimal(wide_subidentifier(groups, 0)) : std::to_string(v);
    }
    v = 0;
    wide = false;
    start = i + 1;
  }
  return out;
}

namespace {

// Integers of up to this many bytes (a certificate's serial has at most 20) are converted
// without GMP, whose allocation failures end the process.
constexpr std::size_t kSmallIntegerBytes = 64;

std::string small_unsigned_decimal(Bytes be) {
  std::array<std::uint32_t, kSmallIntegerBytes / 4> words{};  // least significant first
  std::size_t used = 0;
  for (std::uint8_t byte : be) {
    std::uint32_t carry = byte;
    for (std::size_t i = 0; i < used; ++i) {
      const std::uint64_t v = (std::uint64_t{words[i]} << 8) | carry;
      words[i] = static_cast<std::uint32_t>(v);
      carry = static_cast<std::uint32_t>(v >> 32);
    }
    if (carry != 0) words[used++] = carry;
  }
  // Nine digits at a time, least significant group first.
  constexpr std::uint32_t kGroup = 1'000'000'000;
  std::array<std::uint32_t, kSmallIntegerBytes * 3 / 9 + 2> groups{};
  std::size_t count = 0;
  while (used > 0) {
    std::uint64_t rest = 0;
    for (std::size_t i = used; i-- > 0;) {
      const std::uint64_t v = (rest << 32) | words[i];
      words[i] = static_cast<std::uint32_t>(v / kGroup);
      rest = v % kGroup;
    }
    groups[count++] = static_cast<std::uint32_t>(rest);
    while (used > 0 && words[used - 1] == 0) --used;
  }
  if (count == 0) return "0";
  std::string out = std::to_string(groups[count - 1]);
  for (std::size_t i = count - 1; i-- > 0;) {
    const std::string group = std::to_string(groups[i]);
    out.append(9 - group.size(), '0');
    out += group;
  }
  return out;
}

}  // namespace

std::string unsigned_decimal(Bytes be) {
  if (be.size() <= kSmallIntegerBytes) return small_unsigned_decimal(be);
  // GMP converts in less than quadratic time: a certificate's serial may be as long as the
  // 16 MiB bound of a DER text, and schoolbook division took hours for that.
  struct Integer {
    Integer() { mpz_init(z); }
    ~Integer() { mpz_clear(z); }
    Integer(const Integer&) = delete;
    Integer& operator=(const Integer&) = delete;
    mpz_t z;
  } n;
  if (!be.empty()) mpz_import(n.z, be.size(), 1, 1, 1, 0, be.data());
  std::string digits(mpz_sizeinbase(n.z, 10) + 1, '\0');  // the count may be one too many
  mpz_get_str(digits.data(), 10, n.z);
  digits.resize(std::char_traits<char>::length(digits.c_str()));
  return digits;
}

std::vector<std::uint8_t> oid_from_dotted(std::string_view dotted) {
  std::vector<std::uint64_t> arcs;
  std::size_t i = 0;
  while (i <= dotted.size()) {
    std::size_t j = dotted.find('.', i);
    if (j == std::string_view::npos) j = dotted.size();
    std::string_view part = dotted.substr(i, j - i);
    if (part.empty() || part.size() > 18 || (part.size() > 1 && part[0] == '0')) return {};
    std::uint64_t v = 0;
    for (char c : part) {
      if (c < '0' || c > '9') return {};
      v = v * 10 + static_cast<std::uint64_t>(c - '0');
    }
    arcs.push_back(v);
    i = j + 1;
  }
  if (arcs.size() < 2 || arcs[0] > 2 || (arcs[0] < 2 && arcs[1] > 39)) return {};
  std::vector<std::uint8_t> out;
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

Result<Bytes, DerError> Reader::read_oid() {
  auto t = read(tag::kOid);
  if (!t) return Err(t.error());
  if (!is_valid_oid(t->content)) return Err(fail(DerError::Kind::InvalidOid, t->offset));
  return t->content;
}

Result<BitString, DerError> Reader::read_bit_string() {
  auto t = read(tag::kBitString);
  if (!t) return Err(t.error());
  const Bytes c = t->content;
  if (c.empty()) return Err(fail(DerError::Kind::InvalidBitString, t->offset));
  const std::uint8_t unused = c[0];
  if (unused > 7 || (c.size() == 1 && unused != 0)) {
    return Err(fail(DerError::Kind::InvalidBitString, t->offset));
  }
  // DER: the padding bits of the last octet are zero.
  if (unused != 0 && (c[c.size() - 1] & ((1u << unused) - 1)) != 0) {
    return Err(fail(DerError::Kind::InvalidBitString, t->offset));
  }
  return BitString{unused, c.subspan(1)};
}

Result<Bytes, DerError> Reader::read_octet_string() {
  auto t = read(tag::kOctetString);
  if (!t) return Err(t.error());
  return t->content;
}

std::vector<std::uint8_t> tlv(std::uint8_t t, Bytes content) {
  std::vector<std::uint8_t> out;
  out.reserve(content.size() + 6);
  append_tlv(out, t, content);
  return out;
}

std::vector<std::uint8_t> tlv(const Identifier& identifier, Bytes content) {
  const Bytes octets = identifier.octets();
  std::vector<std::uint8_t> out;
  out.reserve(octets.size() + content.size() + 5);
  out.insert(out.end(), octets.begin(), octets.end());
  append_length(out, content.size());
  out.insert(out.end(), content.begin(), content.end());
  return out;
}

}  // namespace zerqana::crypto::der
