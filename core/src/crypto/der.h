// A small, strict DER reader and writer (ITU-T X.690, distinguished rules only).
//
// The reader walks one level of TLVs at a time and hands out the raw slices of what it read,
// so callers can keep the exact bytes of a certificate, its issuer or its public key. It
// refuses every BER form: indefinite and non-minimal lengths, constructed strings (a string
// type's tag with the constructed bit, wherever it stands), non-minimal INTEGERs, BOOLEANs other than 00/FF, BIT STRINGs with non-zero
// padding bits, and trailing bytes where a structure must end. A tag number above 30 takes
// more identifier octets (X.690 8.1.2.4): read where a value of any type may stand (an
// attribute's value in a name or a request), in the minimal form DER asks for, up to
// kMaxIdentifierBytes; every structure this library reads itself has one-octet tags.
//
// Failures are values (`DerError`) that carry a kind and the byte offset in the outermost
// input, never the bytes themselves, so a failure on key material cannot leak it.
//
// Thread safety: a Reader belongs to one thread; the functions are safe from any thread.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "result.h"

namespace zerqana::crypto::der {

using Bytes = std::span<const std::uint8_t>;

namespace tag {
inline constexpr std::uint8_t kBoolean = 0x01;
inline constexpr std::uint8_t kInteger = 0x02;
inline constexpr std::uint8_t kBitString = 0x03;
inline constexpr std::uint8_t kOctetString = 0x04;
inline constexpr std::uint8_t kNull = 0x05;
inline constexpr std::uint8_t kOid = 0x06;
inline constexpr std::uint8_t kUtf8String = 0x0C;
inline constexpr std::uint8_t kPrintableString = 0x13;
inline constexpr std::uint8_t kTeletexString = 0x14;
inline constexpr std::uint8_t kIa5String = 0x16;
inline constexpr std::uint8_t kUtcTime = 0x17;
inline constexpr std::uint8_t kGeneralizedTime = 0x18;
inline constexpr std::uint8_t kSequence = 0x30;
inline constexpr std::uint8_t kSet = 0x31;
// Context-specific tags: [n] constructed (EXPLICIT or IMPLICIT over a constructed type).
constexpr std::uint8_t context_constructed(std::uint8_t n) { return static_cast<std::uint8_t>(0xA0 | n); }
// [n] primitive (IMPLICIT over a primitive type).
constexpr std::uint8_t context_primitive(std::uint8_t n) { return static_cast<std::uint8_t>(0x80 | n); }
}  // namespace tag

// Lengths above this are refused outright; nothing this library reads comes near it.
inline constexpr std::size_t kMaxLength = 16 * 1024 * 1024;
// Identifier octets of one tag: tag numbers up to 2^28 - 1.
inline constexpr std::size_t kMaxIdentifierBytes = 5;

// A tag's identifier octets: one for tag numbers up to 30 (every tag constant above), more
// for higher numbers.
class Identifier {
 public:
  constexpr Identifier() = default;
  constexpr Identifier(std::uint8_t tag) noexcept : octets_{tag}, size_(1) {}  // NOLINT: a one-octet tag
  // `octets`: 1 to kMaxIdentifierBytes identifier octets as read.
  static Identifier of(Bytes octets) noexcept {
    Identifier id;
    for (std::size_t i = 0; i < octets.size() && i < kMaxIdentifierBytes; ++i) id.octets_[i] = octets[i];
    id.size_ = static_cast<std::uint8_t>(octets.size() < kMaxIdentifierBytes ? octets.size() : kMaxIdentifierBytes);
    return id;
  }
  // The first octet: class, constructed bit and, below 31, the tag number.
  constexpr std::uint8_t first() const noexcept { return octets_[0]; }
  Bytes octets() const noexcept { return Bytes(octets_.data(), size_); }
  friend constexpr bool operator==(const Identifier&, const Identifier&) = default;

 private:
  std::array<std::uint8_t, kMaxIdentifierBytes> octets_{};
  std::uint8_t size_ = 0;
};

struct DerError {
  enum class Kind {
    Truncated,
    IndefiniteLength,
    NonMinimalLength,
    LengthTooLarge,
    HighTagNumber,
    UnexpectedTag,
    TrailingData,
    InvalidInteger,
    InvalidBoolean,
    InvalidNull,
    InvalidBitString,
    InvalidOid,
    InvalidValue,
    ConstructedString,
  };
  Kind kind;
  std::size_t offset;           // position in the outermost input
  std::uint8_t expected_tag = 0;  // for UnexpectedTag
  std::uint8_t found_tag = 0;     // for UnexpectedTag

