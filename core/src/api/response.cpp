/*
 * Turns an authority answer, a status and body bytes, into credentials, a validation response or a
 * ZatcaError, and judges decoded validation answers. Each decoder checks the status range first
 * and then the body cap, before any copy or parse, and turns a decoder's `capacity` failure into
 * ResponseRead whatever the status. Both credential decoders share prepared::decode_csid, with the
 * request's renewal flag choosing the rules. The invoice decoder stamps the status and the
 * request's kind onto the response, and outcome, ensure_accepted and cleared_invoice_xml depend on
 * those stamped fields.
 */
#include "api/response.h"

#include "crypto/secure.h"

#include <algorithm>
#include <array>
#include <utility>

#include "api/limits.h"
#include "api/records_json.h"
#include "crypto/base64.h"
#include "error/details.h"
#include "utf8.h"

namespace zerqana::api {
namespace {

// Statuses outside 100 to 999 fail as InvalidResponse before the body is looked at.
constexpr std::uint16_t kMinStatus = 100;
constexpr std::uint16_t kMaxStatus = 999;
constexpr std::uint16_t kPreconditionRequired = 428;
constexpr std::string_view kInvalidStatus = "invalid status code";
// Stands in for a missing phrase, for example "status 418 <unknown status code>: x", since 418 has
// no entry in the table.
constexpr std::string_view kUnknownReason = "<unknown status code>";

// One table row; reason_phrase scans the rows in order.
struct Reason {
  std::uint16_t status;
  std::string_view phrase;
};

// The IANA HTTP status code registry (the phrases of RFC 9110; 418 is reserved there, with
// no phrase).
constexpr Reason kReasons[] = {
    {100, "Continue"}, {101, "Switching Protocols"}, {102, "Processing"}, {103, "Early Hints"},
    {200, "OK"}, {201, "Created"}, {202, "Accepted"}, {203, "Non-Authoritative Information"},
    {204, "No Content"}, {205, "Reset Content"}, {206, "Partial Content"}, {207, "Multi-Status"},
    {208, "Already Reported"}, {226, "IM Used"},
    {300, "Multiple Choices"}, {301, "Moved Permanently"}, {302, "Found"}, {303, "See Other"},
    {304, "Not Modified"}, {305, "Use Proxy"}, {307, "Temporary Redirect"}, {308, "Permanent Redirect"},
    {400, "Bad Request"}, {401, "Unauthorized"}, {402, "Payment Required"}, {403, "Forbidden"},
    {404, "Not Found"}, {405, "Method Not Allowed"}, {406, "Not Acceptable"},
    {407, "Proxy Authentication Required"}, {408, "Request Timeout"}, {409, "Conflict"}, {410, "Gone"},
    {411, "Length Required"}, {412, "Precondition Failed"}, {413, "Content Too Large"},
    {414, "URI Too Long"}, {415, "Unsupported Media Type"}, {416, "Range Not Satisfiable"},
    {417, "Expectation Failed"}, {421, "Misdirected Request"},
    {422, "Unprocessable Content"}, {423, "Locked"}, {424, "Failed Dependency"}, {425, "Too Early"},
    {426, "Upgrade Required"}, {428, "Precondition Required"}, {429, "Too Many Requests"},
    {431, "Request Header Fields Too Large"}, {451, "Unavailable For Legal Reasons"},
    {500, "Internal Server Error"}, {501, "Not Implemented"}, {502, "Bad Gateway"},
    {503, "Service Unavailable"}, {504, "Gateway Timeout"}, {505, "HTTP Version Not Supported"},
    {506, "Variant Also Negotiates"}, {507, "Insufficient Storage"}, {508, "Loop Detected"},
    {510, "Not Extended"}, {511, "Network Authentication Required"},
};

// Only 2xx counts as success; 204 does too, even though its body is then decoded like any other.
bool is_success(std::uint16_t status) { return status >= 200 && status <= 299; }

Result<void, ZatcaError> check_status(std::uint16_t status) {
  if (status < kMinStatus || status > kMaxStatus) {
    return Err(ZatcaError(ZatcaError::InvalidResponse{std::string(kInvalidStatus)}));
  }
  return {};
}

ZatcaError invalid_response(std::string message) { return ZatcaError(ZatcaError::InvalidResponse{std::move(message)}); }

// An answer refused for its size (the body cap, or the value or message cap of decoding)
// was not taken in, whatever its status: a failed read, like one the transport ends.
ZatcaError refused_size(std::uint16_t status, std::string message) {
  return ZatcaError(ZatcaError::ResponseRead{status, std::move(message)});
}

// The body cap, checked before anything is copied or parsed: a caller handing a body to a
// prepared request's decoder meets the same limit as the library's own transport.
Result<void, ZatcaError> check_size(std::uint16_t status, std::string_view body) {
  // A body exactly at the cap passes.
  if (body.size() <= kMaxAnswerBytes) return {};
  // The message is built from the default transport limits, so it names the same cap the library's
  // own transport uses.
  return Err(refused_size(status, limit_text(LimitHit::AnswerTooLarge, TransportLimits{})));
}

// "status 400 Bad Request: <body>"
std::string status_text(std::uint16_t status, std::string_view body_text) {
  // An unregistered status gets the placeholder phrase instead of an empty word.
  const std::string_view phrase = reason_phrase(status);
  return "status " + std::to_string(status) + " " + std::string(phrase.empty() ? kUnknownReason : phrase) + ": " +
         std::string(body_text);
}

// Where the bytes stop being UTF-8, in the words of the standard decoder: the length of
// the invalid sequence and its index, or an incomplete sequence at the end.
std::optional<std::string> utf8_problem(std::string_view s) {
  // Bytes below 0x80 advance one at a time; each lead byte's rule gives the sequence length and
  // the allowed range of its first continuation byte.
  std::size_t i = 0;
  const std::size_t n = s.size();
  while (i < n) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      ++i;
      continue;
    }
    const Utf8Lead rule = utf8_lead(c);
    const std::size_t len = rule.length;
    const unsigned char lo = rule.low, hi = rule.high;
    const auto invalid = [&](std::size_t bytes) {
      return "invalid utf-8 sequence of " + std::to_string(bytes) + " bytes from index " + std::to_string(i);
    };
    // A byte whose rule gives length 0 cannot start a sequence and is reported as a 1-byte invalid
    // sequence.
    if (len == 0) return invalid(1);
    for (std::size_t k = 1; k < len; ++k) {
      // The text ends before the sequence is complete, for example a 3-byte lead at index 7 of an
      // 8-byte text.
      if (i + k >= n) return "incomplete utf-8 byte sequence from index " + std::to_string(i);
      const unsigned char ck = static_cast<unsigned char>(s[i + k]);
      // Only the first continuation byte has a lead-specific range (lo to hi); the later ones take
      // any of 0x80 to 0xBF.
      const bool ok = k == 1 ? (ck >= lo && ck <= hi) : (ck >= 0x80 && ck <= 0xBF);
      // k counts the bytes read before the bad one, so a length-3 lead at index 5, one good
      // continuation, then 0x41 gives "invalid utf-8 sequence of 2 bytes from index 5".
      if (!ok) return invalid(k);
    }
    i += len;
  }
  return std::nullopt;
}

}  // namespace

