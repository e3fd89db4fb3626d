// The authority's answers: JSON records, answer decoding, outcome and API error texts.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "api/limits.h"
#include "api/prepared.h"
#include "api/records_json.h"
#include "api/response.h"
#include "error/umbrella/error.h"

namespace zerqana::api {
namespace {

// ---- Records ---------------------------------------------------------------------------

TEST(ApiRecords, ValidationResponseDefaultsAndRequiredResults) {
  // Only `validationResults` is required. Every other top-level field may be absent and then stays
  // unset. An absent info list decodes to the Empty variant, which is told apart from an empty
  // array (Many with size 0).
  auto r = decode_validation_response(R"({"validationResults":{}})");
  ASSERT_TRUE(r.ok()) << r.error().plain();
  EXPECT_FALSE(r->cleared_invoice);
  EXPECT_FALSE(r->reporting_status);
  EXPECT_EQ(r->validation_results.info_messages.size(), 0u);
  EXPECT_TRUE(std::holds_alternative<MessageList::Empty>(r->validation_results.info_messages.value));
  EXPECT_TRUE(r->validation_results.warning_messages.empty());
  EXPECT_FALSE(r->validation_results.status);
  EXPECT_FALSE(r->http_status);
  EXPECT_FALSE(r->kind);

  auto missing = decode_validation_response("{}");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().message, "missing field `validationResults`");
  EXPECT_EQ(missing.error().plain(), "missing field `validationResults` at line 1 column 2");
}

// One row of the table below: `error` is never null; an empty string means the JSON must decode,
// otherwise it is the exact message expected, without its position.
struct DecodeCase {
  const char* name;
  const char* json;
  const char* error;  // empty: decodes
};

TEST(ApiRecords, ValidationResponseTable) {
  // Rules the rows pin down: unknown keys are skipped at any depth and may repeat, but a repeated
  // known key is refused. The top-level array form needs exactly six elements, and its elements
  // are checked before the count. A nested results array may be shorter. Trailing white space
  // passes, other trailing text does not.
  const DecodeCase cases[] = {
      {"unknown keys skipped at every level",
       R"({"x":[1,{"y":2}],"validationResults":{"z":{"a":[]},"infoMessages":{"q":[1],"code":"C"}},"w":null})", ""},
      {"authority's key spelling", R"({"validationResults":{},"qrSellertStatus":"A","qrBuyertStatus":"B"})", ""},
      {"duplicate known key", R"({"validationResults":{},"reportingStatus":"A","reportingStatus":"B"})",
       "duplicate field `reportingStatus`"},
      {"duplicate unknown key", R"({"validationResults":{},"x":1,"x":2})", ""},
      {"warnings null", R"({"validationResults":{"warningMessages":null}})",
       "invalid type: null, expected a sequence"},
      {"results null", R"({"validationResults":null})", "invalid type: null, expected struct ValidationResults"},
      {"info as string", R"({"validationResults":{"infoMessages":"x"}})",
       "data did not match any variant of untagged enum MessageList"},
      {"message code number", R"({"validationResults":{"errorMessages":[{"code":1}]}})",
       "invalid type: integer `1`, expected a string"},
      {"array form of six", R"([null,{},null,null,null,null])", ""},
      {"array form of five", R"([null,{},null,null,null])",
       "invalid length 5, expected struct ValidationResponse with 6 elements"},
      {"results array form short", R"({"validationResults":[null]})", ""},
      {"array element read before the count", R"([null,{"warningMessages":5}])",
       "invalid type: integer `5`, expected a sequence"},
      {"array form of seven", R"([null,{},null,null,null,null,null])",
       "invalid length 7, expected struct ValidationResponse with 6 elements"},
      {"top-level string", R"("x")", "invalid type: string \"x\", expected struct ValidationResponse"},
      {"trailing characters", R"({"validationResults":{}} x)", "trailing characters"},
      {"trailing white space", "{\"validationResults\":{}} \t\r\n", ""},
      {"empty body", "", "EOF while parsing a value"},
  };
  // Only `error().message` is compared, so the positions that `plain()` would add do not matter to
  // this table.
  for (const auto& c : cases) {
    auto r = decode_validation_response(c.json);
    if (std::string(c.error).empty()) {
      EXPECT_TRUE(r.ok()) << c.name << ": " << r.error().plain();
    } else {
      ASSERT_FALSE(r.ok()) << c.name;
      EXPECT_EQ(r.error().message, c.error) << c.name;
    }
  }
}

TEST(ApiRecords, InfoMessagesShapes) {
  // Wraps `value` as the `infoMessages` member of a results object. On a failed decode it returns
  // a default-built list, so the checks that follow fail instead of touching a missing value.
  const auto info = [](const std::string& value) {
    auto r = decode_validation_results(R"({"infoMessages":)" + value + "}");
    EXPECT_TRUE(r.ok()) << value;
    return r.ok() ? r->info_messages : MessageList{};
  };
  // The three JSON shapes map to three variants: null to Empty, an object to One, an array to
  // Many. That is why "[]" is Many with size 0 and not Empty.
  EXPECT_TRUE(std::holds_alternative<MessageList::Empty>(info("null").value));
  auto one = info("{}");
  ASSERT_TRUE(std::holds_alternative<MessageList::One>(one.value));
  EXPECT_EQ(std::get<MessageList::One>(one.value).message, ValidationMessage{});
  auto many = info("[]");
  ASSERT_TRUE(std::holds_alternative<MessageList::Many>(many.value));
  EXPECT_EQ(many.size(), 0u);
  // Five strings or nulls fit one message positionally before the list is tried.
  auto positional = info(R"(["T","C","K","M","S"])");
  ASSERT_TRUE(std::holds_alternative<MessageList::One>(positional.value));
  // The fifth positional element lands in `status`, which shows the positional reading was used
  // rather than the list reading.
  EXPECT_EQ(std::get<MessageList::One>(positional.value).message.status, "S");
  auto list = info(R"([{"code":"A"},{"code":"B"}])");
  // Object elements cannot fill a message positionally, so this array falls through to Many, with
  // one message per element.
  ASSERT_EQ(list.size(), 2u);
  // `at` counts from zero, so index 1 is the second message, "B". An index past the end gives
  // nullptr instead of throwing.
  EXPECT_EQ(list.at(1)->code, "B");
  EXPECT_EQ(list.at(2), nullptr);
}

TEST(ApiRecords, CsidResponseRequestIdForms) {
  // `rest` closes the object after `requestID`, so each case below changes only the request id.
  const std::string rest = R"(,"binarySecurityToken":"TOKEN","secret":"S"})";
  // A null id decodes to an unset id, but the key itself must be present, as the missing case
  // below shows.
  auto null_id = decode_csid_response(R"({"requestID":null)" + rest);
  ASSERT_TRUE(null_id.ok());
  EXPECT_FALSE(null_id->request_id);
  EXPECT_EQ(null_id->binary_security_token, "TOKEN");
  EXPECT_EQ(null_id->secret.view(), "S");

  // A number is kept as its literal text, 42 becoming "42", and a string is kept as given. Both
  // end up as the same string field.
  auto number = decode_csid_response(R"({"requestID":42)" + rest);
  ASSERT_TRUE(number.ok());
  EXPECT_EQ(number->request_id, "42");
  auto text = decode_csid_response(R"({"requestID":"1234")" + rest);
  ASSERT_TRUE(text.ok());
  EXPECT_EQ(text->request_id, "1234");

  // Booleans and objects are refused, and the value is echoed as compact JSON with sorted keys.
  // The object {"b":1,"a":[2]} is printed as {"a":[2],"b":1}.
  auto boolean = decode_csid_response(R"({"requestID":true)" + rest);
  ASSERT_FALSE(boolean.ok());
  EXPECT_EQ(boolean.error().message, "invalid requestID type: true");
  auto object = decode_csid_response(R"({"requestID":{"b":1,"a":[2]})" + rest);
  ASSERT_FALSE(object.ok());
  EXPECT_EQ(object.error().message, R"(invalid requestID type: {"a":[2],"b":1})");

  auto missing = decode_csid_response(R"({"binarySecurityToken":"T","secret":"S"})");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().message, "missing field `requestID`");

