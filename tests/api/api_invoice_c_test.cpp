// Invoice submissions through the C interface of the shared library, with signed invoices
// the library made: compliance check, reporting and clearance, prepared and blocking,
// exactly as they reach the loopback HTTPS server; the refusals made before sending.
#include <gtest/gtest.h>
#include <pthread.h>
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

#include <atomic>
#include <chrono>
#include <thread>

#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "support/api_headers.h"
#include "support/c_results.h"
#include "support/signed_invoices.h"
#include "support/tls_test_server.h"
#include "zerqana.h"

namespace {

using zqtest::Buffer;
using zqtest::failure;
using zqtest::kAbsent;
using zqtest::message;
using zqtest::text;

using Pairs = zqtest::HeaderPairs;
using zqtest::wire_headers;
using zqtest::ScriptedResponse;

// Credentials of the tests; the Authorization value is the base64 of "TOKEN:SECRET".
const char kToken[] = "TOKEN";
// The lengths 5 and 6 passed beside kToken and kSecret in the create calls are the character
// counts of these arrays, leaving out the terminating NUL.
const char kSecret[] = "SECRET";
const char kBasic[] = "Basic VE9LRU46U0VDUkVU";

// Answer body for compliance checks; with its PASS status, the blocking check below reports the
// outcome as accepted.
const char kCompliant[] = R"({"validationResults":{"status":"PASS"}})";
// Answer body for reporting, also returned by the blocking handler in the cancellation test.
const char kReported[] = R"({"validationResults":{"status":"PASS"},"reportingStatus":"REPORTED"})";
// "PHgvPg==" is the base64 of "<x/>".
const char kCleared[] =
    R"({"validationResults":{"status":"PASS"},"clearanceStatus":"CLEARED","clearedInvoice":"PHgvPg=="})";

// Builds a scripted JSON answer with the given status and body; every answer built here has the
// same values in the other fields.
ScriptedResponse answer(int status, std::string body) {
  return ScriptedResponse{status, "X", {{"Content-Type", "application/json"}}, std::move(body), std::nullopt, false};
}

// The JSON text of a header list as headers_json writes it.
std::string as_json(const Pairs& pairs) {
  // Pastes names and values in without escaping, so the result matches headers_json only while no
  // header holds a quote or backslash. Example: {{"A","b"},{"C","d"}} gives [["A","b"],["C","d"]].
  std::string out = "[";
  for (const auto& [name, value] : pairs) {
    // The text starts as "[" with length 1, so a greater length means a pair is already written
    // and needs a comma before the next.
    if (out.size() > 1) out += ",";
    out += "[\"" + name + "\",\"" + value + "\"]";
  }
  return out + "]";
}

// What the signed invoice holds, read through its own accessors.
struct InvoiceTexts {
  // The signed XML as text; expected_body base64-encodes it for the request body.
  std::string xml;
  // The invoice hash, placed in the body as it is.
  std::string hash;
};

// Failures are recorded with EXPECT rather than ASSERT, so the caller still gets a value: the
// texts, possibly empty.
InvoiceTexts texts_of(const zerqana_SignedInvoice* invoice) {
  Buffer xml, hash;
  EXPECT_TRUE(zerqana_SignedInvoice_xml(invoice, xml.b).is_ok);
  EXPECT_TRUE(zerqana_SignedInvoice_invoice_hash(invoice, hash.b).is_ok);
  return {xml.text(), hash.text()};
}

// The exact body of every invoice submission: keys in ascending order.
std::string expected_body(const zqtest::TestInvoice& invoice) {
  // Builds the body from the invoice's own accessors and its uuid, in key order invoice,
  // invoiceHash, uuid, so a byte-for-byte comparison with the library's body holds.
  const InvoiceTexts t = texts_of(invoice.signed_invoice);
  return R"({"invoice":")" + zqtest::base64(t.xml) + R"(","invoiceHash":")" + t.hash + R"(","uuid":")" + invoice.uuid +
         R"("})";
}

// Returns an empty string when the body cannot be read, which then fails the comparison with the
// expected body as well.
std::string request_body(const zerqana_InvoiceRequest* request) {
  auto body = zerqana_InvoiceRequest_body(request);
  EXPECT_TRUE(body.is_ok);
  if (!body.is_ok) return "";
  zerqana_ByteSlice slice = zerqana_Bytes_as_slice(body.u.value);
  // Copies the bytes into the string before the Bytes handle they were read from is destroyed on
  // the next line.
  std::string out(reinterpret_cast<const char*>(slice.ptr), slice.len);
  zerqana_Bytes_destroy(body.u.value);
  return out;
}

