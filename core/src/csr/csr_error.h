// CsrError: the failure of certificate-request settings, certificate requests and
// signing-key encodings.
//
// Twelve variants, numbered 0 to 11 in declaration order; the number decides the C code
// and the details "type" word:
//   0 ConfigIo        "failed to open CSR config file '{path}': {io_error}"      6 "io"
//   1 PropertiesParse "failed to parse CSR properties from '{path}': {message}"  3 "properties_parse"
//   2 MissingProperty "missing required CSR property '{key}' in file '{path}'"   1 "missing_property"
//   3 InvalidSubject  "invalid subject distinguished name constructed from provided fields: {}" 1
//   4 InvalidSan      "invalid Subject Alternative Name (SAN) from fields: {}"    1 "invalid_san"
//   5 CsrRequest      "failed to construct CSR request: {}"                       5 "csr_request"
//   6 CsrExtension    "failed adding CSR extension '{extension}': {message}"      5 "csr_extension"
//   7 CsrBuild        "failed to build CSR: {}"                                   5 "csr_build"
//   8 KeyDecode       "failed to decode signing key: {}"                          1 "key_decode"
//   9 KeyEncode       "failed to encode signing key: {}"                          5 "key_encode"
//  10 DerEncoding     "failed DER encoding for {context}: {message}"              5 "der_encoding"
//  11 CsrValidation   "validation error: {}"                                      2 "csr_validation"
// Paths are bytes as the caller gave them; display and details show them as UTF-8 with
// invalid sequences replaced by U+FFFD. A Diagnostic in a display text shows its message.
//
// Thread safety: plain values.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <variant>

#include <nlohmann/json_fwd.hpp>

#include "error/diagnostic.h"
#include "error/variant_error.h"

namespace zerqana::csr {

struct CsrErrorRecords {
  struct ConfigIo {
    std::string path;      // as given by the caller (bytes)
    std::string io_error;  // display text of the system's input/output error
    friend bool operator==(const ConfigIo&, const ConfigIo&) = default;
  };
  struct PropertiesParse {
    std::string path;
    Diagnostic diagnostic;
    friend bool operator==(const PropertiesParse&, const PropertiesParse&) = default;
  };
  struct MissingProperty {
    std::string path;
    std::string key;
    friend bool operator==(const MissingProperty&, const MissingProperty&) = default;
  };
  struct InvalidSubject {
    std::string message;
    friend bool operator==(const InvalidSubject&, const InvalidSubject&) = default;
  };
  struct InvalidSan {
    std::string message;
    friend bool operator==(const InvalidSan&, const InvalidSan&) = default;
  };
  struct CsrRequest {
    std::string message;
    friend bool operator==(const CsrRequest&, const CsrRequest&) = default;
  };
  struct CsrExtension {
    std::string extension;  // "TemplateName", "SubjectAltName"
    std::string message;
    friend bool operator==(const CsrExtension&, const CsrExtension&) = default;
  };
  struct CsrBuild {
    std::string message;
    friend bool operator==(const CsrBuild&, const CsrBuild&) = default;
  };
  struct KeyDecode {
    std::string message;
    friend bool operator==(const KeyDecode&, const KeyDecode&) = default;
  };
  struct KeyEncode {
    std::string message;
    friend bool operator==(const KeyEncode&, const KeyEncode&) = default;
  };
  struct DerEncoding {
    std::string context;  // "certificate request", "certificate request (DER)", ...
    Diagnostic diagnostic;
    friend bool operator==(const DerEncoding&, const DerEncoding&) = default;
  };
  struct CsrValidation {
    std::string message;
    friend bool operator==(const CsrValidation&, const CsrValidation&) = default;
  };

  using Value = std::variant<ConfigIo, PropertiesParse, MissingProperty, InvalidSubject,
                             InvalidSan, CsrRequest, CsrExtension, CsrBuild, KeyDecode,
                             KeyEncode, DerEncoding, CsrValidation>;
};

class CsrError : public VariantError<CsrErrorRecords> {
 public:
  using VariantError::VariantError;

  // Display text (table above).
  std::string to_string() const;
  // The C error code by variant (table above).
  std::uint32_t code() const noexcept;
  // JSON details value, always with a "type" key (table above). Never fails.
  nlohmann::json details() const;
};

}  // namespace zerqana::csr