  // The five-element array form reads the fields by position: 7 is the request id, and the fifth
  // element is the disposition message. Three elements are refused with a length message naming 5.
  auto array = decode_csid_response(R"([7,"T","S",null,"ok"])");
  ASSERT_TRUE(array.ok());
  EXPECT_EQ(array->request_id, "7");
  EXPECT_EQ(array->disposition_message, "ok");
  auto short_array = decode_csid_response(R"([7,"T","S"])");
  ASSERT_FALSE(short_array.ok());
  EXPECT_EQ(short_array.error().message, "invalid length 3, expected struct CsidResponseBody with 5 elements");

  // Raw bytes: invalid UTF-8 in a string is a reading error.
  auto bad_utf8 = decode_csid_response("{\"requestID\":null,\"binarySecurityToken\":\"\xff\",\"secret\":\"S\"}");
  // Only failure is checked here; the kind and text of this reading error are not compared.
  ASSERT_FALSE(bad_utf8.ok());
}

// The request id goes back to the authority in the production-credential exchange: an
// integer keeps its exact digits, also beyond 64 bits, where a double would round it.
TEST(ApiRecords, RequestIdKeepsTheDigitsOfAnyInteger) {
  const std::string rest = R"(,"binarySecurityToken":"TOKEN","secret":"S"})";
  // Each literal must come back unchanged, including 2^64 (one past the unsigned 64-bit maximum),
  // one below the signed 64-bit minimum, and a 76-digit negative. This proves the id is taken from
  // the literal's digits and is not converted through a fixed-width or floating type.
  for (const char* digits : {"0", "18446744073709551615", "18446744073709551616", "-9223372036854775808",
                             "-9223372036854775809", "123456789012345678901234567890",
                             "-1000000000000000000000000000000000000000000000000000000000000000000000000001"}) {
    auto decoded = decode_csid_response(R"({"requestID":)" + std::string(digits) + rest);
    ASSERT_TRUE(decoded.ok()) << digits;
    EXPECT_EQ(decoded->request_id, digits);
  }
  // An integer field of a record refuses it as out of range, naming it exactly.
  auto timestamp = decode_unauthorized_response(R"({"timestamp":99999999999999999999})");
  ASSERT_FALSE(timestamp.ok());
  EXPECT_EQ(timestamp.error().message, "invalid value: integer `99999999999999999999`, expected i64");
}