// The server and the two signed invoices are built once for the whole suite and shared by every
// test; the client and both credentials are made again for each test.
class ApiInvoiceC : public ::testing::Test {
 protected:
  // The server is started and clients are routed to it before any test makes a client in SetUp.
  // make_signed_invoice(true) yields the standard invoice and false the simplified one.
  static void SetUpTestSuite() {
    server_ = new zqtest::TlsTestServer();
    server_->start();
    server_->route_clients_here();
    standard_ = new zqtest::TestInvoice(zqtest::make_signed_invoice(true));
    simplified_ = new zqtest::TestInvoice(zqtest::make_signed_invoice(false));
  }
  // The suite owns the signed invoice handles and releases them here, then the structs; the server
  // goes last, once no test uses it.
  static void TearDownTestSuite() {
    zerqana_SignedInvoice_destroy(standard_->signed_invoice);
    zerqana_SignedInvoice_destroy(simplified_->signed_invoice);
    delete standard_;
    delete simplified_;
    delete server_;
  }

  // Clearing the server's record first lets each test count only the requests it caused.
  void SetUp() override {
    server_->clear_requests();
    client_ = zqtest::new_client(2);
    // A fatal failure in SetUp makes gtest skip the test body.
    ASSERT_NE(client_, nullptr);
    // Both credentials and the client are created with 2 as first argument; RefusedBeforeSending
    // builds credentials with 1 and 0 to get the environment mismatch refusal.
    auto compliance = zerqana_CsidCompliance_create(2, kToken, 5, kSecret, 6, text("1234567"));
    auto production = zerqana_CsidProduction_create(2, kToken, 5, kSecret, 6, text("30"));
    ASSERT_TRUE(compliance.is_ok && production.is_ok);
    compliance_ = compliance.u.value;
    production_ = production.u.value;
  }
  // Releases the handles in the reverse order of their creation in SetUp.
  void TearDown() override {
    zerqana_CsidProduction_destroy(production_);
    zerqana_CsidCompliance_destroy(compliance_);
    zerqana_ZatcaClient_destroy(client_);
  }

  // Static members shared by all tests of the suite, set in SetUpTestSuite.
  static zqtest::TlsTestServer* server_;
  static zqtest::TestInvoice* standard_;
  static zqtest::TestInvoice* simplified_;
  // Per-test handles, replaced in each SetUp and destroyed in each TearDown.
  zerqana_ZatcaClient* client_ = nullptr;
  zerqana_CsidCompliance* compliance_ = nullptr;
  zerqana_CsidProduction* production_ = nullptr;
};
zqtest::TlsTestServer* ApiInvoiceC::server_ = nullptr;
zqtest::TestInvoice* ApiInvoiceC::standard_ = nullptr;
zqtest::TestInvoice* ApiInvoiceC::simplified_ = nullptr;

TEST_F(ApiInvoiceC, ComplianceCheckOfBothSubTypesOnTheWire) {
  // One expected header list serves both the prepared request's JSON and the headers the server
  // received, showing the prepared form matches what is sent.
  const Pairs headers = zqtest::compliance_check_headers(kBasic);
  // A single scripted answer is set before the loop and serves the blocking call of both
  // iterations.
  server_->respond(answer(200, kCompliant));
  for (const zqtest::TestInvoice* invoice : {standard_, simplified_}) {
    SCOPED_TRACE(invoice->uuid);
    // Cleared on each iteration so the request count below is 1 for this invoice alone.
    server_->clear_requests();
    const std::string body = expected_body(*invoice);

    // Preparing does not send: the server sees only the blocking call further on, as the count of
    // 1 confirms.
    auto prepared = zerqana_ZatcaClient_prepare_check_invoice_compliance(client_, invoice->signed_invoice, compliance_);
    ASSERT_TRUE(prepared.is_ok) << message(prepared.u.error);
    Buffer url, method, json;
    ASSERT_TRUE(zerqana_InvoiceRequest_url(prepared.u.value, url.b).is_ok);
    ASSERT_TRUE(zerqana_InvoiceRequest_method(prepared.u.value, method.b).is_ok);
    ASSERT_TRUE(zerqana_InvoiceRequest_headers_json(prepared.u.value, json.b).is_ok);
    // The base URL ends with a slash: joined with "compliance/invoices" it gives the URL, while
    // the server records the target "/compliance/invoices".
    EXPECT_EQ(url.text(), server_->base_url() + "compliance/invoices");
    EXPECT_EQ(method.text(), "POST");
    EXPECT_EQ(json.text(), as_json(headers));
    EXPECT_EQ(request_body(prepared.u.value), body);
    zerqana_InvoiceRequest_destroy(prepared.u.value);

    auto response = zerqana_ZatcaClient_check_invoice_compliance(client_, invoice->signed_invoice, compliance_);
    ASSERT_TRUE(response.is_ok) << message(response.u.error);
    // The PASS answer from kCompliant is judged accepted, and the HTTP status is kept on the
    // response.
    EXPECT_EQ(zerqana_ValidationResponse_outcome(response.u.value), ZERQANA_OUTCOME_ACCEPTED);
    const zerqana_OptionalU16 status = zerqana_ValidationResponse_http_status(response.u.value);
    EXPECT_TRUE(status.present && status.value == 200);
    zerqana_ValidationResponse_destroy(response.u.value);

    const auto requests = server_->requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].target, "/compliance/invoices");
    EXPECT_EQ(wire_headers(requests[0]), headers);
    EXPECT_EQ(requests[0].body, body);
    // The signed invoice is read, not used up.
    EXPECT_EQ(texts_of(invoice->signed_invoice).xml.empty(), false);
  }
}