// Unknown, and any value outside the three enumerators, falls through to "unknown".
std::string_view outcome_word(ValidationOutcome outcome) noexcept {
  switch (outcome) {
    case ValidationOutcome::Accepted: return "accepted";
    case ValidationOutcome::Rejected: return "rejected";
    case ValidationOutcome::Unknown: break;
  }
  return "unknown";
}

// Linear scan of the table; a status with no row, such as 418 or 599, gives an empty view.
std::string_view reason_phrase(std::uint16_t status) noexcept {
  for (const Reason& r : kReasons) {
    if (r.status == status) return r.phrase;
  }
  return {};
}

namespace prepared {

Result<CsidResponseBody, ZatcaError> decode_csid(std::uint16_t status, std::string_view body, bool renewal) {
  if (auto st = check_status(status); !st) return Err(std::move(st).error());
  if (auto st = check_size(status, body); !st) return Err(std::move(st).error());
  // This UTF-8-replaced copy is used only for error texts and the 401 and 5xx records; the success
  // roads decode the raw body.
  std::string text = details::text_from_bytes(body);
  crypto::WipeOnExit wipe_text(text);  // a copy of an answer that may carry the secret
  // Credentials are read from the raw bytes on both roads, so invalid UTF-8 inside a string
  // is an error rather than replaced (a replaced secret would be a corrupted credential).
  if (!renewal) {
    // A failed issue is not parsed: the error text is the status line plus the body, for example
    // "status 400 Bad Request: {...}".
    if (!is_success(status)) return Err(invalid_response(status_text(status, text)));
    auto decoded = decode_csid_response(body);
    if (!decoded && decoded.error().capacity) return Err(refused_size(status, decoded.error().message));
    if (!decoded) return Err(invalid_response(decoded.error().plain()));
    return std::move(*decoded);
  }
  // A renewal decodes a renewal body on a 2xx and also on a 428; only the body part of the decoded
  // answer is returned.
  if (is_success(status) || status == kPreconditionRequired) {
    auto decoded = decode_renewal_response(body);
    if (!decoded && decoded.error().capacity) return Err(refused_size(status, decoded.error().message));
    if (!decoded) return Err(invalid_response("Invalid response: " + decoded.error().debug()));
    return std::move(decoded->body);
  }
  // A 401 body that is not a valid record still gives Unauthorized, with status 401, error
  // "Unauthorized" and the body text as the message.
  if (status == kHttpUnauthorized) {
    auto decoded = decode_unauthorized_response(text);
    if (!decoded && decoded.error().capacity) return Err(refused_size(status, decoded.error().message));
    UnauthorizedResponse record = decoded ? std::move(*decoded)
                                          : UnauthorizedResponse{std::nullopt, kHttpUnauthorized,
                                                                 std::string("Unauthorized"), text};
    return Err(ZatcaError(ZatcaError::Unauthorized{std::move(record)}));
  }
  // A 5xx follows the same rule, with the code "ServerError" and the body text as the message when
  // the record does not decode.
  if (status >= 500 && status <= 599) {
    auto decoded = decode_server_error_response(text);
    if (!decoded && decoded.error().capacity) return Err(refused_size(status, decoded.error().message));
    ServerErrorResponse record =
        decoded ? std::move(*decoded) : ServerErrorResponse{std::nullopt, std::string("ServerError"), text};
    return Err(ZatcaError(ZatcaError::ServerError{std::move(record)}));
  }
  // Any other renewal status, for example 404, gives "status 404 Not Found: <body>".
  return Err(invalid_response(status_text(status, text)));
}

}  // namespace prepared