TEST(ApiRecords, RenewalShapes) {
  const std::string body = R"({"requestID":1,"binarySecurityToken":"T","secret":"S"})";
  // A top-level object that carries the credential fields is read as the Direct shape.
  auto direct = decode_renewal_response(body);
  ASSERT_TRUE(direct.ok());
  EXPECT_EQ(direct->shape, RenewalResponseBody::Shape::Direct);

  // The credential body nested under "value" is the Wrapped shape. Sibling keys such as "other"
  // are ignored, and the nested body may also use the five-element array form.
  auto wrapped = decode_renewal_response(R"({"value":)" + body + R"(,"other":[1]})");
  ASSERT_TRUE(wrapped.ok());
  EXPECT_EQ(wrapped->shape, RenewalResponseBody::Shape::Wrapped);
  EXPECT_EQ(wrapped->body.request_id, "1");
  auto wrapped_array = decode_renewal_response(R"({"value":[1,"T","S",null,null]})");
  ASSERT_TRUE(wrapped_array.ok());

  // Direct keys win over "value".
  auto both = decode_renewal_response(R"({"requestID":1,"binarySecurityToken":"T","secret":"S","value":5})");
  ASSERT_TRUE(both.ok());
  EXPECT_EQ(both->shape, RenewalResponseBody::Shape::Direct);

  for (const char* bad : {R"({"value":"x"})", "{}", "[1]", R"({"value":{}})"}) {
    auto r = decode_renewal_response(bad);
    ASSERT_FALSE(r.ok()) << bad;
    EXPECT_EQ(r.error().debug(),
              R"(Error("data did not match any variant of untagged enum RenewalResponseBody", line: 0, column: 0))")
        << bad;
  }
}

TEST(ApiRecords, UnauthorizedAndServerBodies) {
  // A negative timestamp is accepted, and `status` comes back as the number 401.
  auto u = decode_unauthorized_response(R"({"timestamp":-5,"status":401,"error":"E","message":"M"})");
  ASSERT_TRUE(u.ok());
  EXPECT_EQ(u->timestamp, -5);
  EXPECT_EQ(u->status, 401);
  // `status` must be an integer: the string "401" is refused, 70000 is refused as out of range for
  // the field, and 1.5 is refused as not an integer.
  EXPECT_FALSE(decode_unauthorized_response(R"({"status":"401"})").ok());
  EXPECT_FALSE(decode_unauthorized_response(R"({"status":70000})").ok());
  EXPECT_FALSE(decode_unauthorized_response(R"({"status":1.5})").ok());
  // The server error `code` must be a string, so a numeric 500 fails to decode.
  EXPECT_FALSE(decode_server_error_response(R"({"code":500})").ok());
  // In the array form the first element fills `category` and a null second element leaves `code`
  // unset. The third element, "M", is the message text.
  auto s = decode_server_error_response(R"(["C",null,"M"])");
  ASSERT_TRUE(s.ok());
  EXPECT_EQ(s->category, "C");
  EXPECT_FALSE(s->code);
}

TEST(ApiRecords, MessageJsonForm) {
  ValidationMessage m;
  m.code = "X";
  // Every field is written, with unset ones as null, and the keys come out in sorted order.
  EXPECT_EQ(to_json(m).dump(), R"({"category":null,"code":"X","message":null,"status":null,"type":null})");
}

// ---- Answer decoding -------------------------------------------------------------------

class ApiResponse : public ::testing::Test {
 protected:
  // The base URL variable is cleared once for the suite, so a value set in the test process's
  // environment cannot change how the clients below are created.
  static void SetUpTestSuite() { unsetenv(kBaseUrlVariable); }

  // Each call builds a fresh Simulation client, and `value()` takes success for granted. The
  // requests only route `decode`; nothing is sent.
  ZatcaClient client() { return std::move(ZatcaClient::create(config::Environment::Simulation).value()); }

