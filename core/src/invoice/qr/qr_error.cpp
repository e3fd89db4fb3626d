// Display, code and details of invoice::QrCodeError.
#include "invoice/qr/qr_error.h"

#include <nlohmann/json.hpp>

#include "error/details.h"
#include "error/error_code.h"

namespace zerqana::invoice {

// Each record gets its own text through std::visit, and the two limits are read from
// kMaxTlvValueBytes and kMaxQrBase64Chars, so the texts follow those constants if they change.
std::string QrCodeError::to_string() const {
  return std::visit(
      Overload{
          [](const MissingSellerName&) { return std::string("seller legal name is missing"); },
          [](const MissingSellerVat&) { return std::string("seller VAT ID is missing"); },
          [](const ValueTooLong& v) {
            // The tag is a std::uint8_t, so std::to_string receives it promoted to an integer and
            // prints a number, not a character. ValueTooLong{6, 300} reads "TLV field 6 exceeds
            // 255 bytes (len=300)".
            return "TLV field " + std::to_string(v.tag) + " exceeds " + std::to_string(kMaxTlvValueBytes) +
                   " bytes (len=" + std::to_string(v.length) + ")";
          },
          [](const EncodedTooLong& v) {
            // The length counts base64 characters, not payload bytes. A payload of 528 bytes
            // encodes to 704 characters and gives "... exceeds 700 characters once base64 encoded
            // (len=704)".
            return "QR code payload exceeds " + std::to_string(kMaxQrBase64Chars) +
                   " characters once base64 encoded (len=" + std::to_string(v.length) + ")";
          },
          [](const Xml& v) { return "QR XML error: " + v.message; },
      },
      value_);
}

// std::visit needs every branch to return the same type, so each lambda builds an nlohmann::json.
// The keys come out sorted because the default json object is ordered by key.
nlohmann::json QrCodeError::details() const {
  return std::visit(
      Overload{
          [](const MissingSellerName&) { return nlohmann::json::object({{"type", "missing_seller_name"}}); },
          [](const MissingSellerVat&) { return nlohmann::json::object({{"type", "missing_seller_vat"}}); },
          [](const ValueTooLong& v) {
            nlohmann::json out = nlohmann::json::object();
            out["length"] = v.length;
            out["limit"] = kMaxTlvValueBytes;
            // A std::uint8_t tag is stored as a JSON unsigned number, not as a one-character
            // string.
            out["tag"] = v.tag;
            out["type"] = "qr_value_too_long";
            return out;
          },
          [](const EncodedTooLong& v) {
            nlohmann::json out = nlohmann::json::object();
            out["length"] = v.length;
            out["limit"] = kMaxQrBase64Chars;
            out["type"] = "qr_encoded_too_long";
            return out;
          },
          [](const Xml& v) { return details::message_details("qr_xml", v.message); },
      },
      value_);
}

// Only the Xml record maps to the XML failure code. The missing seller fields and both length
// limits are caller-input problems, so they all report invalid argument.
std::uint32_t QrCodeError::code() const noexcept {
  return get_if<Xml>() ? error_code::kXmlFailure : error_code::kInvalidArgument;
}

}  // namespace zerqana::invoice
