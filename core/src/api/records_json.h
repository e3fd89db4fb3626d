// Decoding of the authority's JSON answers into the API records, and the JSON value form
// of a validation answer used in error details.
//
// Every record decoder reads a whole JSON text (json/reader.h) and applies the same rules:
//   - object form: keys matched byte for byte; unknown keys skipped with their values; a
//     known key twice fails with "duplicate field `k`"; a missing required key with
//     "missing field `k`"; other missing keys take their defaults;
//   - array form: the field values in declaration order; too few or too many fail with
//     "invalid length n, expected struct X with m elements" (ValidationResults alone
//     lets trailing fields default);
//   - anything else fails with "invalid type: <found>, expected struct X";
//   - optional texts take a string or null, required texts a string only.
// The info messages and the renewal answer are untagged choices: the value is tried as
// each shape in turn and fails with "data did not match any variant of untagged enum X".
// A failure carries the reader's position where it has one (never inside the untagged
// attempts, whose errors are discarded).
//
// Answers are untrusted: a text with more than kMaxAnswerJsonValues values, or a
// validation answer with more than kMaxValidationMessages messages (limits.h), fails with
// an error marked `capacity`, whatever else it holds. Credential texts (request id, token,
// secret) holding NUL are refused: no caller could use them.
//
// Thread safety: pure functions.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "api/records.h"
#include "api/zatca_error.h"
#include "json/reader.h"
#include "result.h"

namespace zerqana::api {

Result<ValidationMessage, json::Error> decode_validation_message(std::string_view text);
Result<ValidationResults, json::Error> decode_validation_results(std::string_view text);
Result<ValidationResponse, json::Error> decode_validation_response(std::string_view text);
// Used on raw answer bytes: a string holding invalid UTF-8 fails.
Result<CsidResponseBody, json::Error> decode_csid_response(std::string_view text);
// Used on raw answer bytes too.
Result<RenewalResponseBody, json::Error> decode_renewal_response(std::string_view text);
Result<UnauthorizedResponse, json::Error> decode_unauthorized_response(std::string_view text);
Result<ServerErrorResponse, json::Error> decode_server_error_response(std::string_view text);

// The value of "requestID": null gives none, a string its text, a number its text (an
// integer its exact digits, whatever its size); anything else fails with "invalid
// requestID type: <compact JSON of the value>".
Result<std::optional<std::string>, json::Error> deserialize_request_id(const json::Value& value);

// {"category","code","message","status","type"}, absent fields as null.
nlohmann::json to_json(const ValidationMessage& message);
// The six fields under the authority's names; "infoMessages" as an object (one), an array
// (many) or null (none). http_status and kind are not part of it.
nlohmann::json to_json(const ValidationResponse& response);

}  // namespace zerqana::api