  // A compliance credential request, prepared from a CSR text and a code. The answers built from
  // it exercise the issue road.
  ComplianceRequest compliance_request() {
    return std::move(client().prepare_post_csr_for_ccsid("Q1NS", "123456").value());
  }
  // Renewal needs production credentials. The request id is left unset here, unlike the
  // credentials used for invoices.
  ProductionRequest renewal_request() {
    ProductionCredentials c{"TOKEN", SecretText("SECRET"), std::nullopt, config::Environment::Simulation};
    return std::move(client().prepare_renew_csid(c, "Q1NS", "123456", std::nullopt).value());
  }
  // The invoice's clearance flag is set only for Clearance. Compliance, the default branch, goes
  // through the compliance check with compliance credentials, while reporting and clearance use
  // the production ones.
  InvoiceRequest invoice_request(SubmissionKind kind) {
    ProductionCredentials p{"TOKEN", SecretText("SECRET"), std::string("1"), config::Environment::Simulation};
    ComplianceCredentials c{"TOKEN", SecretText("SECRET"), std::string("1"), config::Environment::Simulation};
    InvoiceSubmission invoice{"uuid", "hash", "<Invoice/>", kind == SubmissionKind::Clearance};
    switch (kind) {
      case SubmissionKind::Reporting:
        return std::move(client().prepare_report_simplified_invoice(invoice, p, true, std::nullopt).value());
      case SubmissionKind::Clearance:
        return std::move(client().prepare_clear_standard_invoice(invoice, p, true, std::nullopt).value());
      default: return std::move(client().prepare_check_invoice_compliance(invoice, c).value());
    }
  }
};

// The numeric id 1234 must come back as the text "1234" on both credential roads.
const std::string kCsidBody = R"({"requestID":1234,"binarySecurityToken":"TOKEN","secret":"SECRET"})";

TEST_F(ApiResponse, CredentialIssue) {
  auto request = compliance_request();
  // On the issue road 201 is a success. The decoded credentials take their environment from the
  // request, not from the body.
  auto ok = decode(request, 201, kCsidBody);
  ASSERT_TRUE(ok.ok());
  EXPECT_EQ(ok->env, config::Environment::Simulation);
  EXPECT_EQ(ok->request_id, "1234");

  // On the issue road 428 is an error whose text carries the status, its reason phrase and the raw
  // body. The renewal road treats the same status as a success, as the next test shows.
  auto precondition = decode(request, 428, "body");
  ASSERT_FALSE(precondition.ok());
  EXPECT_EQ(precondition.error().to_string(),
            "Invalid response from ZATCA: status 428 Precondition Required: body");
  // Reason phrases as HTTP registers them today (RFC 9110); 418 is reserved with none.
  const std::pair<std::uint16_t, std::string> phrases[] = {
      {599, "599 <unknown status code>"}, {413, "413 Content Too Large"},
      {422, "422 Unprocessable Content"}, {418, "418 <unknown status code>"},
      {431, "431 Request Header Fields Too Large"},
  };
  // Statuses with no registered phrase, 599 and 418 here, print "<unknown status code>" in place
  // of a phrase.
  for (const auto& [status, phrase] : phrases) {
    auto answer = decode(request, status, "x");
    ASSERT_FALSE(answer.ok());
    EXPECT_EQ(answer.error().to_string(), "Invalid response from ZATCA: status " + phrase + ": x");
  }

  // A success status with an empty body is a parse error whose position ends up in the text, and
  // its kind is 3.
  auto empty = decode(request, 200, "");
  ASSERT_FALSE(empty.ok());
  EXPECT_EQ(empty.error().to_string(), "Invalid response from ZATCA: EOF while parsing a value at line 1 column 0");
  EXPECT_EQ(Error(empty.error()).kind(), 3u);

  // Statuses 99 and 1000 are refused as invalid status codes even though the body is a valid
  // credential answer.
  for (std::uint16_t status : {99, 1000}) {
    auto bad = decode(request, status, kCsidBody);
    ASSERT_FALSE(bad.ok());
    EXPECT_EQ(bad.error().to_string(), "Invalid response from ZATCA: invalid status code");
  }
}

