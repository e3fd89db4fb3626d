// Display, code and details of api::ZatcaError and the debug texts of the records it
// carries.
#include "api/zatca_error.h"

#include <array>

#include <nlohmann/json.hpp>

#include "api/limits.h"
#include "debug_text.h"
#include "error/details.h"
#include "error/error_code.h"
#include "json/reader.h"

namespace zerqana::api {
namespace {

// A named function, so it can be passed as the `show` argument of optional_debug.
std::string quote(const std::string& text) { return debug_quoted(text); }

// Renders a present value as "Some(<shown value>)" and an absent one as "None", for example
// Some(401) or Some("x").
template <class T, class Show>
std::string optional_debug(const std::optional<T>& value, Show show) {
  return value ? "Some(" + show(*value) + ")" : std::string("None");
}

template <class T>
nlohmann::json optional_json(const std::optional<T>& value) {
  // An absent value becomes JSON null, so each record key is present in the details either way.
  return value ? nlohmann::json(*value) : nlohmann::json(nullptr);
}

// The body parsed as any JSON value, or null when it is not JSON text. It is read under the
// answer decoders' limits (nesting, and the count of values, which bounds the memory the
// value takes): a body beyond them is shown as null too.
nlohmann::json body_as_json(const std::string& body) {
  // The limit on the value count bounds the memory of the parse; a body over it, like a body that
  // is not JSON, shows as null.
  auto value = json::parse(body, json::Limits{kMaxAnswerJsonValues});
  return value ? value->to_json() : nlohmann::json(nullptr);
}


// C code by kind; HttpStatus (first) depends on the status and is decided below.
constexpr std::array<std::uint32_t, 11> kZatcaCodes = {
    error_code::kRefused,          // HttpStatus (not 401)
    error_code::kParseFailure,     // ResponseDecode
    error_code::kHttpFailure,      // ResponseRead
    error_code::kRefused,          // NotAccepted
    error_code::kParseFailure,     // InvalidClearedInvoice
    error_code::kHttpFailure,      // Network
    error_code::kParseFailure,     // InvalidResponse
    error_code::kUnauthorized,     // Unauthorized
    error_code::kRefused,          // ServerError
    error_code::kHttpFailure,      // HttpClient
    error_code::kInternal,         // ClientState
};
// The table is indexed by variant index, so its rows must follow the declaration order of the
// kinds; adding a kind without a row fails this check.
static_assert(kZatcaCodes.size() == std::variant_size_v<ZatcaError::Value>);

}  // namespace

std::string UnauthorizedResponse::debug_string() const {
  // A generic lambda serves both the int64 timestamp and the uint16 status.
  const auto number = [](auto n) { return std::to_string(n); };
  return "UnauthorizedResponse { timestamp: " + optional_debug(timestamp, number) +
         ", status: " + optional_debug(status, number) + ", error: " + optional_debug(error, quote) +
         ", message: " + optional_debug(message, quote) + " }";
}

std::string ServerErrorResponse::debug_string() const {
  return "ServerErrorResponse { category: " + optional_debug(category, quote) +
         ", code: " + optional_debug(code, quote) + ", message: " + optional_debug(message, quote) + " }";
}

// One overload per kind, so a kind with no overload fails to compile.
std::string ZatcaError::to_string() const {
  return std::visit(
      Overload{
          [](const HttpStatus& v) { return "ZATCA returned HTTP " + v.response.to_string(); },
          [](const ResponseDecode& v) {
            return "Invalid ZATCA response (HTTP " + v.response.to_string() + "): " + v.message;
          },
          [](const ResponseRead& v) {
            return "Failed to read ZATCA response (HTTP " + std::to_string(v.status) + "): " + v.message;
          },
          [](const NotAccepted&) { return std::string("ZATCA response does not confirm acceptance"); },
          [](const InvalidClearedInvoice& v) { return "Invalid cleared invoice: " + v.message; },
          [](const Network& v) { return "Network error: " + v.message; },
          [](const InvalidResponse& v) { return "Invalid response from ZATCA: " + v.message; },
          [](const Unauthorized& v) { return "Unauthorized: " + v.response.debug_string(); },
          [](const ServerError& v) { return "Server error: " + v.response.debug_string(); },
          [](const HttpClient& v) { return "HTTP client error: " + v.message; },
          [](const ClientState& v) { return "Client state error: " + v.message; },
      },
      value_);
}

// nlohmann::json objects keep their keys sorted, so the order of the assignments below does not
// change the output.
nlohmann::json ZatcaError::details() const {
  using details::message_details;
  return std::visit(
      Overload{
          [](const HttpStatus& v) {
            nlohmann::json out = nlohmann::json::object();
            out["body"] = v.response.body;
            out["http_status"] = v.response.status;
            // The body is parsed again here; it is not taken from the response field.
            out["response"] = body_as_json(v.response.body);
            out["type"] = "api_response";
            return out;
          },
          [](const ResponseDecode& v) {
            nlohmann::json out = nlohmann::json::object();
            out["body"] = v.response.body;
            out["http_status"] = v.response.status;
            out["message"] = v.message;
            out["type"] = "api_response_decode";
            return out;
          },
          [](const ResponseRead& v) {
            nlohmann::json out = nlohmann::json::object();
            out["http_status"] = v.status;
            out["message"] = v.message;
            out["type"] = "api_response_read";
            return out;
          },
          [](const NotAccepted& v) {
            nlohmann::json out = nlohmann::json::object();
            // A status that is not known shows as null, not 0.
            out["http_status"] = optional_json(v.http_status);
            out["outcome"] = v.outcome;
            out["response"] = v.response.get();
            out["type"] = "api_not_accepted";
            return out;
          },
          [](const InvalidClearedInvoice& v) {
            nlohmann::json out = nlohmann::json::object();
            out["http_status"] = optional_json(v.status);
            out["message"] = v.message;
            out["type"] = "api_cleared_invoice";
            return out;
          },
          [](const Network& v) { return message_details("network", v.message); },
          [](const InvalidResponse& v) { return message_details("invalid_response", v.message); },
          [](const Unauthorized& v) {
            // Every record field appears, as null when it is absent.
            nlohmann::json response = nlohmann::json::object();
            response["error"] = optional_json(v.response.error);
            response["message"] = optional_json(v.response.message);
            response["status"] = optional_json(v.response.status);
            response["timestamp"] = optional_json(v.response.timestamp);
            nlohmann::json out = nlohmann::json::object();
            out["response"] = std::move(response);
            out["type"] = "api_unauthorized";
            return out;
          },
          [](const ServerError& v) {
            nlohmann::json response = nlohmann::json::object();
            response["category"] = optional_json(v.response.category);
            response["code"] = optional_json(v.response.code);
            response["message"] = optional_json(v.response.message);
            nlohmann::json out = nlohmann::json::object();
            out["response"] = std::move(response);
            out["type"] = "api_server";
            return out;
          },
          [](const HttpClient& v) { return message_details("http", v.message); },
          [](const ClientState& v) { return message_details("client_state", v.message); },
      },
      value_);
}

std::uint32_t ZatcaError::code() const noexcept {
  // Only HttpStatus depends on its data: a 401 gives kUnauthorized and any other status gives
  // kRefused.
  if (const auto* status = get_if<HttpStatus>()) {
    return status->response.status == kHttpUnauthorized ? error_code::kUnauthorized : error_code::kRefused;
  }
  // Every other kind takes its table row, for example ResponseRead (index 2) gives kHttpFailure.
  return kZatcaCodes[index()];
}

}  // namespace zerqana::api
