// The API client against a loopback HTTPS server: every operation as a blocking call and
// as a prepared request sent by the test, answers by status, broken answers, redirects,
// connection reuse, concurrent calls and the worker thread; oversized answers, stalled
// exchanges and TCP keepalive.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <curl/curl.h>
#include <dirent.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "api/blocking.h"
#include "api/client.h"
#include "api/http.h"
#include "api/limits.h"
#include "error/umbrella/error.h"
#include "support/api_headers.h"
#include "support/loopback_socket.h"
#include "support/tls_test_server.h"

namespace zerqana::api {
namespace {

using config::Environment;
using Pairs = zqtest::HeaderPairs;
using zqtest::wire_headers;
using zqtest::RecordedRequest;
using zqtest::ScriptedResponse;

const char kCsidBody[] = R"({"requestID":1234567,"binarySecurityToken":"VE9LRU4=","secret":"s3cr3t"})";
const char kReported[] = R"({"validationResults":{"status":"PASS"},"reportingStatus":"REPORTED"})";
const char kCleared[] = R"({"validationResults":{"status":"PASS"},"clearanceStatus":"CLEARED","clearedInvoice":"PHgvPg=="})";
const char kCompliant[] = R"({"validationResults":{"status":"WARNING","warningMessages":[{"code":"W"}]}})";
// Stand-ins for the base64 of a CSR's PEM text and for a signed invoice.
const char kCsrBase64[] = "LS0tLS1CRUdJTiBDRVJUSUZJQ0FURSBSRVFVRVNULS0tLS0K";
const InvoiceSubmission kSimplified{"3cf5ee18-ee25-44ea-a444-2c37ba7f28be", "SGFzaA==", "<Invoice>s</Invoice>", false};
const InvoiceSubmission kStandard{"5b4c1c1e-0000-4000-8000-000000000001", "SGFzaDI=", "<Invoice>t</Invoice>", true};

ScriptedResponse answer(int status, std::string body, std::string reason = "X") {
  return ScriptedResponse{status, std::move(reason), {{"Content-Type", "application/json"}}, std::move(body),
                          std::nullopt, false};
}

int threads_named(const std::string& name) {
  int count = 0;
  DIR* dir = opendir("/proc/self/task");
  if (dir == nullptr) return -1;
  while (dirent* entry = readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    std::ifstream comm(std::string("/proc/self/task/") + entry->d_name + "/comm");
    std::string line;
    std::getline(comm, line);
    if (line == name) ++count;
  }
  closedir(dir);
  return count;
}

size_t collect(char* data, size_t size, size_t n, void* user) {
  static_cast<std::string*>(user)->append(data, size * n);
  return size * n;
}

// The test's own HTTP stack: sends a prepared request exactly as it reads.
std::pair<std::uint16_t, std::string> send_myself(const HttpRequest& request, const std::string& ca_file) {
  CURL* curl = curl_easy_init();
  curl_slist* headers = nullptr;
  for (const auto& h : request.headers()) {
    headers = curl_slist_append(headers, (h.name + ": " + std::string(h.value.view())).c_str());
  }
  headers = curl_slist_append(headers, "Expect:");
  std::string body;
  curl_easy_setopt(curl, CURLOPT_URL, request.url().c_str());
  curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, request.method().c_str());
  curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body().c_str());
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(curl, CURLOPT_CAINFO, ca_file.c_str());
  curl_easy_setopt(curl, CURLOPT_PROXY, "");
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
  EXPECT_EQ(curl_easy_perform(curl), CURLE_OK);
  long status = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  curl_slist_free_all(headers);
  curl_easy_cleanup(curl);
  return {static_cast<std::uint16_t>(status), body};
}

template <class T>
std::uint32_t code_of(const Result<T, BlockingError>& r) {
  return Error(std::get<ZatcaError>(r.error())).kind();
}
template <class T>
std::string text_of(const Result<T, BlockingError>& r) {
  return std::get<ZatcaError>(r.error()).to_string();
}