TEST_F(ApiResponse, RenewalTable) {
  auto request = renewal_request();
  // For renewal 428 decodes as success, and the secret is read from the body.
  auto precondition = decode(request, 428, kCsidBody);
  ASSERT_TRUE(precondition.ok());
  EXPECT_EQ(precondition->secret.view(), "SECRET");

  // An empty 401 body gets a built-in unauthorized record: status 401, error "Unauthorized", and
  // the empty body as the message. The kind is 8.
  auto empty401 = decode(request, 401, "");
  ASSERT_FALSE(empty401.ok());
  EXPECT_EQ(empty401.error().to_string(),
            R"(Unauthorized: UnauthorizedResponse { timestamp: None, status: Some(401), error: Some("Unauthorized"), message: Some("") })");
  EXPECT_EQ(Error(empty401.error()).kind(), 8u);
  // When the 401 body decodes as the record, it is used as is, and absent fields stay None without
  // being filled in.
  auto only_message = decode(request, 401, R"({"message":"expired"})");
  EXPECT_EQ(only_message.error().to_string(),
            R"(Unauthorized: UnauthorizedResponse { timestamp: None, status: None, error: None, message: Some("expired") })");
  // A body that does not decode as the record, because its status is a string here, is kept whole
  // as the message instead.
  auto string_status = decode(request, 401, R"({"status":"401"})");
  EXPECT_EQ(std::get<ZatcaError::Unauthorized>(string_status.error().value()).response.message, R"({"status":"401"})");

  // A non-JSON 503 body becomes a server error record with code "ServerError" and the body as its
  // message. The kind is 10.
  auto html = decode(request, 503, "<html>down</html>");
  ASSERT_FALSE(html.ok());
  EXPECT_EQ(html.error().to_string(),
            R"(Server error: ServerErrorResponse { category: None, code: Some("ServerError"), message: Some("<html>down</html>") })");
  EXPECT_EQ(Error(html.error()).kind(), 10u);
  // A JSON body whose `code` is a number fails the record decode, so it falls back to the built-in
  // "ServerError" code.
  auto numeric_code = decode(request, 500, R"({"code":500})");
  EXPECT_EQ(std::get<ZatcaError::ServerError>(numeric_code.error().value()).response.code, "ServerError");

  auto neither = decode(request, 200, R"({"a":1})");
  EXPECT_EQ(neither.error().to_string(),
            "Invalid response from ZATCA: Invalid response: Error(\"data did not match any variant of untagged enum "
            "RenewalResponseBody\", line: 0, column: 0)");
  // Statuses outside the handled ones, 400 here, give the generic status error with its reason
  // phrase and body.
  auto other = decode(request, 400, "bad");
  EXPECT_EQ(other.error().to_string(), "Invalid response from ZATCA: status 400 Bad Request: bad");
}

// Renewal and issue answers are read from the same raw bytes with the same strictness: a
// secret that is not UTF-8, or holds NUL, is refused on both roads instead of being
// corrupted or handed out.
TEST_F(ApiResponse, CredentialTextsReadStrictlyOnBothRoads) {
  struct Case {
    const char* what;
    std::string body;
  };
  // The first two bodies carry raw bytes that are not valid UTF-8, one in the secret and one in
  // the token. The other three carry a JSON-escaped NUL in the secret, the token or a string
  // request id.
  const Case cases[] = {
      {"secret not UTF-8", "{\"requestID\":1,\"binarySecurityToken\":\"T\",\"secret\":\"s\xff\xfe\"}"},
      {"token not UTF-8", "{\"requestID\":1,\"binarySecurityToken\":\"T\xc0\xafx\",\"secret\":\"S\"}"},
      {"secret with NUL", R"({"requestID":1,"binarySecurityToken":"T","secret":"s\u0000t"})"},
      {"token with NUL", R"({"requestID":1,"binarySecurityToken":"\u0000","secret":"S"})"},
      {"request id with NUL", R"({"requestID":"1\u0000","binarySecurityToken":"T","secret":"S"})"},
  };
  auto issue = compliance_request();
  auto renewal = renewal_request();
  // Both roads must refuse every case with kind 3. Only the renewal road wraps the message in the
  // "Invalid response: Error(" form.
  for (const auto& c : cases) {
    auto issued = decode(issue, 200, c.body);
    ASSERT_FALSE(issued.ok()) << c.what;
    EXPECT_EQ(Error(issued.error()).kind(), 3u) << c.what;
    auto renewed = decode(renewal, 200, c.body);
    ASSERT_FALSE(renewed.ok()) << c.what;
    EXPECT_EQ(Error(renewed.error()).kind(), 3u) << c.what;
    // `rfind(prefix, 0) == 0` is a starts-with test: only a match at position 0 counts.
    EXPECT_EQ(renewed.error().to_string().rfind("Invalid response from ZATCA: Invalid response: Error(", 0), 0u)
        << renewed.error().to_string();
    // The secret never shows in the error.
    EXPECT_EQ(renewed.error().to_string().find("s\xff"), std::string::npos);
  }
  // The issue road names the NUL fault directly and gives the position, column 60, where it was
  // found in the body.
  auto nul = decode(issue, 200, cases[2].body);
  EXPECT_EQ(nul.error().to_string(),
            "Invalid response from ZATCA: invalid value: a string with NUL, expected a string without NUL at line 1 "
            "column 60");
  auto not_utf8 = decode(renewal, 200, cases[0].body);
  EXPECT_EQ(not_utf8.error().to_string(),
            "Invalid response from ZATCA: Invalid response: Error(\"invalid unicode code point\", line: 1, column: 53)");
  // The same body, well formed, decodes on both roads alike.
  const std::string good = "{\"requestID\":1,\"binarySecurityToken\":\"T\",\"secret\":\"s\xc3\xa9\"}";
  // The body holds a valid two-byte UTF-8 character, and its bytes come back unchanged on both
  // roads.
  EXPECT_EQ(decode(issue, 200, good)->secret.view(), "s\xc3\xa9");
  EXPECT_EQ(decode(renewal, 200, good)->secret.view(), "s\xc3\xa9");
}