TEST_F(ApiInvoiceC, ReportingAndClearanceOnTheWire) {
  // Each case fixes the clearance flag, the language and the expected headers: "ar" is kept, "AR"
  // falls back to "en" as the match is case-sensitive, and an absent or empty language also gives
  // "en"; the flag appears as "1" or "0".
  struct Case {
    const char* name;
    const zqtest::TestInvoice* invoice;
    bool clearance_status;
    zerqana_OptionalText language;
    const char* path;
    const char* answer;
    Pairs headers;
  };
  const std::vector<Case> cases = {
      {"reporting, Arabic", simplified_, true, text("ar"), "invoices/reporting/single", kReported,
       zqtest::submission_headers("1", kBasic, "ar")},
      {"reporting, AR is not ar", simplified_, false, text("AR"), "invoices/reporting/single", kReported,
       zqtest::submission_headers("0", kBasic, "en")},
      {"clearance, no language", standard_, false, kAbsent, "invoices/clearance/single", kCleared,
       zqtest::submission_headers("0", kBasic, "en")},
      {"clearance, empty language", standard_, true, zerqana_OptionalText{nullptr, 0, true},
       "invoices/clearance/single", kCleared, zqtest::submission_headers("1", kBasic, "en")},
  };

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    server_->clear_requests();
    server_->respond(answer(200, c.answer));
    // The invoice picks the operation: the simplified one goes to reporting, the standard one to
    // clearance. Both pairs of functions share a signature, so a conditional can choose between
    // them.
    const bool reporting = c.invoice == simplified_;
    const auto prepare = reporting ? zerqana_ZatcaClient_prepare_report_simplified_invoice
                                   : zerqana_ZatcaClient_prepare_clear_standard_invoice;
    const auto blocking =
        reporting ? zerqana_ZatcaClient_report_simplified_invoice : zerqana_ZatcaClient_clear_standard_invoice;
    const std::string body = expected_body(*c.invoice);

    // The prepared and blocking calls receive the same arguments, so the prepared URL, headers and
    // body must equal what then reaches the server.
    auto prepared = prepare(client_, c.invoice->signed_invoice, production_, c.clearance_status, c.language);
    ASSERT_TRUE(prepared.is_ok) << message(prepared.u.error);
    Buffer url, json;
    ASSERT_TRUE(zerqana_InvoiceRequest_url(prepared.u.value, url.b).is_ok);
    ASSERT_TRUE(zerqana_InvoiceRequest_headers_json(prepared.u.value, json.b).is_ok);
    EXPECT_EQ(url.text(), server_->base_url() + c.path);
    EXPECT_EQ(json.text(), as_json(c.headers));
    EXPECT_EQ(request_body(prepared.u.value), body);
    zerqana_InvoiceRequest_destroy(prepared.u.value);

    auto response = blocking(client_, c.invoice->signed_invoice, production_, c.clearance_status, c.language);
    ASSERT_TRUE(response.is_ok) << message(response.u.error);
    // PASS with REPORTED or CLEARED is confirmed acceptance, so ensure_accepted succeeds.
    EXPECT_TRUE(zerqana_ValidationResponse_ensure_accepted(response.u.value).is_ok);
    // Only clearance answers carry clearedInvoice; the accessor decodes its base64 into the XML
    // text.
    if (!reporting) {
      auto xml = zerqana_ValidationResponse_cleared_invoice_xml(response.u.value);
      ASSERT_TRUE(xml.is_ok && xml.u.value != nullptr);
      Buffer cleared;
      ASSERT_TRUE(zerqana_Text_value(xml.u.value, cleared.b).is_ok);
      EXPECT_EQ(cleared.text(), "<x/>");
      zerqana_Text_destroy(xml.u.value);
    }
    zerqana_ValidationResponse_destroy(response.u.value);

    const auto requests = server_->requests();
    ASSERT_EQ(requests.size(), 1u);
    // The recorded target is the case's path with a leading slash, since the base URL supplies the
    // slash.
    EXPECT_EQ(requests[0].target, std::string("/") + c.path);
    EXPECT_EQ(wire_headers(requests[0]), c.headers);
    EXPECT_EQ(requests[0].body, body);
  }
}

