// ZatcaError: the single error type of the authority's API client.
//
// Eleven kinds, numbered 0 to 10 in declaration order (display text; C code):
//   HttpStatus             "ZATCA returned HTTP {status}"                       8 for 401, else 10
//   ResponseDecode         "Invalid ZATCA response (HTTP {status}): {message}"  3
//   ResponseRead           "Failed to read ZATCA response (HTTP {status}): {message}" 7
//   NotAccepted            "ZATCA response does not confirm acceptance"        10
//   InvalidClearedInvoice  "Invalid cleared invoice: {message}"                 3
//   Network                "Network error: {message}"                           7
//   InvalidResponse        "Invalid response from ZATCA: {message}"             3
//   Unauthorized           "Unauthorized: {record debug text}"                  8
//   ServerError            "Server error: {record debug text}"                 10
//   HttpClient             "HTTP client error: {message}"                       7
//   ClientState            "Client state error: {message}"                      9
// `details` gives the JSON details value with a "type" key.
//
// A decoded validation answer is held here in its JSON value form (the authority's key
// names, absent texts as null), so this header does not depend on the API records.
//
// Thread safety: plain values.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include <nlohmann/json_fwd.hpp>

#include "error/json_value.h"
#include "error/variant_error.h"

namespace zerqana::api {

// HTTP status of an authority answer that means "unauthorized".
inline constexpr std::uint16_t kHttpUnauthorized = 401;

// An answer whose status or body is not accepted.
struct HttpResponseError {
  std::uint16_t status = 0;
  std::string body;  // the body as text, invalid UTF-8 already replaced
  // The body decoded as a validation answer (JSON value form), when it decodes.
  std::optional<JsonValue> response;

  // Display text: the status in decimal.
  std::string to_string() const { return std::to_string(status); }

  friend bool operator==(const HttpResponseError&, const HttpResponseError&) = default;
};

// Body of a 401 answer to a renewal; every field optional.
struct UnauthorizedResponse {
  std::optional<std::int64_t> timestamp;
  std::optional<std::uint16_t> status;
  std::optional<std::string> error;
  std::optional<std::string> message;

  // UnauthorizedResponse { timestamp: Some(1), status: None, error: Some("x"), message: None }
  std::string debug_string() const;

  friend bool operator==(const UnauthorizedResponse&, const UnauthorizedResponse&) = default;
};

// Body of a 5xx answer to a renewal; every field optional.
struct ServerErrorResponse {
  std::optional<std::string> category;
  std::optional<std::string> code;
  std::optional<std::string> message;

  // ServerErrorResponse { category: None, code: Some("x"), message: Some("y") }
  std::string debug_string() const;

  friend bool operator==(const ServerErrorResponse&, const ServerErrorResponse&) = default;
};

struct ZatcaErrorRecords {
  struct HttpStatus {
    HttpResponseError response;
    friend bool operator==(const HttpStatus&, const HttpStatus&) = default;
  };
  struct ResponseDecode {
    HttpResponseError response;
    std::string message;
    friend bool operator==(const ResponseDecode&, const ResponseDecode&) = default;
  };
  struct ResponseRead {
    std::uint16_t status = 0;
    std::string message;
    friend bool operator==(const ResponseRead&, const ResponseRead&) = default;
  };
  struct NotAccepted {
    std::optional<std::uint16_t> http_status;  // the response's status, when known
    std::string outcome;                       // "accepted", "rejected" or "unknown"
    JsonValue response;                        // the validation answer, JSON value form
    friend bool operator==(const NotAccepted&, const NotAccepted&) = default;
  };
  struct InvalidClearedInvoice {
    std::optional<std::uint16_t> status;
    std::string message;
    friend bool operator==(const InvalidClearedInvoice&, const InvalidClearedInvoice&) = default;
  };
  struct Network {
    std::string message;
    friend bool operator==(const Network&, const Network&) = default;
  };
  struct InvalidResponse {
    std::string message;
    friend bool operator==(const InvalidResponse&, const InvalidResponse&) = default;
  };
  struct Unauthorized {
    UnauthorizedResponse response;
    friend bool operator==(const Unauthorized&, const Unauthorized&) = default;
  };
  struct ServerError {
    ServerErrorResponse response;
    friend bool operator==(const ServerError&, const ServerError&) = default;
  };
  struct HttpClient {
    std::string message;
    friend bool operator==(const HttpClient&, const HttpClient&) = default;
  };
  struct ClientState {
    std::string message;
    friend bool operator==(const ClientState&, const ClientState&) = default;
  };

  using Value = std::variant<HttpStatus, ResponseDecode, ResponseRead, NotAccepted,
                             InvalidClearedInvoice, Network, InvalidResponse, Unauthorized,
                             ServerError, HttpClient, ClientState>;
};

class ZatcaError : public VariantError<ZatcaErrorRecords> {
 public:
  using VariantError::VariantError;

  std::string to_string() const;
  // The C error code (table above).
  std::uint32_t code() const noexcept;
  // JSON details value, always with a "type" key. Never fails.
  nlohmann::json details() const;
};

}  // namespace zerqana::api