class ApiTransport : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    server_ = new zqtest::TlsTestServer();
    server_->start();
    // Without the final "/": the client adds it.
    server_->route_clients_here("e-invoicing/core");
  }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }
  void SetUp() override { server_->clear_requests(); }

  static ZatcaClient client() { return std::move(ZatcaClient::create(Environment::Core).value()); }

  static zqtest::TlsTestServer* server_;
  const ComplianceCredentials compliance{"Q0NTSUQ=", SecretText("ccsid-secret"), std::string("1234567"),
                                         Environment::Core};
  const ProductionCredentials production{"UENTSUQ=", SecretText("pcsid-secret"), std::string("30"),
                                         Environment::Core};
  // Their Authorization values ("Q0NTSUQ=:ccsid-secret", "UENTSUQ=:pcsid-secret").
  const std::string kComplianceAuth = "Basic UTBOVFNVUT06Y2NzaWQtc2VjcmV0";
  const std::string kProductionAuth = "Basic VUVOVFNVUT06cGNzaWQtc2VjcmV0";
};
zqtest::TlsTestServer* ApiTransport::server_ = nullptr;

TEST_F(ApiTransport, ComplianceCsidBlockingAndPrepared) {
  server_->respond(answer(200, kCsidBody));
  ZatcaClient c = client();
  auto blocking = run_blocking<ComplianceCredentials>([&] { return post_csr_for_ccsid(c, kCsrBase64, "123345"); });
  ASSERT_TRUE(blocking.ok()) << text_of(blocking);
  EXPECT_EQ(blocking->request_id, "1234567");
  EXPECT_EQ(blocking->secret.view(), "s3cr3t");

  auto request = c.prepare_post_csr_for_ccsid(kCsrBase64, "123345");
  ASSERT_TRUE(request.ok());
  auto [status, body] = send_myself(request->request, server_->ca_file());
  auto decoded = decode(*request, status, body);
  ASSERT_TRUE(decoded.ok());
  EXPECT_EQ(*decoded, *blocking);

  const auto seen = server_->requests();
  ASSERT_EQ(seen.size(), 2u);
  for (const auto& r : seen) {
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.target, "/e-invoicing/core/compliance");
    EXPECT_EQ(wire_headers(r), zqtest::compliance_csid_headers("123345"));
    EXPECT_EQ(r.body, std::string(R"({"csr":")") + kCsrBase64 + "\"}");
  }
  // Nothing the caller did not ask for: no agent, no compression, no 100-continue.
  EXPECT_EQ(seen[0].head.find("User-Agent"), std::string::npos);
  EXPECT_EQ(seen[0].head.find("Accept-Encoding"), std::string::npos);
  EXPECT_EQ(seen[0].head.find("Expect"), std::string::npos);
}

TEST_F(ApiTransport, ProductionCsidAndRenewal) {
  server_->respond(answer(200, kCsidBody));
  ZatcaClient c = client();
  auto issued = run_blocking<ProductionCredentials>([&] { return post_ccsid_for_pcsid(c, compliance); });
  ASSERT_TRUE(issued.ok()) << text_of(issued);
  // Renewal answers may come wrapped, and 428 is read like a success.
  server_->respond(answer(428, std::string(R"({"value":)") + kCsidBody + "}"));
  auto renewed = run_blocking<ProductionCredentials>(
      [&] { return renew_csid(c, production, kCsrBase64, "654321", std::string_view("ar")); });
  ASSERT_TRUE(renewed.ok()) << text_of(renewed);
  EXPECT_EQ(renewed->binary_security_token, "VE9LRU4=");

  auto request = c.prepare_renew_csid(production, kCsrBase64, "654321", std::string_view("ar"));
  auto [status, body] = send_myself(request->request, server_->ca_file());
  EXPECT_TRUE(decode(*request, status, body).ok());

  const auto seen = server_->requests();
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].target, "/e-invoicing/core/production/csids");
  EXPECT_EQ(wire_headers(seen[0]), zqtest::production_csid_headers(kComplianceAuth));
  EXPECT_EQ(seen[0].body, R"({"compliance_request_id":"1234567"})");
  for (std::size_t i = 1; i < 3; ++i) {
    EXPECT_EQ(seen[i].method, "PATCH");
    EXPECT_EQ(wire_headers(seen[i]), zqtest::renewal_headers("654321", kProductionAuth, "ar"));
  }
}

