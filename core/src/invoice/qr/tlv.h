// The TLV byte format of the QR code: writing it, and reading it back the two ways the
// library needs.
//
// A payload is a plain sequence of fields with no header, count or terminator; each field
// is one tag byte, one length byte L (0 to 255) and L value bytes. The QR text is the
// standard padded base64 of that sequence and is at most 700 characters long.
//
// `TlvBuilder` appends fields; a value of 256 bytes or more is refused and appends nothing.
//
// Two readers, because two callers want different things:
// - `decode_tlv` is the verifier's: it accepts only exactly the fields 1 to 9, in increasing
//   tag order, each with 1 to 255 value bytes, and nothing after them. Its failure is one of
//   three fixed messages, checked in the order the bytes are read.
// - `split_tlv` is the signed-document reader's: it takes fields in any order and with any
//   tag, refusing only a truncated field or a repeated tag, and lets the caller pick tags.
// Both borrow the input: the value spans point into it.
//
// Thread safety: a builder belongs to one thread; the readers are pure functions.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "invoice/qr/qr_error.h"
#include "result.h"

namespace zerqana::qr {

using Bytes = std::span<const std::uint8_t>;
using invoice::QrCodeError;

// The tags of the authority's QR payload, in the order they are written.
namespace tag {
inline constexpr std::uint8_t kSellerName = 1;
inline constexpr std::uint8_t kSellerVat = 2;
inline constexpr std::uint8_t kTimestamp = 3;
inline constexpr std::uint8_t kTotalWithVat = 4;
inline constexpr std::uint8_t kTotalVat = 5;
inline constexpr std::uint8_t kInvoiceHash = 6;
inline constexpr std::uint8_t kSignature = 7;
inline constexpr std::uint8_t kPublicKey = 8;
inline constexpr std::uint8_t kCertificateSignature = 9;
inline constexpr std::uint8_t kLast = kCertificateSignature;
}  // namespace tag

// Bytes of one field header: the tag and the length.
inline constexpr std::size_t kTlvHeaderBytes = 2;

class TlvBuilder {
 public:
  // Appends one field, or gives QrCodeError::ValueTooLong (tag, length) for a value of 256
  // bytes or more and appends nothing.
  Result<void, QrCodeError> push_bytes(std::uint8_t tag, Bytes value);
  // The same with the UTF-8 bytes of a text.
  Result<void, QrCodeError> push_str(std::uint8_t tag, std::string_view value);

  // The base64 text of everything pushed, or QrCodeError::EncodedTooLong when it is longer
  // than 700 characters (exactly 700 is accepted). Uses the builder up.
  Result<std::string, QrCodeError> finish() &&;

  // The bytes pushed so far.
  Bytes bytes() const noexcept { return bytes_; }

 private:
  std::vector<std::uint8_t> bytes_;
};

// ---- The verifier's reader ------------------------------------------------------------------

enum class TlvFault {
  MissingTags,      // empty payload, or a tag of 1 to 9 never seen
  TruncatedHeader,  // a single byte where a field header should start
  InvalidField,     // tag not above the previous one, above 9, length 0, or past the end
};

// "Simplified invoice QR requires tags 1 through 9", "Truncated QR tag header",
// "Invalid QR tag order, number, or length".
std::string_view to_string(TlvFault fault) noexcept;

// The value bytes of tags 1 to 9; element i holds tag i + 1.
using QrTagValues = std::array<Bytes, tag::kLast>;

// Reads a payload that must hold exactly the fields 1 to 9 in increasing order, each with
// 1 to 255 value bytes, and nothing else. One forward pass; the first fault is returned.
Result<QrTagValues, TlvFault> decode_tlv(Bytes payload);

// ---- The signed-document reader's splitter --------------------------------------------------

// The fields of a payload by tag, whatever their order.
class TlvFields {
 public:
  std::optional<Bytes> get(std::uint8_t tag) const noexcept { return fields_[tag]; }

 private:
  friend Result<TlvFields, std::string> split_tlv(Bytes payload);
  std::array<std::optional<Bytes>, 256> fields_{};
};

// Splits a payload into its fields. Failures, as message texts: "truncated TLV header"
// (one byte left where a header starts), "truncated TLV" (a value running past the end),
// "duplicate TLV tag {tag}" (a tag met before). Tags of any number are accepted.
Result<TlvFields, std::string> split_tlv(Bytes payload);

}  // namespace zerqana::qr