  // Display text, e.g. "unexpected tag 0x31 (expected 0x30) at offset 4".
  std::string to_string() const;
  // Debug form, e.g. "DerError { kind: UnexpectedTag, offset: 4, expected: 0x30, found: 0x31 }".
  std::string debug() const;
};

struct Tlv {
  std::uint8_t tag = 0;   // the first identifier octet
  Identifier identifier;  // all of them
  Bytes content;   // the value octets
  Bytes raw;       // tag, length and value: the whole encoding
  std::size_t offset = 0;  // of the tag byte in the outermost input
};

struct BitString {
  std::uint8_t unused_bits = 0;
  Bytes bytes;
};

class Reader {
 public:
  // `base_offset` is the position of `data` in the outermost input (for error offsets).
  explicit Reader(Bytes data, std::size_t base_offset = 0) noexcept : data_(data), base_(base_offset) {}

  bool at_end() const noexcept { return pos_ == data_.size(); }
  std::size_t offset() const noexcept { return base_ + pos_; }
  // The next tag byte, if any input is left.
  std::optional<std::uint8_t> peek_tag() const noexcept;

  Result<Tlv, DerError> read_any();
  Result<Tlv, DerError> read(std::uint8_t expected_tag);
  // Reads a TLV with the given (constructed) tag and gives a reader over its content.
  Result<Reader, DerError> enter(std::uint8_t expected_tag);
  // Fails with TrailingData unless all input was read.
  Result<void, DerError> finish() const;

  // INTEGER: the content octets, checked to be a minimal two's-complement encoding.
  Result<Bytes, DerError> read_integer();
  // INTEGER that must be non-negative and fit in an unsigned 64-bit value.
  Result<std::uint64_t, DerError> read_small_unsigned();
  Result<bool, DerError> read_boolean();
  Result<void, DerError> read_null();
  // OBJECT IDENTIFIER: the content octets, checked (minimal base-128 arcs).
  Result<Bytes, DerError> read_oid();
  Result<BitString, DerError> read_bit_string();
  Result<Bytes, DerError> read_octet_string();

 private:
  Bytes data_;
  std::size_t base_;
  std::size_t pos_ = 0;
};

// Checks that `content` is a minimal two's-complement INTEGER encoding.
bool is_minimal_integer(Bytes content) noexcept;
// Checks the content octets of an OBJECT IDENTIFIER.
bool is_valid_oid(Bytes content) noexcept;
// Dotted-decimal text of OID content octets ("1.2.840.10045.2.1"), with arcs of up to 448
// bits; an identifier with a longer arc reads "invalid". The input must be valid.
std::string oid_to_dotted(Bytes content);
// Octets read as one unsigned big-endian integer, in decimal without sign or leading zeros
// ("0" for no octets or only zero octets). Time a little above linear in the length.
std::string unsigned_decimal(Bytes big_endian);
// OID content octets from dotted text ("2.5.4.3"); empty when the text is not an OID (fewer
// than two arcs, a first arc above 2, a second above 39 under 0 or 1, an empty arc, a
// leading zero, a non-digit, or an arc of more than 18 digits).
std::vector<std::uint8_t> oid_from_dotted(std::string_view dotted);

// ---- Writing -------------------------------------------------------------------------------

template <class Out>
void append_length(Out& out, std::size_t n) {
  if (n < 0x80) {
    out.push_back(static_cast<std::uint8_t>(n));
    return;
  }
  std::uint8_t buf[sizeof(std::size_t)];
  int k = 0;
  for (std::size_t v = n; v != 0; v >>= 8) buf[k++] = static_cast<std::uint8_t>(v & 0xFF);
  out.push_back(static_cast<std::uint8_t>(0x80 | k));
  while (k > 0) out.push_back(buf[--k]);
}

template <class Out>
void append_tlv(Out& out, std::uint8_t tag, Bytes content) {
  out.push_back(tag);
  append_length(out, content.size());
  out.insert(out.end(), content.begin(), content.end());
}

// INTEGER of an unsigned big-endian magnitude: leading zero octets dropped, one 00 added when
// the top bit is set, a zero magnitude written as 02 01 00.
template <class Out>
void append_unsigned_integer(Out& out, Bytes magnitude) {
  std::size_t i = 0;
  while (i < magnitude.size() && magnitude[i] == 0) ++i;
  const Bytes m = magnitude.subspan(i);
  const bool pad = m.empty() || (m[0] & 0x80) != 0;
  out.push_back(tag::kInteger);
  append_length(out, m.size() + (pad ? 1 : 0));
  if (pad) out.push_back(0);
  out.insert(out.end(), m.begin(), m.end());
}

std::vector<std::uint8_t> tlv(std::uint8_t tag, Bytes content);
std::vector<std::uint8_t> tlv(const Identifier& identifier, Bytes content);

}  // namespace zerqana::crypto::der
