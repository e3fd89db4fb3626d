// Display, code and details of invoice::QrCodeError.
#include "error/details.h"
#include "error/faces.h"

namespace zerqana {
namespace invoice {

std::string QrCodeError::to_string() const {
  return std::visit(
      faces::Overload{
          [](const MissingSellerName&) { return std::string("seller legal name is missing"); },
          [](const MissingSellerVat&) { return std::string("seller VAT ID is missing"); },
          [](const ValueTooLong& v) {
            // The limit comes from the constant and the actual size from the record; e.g. tag 1
            // with length 300 reads "TLV field 1 exceeds" the limit, then " bytes (len=300)".
            return "TLV field " + std::to_string(v.tag) + " exceeds " + std::to_string(kMaxTlvValueBytes) +
                   " bytes (len=" + std::to_string(v.length) + ")";
          },
          [](const EncodedTooLong& v) {
            return "QR code payload exceeds " + std::to_string(kMaxQrBase64Chars) +
                   " characters once base64 encoded (len=" + std::to_string(v.length) + ")";
          },
          [](const Xml& v) { return "QR XML error: " + v.message; },
      },
      value_);
}

// Each record yields a new object with its own "type". The two size records report both length and
// limit, so a caller needs no constant of its own.
nlohmann::json QrCodeError::details() const {
  return std::visit(
      faces::Overload{
          [](const MissingSellerName&) { return nlohmann::json::object({{"type", "missing_seller_name"}}); },
          [](const MissingSellerVat&) { return nlohmann::json::object({{"type", "missing_seller_vat"}}); },
          [](const ValueTooLong& v) {
            nlohmann::json out = nlohmann::json::object();
            out["length"] = v.length;
            out["limit"] = kMaxTlvValueBytes;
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

}  // namespace invoice

namespace faces {

std::uint32_t code(const invoice::QrCodeError& e) noexcept {
  // Only the Xml record is an XML failure (4); missing seller fields and both length overflows are
  // invalid arguments (1).
  return e.get_if<invoice::QrCodeError::Xml>() ? error_code::kXmlFailure : error_code::kInvalidArgument;
}

// QR details are built by the type itself, and this overload only forwards to them.
nlohmann::json details(const invoice::QrCodeError& e) { return e.details(); }

}  // namespace faces
}  // namespace zerqana