// Answers beyond a cap are refused whatever their status, as failed reads (code 7), on the
// caller's road (decode of a prepared request) as on the library's own.
TEST_F(ApiResponse, CapsOnAnswers) {
  // Builds a JSON array of `count` empty objects, each a default message; a count of zero gives
  // "[]".
  const auto messages = [](std::size_t count) {
    std::string list = "[";
    for (std::size_t i = 0; i < count; ++i) list += i == 0 ? "{}" : ",{}";
    return list + "]";
  };
  auto request = invoice_request(SubmissionKind::Compliance);
  // Exactly `kMaxValidationMessages` warnings pass, so the cap is inclusive.
  const std::string at_cap = R"({"validationResults":{"warningMessages":)" + messages(kMaxValidationMessages) + "}}";
  auto fits = decode(request, 200, at_cap);
  ASSERT_TRUE(fits.ok()) << fits.error().to_string();
  EXPECT_EQ(fits->validation_results.warning_messages.size(), kMaxValidationMessages);

  // The message cap counts the three lists together, the single info message too.
  const std::string one_over[] = {
      R"({"validationResults":{"errorMessages":)" + messages(kMaxValidationMessages + 1) + "}}",
      R"({"validationResults":{"infoMessages":{},"warningMessages":)" + messages(kMaxValidationMessages) + "}}",
      R"({"validationResults":{"infoMessages":)" + messages(5000) + R"(,"errorMessages":)" + messages(5001) + "}}",
      R"({"validationResults":[)" + messages(4000) + "," + messages(4000) + "," + messages(2001) + "]}",
  };
  // Each body is one over the cap of 10000: errors alone; one info object plus a full warning
  // list; 5000 info plus 5001 errors; the array form with 4000, 4000 and 2001. Both a success
  // status and 400 give kind 7, with the status in the text.
  for (const auto& body : one_over) {
    for (const std::uint16_t status : {200, 400}) {
      auto r = decode(request, status, body);
      ASSERT_FALSE(r.ok());
      EXPECT_EQ(Error(r.error()).kind(), 7u);
      EXPECT_EQ(r.error().to_string(),
                "Failed to read ZATCA response (HTTP " + std::to_string(status) + "): more than 10000 validation messages");
    }
  }

  // The value cap bounds the decoded tree for every kind of answer.
  std::string values = "[0";
  // Builds "[0,0,…]" with `kMaxAnswerJsonValues` zeros, starting from the first "0" and adding one
  // per loop turn.
  for (std::size_t i = 1; i < kMaxAnswerJsonValues; ++i) values += ",0";
  values += "]";  // one array and kMaxAnswerJsonValues numbers: one value too many
  // The array sits under the unknown key "x", so values count toward the cap even in parts the
  // record skips.
  const std::string too_many = R"({"validationResults":{},"x":)" + values + "}";
  auto tree = decode(request, 200, too_many);
  ASSERT_FALSE(tree.ok());
  EXPECT_EQ(tree.error().to_string(), "Failed to read ZATCA response (HTTP 200): more than 160000 JSON values");
  // The renewal road refuses the same body under a success, 401 and 503 alike, so the cap applies
  // before any status handling.
  for (const std::uint16_t status : {200, 401, 503}) {
    auto renewed = decode(renewal_request(), status, too_many);
    ASSERT_FALSE(renewed.ok());
    EXPECT_EQ(Error(renewed.error()).kind(), 7u) << status;
  }
  EXPECT_EQ(Error(decode(compliance_request(), 200, too_many).error()).kind(), 7u);
  // An error answer that the decoder gave up on before the cap (here at a byte order mark)
  // is not built as JSON for the details beyond the cap either.
  auto marked = decode(request, 404, "\xEF\xBB\xBF" + values);
  ASSERT_FALSE(marked.ok());
  ASSERT_TRUE(std::holds_alternative<ZatcaError::HttpStatus>(marked.error().value()));
  // An empty details response shows that the body, which starts with a byte order mark, was not
  // turned into a JSON tree.
  EXPECT_TRUE(marked.error().details()["response"].is_null());

  // The body cap, before anything is parsed.
  std::string big(kMaxAnswerBytes + 1, ' ');
  big.replace(0, 24, R"({"validationResults":{}})");
  auto large = decode(request, 200, big);
  ASSERT_FALSE(large.ok());
  EXPECT_EQ(large.error().to_string(),
            "Failed to read ZATCA response (HTTP 200): answer larger than 16777216 bytes (body cap)");
  // The details hold the status, the message and the type, and their keys come out sorted.
  EXPECT_EQ(Error(large.error()).details_json(),
            R"x({"http_status":200,"message":"answer larger than 16777216 bytes (body cap)","type":"api_response_read"})x");
  EXPECT_EQ(Error(decode(renewal_request(), 401, big).error()).kind(), 7u);
  EXPECT_EQ(Error(decode(compliance_request(), 200, big).error()).kind(), 7u);
  // Dropping one space leaves exactly `kMaxAnswerBytes`, which decodes, so the body cap is
  // inclusive too.
  big.pop_back();
  EXPECT_TRUE(decode(request, 200, big).ok());
}