Result<ComplianceCredentials, ZatcaError> decode(const ComplianceRequest& request, std::uint16_t status,
                                                 std::string_view body) {
  // A compliance request always uses the issue rules, never the renewal ones.
  ZQ_ASSIGN_OR_RETURN(auto decoded, prepared::decode_csid(status, body, false));
  return ComplianceCredentials::from_body(decoded, request.env);
}

Result<ProductionCredentials, ZatcaError> decode(const ProductionRequest& request, std::uint16_t status,
                                                 std::string_view body) {
  ZQ_ASSIGN_OR_RETURN(auto decoded, prepared::decode_csid(status, body, request.renewal));
  return ProductionCredentials::from_body(decoded, request.env);
}

// Unlike credentials, the validation answer is decoded from the replaced text, so invalid UTF-8
// does not make it fail.
Result<ValidationResponse, ZatcaError> decode(const InvoiceRequest& request, std::uint16_t status,
                                              std::string_view body) {
  if (auto st = check_status(status); !st) return Err(std::move(st).error());
  if (auto st = check_size(status, body); !st) return Err(std::move(st).error());
  std::string text = details::text_from_bytes(body);
  auto decoded = decode_validation_response(text);
  // A capacity failure wins over every status, so nothing of an oversized answer is kept.
  if (!decoded && decoded.error().capacity) return Err(refused_size(status, decoded.error().message));
  if (decoded) {
    // outcome relies on kind; without it every judgement is Unknown.
    decoded->http_status = status;
    decoded->kind = request.kind;
    if (is_success(status)) return std::move(*decoded);
    // A decodable answer with a non-2xx status is an error that still carries the answer in its
    // JSON form.
    return Err(ZatcaError(ZatcaError::HttpStatus{HttpResponseError{status, std::move(text), to_json(*decoded)}}));
  }
  // An undecodable body is a ResponseDecode on a 2xx and a plain HttpStatus with no response
  // otherwise.
  if (is_success(status)) {
    std::string message = decoded.error().plain();
    return Err(ZatcaError(
        ZatcaError::ResponseDecode{HttpResponseError{status, std::move(text), std::nullopt}, std::move(message)}));
  }
  return Err(ZatcaError(ZatcaError::HttpStatus{HttpResponseError{status, std::move(text), std::nullopt}}));
}

