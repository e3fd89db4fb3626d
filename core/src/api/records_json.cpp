// Record decoders over the reader's value tree.
#include "api/records_json.h"

#include "api/limits.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <span>
#include <vector>

namespace zerqana::api {
namespace {

using json::Value;
using Type = json::Value::Type;
using Status = Result<void, json::Error>;

// Every decoding error is placed at the end offset of the value it concerns, not at the value's
// start.
json::Error error_at(const Value& where, std::string message) { return json::Error{std::move(message), where.end}; }

// Builds the reader's standard wording, e.g. "invalid type: <what was found>, expected a string".
json::Error invalid_type(const Value& found, std::string_view expected) {
  return error_at(found, "invalid type: " + found.unexpected() + ", expected " + std::string(expected));
}

// What one answer may make the reader build.
constexpr json::Limits kAnswerLimits{kMaxAnswerJsonValues};

// The validation messages one answer may still yield (kMaxValidationMessages in all).
struct MessageBudget {
  // Starts at the cap and is shared by the info, warning and error lists of one answer, so the cap
  // bounds their sum.
  std::size_t left = kMaxValidationMessages;

  // Takes `count` slots at once or none. On refusal it leaves `left` unchanged.
  Status take(const Value& where, std::size_t count) {
    if (count > left) {
      json::Error error = error_at(where, message_cap_text());
      // Marks the failure as a cap breach, so message_list_from returns it instead of trying the
      // next shape.
      error.capacity = true;
      return Err(std::move(error));
    }
    left -= count;
    return {};
  }
};

// Credentials go back to the authority and out through the C interface, which refuses NUL
// in every text: a credential holding one would be unusable, so it is refused here, on
// every road alike. The text itself (a secret) is never shown.
Status no_nul(const Value& v, std::string_view text) {
  // Any NUL byte refuses the whole text, whatever its position.
  if (text.find('\0') == std::string_view::npos) return {};
  return Err(error_at(v, "invalid value: a string with NUL, expected a string without NUL"));
}

// A record's description and JSON keys in declaration order.
struct RecordShape {
  // Shown in errors after "struct ", e.g. "struct ValidationMessage".
  std::string_view name;                // "ValidationMessage"
  // Position in this span is both the array-form index and the index handed to `set`.
  std::span<const std::string_view> keys;
  std::span<const bool> required;       // per key
  // When false, the array form must have exactly keys.size() elements.
  bool array_fields_optional;           // array form may stop early (ValidationResults)
};

std::string expected_struct(const RecordShape& shape) { return "struct " + std::string(shape.name); }

// E.g. kMessageShape gives "struct ValidationMessage with 5 elements".
std::string expected_length(const RecordShape& shape) {
  return "struct " + std::string(shape.name) + " with " + std::to_string(shape.keys.size()) + " elements";
}

// Walks the object or array form of a record, handing each known field to `set`
// (index, value), then checks required keys.
template <class Set>
Status walk_record(const Value& v, const RecordShape& shape, Set&& set) {
  // Tracks which known keys the object form has met, to catch duplicates and missing required
  // keys.
  std::vector<bool> seen(shape.keys.size(), false);
  if (v.type == Type::Object) {
    for (const auto& [key, value] : v.members) {
      std::size_t i = 0;
      while (i < shape.keys.size() && shape.keys[i] != key) ++i;
      // Unknown keys are skipped silently, so extra fields in an answer never fail decoding.
      if (i == shape.keys.size()) continue;
      // Only a repeated known key is refused; a repeated unknown key is skipped like any other.
      if (seen[i]) return Err(error_at(v, "duplicate field `" + key + "`"));
      seen[i] = true;
      // The first field that `set` refuses stops the walk; fields after it are not read.
      if (auto st = set(i, value); !st) return st;
    }
    for (std::size_t i = 0; i < shape.keys.size(); ++i) {
      // Runs only after every present field was accepted, so a bad field value is reported before
      // a missing key.
      if (!seen[i] && shape.required[i]) return Err(error_at(v, "missing field `" + std::string(shape.keys[i]) + "`"));
    }
    return {};
  }
  if (v.type == Type::Array) {
    // Elements are read in order, as a streaming reader meets them: a bad element value is
    // reported before a wrong element count.
    const std::size_t n = v.items.size();
    // Only positions that have a key are handed to `set`; surplus elements are never decoded.
    const std::size_t fields = std::min(n, shape.keys.size());
    for (std::size_t i = 0; i < fields; ++i) {
      if (auto st = set(i, v.items[i]); !st) return st;
    }
    // E.g. a six-element array for ValidationMessage decodes five fields, then fails with "invalid
    // length 6, expected struct ValidationMessage with 5 elements"; a two-element
    // ValidationResults array is accepted because its shape allows stopping early.
    if (n > shape.keys.size() || (n < shape.keys.size() && !shape.array_fields_optional)) {
      return Err(error_at(v, "invalid length " + std::to_string(n) + ", expected " + expected_length(shape)));
    }
    return {};
  }
  // Scalars and null fit neither form.
  return Err(invalid_type(v, expected_struct(shape)));
}

// JSON null clears the field. Any other non-string type is refused.
Status optional_text(const Value& v, std::optional<std::string>& out) {
  if (v.is_null()) {
    out.reset();
    return {};
  }
  if (v.type != Type::String) return Err(invalid_type(v, "a string"));
  out = v.string;
  return {};
}

// Unlike optional_text, null is refused here: the field must hold a string.
Status required_text(const Value& v, std::string& out) {
  if (v.type != Type::String) return Err(invalid_type(v, "a string"));
  out = v.string;
  return {};
}

// `expected` names the target type in errors, e.g. "u16".
template <class Int>
Status optional_integer(const Value& v, std::optional<Int>& out, std::string_view expected) {
  if (v.is_null()) {
    out.reset();
    return {};
  }
  if (v.type == Type::Unsigned) {
    // E.g. a status of 70000 exceeds u16's 65535, so it falls through to the "invalid value" error
    // below.
    if (v.unsigned_value <= static_cast<std::uint64_t>(std::numeric_limits<Int>::max())) {
      out = static_cast<Int>(v.unsigned_value);
      return {};
    }
  } else if (v.type == Type::Signed) {
    // For an unsigned target a negative number is refused as an invalid value, not as an invalid
    // type.
    if constexpr (std::is_signed_v<Int>) {
      out = static_cast<Int>(v.signed_value);
      return {};
    }
  } else if (v.type != Type::BigInteger) {
    // Strings, floats, booleans and containers are wrong types; a BigInteger falls through as out
    // of range.
    return Err(invalid_type(v, expected));
  }
  return Err(error_at(v, "invalid value: " + v.unexpected() + ", expected " + std::string(expected)));
}

// ---- Records --------------------------------------------------------------------------

constexpr std::array<std::string_view, 5> kMessageKeys = {"type", "code", "category", "message", "status"};
// All five keys may be absent, so an empty object decodes to a message with every field unset.
constexpr std::array<bool, 5> kMessageRequired = {false, false, false, false, false};
constexpr RecordShape kMessageShape{"ValidationMessage", kMessageKeys, kMessageRequired, false};

Result<ValidationMessage, json::Error> message_from(const Value& v) {
  ValidationMessage m;
  // Field pointers follow kMessageKeys' order, so the walker's index picks the member directly.
  std::array<std::optional<std::string>*, 5> fields = {&m.type, &m.code, &m.category, &m.message, &m.status};
  ZQ_TRY(walk_record(v, kMessageShape,
                     [&](std::size_t i, const Value& field) { return optional_text(field, *fields[i]); }));
  return m;
}

// Each element must itself decode as a ValidationMessage; the first failing element fails the
// whole list.
Result<std::vector<ValidationMessage>, json::Error> message_vector_from(const Value& v, MessageBudget& budget) {
  if (v.type != Type::Array) return Err(invalid_type(v, "a sequence"));
  // The whole array's length is charged before any element is decoded, so an oversized list fails
  // without decoding its items.
  if (auto st = budget.take(v, v.items.size()); !st) return Err(std::move(st).error());
  std::vector<ValidationMessage> out;
  out.reserve(v.items.size());
  for (const Value& item : v.items) {
    ZQ_ASSIGN_OR_RETURN(auto m, message_from(item));
    out.push_back(std::move(m));
  }
  return out;
}

// Shapes are tried as One, then Many, then null. An array of exactly five strings or nulls
// therefore reads as one message in array form, while an array of objects fails that attempt and
// becomes Many.
Result<MessageList, json::Error> message_list_from(const Value& v, MessageBudget& budget) {
  if (auto one = message_from(v)) {
    // One is charged only after it decoded, so a failed One attempt costs nothing before Many is
    // tried.
    if (auto st = budget.take(v, 1); !st) return Err(std::move(st).error());
    return MessageList{MessageList::One{std::move(*one)}};
  }
  auto many = message_vector_from(v, budget);
  // An empty array lands here as Many with no messages, since the five-element array form refused
  // it.
  if (many) return MessageList{MessageList::Many{std::move(*many)}};
  // Too many messages is no mismatch of shape: that failure stands.
  if (many.error().capacity) return Err(std::move(many).error());
  // Null is checked last because both earlier attempts refuse it without a capacity error.
  if (v.is_null()) return MessageList{};
  return Err(error_at(v, "data did not match any variant of untagged enum MessageList"));
}

constexpr std::array<std::string_view, 4> kResultsKeys = {"infoMessages", "warningMessages", "errorMessages",
                                                          "status"};
constexpr std::array<bool, 4> kResultsRequired = {false, false, false, false};
// The last flag allows an array form with fewer than four entries; the omitted trailing fields
// keep their defaults.
constexpr RecordShape kResultsShape{"ValidationResults", kResultsKeys, kResultsRequired, true};

// `budget` comes from the caller, so a response's nested results draw on that response's single
// cap.
Result<ValidationResults, json::Error> results_from(const Value& v, MessageBudget& budget) {
  ValidationResults r;
  ZQ_TRY(walk_record(v, kResultsShape, [&](std::size_t i, const Value& field) -> Status {
    switch (i) {
      case 0: {
        ZQ_ASSIGN_OR_RETURN(auto list, message_list_from(field, budget));
        r.info_messages = std::move(list);
        return {};
      }
      case 1:
      case 2: {
        ZQ_ASSIGN_OR_RETURN(auto list, message_vector_from(field, budget));
        (i == 1 ? r.warning_messages : r.error_messages) = std::move(list);
        return {};
      }
      default: return optional_text(field, r.status);
    }
  }));
  return r;
}

constexpr std::array<std::string_view, 6> kResponseKeys = {"clearedInvoice",  "validationResults",
                                                           "reportingStatus", "clearanceStatus",
                                                           "qrSellertStatus", "qrBuyertStatus"};
// Only validationResults is required; the five status texts may be absent.
constexpr std::array<bool, 6> kResponseRequired = {false, true, false, false, false, false};
constexpr RecordShape kResponseShape{"ValidationResponse", kResponseKeys, kResponseRequired, false};

Result<ValidationResponse, json::Error> response_from(const Value& v) {
  ValidationResponse r;
  // One budget per response bounds messages across all three lists of its results.
  MessageBudget budget;
  // Index 1 is never read from this table because validationResults is handled before it.
  std::array<std::optional<std::string>*, 6> texts = {&r.cleared_invoice,  nullptr,
                                                      &r.reporting_status, &r.clearance_status,
                                                      &r.qr_seller_status, &r.qr_buyer_status};
  ZQ_TRY(walk_record(v, kResponseShape, [&](std::size_t i, const Value& field) -> Status {
    if (i == 1) {
      ZQ_ASSIGN_OR_RETURN(auto results, results_from(field, budget));
      r.validation_results = std::move(results);
      return {};
    }
    return optional_text(field, *texts[i]);
  }));
  return r;
}

constexpr std::array<std::string_view, 5> kCsidKeys = {"requestID", "binarySecurityToken", "secret", "tokenType",
                                                       "dispositionMessage"};
// Required means the key must be present; requestID may still hold null, which leaves request_id
// unset.
constexpr std::array<bool, 5> kCsidRequired = {true, true, true, false, false};
constexpr RecordShape kCsidShape{"CsidResponseBody", kCsidKeys, kCsidRequired, false};

Result<CsidResponseBody, json::Error> csid_from(const Value& v) {
  CsidResponseBody b;
  ZQ_TRY(walk_record(v, kCsidShape, [&](std::size_t i, const Value& field) -> Status {
    switch (i) {
      case 0: {
        // Numbers become their text, so a numeric request ID is kept as a string.
        ZQ_ASSIGN_OR_RETURN(auto id, deserialize_request_id(field));
        if (id) {
          if (auto checked = no_nul(field, *id); !checked) return checked;
        }
        b.request_id = std::move(id);
        return {};
      }
      case 1: {
        if (auto checked = required_text(field, b.binary_security_token); !checked) return checked;
        return no_nul(field, b.binary_security_token);
      }
      case 2: {
        // The secret is built straight from the tree's string, with no plain std::string copy made
        // here.
        if (field.type != Type::String) return Err(invalid_type(field, "a string"));
        if (auto checked = no_nul(field, field.string); !checked) return checked;
        b.secret = SecretText(field.string);
        return {};
      }
      case 3: return optional_text(field, b.token_type);
      default: return optional_text(field, b.disposition_message);
    }
  }));
  return b;
}

constexpr std::array<std::string_view, 1> kWrappedKeys = {"value"};
constexpr std::array<bool, 1> kWrappedRequired = {true};
constexpr RecordShape kWrappedShape{"variant RenewalResponseBody::Wrapped", kWrappedKeys, kWrappedRequired, false};

// Other keys beside "value" are skipped; "value" must hold a full CSID body.
Result<CsidResponseBody, json::Error> wrapped_from(const Value& v) {
  // The wrapper has no array form.
  if (v.type != Type::Object) return Err(invalid_type(v, expected_struct(kWrappedShape)));
  CsidResponseBody b;
  ZQ_TRY(walk_record(v, kWrappedShape, [&](std::size_t, const Value& field) -> Status {
    ZQ_ASSIGN_OR_RETURN(auto inner, csid_from(field));
    b = std::move(inner);
    return {};
  }));
  return b;
}

// Error bodies are lenient: every key is optional and unknown keys are skipped.
constexpr std::array<std::string_view, 4> kUnauthorizedKeys = {"timestamp", "status", "error", "message"};
constexpr std::array<bool, 4> kUnauthorizedRequired = {false, false, false, false};
constexpr RecordShape kUnauthorizedShape{"UnauthorizedResponse", kUnauthorizedKeys, kUnauthorizedRequired, false};

constexpr std::array<std::string_view, 3> kServerKeys = {"category", "code", "message"};
constexpr std::array<bool, 3> kServerRequired = {false, false, false};
constexpr RecordShape kServerShape{"ServerErrorResponse", kServerKeys, kServerRequired, false};

// Reads the text and decodes the whole value with `from`.
template <class F>
auto decode_text(std::string_view text, F&& from) -> decltype(from(std::declval<const Value&>())) {
  ZQ_ASSIGN_OR_RETURN(auto value, json::parse(text, kAnswerLimits));
  return from(value);
}

// Absent fields are written as JSON null, never left out.
nlohmann::json optional_json(const std::optional<std::string>& text) {
  return text ? nlohmann::json(*text) : nlohmann::json(nullptr);
}

}  // namespace

Result<std::optional<std::string>, json::Error> deserialize_request_id(const Value& value) {
  switch (value.type) {
    // Null is accepted and yields no ID, not an error.
    case Type::Null: return std::optional<std::string>();
    case Type::String: return std::optional<std::string>(value.string);
    case Type::Unsigned:
    case Type::Signed:
    case Type::BigInteger:
    // Every number kind, including big integers and floats, keeps its number_text rather than
    // being converted.
    case Type::Float: return std::optional<std::string>(value.number_text());
    // Booleans, arrays and objects are refused, and the message quotes the value as JSON.
    default: return Err(error_at(value, "invalid requestID type: " + value.to_json().dump()));
  }
}

Result<ValidationMessage, json::Error> decode_validation_message(std::string_view text) {
  return decode_text(text, message_from);
}

Result<ValidationResults, json::Error> decode_validation_results(std::string_view text) {
  MessageBudget budget;
  // A fresh budget, since these results stand alone rather than inside a response.
  return decode_text(text, [&](const Value& v) { return results_from(v, budget); });
}

Result<ValidationResponse, json::Error> decode_validation_response(std::string_view text) {
  return decode_text(text, response_from);
}

Result<CsidResponseBody, json::Error> decode_csid_response(std::string_view text) {
  auto value = json::parse(text, kAnswerLimits);
  if (!value) return Err(std::move(value).error());
  return csid_from(*value);  // the tree holds the secret: json::Value wipes its texts when destroyed
}

Result<RenewalResponseBody, json::Error> decode_renewal_response(std::string_view text) {
  auto value = json::parse(text, kAnswerLimits);
  if (!value) return Err(std::move(value).error());
  // The direct shape wins: an object that is a complete CSID body also holding "value" decodes as
  // Direct.
  if (auto direct = csid_from(*value)) return RenewalResponseBody{RenewalResponseBody::Shape::Direct, std::move(*direct)};
  // E.g. {"value":{...}} fails the direct attempt for lack of requestID, then decodes here; the
  // first attempt's error is dropped.
  if (auto wrapped = wrapped_from(*value)) {
    return RenewalResponseBody{RenewalResponseBody::Shape::Wrapped, std::move(*wrapped)};
  }
  // The attempts worked on a buffered value, so the failure has no reader position.
  return Err(json::Error{"data did not match any variant of untagged enum RenewalResponseBody", std::nullopt});
}

Result<UnauthorizedResponse, json::Error> decode_unauthorized_response(std::string_view text) {
  return decode_text(text, [](const Value& v) -> Result<UnauthorizedResponse, json::Error> {
    UnauthorizedResponse r;
    ZQ_TRY(walk_record(v, kUnauthorizedShape, [&](std::size_t i, const Value& field) -> Status {
      switch (i) {
        // timestamp must fit a signed 64-bit integer and status must fit u16; other numbers are
        // refused as out of range.
        case 0: return optional_integer(field, r.timestamp, "i64");
        case 1: return optional_integer(field, r.status, "u16");
        case 2: return optional_text(field, r.error);
        default: return optional_text(field, r.message);
      }
    }));
    return r;
  });
}

Result<ServerErrorResponse, json::Error> decode_server_error_response(std::string_view text) {
  return decode_text(text, [](const Value& v) -> Result<ServerErrorResponse, json::Error> {
    ServerErrorResponse r;
    std::array<std::optional<std::string>*, 3> fields = {&r.category, &r.code, &r.message};
    ZQ_TRY(walk_record(v, kServerShape,
                       [&](std::size_t i, const Value& field) { return optional_text(field, *fields[i]); }));
    return r;
  });
}

// Every field is written, absent ones as null, keyed by the JSON names the decoder reads.
nlohmann::json to_json(const ValidationMessage& message) {
  nlohmann::json out = nlohmann::json::object();
  out["category"] = optional_json(message.category);
  out["code"] = optional_json(message.code);
  out["message"] = optional_json(message.message);
  out["status"] = optional_json(message.status);
  out["type"] = optional_json(message.type);
  return out;
}

// http_status and kind are not written; they are set outside JSON decoding and have no JSON keys
// here.
nlohmann::json to_json(const ValidationResponse& response) {
  const ValidationResults& results = response.validation_results;
  // Empty stays null, One becomes a single object and Many an array, mirroring the input shapes
  // message_list_from accepts.
  nlohmann::json info = nullptr;
  if (const auto* one = std::get_if<MessageList::One>(&results.info_messages.value)) {
    info = to_json(one->message);
  } else if (const auto* many = std::get_if<MessageList::Many>(&results.info_messages.value)) {
    info = nlohmann::json::array();
    for (const auto& m : many->messages) info.push_back(to_json(m));
  }
  // Warning and error lists are always written as arrays, even when empty.
  const auto list = [](const std::vector<ValidationMessage>& messages) {
    nlohmann::json out = nlohmann::json::array();
    for (const auto& m : messages) out.push_back(to_json(m));
    return out;
  };
  nlohmann::json validation = nlohmann::json::object();
  validation["errorMessages"] = list(results.error_messages);
  validation["infoMessages"] = std::move(info);
  validation["status"] = optional_json(results.status);
  validation["warningMessages"] = list(results.warning_messages);

  nlohmann::json out = nlohmann::json::object();
  out["clearanceStatus"] = optional_json(response.clearance_status);
  out["clearedInvoice"] = optional_json(response.cleared_invoice);
  // These keys keep the spelling kResponseKeys reads, so written output decodes back into the same
  // fields.
  out["qrBuyertStatus"] = optional_json(response.qr_buyer_status);
  out["qrSellertStatus"] = optional_json(response.qr_seller_status);
  out["reportingStatus"] = optional_json(response.reporting_status);
  out["validationResults"] = std::move(validation);
  return out;
}

}  // namespace zerqana::api