TEST_F(ApiResponse, SubmissionDecoding) {
  auto request = invoice_request(SubmissionKind::Reporting);
  const std::string valid = R"({"validationResults":{"status":"PASS"},"reportingStatus":"REPORTED"})";
  // On success the record carries the HTTP status and the submission kind, both taken from the
  // request and not from the body.
  auto ok = decode(request, 200, valid);
  ASSERT_TRUE(ok.ok());
  EXPECT_EQ(ok->http_status, 200);
  EXPECT_EQ(ok->kind, SubmissionKind::Reporting);

  // The same valid body under 400 is an HttpStatus error. The parsed JSON is kept in the error,
  // but the text names only the status.
  auto rejected = decode(request, 400, valid);
  ASSERT_FALSE(rejected.ok());
  const auto& status = std::get<ZatcaError::HttpStatus>(rejected.error().value());
  ASSERT_TRUE(status.response.response);
  EXPECT_EQ(rejected.error().to_string(), "ZATCA returned HTTP 400");

  // On the invoice road a non-JSON 500 stays an HttpStatus error with no parsed response. The
  // renewal road instead built a server error record.
  auto html500 = decode(request, 500, "<html/>");
  EXPECT_FALSE(std::get<ZatcaError::HttpStatus>(html500.error().value()).response.response);
  auto html404 = decode(request, 404, "<html/>");
  // The details keep the raw body and a null response when the body is not JSON.
  EXPECT_EQ(Error(html404.error()).details_json(),
            R"({"body":"<html/>","http_status":404,"response":null,"type":"api_response"})");
  auto json404 = decode(request, 404, R"({"a":1})");
  // A JSON body is both kept as text and parsed into `response`.
  EXPECT_EQ(Error(json404.error()).details_json(),
            R"({"body":"{\"a\":1}","http_status":404,"response":{"a":1},"type":"api_response"})");
  // With empty bodies, 401 gives kind 8 and 403 gives kind 10.
  EXPECT_EQ(Error(decode(request, 401, "").error()).kind(), 8u);
  EXPECT_EQ(Error(decode(request, 403, "").error()).kind(), 10u);

  auto html200 = decode(request, 200, "<html/>");
  ASSERT_FALSE(html200.ok());
  EXPECT_EQ(html200.error().to_string(), "Invalid ZATCA response (HTTP 200): expected value at line 1 column 1");

  // Invalid UTF-8 in the body is replaced, one U+FFFD per maximal invalid sequence.
  auto replaced = decode(request, 500, "a\xE2\x82z\xFF");
  // The cut-short sequence after "a" and the lone byte after "z" each become one replacement
  // character, and the plain letters stay in place.
  EXPECT_EQ(std::get<ZatcaError::HttpStatus>(replaced.error().value()).response.body,
            "a\xEF\xBF\xBDz\xEF\xBF\xBD");
}