TEST_F(ApiTransport, InvoiceOperations) {
  ZatcaClient c = client();
  // "PEludm9pY2U+czwvSW52b2ljZT4=" is the base64 of kSimplified's "<Invoice>s</Invoice>".
  const std::string invoice_body =
      R"({"invoice":"PEludm9pY2U+czwvSW52b2ljZT4=","invoiceHash":"SGFzaA==","uuid":"3cf5ee18-ee25-44ea-a444-2c37ba7f28be"})";

  server_->respond(answer(200, kCompliant));
  auto checked =
      run_blocking<ValidationResponse>([&] { return check_invoice_compliance(c, kSimplified, compliance); });
  ASSERT_TRUE(checked.ok()) << text_of(checked);
  EXPECT_EQ(outcome(*checked), ValidationOutcome::Accepted);

  server_->respond(answer(200, kReported));
  auto reported = run_blocking<ValidationResponse>(
      [&] { return report_simplified_invoice(c, kSimplified, production, false, std::nullopt); });
  ASSERT_TRUE(reported.ok()) << text_of(reported);
  EXPECT_EQ(reported->http_status, 200);
  EXPECT_EQ(outcome(*reported), ValidationOutcome::Accepted);
  auto prepared = c.prepare_report_simplified_invoice(kSimplified, production, false, std::nullopt);
  auto [status, body] = send_myself(prepared->request, server_->ca_file());
  EXPECT_EQ(*decode(*prepared, status, body), *reported);

  server_->respond(answer(200, kCleared));
  auto cleared = run_blocking<ValidationResponse>(
      [&] { return clear_standard_invoice(c, kStandard, production, true, std::nullopt); });
  ASSERT_TRUE(cleared.ok()) << text_of(cleared);
  EXPECT_EQ(*cleared_invoice_xml(*cleared), std::optional<std::string>("<x/>"));

  const auto seen = server_->requests();
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[0].target, "/e-invoicing/core/compliance/invoices");
  EXPECT_EQ(wire_headers(seen[0]), zqtest::compliance_check_headers(kComplianceAuth));
  EXPECT_EQ(seen[0].body, invoice_body);
  for (std::size_t i = 1; i < 3; ++i) {
    EXPECT_EQ(seen[i].target, "/e-invoicing/core/invoices/reporting/single");
    EXPECT_EQ(wire_headers(seen[i]), zqtest::submission_headers("0", kProductionAuth, "en"));
    EXPECT_EQ(seen[i].body, invoice_body);
  }
  EXPECT_EQ(seen[3].target, "/e-invoicing/core/invoices/clearance/single");
  EXPECT_EQ(wire_headers(seen[3]), zqtest::submission_headers("1", kProductionAuth, "en"));
}

TEST_F(ApiTransport, ErrorStatusesOfSubmissions) {
  ZatcaClient c = client();
  const auto report = [&] {
    return run_blocking<ValidationResponse>([&] { return check_invoice_compliance(c, kSimplified, compliance); });
  };
  const std::pair<int, std::uint32_t> cases[] = {{401, 8}, {403, 10}, {500, 10}, {400, 10}};
  for (const auto& [status, code] : cases) {
    server_->respond(answer(status, "<html>no</html>"));
    auto r = report();
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(code_of(r), code) << status;
    EXPECT_EQ(text_of(r), "ZATCA returned HTTP " + std::to_string(status));
  }
  server_->respond(answer(200, "<html>not json</html>"));
  auto not_json = report();
  EXPECT_EQ(code_of(not_json), 3u);
  EXPECT_EQ(text_of(not_json), "Invalid ZATCA response (HTTP 200): expected value at line 1 column 1");

  // A redirect is handed back, not followed.
  server_->clear_requests();
  ScriptedResponse moved = answer(302, "", "Found");
  moved.headers.emplace_back("Location", server_->base_url() + "elsewhere");
  server_->respond(moved);
  auto redirect = report();
  EXPECT_EQ(text_of(redirect), "ZATCA returned HTTP 302");
  EXPECT_EQ(server_->requests().size(), 1u);
}