// For example, a Compliance answer with status "WARNING" and no error messages is Accepted, while
// "PASS" alongside any error message is Unknown.
ValidationOutcome outcome(const ValidationResponse& response) {
  if (!response.kind) return ValidationOutcome::Unknown;
  const ValidationResults& results = response.validation_results;
  const std::optional<std::string>* field = nullptr;
  std::string_view rejected;
  std::array<std::string_view, 2> accepted{};
  switch (*response.kind) {
    case SubmissionKind::Reporting:
      field = &response.reporting_status;
      rejected = "NOT_REPORTED";
      accepted = {"REPORTED", "REPORTED"};
      break;
    case SubmissionKind::Clearance:
      field = &response.clearance_status;
      rejected = "NOT_CLEARED";
      accepted = {"CLEARED", "CLEARED"};
      break;
    case SubmissionKind::Compliance:
      field = &results.status;
      rejected = "ERROR";
      accepted = {"PASS", "WARNING"};
      break;
  }
  // An absent status word gives Unknown, not Rejected.
  if (field == nullptr || !*field) return ValidationOutcome::Unknown;
  const std::string& word = **field;
  if (word == rejected) return ValidationOutcome::Rejected;
  if (word == accepted[0] || word == accepted[1]) {
    // An accepting word that contradicts the results' own status or error list is not trusted.
    if (results.status == "ERROR" || !results.error_messages.empty()) return ValidationOutcome::Unknown;
    return ValidationOutcome::Accepted;
  }
  return ValidationOutcome::Unknown;
}

Result<void, ZatcaError> ensure_accepted(const ValidationResponse& response) {
  const ValidationOutcome judged = outcome(response);
  if (judged == ValidationOutcome::Accepted) return {};
  return Err(ZatcaError(
      ZatcaError::NotAccepted{response.http_status, std::string(outcome_word(judged)), to_json(response)}));
}

Result<std::optional<std::string>, ZatcaError> cleared_invoice_xml(const ValidationResponse& response) {
  // An answer with no cleared invoice is a success with none, not an error.
  if (!response.cleared_invoice) return std::optional<std::string>();
  const auto fail = [&](std::string message) {
    return Err(ZatcaError(ZatcaError::InvalidClearedInvoice{response.http_status, std::move(message)}));
  };
  // The checks run in order (Base64, non-empty, no NUL, UTF-8), so the first failing check names
  // the error.
  auto bytes = crypto::base64_decode(*response.cleared_invoice);
  if (!bytes) return fail("invalid Base64 encoding");
  if (bytes->empty()) return fail("empty cleared invoice");
  if (std::find(bytes->begin(), bytes->end(), std::uint8_t{0}) != bytes->end()) {
    return fail("cleared invoice contains NUL, which is not valid XML text");
  }
  std::string text(bytes->begin(), bytes->end());
  if (auto problem = utf8_problem(text)) return fail(std::move(*problem));
  return std::optional<std::string>(std::move(text));
}

}  // namespace zerqana::api