TEST_F(ApiResponse, OutcomeTable) {
  struct Case {
    SubmissionKind kind;
    const char* body;
    ValidationOutcome expected;
  };
  // Reporting needs exactly "REPORTED" and no errors, while error messages or an ERROR status make
  // it Unknown, not Rejected. Reporting ignores `clearanceStatus`, and warnings never block
  // acceptance. Clearance follows `clearanceStatus`. Compliance follows the validation status,
  // where PASS and WARNING accept, ERROR rejects and an absent status stays Unknown.
  const Case cases[] = {
      {SubmissionKind::Reporting,
       R"({"reportingStatus":"REPORTED","validationResults":{"status":"WARNING","warningMessages":[{}]}})",
       ValidationOutcome::Accepted},
      {SubmissionKind::Reporting, R"({"reportingStatus":"REPORTED","validationResults":{"errorMessages":[{}]}})",
       ValidationOutcome::Unknown},
      {SubmissionKind::Reporting, R"({"reportingStatus":"REPORTED","validationResults":{"status":"ERROR"}})",
       ValidationOutcome::Unknown},
      {SubmissionKind::Reporting, R"({"reportingStatus":"NOT_REPORTED","validationResults":{"status":"PASS"}})",
       ValidationOutcome::Rejected},
      {SubmissionKind::Reporting, R"({"reportingStatus":"reported","validationResults":{}})",
       ValidationOutcome::Unknown},
      {SubmissionKind::Reporting, R"({"clearanceStatus":"CLEARED","validationResults":{}})",
       ValidationOutcome::Unknown},
      {SubmissionKind::Clearance, R"({"clearanceStatus":"CLEARED","validationResults":{}})",
       ValidationOutcome::Accepted},
      {SubmissionKind::Clearance, R"({"clearanceStatus":"NOT_CLEARED","validationResults":{}})",
       ValidationOutcome::Rejected},
      {SubmissionKind::Compliance, R"({"validationResults":{"status":"WARNING"}})", ValidationOutcome::Accepted},
      {SubmissionKind::Compliance, R"({"validationResults":{"status":"PASS"}})", ValidationOutcome::Accepted},
      {SubmissionKind::Compliance, R"({"validationResults":{"status":"ERROR"}})", ValidationOutcome::Rejected},
      {SubmissionKind::Compliance, R"({"validationResults":{}})", ValidationOutcome::Unknown},
  };
  for (const auto& c : cases) {
    auto r = decode(invoice_request(c.kind), 200, c.body);
    ASSERT_TRUE(r.ok()) << c.body;
    EXPECT_EQ(outcome(*r), c.expected) << c.body;
    // `ensure_accepted` succeeds exactly when the outcome is Accepted; Unknown fails as Rejected
    // does.
    EXPECT_EQ(ensure_accepted(*r).ok(), c.expected == ValidationOutcome::Accepted) << c.body;
  }
  // Without a kind (not made by the decoder) the outcome is unknown.
  auto plain = decode_validation_response(R"({"reportingStatus":"REPORTED","validationResults":{}})");
  // The plain decoder sets no kind, so even "REPORTED" gives Unknown here.
  EXPECT_EQ(outcome(*plain), ValidationOutcome::Unknown);

  // A 202 answer still decodes as a success for clearance, and acceptance is then judged from the
  // body.
  auto refused = decode(invoice_request(SubmissionKind::Clearance), 202,
                        R"({"clearanceStatus":"NOT_CLEARED","validationResults":{"infoMessages":{"code":"I"}}})");
  auto error = ensure_accepted(*refused);
  ASSERT_FALSE(error.ok());
  EXPECT_EQ(error.error().to_string(), "ZATCA response does not confirm acceptance");
  EXPECT_EQ(Error(error.error()).kind(), 10u);
  // The details embed the whole response with every field: unset ones as null, absent lists as []
  // and the single info message as an object.
  EXPECT_EQ(Error(error.error()).details_json(),
            R"({"http_status":202,"outcome":"rejected","response":{"clearanceStatus":"NOT_CLEARED",)"
            R"("clearedInvoice":null,"qrBuyertStatus":null,"qrSellertStatus":null,"reportingStatus":null,)"
            R"("validationResults":{"errorMessages":[],"infoMessages":{"category":null,"code":"I","message":null,)"
            R"("status":null,"type":null},"status":null,"warningMessages":[]}},"type":"api_not_accepted"})");
}

TEST_F(ApiResponse, ClearedInvoiceTable) {
  struct Case {
    const char* cleared;  // null: absent
    const char* expected_error;  // null: success
  };
  // Rows: an empty string; Base64 whose bytes hold a NUL; a character outside Base64; an escaped
  // line break; a lone invalid UTF-8 byte; a cut-short UTF-8 sequence; and a valid encoding of
  // "<x/>".
  const Case cases[] = {
      {"", "empty cleared invoice"},
      {"AEE=", "cleared invoice contains NUL, which is not valid XML text"},  // 0x00 0x41
      {"PHg+*A==", "invalid Base64 encoding"},
      {"PHg+\n", "invalid Base64 encoding"},
      {"/w==", "invalid utf-8 sequence of 1 bytes from index 0"},
      {"QeKC", "incomplete utf-8 byte sequence from index 1"},
      {"PHgvPg==", nullptr},
  };
  auto request = invoice_request(SubmissionKind::Clearance);
  for (const auto& c : cases) {
    // The "PHg+\n" row is JSON-escaped so the body stays valid. The decoded string then holds a
    // real line break, which the Base64 check refuses.
    const std::string body =
        std::string(R"({"clearanceStatus":"CLEARED","validationResults":{},"clearedInvoice":")") +
        (std::string(c.cleared) == "PHg+\n" ? "PHg+\\n" : c.cleared) + "\"}";
    auto r = decode(request, 200, body);
    // Every body decodes, since the cleared invoice is only checked when `cleared_invoice_xml`
    // reads it.
    ASSERT_TRUE(r.ok()) << body;
    auto xml = cleared_invoice_xml(*r);
    if (c.expected_error == nullptr) {
      ASSERT_TRUE(xml.ok());
      EXPECT_EQ(*xml, std::optional<std::string>("<x/>"));
    } else {
      ASSERT_FALSE(xml.ok()) << c.cleared;
      EXPECT_EQ(xml.error().to_string(), std::string("Invalid cleared invoice: ") + c.expected_error);
      EXPECT_EQ(Error(xml.error()).kind(), 3u);
    }
  }
  // An absent cleared invoice is a success holding no value, not an error.
  auto absent = cleared_invoice_xml(*decode(request, 200, R"({"validationResults":{}})"));
  ASSERT_TRUE(absent.ok());
  EXPECT_FALSE(*absent);
  // A record built directly has no HTTP status, so the details show `http_status` as null.
  ValidationResponse no_status;
  no_status.cleared_invoice = "";
  EXPECT_EQ(Error(cleared_invoice_xml(no_status).error()).details_json(),
            R"({"http_status":null,"message":"empty cleared invoice","type":"api_cleared_invoice"})");
}

}  // namespace
}  // namespace zerqana::api