TEST_F(ApiTransport, RenewalAnswersByStatus) {
  ZatcaClient c = client();
  const auto renew = [&] {
    return run_blocking<ProductionCredentials>(
        [&] { return renew_csid(c, production, kCsrBase64, "1", std::nullopt); });
  };
  server_->respond(answer(401, R"({"timestamp":1,"status":401,"error":"Unauthorized","message":"Invalid OTP"})"));
  auto unauthorized = renew();
  EXPECT_EQ(code_of(unauthorized), 8u);
  EXPECT_EQ(text_of(unauthorized),
            R"(Unauthorized: UnauthorizedResponse { timestamp: Some(1), status: Some(401), error: Some("Unauthorized"), message: Some("Invalid OTP") })");
  server_->respond(answer(503, "<html>maintenance</html>"));
  auto server = renew();
  EXPECT_EQ(code_of(server), 10u);
  server_->respond(answer(400, "{}"));
  EXPECT_EQ(text_of(renew()), "Invalid response from ZATCA: status 400 Bad Request: {}");
}

// A header whose value is empty or only blanks is still sent: the server sees it with the
// empty value (blanks around a value are not part of it), never without it.
TEST_F(ApiTransport, BlankHeaderValuesAreSent) {
  server_->respond(answer(200, kCsidBody));
  ZatcaClient c = client();
  for (const char* otp : {"", " ", "\t", " \t  "}) {
    server_->clear_requests();
    auto r = run_blocking<ComplianceCredentials>([&] { return post_csr_for_ccsid(c, kCsrBase64, otp); });
    ASSERT_TRUE(r.ok()) << text_of(r);
    const auto seen = server_->requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(wire_headers(seen[0]), zqtest::compliance_csid_headers("")) << "[" << otp << "]";
  }
}

TEST_F(ApiTransport, BrokenBodies) {
  ZatcaClient c = client();
  ScriptedResponse cut = answer(200, std::string(kCompliant) + std::string(200, ' '));
  cut.truncate_after = 10;
  server_->respond(cut);
  auto check = run_blocking<ValidationResponse>([&] { return check_invoice_compliance(c, kSimplified, compliance); });
  ASSERT_FALSE(check.ok());
  EXPECT_EQ(code_of(check), 7u);
  EXPECT_EQ(text_of(check).rfind("Failed to read ZATCA response (HTTP 200): ", 0), 0u) << text_of(check);

  // Asking for credentials: an error for 2xx, an empty body otherwise.
  auto issue = run_blocking<ComplianceCredentials>([&] { return post_csr_for_ccsid(c, kCsrBase64, "1"); });
  EXPECT_EQ(code_of(issue), 3u);
  EXPECT_EQ(text_of(issue).rfind("Invalid response from ZATCA: ", 0), 0u);
  cut.status = 400;
  server_->respond(cut);
  auto issue400 = run_blocking<ComplianceCredentials>([&] { return post_csr_for_ccsid(c, kCsrBase64, "1"); });
  EXPECT_EQ(text_of(issue400), "Invalid response from ZATCA: status 400 Bad Request: ");

  // Renewal: the status alone drives decoding.
  cut.status = 200;
  server_->respond(cut);
  auto renewal = run_blocking<ProductionCredentials>(
      [&] { return renew_csid(c, production, kCsrBase64, "1", std::nullopt); });
  EXPECT_EQ(text_of(renewal),
            "Invalid response from ZATCA: Invalid response: Error(\"EOF while parsing a value\", line: 1, column: 0)");
}

TEST_F(ApiTransport, UntrustedServerFailsWithoutTrustStore) {
  const std::string ca = server_->ca_file();
  unsetenv("SSL_CERT_FILE");
  ZatcaClient c = client();
  setenv("SSL_CERT_FILE", ca.c_str(), 1);
  server_->respond(answer(200, kCsidBody));
  auto r = run_blocking<ComplianceCredentials>([&] { return post_csr_for_ccsid(c, kCsrBase64, "1"); });
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(code_of(r), 7u);
  EXPECT_EQ(text_of(r).rfind("HTTP client error: ", 0), 0u);
  // The secret texts never show in an error.
  EXPECT_EQ(text_of(r).find("ccsid-secret"), std::string::npos);
}

