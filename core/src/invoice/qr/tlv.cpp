// TLV writing and reading of the QR payload; see tlv.h.
#include "invoice/qr/tlv.h"

#include "crypto/base64.h"
#include "invoice/xml/signature_room.h"

namespace zerqana::qr {

// The writer leaves room for the longest QR text in every document it makes.
static_assert(xml::kQrTextRoom == invoice::kMaxQrBase64Chars);

Result<void, QrCodeError> TlvBuilder::push_bytes(std::uint8_t tag, Bytes value) {
  if (value.size() > invoice::kMaxTlvValueBytes) {
    return Err(QrCodeError(QrCodeError::ValueTooLong{tag, value.size()}));
  }
  // Room at once for the bytes of the longest text finish() accepts, rather than growing
  // field by field.
  if (bytes_.empty()) bytes_.reserve(invoice::kMaxQrBase64Chars / 4 * 3);
  bytes_.push_back(tag);
  bytes_.push_back(static_cast<std::uint8_t>(value.size()));
  bytes_.insert(bytes_.end(), value.begin(), value.end());
  return {};
}

Result<void, QrCodeError> TlvBuilder::push_str(std::uint8_t tag, std::string_view value) {
  return push_bytes(tag, Bytes(reinterpret_cast<const std::uint8_t*>(value.data()), value.size()));
}

Result<std::string, QrCodeError> TlvBuilder::finish() && {
  // The length is known before encoding, so an oversized payload costs no encoding.
  const std::size_t length = crypto::base64_encoded_length(bytes_.size());
  if (length > invoice::kMaxQrBase64Chars) return Err(QrCodeError(QrCodeError::EncodedTooLong{length}));
  std::string text = crypto::base64_encode(bytes_);
  bytes_.clear();
  return text;
}

std::string_view to_string(TlvFault fault) noexcept {
  switch (fault) {
    case TlvFault::MissingTags:
      return "Simplified invoice QR requires tags 1 through 9";
    case TlvFault::TruncatedHeader:
      return "Truncated QR tag header";
    case TlvFault::InvalidField:
      return "Invalid QR tag order, number, or length";
  }
  return "Invalid QR tag order, number, or length";
}

Result<QrTagValues, TlvFault> decode_tlv(Bytes payload) {
  if (payload.empty()) return Err(TlvFault::MissingTags);
  QrTagValues values{};
  std::uint8_t previous = 0;
  std::size_t at = 0;
  while (at < payload.size()) {
    const std::size_t remaining = payload.size() - at;
    if (remaining < kTlvHeaderBytes) return Err(TlvFault::TruncatedHeader);
    const std::uint8_t t = payload[at];
    const std::size_t length = payload[at + 1];
    if (t <= previous || t > tag::kLast || length == 0 || length > remaining - kTlvHeaderBytes) {
      return Err(TlvFault::InvalidField);
    }
    values[t - 1] = payload.subspan(at + kTlvHeaderBytes, length);
    at += kTlvHeaderBytes + length;
    previous = t;
  }
  // Every value read has at least one byte, so an empty slot is a tag never seen.
  for (const Bytes& v : values) {
    if (v.empty()) return Err(TlvFault::MissingTags);
  }
  return values;
}

Result<TlvFields, std::string> split_tlv(Bytes payload) {
  TlvFields fields;
  std::size_t at = 0;
  while (at < payload.size()) {
    const std::size_t remaining = payload.size() - at;
    if (remaining < kTlvHeaderBytes) return Err(std::string("truncated TLV header"));
    const std::uint8_t t = payload[at];
    const std::size_t length = payload[at + 1];
    if (length > remaining - kTlvHeaderBytes) return Err(std::string("truncated TLV"));
    if (fields.fields_[t]) return Err("duplicate TLV tag " + std::to_string(t));
    fields.fields_[t] = payload.subspan(at + kTlvHeaderBytes, length);
    at += kTlvHeaderBytes + length;
  }
  return fields;
}

}  // namespace zerqana::qr
