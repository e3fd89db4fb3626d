// Display, code and details of csr::CsrError.
#include "csr/csr_error.h"

#include <array>

#include <nlohmann/json.hpp>

#include "error/details.h"
#include "error/error_code.h"

namespace zerqana::csr {
namespace {

// C code by variant number.
constexpr std::array<std::uint32_t, 12> kCsrCodes = {
    error_code::kIoFailure,        // ConfigIo
    error_code::kParseFailure,     // PropertiesParse
    error_code::kInvalidArgument,  // MissingProperty
    error_code::kInvalidArgument,  // InvalidSubject
    error_code::kInvalidArgument,  // InvalidSan
    error_code::kCryptoFailure,    // CsrRequest
    error_code::kCryptoFailure,    // CsrExtension
    error_code::kCryptoFailure,    // CsrBuild
    error_code::kInvalidArgument,  // KeyDecode
    error_code::kCryptoFailure,    // KeyEncode
    error_code::kCryptoFailure,    // DerEncoding
    error_code::kValidationFailed, // CsrValidation
};
// This ties the table length to the number of variant alternatives, so adding an alternative
// without a code fails to compile. Keeping the entries in the same order as the alternatives is
// still done by hand.
static_assert(kCsrCodes.size() == std::variant_size_v<CsrError::Value>);

// Builds {"diagnostics": [diagnostic], "type": type}. nlohmann::json objects keep their keys
// sorted, so the insertion order does not matter.
nlohmann::json with_diagnostic(std::string_view type, nlohmann::json diagnostic) {
  nlohmann::json list = nlohmann::json::array();
  list.push_back(std::move(diagnostic));
  nlohmann::json out = nlohmann::json::object();
  out["diagnostics"] = std::move(list);
  out["type"] = type;
  return out;
}

}  // namespace

// Each alternative gets its own message. Paths are held as bytes and turned into text through
// text_from_bytes.
std::string CsrError::to_string() const {
  using details::text_from_bytes;
  return std::visit(
      Overload{
          [](const ConfigIo& v) {
            return "failed to open CSR config file '" + text_from_bytes(v.path) + "': " + v.io_error;
          },
          [](const PropertiesParse& v) {
            return "failed to parse CSR properties from '" + text_from_bytes(v.path) + "': " +
                   v.diagnostic.message;
          },
          [](const MissingProperty& v) {
            return "missing required CSR property '" + v.key + "' in file '" + text_from_bytes(v.path) + "'";
          },
          [](const InvalidSubject& v) {
            return "invalid subject distinguished name constructed from provided fields: " + v.message;
          },
          [](const InvalidSan& v) { return "invalid Subject Alternative Name (SAN) from fields: " + v.message; },
          [](const CsrRequest& v) { return "failed to construct CSR request: " + v.message; },
          [](const CsrExtension& v) { return "failed adding CSR extension '" + v.extension + "': " + v.message; },
          [](const CsrBuild& v) { return "failed to build CSR: " + v.message; },
          [](const KeyDecode& v) { return "failed to decode signing key: " + v.message; },
          [](const KeyEncode& v) { return "failed to encode signing key: " + v.message; },
          [](const DerEncoding& v) { return "failed DER encoding for " + v.context + ": " + v.diagnostic.message; },
          [](const CsrValidation& v) { return "validation error: " + v.message; },
      },
      value_);
}

// index() selects the table entry at the alternative's position. For example, DerEncoding is the
// eleventh entry and gives kCryptoFailure.
std::uint32_t CsrError::code() const noexcept { return kCsrCodes[index()]; }

// Most alternatives go through message_details with a snake_case type. ConfigIo uses io_details,
// and the others are built by hand below.
nlohmann::json CsrError::details() const {
  using details::message_details;
  using details::text_from_bytes;
  return std::visit(
      Overload{
          [](const ConfigIo& v) { return details::io_details(v.path, v.io_error); },
          [](const PropertiesParse& v) {
            // PropertiesParse carries the parse diagnostic as a one-element list plus the path.
            nlohmann::json out = with_diagnostic("properties_parse", details::diagnostic_json(v.diagnostic));
            out["path"] = text_from_bytes(v.path);
            return out;
          },
          [](const MissingProperty& v) {
            // MissingProperty has no message, so its object is built from the key, the path and
            // the type.
            nlohmann::json out = nlohmann::json::object();
            out["key"] = v.key;
            out["path"] = text_from_bytes(v.path);
            out["type"] = "missing_property";
            return out;
          },
          [](const InvalidSubject& v) { return message_details("invalid_subject", v.message); },
          [](const InvalidSan& v) { return message_details("invalid_san", v.message); },
          [](const CsrRequest& v) { return message_details("csr_request", v.message); },
          [](const CsrExtension& v) {
            // CsrExtension adds the extension name to the message details.
            nlohmann::json out = message_details("csr_extension", v.message);
            out["extension"] = v.extension;
            return out;
          },
          [](const CsrBuild& v) { return message_details("csr_build", v.message); },
          [](const KeyDecode& v) { return message_details("key_decode", v.message); },
          [](const KeyEncode& v) { return message_details("key_encode", v.message); },
          [](const DerEncoding& v) {
            // DerEncoding carries its diagnostic as a one-element list plus the context string,
            // such as the reading or PEM context.
            nlohmann::json out = with_diagnostic("der_encoding", details::diagnostic_json(v.diagnostic));
            out["context"] = v.context;
            return out;
          },
          [](const CsrValidation& v) { return message_details("csr_validation", v.message); },
      },
      value_);
}

}  // namespace zerqana::csr