// The exchange runs over TLS 1.2 or 1.3 only: a server offering nothing newer than TLS 1.1
// is refused before anything is sent.
TEST_F(ApiTransport, OlderTlsRefused) {
  zqtest::TlsTestServer legacy(zqtest::TlsVersions::Tls11Only);
  legacy.start();
  legacy.respond(answer(200, kCsidBody));
  legacy.route_clients_here("e-invoicing/core");
  ZatcaClient c = client();
  server_->route_clients_here("e-invoicing/core");
  auto r = run_blocking<ComplianceCredentials>([&] { return post_csr_for_ccsid(c, kCsrBase64, "1"); });
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(code_of(r), 7u);
  EXPECT_EQ(text_of(r).rfind("HTTP client error: ", 0), 0u) << text_of(r);
  EXPECT_TRUE(legacy.requests().empty());
}

// The client speaks HTTP/1.1 only: over HTTP/2, Debian 12's libcurl (7.88) throws away a
// complete answer that the server ends by resetting the stream before it has read the
// whole request (RFC 9113 8.1 allows it: a 401 before a large invoice is read), and the
// call failed with code 7 although the authority had answered.
TEST_F(ApiTransport, OffersHttp11Only) {
  server_->respond(answer(200, kCompliant));
  ZatcaClient c = client();
  const std::size_t before = server_->offered_protocols().size();
  auto r = run_blocking<ValidationResponse>([&] { return check_invoice_compliance(c, kSimplified, compliance); });
  ASSERT_TRUE(r.ok());
  const std::vector<std::string> offered = server_->offered_protocols();
  ASSERT_GT(offered.size(), before);
  for (std::size_t i = before; i < offered.size(); ++i) EXPECT_EQ(offered[i], "http/1.1");
}

TEST_F(ApiTransport, ConnectionReusedBetweenCalls) {
  server_->respond(answer(200, kCompliant));
  ZatcaClient c = client();
  const int before = server_->tls_connections();
  for (int i = 0; i < 2; ++i) {
    auto r = run_blocking<ValidationResponse>([&] { return check_invoice_compliance(c, kSimplified, compliance); });
    ASSERT_TRUE(r.ok());
  }
  EXPECT_EQ(server_->tls_connections() - before, 1);
}

TEST_F(ApiTransport, FourThreadsAtOnce) {
  server_->respond(answer(200, kCompliant));
  ZatcaClient c = client();
  std::atomic<int> succeeded{0};
  std::vector<std::thread> callers;
  for (int i = 0; i < 4; ++i) {
    callers.emplace_back([&] {
      auto r = run_blocking<ValidationResponse>([&] { return check_invoice_compliance(c, kSimplified, compliance); });
      if (r.ok()) ++succeeded;
    });
  }
  for (auto& t : callers) t.join();
  EXPECT_EQ(succeeded.load(), 4);
  EXPECT_EQ(server_->requests().size(), 4u);
}

