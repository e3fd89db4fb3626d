// The records in which the API client holds what the authority answers, and the
// credentials it sends back on later calls.
//
// ValidationResponse is the answer to an invoice submission (reporting, clearance,
// compliance check); CsidResponseBody and RenewalResponseBody the answers to credential
// requests; CsidCredentials the credentials themselves. UnauthorizedResponse and
// ServerErrorResponse (the bodies of 401 and 5xx answers) live in zatca_error.h, since
// the errors carry them. How JSON text becomes these records is records_json.h.
//
// Thread safety: plain values; every record owns its texts and may be copied freely.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "api/secret_text.h"
#include "config/environment.h"

namespace zerqana::api {

// What an invoice submission was.
enum class SubmissionKind : std::uint8_t {
  Reporting = 0,   // reporting of a simplified invoice
  Clearance = 1,   // clearance of a standard invoice
  Compliance = 2,  // compliance check of an invoice
};

// One message of the authority's validation; every field optional.
struct ValidationMessage {
  std::optional<std::string> type;
  std::optional<std::string> code;
  std::optional<std::string> category;
  std::optional<std::string> message;
  std::optional<std::string> status;

  friend bool operator==(const ValidationMessage&, const ValidationMessage&) = default;
};

// The info messages, which arrive as one object, as an array, or not at all.
struct MessageList {
  struct One {
    ValidationMessage message;
    friend bool operator==(const One&, const One&) = default;
  };
  struct Many {
    std::vector<ValidationMessage> messages;
    friend bool operator==(const Many&, const Many&) = default;
  };
  struct Empty {
    friend bool operator==(const Empty&, const Empty&) = default;
  };
  std::variant<Empty, One, Many> value;

  // 1 for One, the list's length for Many, 0 for Empty.
  std::size_t size() const noexcept;
  // The message at `index`, or null when out of range.
  const ValidationMessage* at(std::size_t index) const noexcept;

  friend bool operator==(const MessageList&, const MessageList&) = default;
};

struct ValidationResults {
  MessageList info_messages;
  std::vector<ValidationMessage> warning_messages;
  std::vector<ValidationMessage> error_messages;
  std::optional<std::string> status;

  friend bool operator==(const ValidationResults&, const ValidationResults&) = default;
};

// The answer to an invoice submission.
struct ValidationResponse {
  std::optional<std::string> cleared_invoice;  // base64 of the cleared invoice XML
  ValidationResults validation_results;
  std::optional<std::string> reporting_status;
  std::optional<std::string> clearance_status;
  std::optional<std::string> qr_seller_status;
  std::optional<std::string> qr_buyer_status;
  // Set by the submission decoder, never by JSON decoding.
  std::optional<std::uint16_t> http_status;
  std::optional<SubmissionKind> kind;

  friend bool operator==(const ValidationResponse&, const ValidationResponse&) = default;
};

// The authority's answer to a CSID request.
struct CsidResponseBody {
  std::optional<std::string> request_id;
  std::string binary_security_token;
  SecretText secret;
  std::optional<std::string> token_type;
  std::optional<std::string> disposition_message;

  friend bool operator==(const CsidResponseBody&, const CsidResponseBody&) = default;
};

// The answer to a renewal: the CSID answer itself, or wrapped under "value".
struct RenewalResponseBody {
  enum class Shape : std::uint8_t { Direct, Wrapped };
  Shape shape = Shape::Direct;
  CsidResponseBody body;
};

// Which kind of credentials a CsidCredentials is.
enum class CsidStage : std::uint8_t { Compliance, Production };

// Credentials issued by the authority; the stage makes compliance and production
// credentials distinct types. The secret is wiped when released.
template <CsidStage Stage>
struct CsidCredentials {
  static constexpr CsidStage kStage = Stage;

  std::string binary_security_token;
  SecretText secret;
  std::optional<std::string> request_id;
  config::Environment env = config::Environment::DeveloperPortal;

  static CsidCredentials from_body(const CsidResponseBody& body, config::Environment env) {
    return CsidCredentials{body.binary_security_token, body.secret, body.request_id, env};
  }

  friend bool operator==(const CsidCredentials&, const CsidCredentials&) = default;
};

using ComplianceCredentials = CsidCredentials<CsidStage::Compliance>;
using ProductionCredentials = CsidCredentials<CsidStage::Production>;

}  // namespace zerqana::api