// The answer to a submission, decoded from a prepared request, through every accessor of
// the response, its results and their messages. Each field has a value of its own.
TEST_F(ApiInvoiceC, DecodedAnswerThroughEveryAccessor) {
  // This prepared request is never sent; its decode method judges answers written here, and the
  // test ends by checking the server got nothing.
  auto prepared = zerqana_ZatcaClient_prepare_check_invoice_compliance(client_, simplified_->signed_invoice, compliance_);
  ASSERT_TRUE(prepared.is_ok) << message(prepared.u.error);
  const zerqana_InvoiceRequest* request = prepared.u.value;
  // infoMessages is a single object rather than a list, yet counts as one info message below. The
  // keys qrSellertStatus and qrBuyertStatus are read by the qr_seller_status and qr_buyer_status
  // accessors. The second warning lacks type, category and status, so those read as absent.
  const std::string body =
      R"({"validationResults":{"infoMessages":{"type":"INFO","code":"XSD_ZATCA_VALID","category":"XSD validation",)"
      R"("message":"Complied with UBL 2.1 standards","status":"PASS"},)"
      R"("warningMessages":[{"type":"WARNING","code":"BR-KSA-08","category":"KSA","message":"first warning","status":"WARNING"},)"
      R"({"code":"BR-KSA-F-06","message":"second warning"}],)"
      R"("errorMessages":[{"type":"ERROR","code":"BR-01","category":"EN","message":"an error","status":"ERROR"}],)"
      R"("status":"WARNING"},"reportingStatus":"REPORTED","clearanceStatus":"CLEARED",)"
      R"("qrSellertStatus":"seller QR","qrBuyertStatus":"buyer QR","clearedInvoice":"PHgvPg=="})";
  // The status given to decode is kept as the response's HTTP status: 202 here, a 2xx, so decoding
  // succeeds.
  auto decoded = zerqana_InvoiceRequest_decode(request, 202, reinterpret_cast<const std::uint8_t*>(body.data()),
                                               body.size());
  ASSERT_TRUE(decoded.is_ok) << message(decoded.u.error);
  const zerqana_ValidationResponse* response = decoded.u.value;
  const zerqana_OptionalU16 status = zerqana_ValidationResponse_http_status(response);
  EXPECT_TRUE(status.present && status.value == 202);
  EXPECT_EQ(zqtest::optional_text(zerqana_ValidationResponse_reporting_status(response)), "REPORTED");
  EXPECT_EQ(zqtest::optional_text(zerqana_ValidationResponse_clearance_status(response)), "CLEARED");
  EXPECT_EQ(zqtest::optional_text(zerqana_ValidationResponse_qr_seller_status(response)), "seller QR");
  EXPECT_EQ(zqtest::optional_text(zerqana_ValidationResponse_qr_buyer_status(response)), "buyer QR");
  EXPECT_EQ(zqtest::optional_text(zerqana_ValidationResponse_cleared_invoice_base64(response)), "PHgvPg==");
  EXPECT_EQ(zqtest::optional_text(zerqana_ValidationResponse_cleared_invoice_xml(response)), "<x/>");

  // The results come as a handle of their own, destroyed separately once the messages have been
  // read.
  auto results = zerqana_ValidationResponse_validation_results(response);
  ASSERT_TRUE(results.is_ok) << message(results.u.error);
  const zerqana_ValidationResults* r = results.u.value;
  EXPECT_EQ(zqtest::optional_text(zerqana_ValidationResults_status(r)), "WARNING");
  // One info message from the single object, two warnings from the list, one error.
  EXPECT_EQ(zerqana_ValidationResults_info_len(r), 1u);
  EXPECT_EQ(zerqana_ValidationResults_warning_len(r), 2u);
  EXPECT_EQ(zerqana_ValidationResults_error_len(r), 1u);

  using MessageGetter = zerqana_ValidationMessageResult (*)(const zerqana_ValidationResults*, std::size_t);
  // The five texts of a message: type, code, category, message, status.
  const auto texts_of_message = [&](MessageGetter get, std::size_t index) {
    // An empty vector is returned on failure, so the comparison with the expected texts fails too.
    std::vector<std::string> out;
    auto m = get(r, index);
    EXPECT_TRUE(m.is_ok);
    if (!m.is_ok) {
      // The error handle is released even on this path.
      zerqana_BindingError_destroy(m.u.error);
      return out;
    }
    // Read in the same order as the Texts lists below; an absent text reads as "<absent>".
    out.push_back(zqtest::optional_text(zerqana_ValidationMessage_message_type(m.u.value)));
    out.push_back(zqtest::optional_text(zerqana_ValidationMessage_code(m.u.value)));
    out.push_back(zqtest::optional_text(zerqana_ValidationMessage_category(m.u.value)));
    out.push_back(zqtest::optional_text(zerqana_ValidationMessage_message(m.u.value)));
    out.push_back(zqtest::optional_text(zerqana_ValidationMessage_status(m.u.value)));
    zerqana_ValidationMessage_destroy(m.u.value);
    return out;
  };
  using Texts = std::vector<std::string>;
  EXPECT_EQ(texts_of_message(zerqana_ValidationResults_info_message, 0),
            (Texts{"INFO", "XSD_ZATCA_VALID", "XSD validation", "Complied with UBL 2.1 standards", "PASS"}));
  EXPECT_EQ(texts_of_message(zerqana_ValidationResults_warning_message, 0),
            (Texts{"WARNING", "BR-KSA-08", "KSA", "first warning", "WARNING"}));
  EXPECT_EQ(texts_of_message(zerqana_ValidationResults_warning_message, 1),
            (Texts{"<absent>", "BR-KSA-F-06", "<absent>", "second warning", "<absent>"}));
  EXPECT_EQ(texts_of_message(zerqana_ValidationResults_error_message, 0),
            (Texts{"ERROR", "BR-01", "EN", "an error", "ERROR"}));
  // Each index used equals that list's length, so it is the first one out of range: code 1 and a
  // message naming the list.
  EXPECT_EQ(failure(zerqana_ValidationResults_info_message(r, 1)),
            std::make_pair(1u, std::string("info message index out of range")));
  EXPECT_EQ(failure(zerqana_ValidationResults_warning_message(r, 2)),
            std::make_pair(1u, std::string("warning message index out of range")));
  EXPECT_EQ(failure(zerqana_ValidationResults_error_message(r, 1)),
            std::make_pair(1u, std::string("error message index out of range")));
  zerqana_ValidationResults_destroy(results.u.value);

  // Errors and warnings with a WARNING status: not a confirmed acceptance.
  EXPECT_EQ(failure(zerqana_ValidationResponse_ensure_accepted(response)),
            std::make_pair(10u, std::string("ZATCA response does not confirm acceptance")));
  // Destroying the decoded response leaves the prepared request usable for the decodes below.
  zerqana_ValidationResponse_destroy(decoded.u.value);

  // A status outside 2xx is an error, whatever the body: 401 code 8, any other code 10.
  for (const auto& [answer_status, code] :
       {std::pair<std::uint16_t, std::uint32_t>{401, 8}, {500, 10}, {302, 10}}) {
    // The same body decoded with a status outside 2xx fails whatever it holds; only the code is
    // compared. Example: 302 gives 10, like 500.
    EXPECT_EQ(failure(zerqana_InvoiceRequest_decode(request, answer_status,
                                                    reinterpret_cast<const std::uint8_t*>(body.data()), body.size()))
                  .first,
              code)
        << answer_status;
  }
  // Absent texts are null handles; an empty results record has no messages.
  const std::string bare = R"({"validationResults":{}})";
  // A results record with no fields decodes at status 200, and every optional text is absent.
  auto minimal =
      zerqana_InvoiceRequest_decode(request, 200, reinterpret_cast<const std::uint8_t*>(bare.data()), bare.size());
  ASSERT_TRUE(minimal.is_ok) << message(minimal.u.error);
  EXPECT_EQ(zqtest::optional_text(zerqana_ValidationResponse_reporting_status(minimal.u.value)), "<absent>");
  EXPECT_EQ(zqtest::optional_text(zerqana_ValidationResponse_cleared_invoice_base64(minimal.u.value)), "<absent>");
  auto empty = zerqana_ValidationResponse_validation_results(minimal.u.value);
  ASSERT_TRUE(empty.is_ok);
  EXPECT_EQ(zqtest::optional_text(zerqana_ValidationResults_status(empty.u.value)), "<absent>");
  // The lengths are unsigned, so a sum of 0 means all three lists are empty.
  EXPECT_EQ(zerqana_ValidationResults_info_len(empty.u.value) + zerqana_ValidationResults_warning_len(empty.u.value) +
                zerqana_ValidationResults_error_len(empty.u.value),
            0u);
  zerqana_ValidationResults_destroy(empty.u.value);
  zerqana_ValidationResponse_destroy(minimal.u.value);
  // The prepared request is destroyed only now, after every decode that used it.
  zerqana_InvoiceRequest_destroy(prepared.u.value);
  // Preparing and decoding never reached the server.
  EXPECT_TRUE(server_->requests().empty());
}