TEST_F(ApiTransport, WorkerThreadLivesOnlyDuringTheCall) {
  std::atomic<bool> in_handler{false};
  std::atomic<bool> release{false};
  server_->set_handler([&](const RecordedRequest&) {
    in_handler = true;
    for (int i = 0; i < 500 && !release; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return answer(200, kCompliant);
  });
  ZatcaClient c = client();
  const std::uint64_t started_before = worker_threads_started();
  std::thread caller([&] {
    auto r = run_blocking<ValidationResponse>([&] { return check_invoice_compliance(c, kSimplified, compliance); });
    EXPECT_TRUE(r.ok());
  });
  for (int i = 0; i < 500 && !in_handler; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(in_handler.load());
  EXPECT_EQ(threads_named(kWorkerThreadName), 1);
  release = true;
  caller.join();
  EXPECT_EQ(threads_named(kWorkerThreadName), 0);
  EXPECT_EQ(worker_threads_started() - started_before, 1u);
}

// ---- Hostile answers and stalled exchanges ---------------------------------------------
//
// The real limits are checked as values in api_limits_test; here the stall limits are
// shortened through the client's internal TransportLimits so that each case takes seconds.

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

TransportLimits short_waits() {
  TransportLimits limits;
  limits.connect_timeout = 1s;
  limits.low_speed_time = 2s;
  return limits;
}

TEST_F(ApiTransport, BodyCapEndsEveryKindOfCall) {
  const std::string cap_text = "Failed to read ZATCA response (HTTP 200): answer larger than 16777216 bytes (body cap)";
  ZatcaClient c = client();
  // An announced length above the cap is refused at the head, for every kind of call;
  // credential calls too, where a broken body would count as empty or as a decoding error.
  ScriptedResponse big = answer(200, kCompliant);
  big.padding = 64u * 1024 * 1024;  // a 64 MiB answer
  server_->respond(big);
  auto check = run_blocking<ValidationResponse>([&] { return check_invoice_compliance(c, kSimplified, compliance); });
  ASSERT_FALSE(check.ok());
  EXPECT_EQ(code_of(check), 7u);
  EXPECT_EQ(text_of(check), cap_text);
  auto issue = run_blocking<ComplianceCredentials>([&] { return post_csr_for_ccsid(c, kCsrBase64, "1"); });
  EXPECT_EQ(code_of(issue), 7u);
  EXPECT_EQ(text_of(issue), cap_text);
  auto renewal = run_blocking<ProductionCredentials>(
      [&] { return renew_csid(c, production, kCsrBase64, "1", std::nullopt); });
  EXPECT_EQ(code_of(renewal), 7u);
  EXPECT_EQ(text_of(renewal), cap_text);

  // Without a length the body is read up to the cap and no further.
  big.announce_length = false;
  server_->respond(big);
  auto unannounced =
      run_blocking<ValidationResponse>([&] { return check_invoice_compliance(c, kSimplified, compliance); });
  ASSERT_FALSE(unannounced.ok());
  EXPECT_EQ(code_of(unannounced), 7u);
  EXPECT_EQ(text_of(unannounced), cap_text);
}

TEST_F(ApiTransport, ManyMessagesRefused) {
  std::string body = R"({"validationResults":{"status":"ERROR","errorMessages":[)";
  for (int i = 0; i < 300000; ++i) body += i == 0 ? R"({"code":"BR-01"})" : R"(,{"code":"BR-01"})";
  body += "]}}";
  ASSERT_LT(body.size(), kMaxAnswerBytes);
  ZatcaClient c = client();
  for (const int status : {200, 400}) {
    server_->respond(answer(status, body));
    auto r = run_blocking<ValidationResponse>(
        [&] { return report_simplified_invoice(c, kSimplified, production, false, std::nullopt); });
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(code_of(r), 7u);
    EXPECT_EQ(text_of(r),
              "Failed to read ZATCA response (HTTP " + std::to_string(status) + "): more than 160000 JSON values");
  }
}

// How a blocking call ended: its code and text (0 and empty on success), and how long it took.
struct Ended {
  std::uint32_t code = 0;
  std::string text;
  Clock::duration took{};
};

template <class T, class Call>
Ended end_of(Call&& call) {
  const auto start = Clock::now();
  auto r = run_blocking<T>(std::forward<Call>(call));
  Ended out;
  out.took = Clock::now() - start;
  if (!r.ok()) {
    out.code = code_of(r);
    out.text = text_of(r);
  }
  return out;
}

TEST_F(ApiTransport, StalledExchangesEndUnderTheLowSpeedLimit) {
  const TransportLimits limits = short_waits();
  ZatcaClient c = std::move(ZatcaClient::create(Environment::Core, limits).value());
  const std::string low_speed = "low-speed limit: under 1 byte a second for 2 seconds";

  ScriptedResponse silent;  // reads the request, never answers
  silent.stall = true;
  ScriptedResponse interim_only;  // "100 Continue" every 200 ms: bytes keep coming, no answer
  interim_only.interim = "HTTP/1.1 100 Continue\r\n\r\n";
  interim_only.stall = true;
  interim_only.pace = 200ms;
  ScriptedResponse dribble = answer(201, kCsidBody);  // a byte every two seconds
  dribble.pace = 2s;
  ScriptedResponse status_line_only;  // the status line, then nothing: no head yet
  status_line_only.interim = "HTTP/1.1 503 X\r\n";
  status_line_only.stall = true;

  struct Case {
    const char* what;
    ScriptedResponse response;
    std::function<Ended()> call;
    std::string text;
  };
  const Case cases[] = {
      {"silent server", silent,
       [&] { return end_of<ValidationResponse>([&] { return check_invoice_compliance(c, kSimplified, compliance); }); },
       "HTTP client error: " + low_speed},
      {"100 Continue only", interim_only,
       [&] {
         return end_of<ProductionCredentials>([&] { return renew_csid(c, production, kCsrBase64, "1", std::nullopt); });
       },
       "HTTP client error: " + low_speed},
      {"dribbling server", dribble,
       [&] { return end_of<ComplianceCredentials>([&] { return post_csr_for_ccsid(c, kCsrBase64, "1"); }); },
       "Failed to read ZATCA response (HTTP 201): " + low_speed},
      {"status line only", status_line_only,
       [&] {
         return end_of<ProductionCredentials>([&] { return renew_csid(c, production, kCsrBase64, "1", std::nullopt); });
       },
       "HTTP client error: " + low_speed},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    server_->respond(k.response);
    const Ended ended = k.call();
    EXPECT_EQ(ended.code, 7u);
    EXPECT_EQ(ended.text, k.text);
    EXPECT_GE(ended.took, limits.low_speed_time);
    EXPECT_LT(ended.took, limits.low_speed_time + 3s);
  }
}

// A pooled connection that the server closes after reading the whole request, without
// answering: the call fails and the request is not sent again on a new connection, since
// the server may have acted on it (a report or a credential request made twice).
TEST_F(ApiTransport, RequestIsNeverSentTwice) {
  ZatcaClient c = client();
  const std::string text = "HTTP client error: " + std::string(http::kNotSentAgain);
  auto report = [&] {
    return end_of<ValidationResponse>([&] { return report_simplified_invoice(c, kSimplified, production, false, std::nullopt); });
  };
  auto exchange = [&] { return end_of<ProductionCredentials>([&] { return post_ccsid_for_pcsid(c, compliance); }); };
  for (const std::function<Ended()>& call : {std::function<Ended()>(report), std::function<Ended()>(exchange)}) {
    server_->clear_requests();
    std::atomic<int> seen{0};
    server_->set_handler([&](const RecordedRequest&) {
      ScriptedResponse response = seen++ == 0 ? answer(200, kReported) : ScriptedResponse{};
      if (seen > 1) response.drop = true;
      return response;
    });
    call();  // opens the connection that the next call reuses
    const Ended ended = call();
    EXPECT_EQ(ended.code, 7u);
    EXPECT_EQ(ended.text, text);
    EXPECT_EQ(server_->requests().size(), 2u);
  }
}

// An answer whose head does not arrive whole is no answer, whatever its status line says:
// every kind of call fails as one that got no answer.
TEST_F(ApiTransport, HeadCutShortIsNoAnswer) {
  ZatcaClient c = client();
  ScriptedResponse cut;  // ends inside a header line
  cut.interim = "HTTP/1.1 401 X\r\nContent-Type: applic";
  cut.drop = true;
  ScriptedResponse giant;  // a header line libcurl refuses
  giant.interim = "HTTP/1.1 200 OK\r\nX-Big: " + std::string(200 * 1024, 'a') + "\r\n\r\n";
  giant.drop = true;
  const std::pair<ScriptedResponse, std::string> answers[] = {
      {cut, "HTTP client error: " + std::string(http::kHeadCutShort)},
      {giant, "HTTP client error: "},
  };
  const std::function<Ended()> calls[] = {
      [&] { return end_of<ValidationResponse>([&] { return check_invoice_compliance(c, kSimplified, compliance); }); },
      [&] { return end_of<ComplianceCredentials>([&] { return post_csr_for_ccsid(c, kCsrBase64, "1"); }); },
      [&] {
        return end_of<ProductionCredentials>([&] { return renew_csid(c, production, kCsrBase64, "1", std::nullopt); });
      },
  };
  for (const auto& [response, text] : answers) {
    for (const auto& call : calls) {
      server_->respond(response);
      const Ended ended = call();
      EXPECT_EQ(ended.code, 7u);
      EXPECT_EQ(ended.text.rfind(text, 0), 0u) << ended.text;
    }
  }
}

TEST_F(ApiTransport, SlowButSteadyAnswerSucceeds) {
  // A byte every 100 ms for 5 s: far slower than any real link, yet never stalled, so it
  // is read to its end even with the low-speed window shortened to 2 s.
  ScriptedResponse slow = answer(200, R"({"validationResults":{},"reportingStatus":"REPORTED"})");  // 53 bytes
  slow.pace = 100ms;
  server_->respond(slow);
  ZatcaClient c = std::move(ZatcaClient::create(Environment::Core, short_waits()).value());
  const Ended ended = end_of<ValidationResponse>(
      [&] { return report_simplified_invoice(c, kSimplified, production, false, std::nullopt); });
  EXPECT_EQ(ended.code, 0u) << ended.text;
  EXPECT_GE(ended.took, 5s);
}

TEST_F(ApiTransport, ConnectTimeOut) {
  // A listener that never accepts: the system completes the TCP handshake, the TLS
  // handshake never comes.
  const zqtest::LoopbackListener silent = zqtest::listen_on_loopback(4);
  setenv(kBaseUrlVariable, ("https://127.0.0.1:" + std::to_string(silent.port) + "/").c_str(), 1);
  const TransportLimits limits = short_waits();
  ZatcaClient c = std::move(ZatcaClient::create(Environment::Core, limits).value());
  server_->route_clients_here("e-invoicing/core");
  const Ended ended =
      end_of<ComplianceCredentials>([&] { return post_csr_for_ccsid(c, kCsrBase64, "1"); });
  ::close(silent.fd);
  EXPECT_EQ(ended.code, 7u);
  EXPECT_EQ(ended.text, "HTTP client error: connect time-out: no connection within 1 second");
  EXPECT_GE(ended.took, limits.connect_timeout);
  EXPECT_LT(ended.took, limits.connect_timeout + 2s);
}

TEST_F(ApiTransport, KeepAliveOnTheClientsConnections) {
  server_->respond(answer(200, kCompliant));
  ZatcaClient c = client();
  auto r = run_blocking<ValidationResponse>([&] { return check_invoice_compliance(c, kSimplified, compliance); });
  ASSERT_TRUE(r.ok());
  // The pooled connection is still open in this process: find its socket by its peer.
  const int port = std::stoi(server_->base_url().substr(std::string("https://127.0.0.1:").size()));
  int checked = 0;
  DIR* dir = opendir("/proc/self/fd");
  ASSERT_NE(dir, nullptr);
  while (dirent* entry = readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    const int fd = std::atoi(entry->d_name);
    sockaddr_in peer{};
    socklen_t len = sizeof peer;
    if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &len) != 0 || peer.sin_family != AF_INET ||
        ntohs(peer.sin_port) != port) {
      continue;
    }
    const auto option = [fd](int level, int name) {
      int value = -1;
      socklen_t size = sizeof value;
      getsockopt(fd, level, name, &value, &size);
      return value;
    };
    EXPECT_EQ(option(SOL_SOCKET, SO_KEEPALIVE), 1);
    EXPECT_EQ(option(IPPROTO_TCP, TCP_KEEPIDLE), kKeepAliveIdle.count());
    EXPECT_EQ(option(IPPROTO_TCP, TCP_KEEPINTVL), kKeepAliveInterval.count());
    EXPECT_EQ(option(IPPROTO_TCP, TCP_KEEPCNT), kKeepAliveProbes);
    ++checked;
  }
  closedir(dir);
  EXPECT_EQ(checked, 1);
}

}  // namespace
}  // namespace zerqana::api
