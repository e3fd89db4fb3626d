// QrCodeError: why the QR payload of an invoice could not be read or encoded.
//
// Variants, in this order, with their display texts:
//   MissingSellerName  "seller legal name is missing"
//   MissingSellerVat   "seller VAT ID is missing"
//   ValueTooLong       "TLV field {tag} exceeds 255 bytes (len={length})"
//   EncodedTooLong     "QR code payload exceeds 700 characters once base64 encoded (len={length})"
//   Xml                "QR XML error: {message}"
// `details` gives the JSON details value, always with a "type" key; the umbrella Error
// prints it unchanged wherever a QR error surfaces (alone, inside a signing error or a
// reading error), with the same `code`.
//
// Thread safety: plain values.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <variant>

#include <nlohmann/json_fwd.hpp>

#include "error/variant_error.h"

namespace zerqana::invoice {

// Largest value of one TLV field: its length is written in one byte.
inline constexpr std::size_t kMaxTlvValueBytes = 255;
// Largest base64 QR text the authority accepts.
inline constexpr std::size_t kMaxQrBase64Chars = 700;

struct QrCodeErrorRecords {
  struct MissingSellerName {
    friend bool operator==(const MissingSellerName&, const MissingSellerName&) = default;
  };
  struct MissingSellerVat {
    friend bool operator==(const MissingSellerVat&, const MissingSellerVat&) = default;
  };
  struct ValueTooLong {
    std::uint8_t tag = 0;
    std::size_t length = 0;  // bytes
    friend bool operator==(const ValueTooLong&, const ValueTooLong&) = default;
  };
  struct EncodedTooLong {
    std::size_t length = 0;  // characters of the base64 text
    friend bool operator==(const EncodedTooLong&, const EncodedTooLong&) = default;
  };
  struct Xml {
    std::string message;
    friend bool operator==(const Xml&, const Xml&) = default;
  };

  using Value = std::variant<MissingSellerName, MissingSellerVat, ValueTooLong, EncodedTooLong, Xml>;
};

class QrCodeError : public VariantError<QrCodeErrorRecords> {
 public:
  using VariantError::VariantError;

  std::string to_string() const;
  // The C error code: XML failure (4) for Xml, else invalid argument (1).
  std::uint32_t code() const noexcept;

  // {"type":"missing_seller_name"}, {"type":"missing_seller_vat"},
  // {"length":n,"limit":255,"tag":t,"type":"qr_value_too_long"},
  // {"length":n,"limit":700,"type":"qr_encoded_too_long"}, or the message details of
  // type "qr_xml". Never fails.
  nlohmann::json details() const;
};

}  // namespace zerqana::invoice