TEST_F(ApiInvoiceC, RefusedBeforeSending) {
  const std::string kStandardOnly = "Client state error: Clearance only supports standard invoices";
  const std::string kSimplifiedOnly = "Client state error: Reporting only supports simplified invoices";
  const std::string kMismatch = "Client state error: CSID environment mismatch";
  // First arguments 1 and 0 differ from the client's 2, which triggers the environment mismatch
  // below.
  auto other = zerqana_CsidProduction_create(1, kToken, 5, kSecret, 6, kAbsent);
  auto other_compliance = zerqana_CsidCompliance_create(0, kToken, 5, kSecret, 6, text("1"));
  ASSERT_TRUE(other.is_ok && other_compliance.is_ok);
  // Borrowed from the suite; these handles are not destroyed here.
  zerqana_SignedInvoice* standard = standard_->signed_invoice;
  zerqana_SignedInvoice* simplified = simplified_->signed_invoice;

  // Wrong sub-type, prepared and blocking alike: code 9.
  EXPECT_EQ(
      failure(zerqana_ZatcaClient_prepare_clear_standard_invoice(client_, simplified, production_, true, kAbsent)),
      std::make_pair(9u, kStandardOnly));
  // The blocking form gives the same code and text as the prepared form, and sends nothing.
  EXPECT_EQ(failure(zerqana_ZatcaClient_clear_standard_invoice(client_, simplified, production_, true, kAbsent)),
            std::make_pair(9u, kStandardOnly));
  EXPECT_EQ(
      failure(zerqana_ZatcaClient_prepare_report_simplified_invoice(client_, standard, production_, false, text("ar"))),
      std::make_pair(9u, kSimplifiedOnly));
  EXPECT_EQ(failure(zerqana_ZatcaClient_report_simplified_invoice(client_, standard, production_, false, text("ar"))),
            std::make_pair(9u, kSimplifiedOnly));

  // The environment is checked before the sub-type.
  EXPECT_EQ(failure(zerqana_ZatcaClient_report_simplified_invoice(client_, standard, other.u.value, false, kAbsent)),
            std::make_pair(9u, kMismatch));
  // A simplified invoice sent to clearance with mismatching credentials gives the mismatch, not
  // the standard-only refusal.
  EXPECT_EQ(
      failure(zerqana_ZatcaClient_prepare_clear_standard_invoice(client_, simplified, other.u.value, false, kAbsent)),
      std::make_pair(9u, kMismatch));
  // The compliance check has no sub-type rule, so the mismatching compliance credentials alone
  // cause the refusal.
  EXPECT_EQ(failure(zerqana_ZatcaClient_check_invoice_compliance(client_, standard, other_compliance.u.value)),
            std::make_pair(9u, kMismatch));

  // The language text is checked before the operation's own checks.
  EXPECT_EQ(
      failure(zerqana_ZatcaClient_report_simplified_invoice(client_, standard, other.u.value, false, text("\xff"))),
      std::make_pair(1u, std::string("text must be valid UTF-8")));
  // The length 2 includes the embedded NUL, so the text must be refused before any operation check
  // is reached.
  EXPECT_EQ(failure(zerqana_ZatcaClient_prepare_clear_standard_invoice(client_, standard, production_, false,
                                                                       zerqana_OptionalText{"a\0", 2, true})),
            std::make_pair(1u, std::string("text must not contain NUL")));
  // A null invoice handle gives code 1 with the general handle message.
  EXPECT_EQ(failure(zerqana_ZatcaClient_check_invoice_compliance(client_, nullptr, compliance_)),
            std::make_pair(1u, std::string("handle must not be null")));

  // Every refusal happened before sending: the server holds no requests.
  EXPECT_TRUE(server_->requests().empty());
  zerqana_CsidProduction_destroy(other.u.value);
  zerqana_CsidCompliance_destroy(other_compliance.u.value);
}

TEST_F(ApiInvoiceC, ConsumedSignedInvoiceIsRefusedFirst) {
  // A fresh invoice of its own, since consuming one of the suite's shared invoices would break the
  // tests that follow.
  zqtest::TestInvoice invoice = zqtest::make_signed_invoice(true);
  Buffer xml;
  // into_xml consumes the invoice, yet the handle stays one to pass in and must still be destroyed
  // at the end.
  ASSERT_TRUE(zerqana_SignedInvoice_into_xml(invoice.signed_invoice, xml.b).is_ok);
  zerqana_SignedInvoice* used = invoice.signed_invoice;
  const auto consumed = std::make_pair(1u, std::string("signed invoice has been consumed"));
  // Before the language text and before the operation's checks (sub-type, environment).
  const zerqana_OptionalText bad{"\xff", 1, true};
  // Credentials with a different first argument than the client, so an environment check would
  // fail if it came first.
  auto other = zerqana_CsidProduction_create(0, kToken, 5, kSecret, 6, kAbsent);
  ASSERT_TRUE(other.is_ok);
  EXPECT_EQ(failure(zerqana_ZatcaClient_prepare_check_invoice_compliance(client_, used, compliance_)), consumed);
  EXPECT_EQ(failure(zerqana_ZatcaClient_check_invoice_compliance(client_, used, compliance_)), consumed);
  // A consumed standard invoice passed to reporting with invalid language text and mismatching
  // credentials: each of those checks would fail, yet the consumed refusal comes first.
  EXPECT_EQ(failure(zerqana_ZatcaClient_prepare_report_simplified_invoice(client_, used, other.u.value, true, bad)),
            consumed);
  EXPECT_EQ(failure(zerqana_ZatcaClient_report_simplified_invoice(client_, used, other.u.value, true, bad)), consumed);
  // The standard invoice suits clearance and the credentials match, so only the bad language text
  // could compete with the consumed refusal.
  EXPECT_EQ(failure(zerqana_ZatcaClient_prepare_clear_standard_invoice(client_, used, production_, false, bad)),
            consumed);
  // Blocking clearance with no other fault gives the same refusal.
  EXPECT_EQ(failure(zerqana_ZatcaClient_clear_standard_invoice(client_, used, production_, false, kAbsent)), consumed);
  EXPECT_TRUE(server_->requests().empty());
  zerqana_CsidProduction_destroy(other.u.value);
  zerqana_SignedInvoice_destroy(used);
}

TEST_F(ApiInvoiceC, AuthorityErrorAnswersKeepTheirCodes) {
  // A 401 answer with an empty body becomes error code 8, whose message names the status.
  server_->respond(answer(401, ""));
  EXPECT_EQ(failure(zerqana_ZatcaClient_report_simplified_invoice(client_, simplified_->signed_invoice, production_,
                                                                  true, kAbsent)),
            std::make_pair(8u, std::string("ZATCA returned HTTP 401")));
  // A 400 answer becomes code 10; its details JSON holds the HTTP status and the fields of the
  // body.
  server_->respond(answer(400, R"({"validationResults":{"status":"ERROR"},"clearanceStatus":"NOT_CLEARED"})"));
  auto refused =
      zerqana_ZatcaClient_clear_standard_invoice(client_, standard_->signed_invoice, production_, true, kAbsent);
  ASSERT_FALSE(refused.is_ok);
  EXPECT_EQ(zerqana_BindingError_code(refused.u.error), 10u);
  Buffer details;
  // The details call's result is not checked; the searches below show whether text was written.
  zerqana_BindingError_details_json(refused.u.error, details.b);
  EXPECT_NE(details.text().find(R"("http_status":400)"), std::string::npos) << details.text();
  EXPECT_NE(details.text().find(R"("clearanceStatus":"NOT_CLEARED")"), std::string::npos) << details.text();
  zerqana_BindingError_destroy(refused.u.error);
  // A 2xx answer that rejects is a response, judged by the caller.
  server_->respond(answer(200, R"({"validationResults":{"status":"PASS"},"reportingStatus":"NOT_REPORTED"})"));
  // A 2xx answer is returned as a response even though it says NOT_REPORTED; its outcome is
  // rejected, and ensure_accepted then fails with code 10.
  auto rejected =
      zerqana_ZatcaClient_report_simplified_invoice(client_, simplified_->signed_invoice, production_, false, kAbsent);
  ASSERT_TRUE(rejected.is_ok);
  EXPECT_EQ(zerqana_ValidationResponse_outcome(rejected.u.value), ZERQANA_OUTCOME_REJECTED);
  EXPECT_EQ(failure(zerqana_ValidationResponse_ensure_accepted(rejected.u.value)),
            std::make_pair(10u, std::string("ZATCA response does not confirm acceptance")));
  zerqana_ValidationResponse_destroy(rejected.u.value);
  // Each of the three blocking calls sent one request; SetUp cleared the record before the test.
  EXPECT_EQ(server_->requests().size(), 3u);
}

// A host that cancels a thread waiting in a blocking call: the worker it waits for uses the
// thread's stack, and the wait is a cancellation point (the process ended). The call runs
// to its answer, then the cancellation acts; the request went out once.
TEST_F(ApiInvoiceC, CancelledCallerGetsItsAnswerFirst) {
  // Static so the lambdas below can use them without capturing, and reset because statics keep
  // their values across runs of the test.
  static std::atomic<bool> arrived{false};
  static std::atomic<bool> release{false};
  arrived = false;
  release = false;
  // The handler marks that the request arrived, then holds its answer until release is set, so the
  // call is still waiting when the cancellation is sent.
  server_->set_handler([](const zqtest::RecordedRequest&) {
    arrived = true;
    while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return answer(200, kReported);
  });
  // The state handed to the thread through its void pointer; the flags record what the thread saw
  // before its cancellation took effect.
  struct Call {
    zerqana_ZatcaClient* client;
    zerqana_SignedInvoice* invoice;
    zerqana_CsidProduction* credentials;
    std::atomic<bool> answered{false};
    std::atomic<bool> reported{false};
  } call{client_, simplified_->signed_invoice, production_};
  pthread_t thread;
  // The thread function is a lambda without captures, which converts to the plain function pointer
  // pthread_create takes.
  ASSERT_EQ(pthread_create(
                &thread, nullptr,
                [](void* p) -> void* {
                  auto* c = static_cast<Call*>(p);
                  auto r = zerqana_ZatcaClient_report_simplified_invoice(c->client, c->invoice, c->credentials,
                                                                         false, kAbsent);
                  // Either branch releases the handle the call returned.
                  if (r.is_ok) {
                    c->reported = zerqana_ValidationResponse_outcome(r.u.value) == ZERQANA_OUTCOME_ACCEPTED;
                    zerqana_ValidationResponse_destroy(r.u.value);
                  } else {
                    zerqana_BindingError_destroy(r.u.error);
                  }
                  // Set after the blocking call has returned and before the explicit cancellation
                  // point, so its value shows the answer came first.
                  c->answered = true;
#if defined(__SANITIZE_ADDRESS__)
                  // AddressSanitizer keeps the marks of frames a cancellation unwinds.
                  __asan_handle_no_return();
#endif
                  // The pending cancellation takes effect here and the thread ends with
                  // PTHREAD_CANCELED, so the return below is not reached.
                  pthread_testcancel();
                  return nullptr;
                },
                &call),
            0);
  while (!arrived) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // The cancellation is sent while the request waits in the handler, so it is pending during the
  // blocking call.
  ASSERT_EQ(pthread_cancel(thread), 0);
  // The answer is released only after the cancellation, so the call must finish with a
  // cancellation already pending.
  release = true;
  void* ended = nullptr;
  ASSERT_EQ(pthread_join(thread, &ended), 0);
  // PTHREAD_CANCELED as the exit value shows the cancellation did act, after the call.
  EXPECT_EQ(ended, PTHREAD_CANCELED);
  // The call returned, and its answer was accepted, before the thread ended.
  EXPECT_TRUE(call.answered);
  EXPECT_TRUE(call.reported);
  // Cancellation did not make the request go out again.
  EXPECT_EQ(server_->requests().size(), 1u);
}

}  // namespace
