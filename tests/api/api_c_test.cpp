// The API C classes through the shared library: credentials, prepared requests and their
// decoding, answers, and blocking calls against the loopback HTTPS server. Each field of an
// answer or of credentials gets a value of its own, so an accessor that reads its
// neighbour's field fails; base64 forms are checked with OpenSSL's encoder.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "support/c_results.h"
#include "support/tls_test_server.h"
#include "zerqana/api.h"

namespace {

using zqtest::Buffer;
using zqtest::bytes_text;
using zqtest::failure;
using zqtest::kAbsent;
using zqtest::message;
using zqtest::optional_text;
using zqtest::text;
using zqtest::written;

std::string openssl_base64(const std::string& bytes) {
  std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
  out.resize(static_cast<std::size_t>(n));
  return out;
}

const std::uint8_t* bytes_of(const std::string& s) { return reinterpret_cast<const std::uint8_t*>(s.data()); }

// Production credentials of the test client's environment with these texts.
void expect_production(const zerqana_CsidProduction* credentials, const char* request_id, const char* token,
                       const char* secret) {
  EXPECT_EQ(zerqana_CsidProduction_env(credentials), 2);
  EXPECT_EQ(zqtest::optional_text(zerqana_CsidProduction_request_id(credentials)), request_id);
  EXPECT_EQ(zqtest::written(zerqana_CsidProduction_binary_security_token, credentials), token);
  EXPECT_EQ(zqtest::written(zerqana_CsidProduction_secret, credentials), secret);
}


class ApiC : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    server_ = new zqtest::TlsTestServer();
    server_->start();
    server_->route_clients_here();
  }
  static void TearDownTestSuite() { delete server_; }

  void SetUp() override {
    server_->clear_requests();
    client_ = zqtest::new_client(2);
    ASSERT_NE(client_, nullptr);
    csr_ = zqtest::new_csr(2);
    ASSERT_NE(csr_, nullptr);
  }
  void TearDown() override {
    zerqana_Csr_destroy(csr_);
    zerqana_ZatcaClient_destroy(client_);
  }

  // The body every credential request with this CSR carries: the base64 of its PEM text.
  std::string csr_body() const {
    const std::string pem = written(zerqana_Csr_to_pem, csr_);
    return R"({"csr":")" + openssl_base64(pem) + "\"}";
  }

  static zqtest::TlsTestServer* server_;
  zerqana_ZatcaClient* client_ = nullptr;
  zerqana_Csr* csr_ = nullptr;
};
zqtest::TlsTestServer* ApiC::server_ = nullptr;

TEST_F(ApiC, CredentialsCreateAndRead) {
  // The environment is checked before every text.
  EXPECT_EQ(failure(zerqana_CsidCompliance_create(3, "\xff", 1, "\0", 1, text("\xff"))),
            std::make_pair(1u, std::string("invalid environment")));
  EXPECT_EQ(failure(zerqana_CsidProduction_create(0, "a", 1, "b\0", 2, kAbsent)),
            std::make_pair(1u, std::string("text must not contain NUL")));

  auto c = zerqana_CsidCompliance_create(2, "TOKEN", 5, "SECRET", 6, kAbsent);
  ASSERT_TRUE(c.is_ok);
  EXPECT_EQ(zerqana_CsidCompliance_env(c.u.value), 2);
  auto id = zerqana_CsidCompliance_request_id(c.u.value);
  ASSERT_TRUE(id.is_ok);
  EXPECT_EQ(id.u.value, nullptr);
  Buffer secret;
  ASSERT_TRUE(zerqana_CsidCompliance_secret(c.u.value, secret.b).is_ok);
  EXPECT_EQ(secret.text(), "SECRET");

  // Without a request id the exchange is refused before sending, with code 9.
  auto refused = failure(zerqana_ZatcaClient_prepare_post_ccsid_for_pcsid(client_, c.u.value));
  EXPECT_EQ(refused, std::make_pair(9u, std::string("Client state error: Missing compliance request_id")));
  auto blocking = failure(zerqana_ZatcaClient_post_ccsid_for_pcsid(client_, c.u.value));
  EXPECT_EQ(blocking, refused);
  EXPECT_TRUE(server_->requests().empty());
  zerqana_CsidCompliance_destroy(c.u.value);
}

TEST_F(ApiC, PreparedRequestRoundTrip) {
  auto c = zerqana_CsidCompliance_create(2, "TOKEN", 5, "SECRET", 6, text("42"));
  ASSERT_TRUE(c.is_ok);
  auto r = zerqana_ZatcaClient_prepare_post_ccsid_for_pcsid(client_, c.u.value);
  ASSERT_TRUE(r.is_ok);
  Buffer url, method, headers;
  ASSERT_TRUE(zerqana_ProductionRequest_url(r.u.value, url.b).is_ok);
  ASSERT_TRUE(zerqana_ProductionRequest_method(r.u.value, method.b).is_ok);
  ASSERT_TRUE(zerqana_ProductionRequest_headers_json(r.u.value, headers.b).is_ok);
  EXPECT_EQ(url.text(), server_->base_url() + "production/csids");
  EXPECT_EQ(method.text(), "POST");
  EXPECT_EQ(headers.text(),
            R"([["Accept","application/json"],["Accept-Version","V2"],["Content-Type","application/json"],)"
            R"(["Authorization","Basic VE9LRU46U0VDUkVU"]])");
  auto body = zerqana_ProductionRequest_body(r.u.value);
  ASSERT_TRUE(body.is_ok);
  zerqana_ByteSlice slice = zerqana_Bytes_as_slice(body.u.value);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(slice.ptr), slice.len), R"({"compliance_request_id":"42"})");
  zerqana_Bytes_destroy(body.u.value);

  // The null body is the empty body.
  auto empty = failure(zerqana_ProductionRequest_decode(r.u.value, 200, nullptr, 0));
  EXPECT_EQ(empty.first, 3u);
  const std::string answer = R"({"requestID":null,"binarySecurityToken":"P","secret":"Q"})";
  auto decoded = zerqana_ProductionRequest_decode(r.u.value, 200, reinterpret_cast<const uint8_t*>(answer.data()),
                                                  answer.size());
  ASSERT_TRUE(decoded.is_ok);
  EXPECT_EQ(zerqana_CsidProduction_env(decoded.u.value), 2);
  zerqana_CsidProduction_destroy(decoded.u.value);
  zerqana_ProductionRequest_destroy(r.u.value);
  zerqana_CsidCompliance_destroy(c.u.value);
}

TEST_F(ApiC, BlockingCallsAgainstServer) {
  zerqana_Csr* csr = zqtest::new_csr(2);
  ASSERT_NE(csr, nullptr);
  server_->respond(zqtest::ScriptedResponse{
      200, "OK", {}, R"({"requestID":1234567,"binarySecurityToken":"VE9L","secret":"c2Vj"})", std::nullopt, false});
  auto ccsid = zerqana_ZatcaClient_post_csr_for_ccsid(client_, csr, "123456", 6);
  ASSERT_TRUE(ccsid.is_ok) << message(ccsid.u.error);
  auto id = zerqana_CsidCompliance_request_id(ccsid.u.value);
  ASSERT_TRUE(id.is_ok && id.u.value != nullptr);
  zerqana_Text_destroy(id.u.value);

  auto pcsid = zerqana_ZatcaClient_post_ccsid_for_pcsid(client_, ccsid.u.value);
  ASSERT_TRUE(pcsid.is_ok);

  // Argument checks come first: a NUL in the password sends nothing.
  server_->clear_requests();
  EXPECT_EQ(failure(zerqana_ZatcaClient_renew_csid(client_, pcsid.u.value, csr, "1\0", 2, text("\xff"))),
            std::make_pair(1u, std::string("text must not contain NUL")));
  EXPECT_TRUE(server_->requests().empty());

  server_->respond(zqtest::ScriptedResponse{401, "Unauthorized", {}, "", std::nullopt, false});
  auto renewed = failure(zerqana_ZatcaClient_renew_csid(client_, pcsid.u.value, csr, "1", 1, kAbsent));
  EXPECT_EQ(renewed.first, 8u);
  ASSERT_EQ(server_->requests().size(), 1u);
  EXPECT_EQ(*server_->requests()[0].header("accept-language"), "en");

  zerqana_CsidProduction_destroy(pcsid.u.value);
  zerqana_CsidCompliance_destroy(ccsid.u.value);
  zerqana_Csr_destroy(csr);
}

// The client's connections are closed on exec, so that programs the host starts do not
// inherit them: the connection a blocking call leaves pooled is found by its peer, the
// server's port.
TEST_F(ApiC, PooledConnectionIsClosedOnExec) {
  server_->respond(zqtest::ScriptedResponse{
      200, "OK", {}, R"({"requestID":1,"binarySecurityToken":"VE9L","secret":"c2Vj"})", std::nullopt, false});
  auto ccsid = zerqana_ZatcaClient_post_csr_for_ccsid(client_, csr_, "123456", 6);
  ASSERT_TRUE(ccsid.is_ok) << message(ccsid.u.error);
  zerqana_CsidCompliance_destroy(ccsid.u.value);
  const std::string url = server_->base_url();
  const int port = std::atoi(url.substr(url.rfind(':') + 1).c_str());
  int found = 0;
  for (int fd = 0; fd < 1024; ++fd) {
    sockaddr_in peer{};
    socklen_t len = sizeof peer;
    if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &len) != 0 || peer.sin_family != AF_INET) continue;
    sockaddr_in self{};
    len = sizeof self;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&self), &len) != 0) continue;
    if (ntohs(peer.sin_port) != port || ntohs(self.sin_port) == port) continue;  // not a client's end
    ++found;
    EXPECT_NE(fcntl(fd, F_GETFD) & FD_CLOEXEC, 0) << "fd " << fd;
  }
  EXPECT_GE(found, 1);
}

// A client used before a fork serves both processes: the child's calls open connections of
// their own instead of writing into the parent's pooled TLS session, which the parent's
// next call then found broken (or whose answer went to the wrong process).
TEST_F(ApiC, ClientUsedOnBothSidesOfAFork) {
  server_->respond(zqtest::ScriptedResponse{
      200, "OK", {}, R"({"requestID":1,"binarySecurityToken":"VE9L","secret":"c2Vj"})", std::nullopt, false});
  const auto call = [&] {
    auto r = zerqana_ZatcaClient_post_csr_for_ccsid(client_, csr_, "123456", 6);
    if (!r.is_ok) {
      const std::string m = message(r.u.error);
      return m;
    }
    zerqana_CsidCompliance_destroy(r.u.value);
    return std::string();
  };
  ASSERT_EQ(call(), "");
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    alarm(30);  // a hang fails the test instead of holding it
    std::_Exit(call().empty() ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(call(), "");
  EXPECT_EQ(call(), "");
}

TEST_F(ApiC, CsrBase64FormsAreOfTheDerAndOfThePem) {
  const std::string der = bytes_text(zerqana_Csr_to_der(csr_));
  EXPECT_EQ(written(zerqana_Csr_to_base64, csr_), openssl_base64(der));
  EXPECT_EQ(written(zerqana_Csr_to_pem_base64, csr_), openssl_base64(written(zerqana_Csr_to_pem, csr_)));
}

TEST_F(ApiC, ComplianceRequestAndItsCredentials) {
  auto prepared = zerqana_ZatcaClient_prepare_post_csr_for_ccsid(client_, csr_, "123456", 6);
  ASSERT_TRUE(prepared.is_ok) << message(prepared.u.error);
  const zerqana_ComplianceRequest* request = prepared.u.value;
  EXPECT_EQ(written(zerqana_ComplianceRequest_url, request), server_->base_url() + "compliance");
  EXPECT_EQ(written(zerqana_ComplianceRequest_method, request), "POST");
  EXPECT_EQ(written(zerqana_ComplianceRequest_headers_json, request),
            R"([["Accept","application/json"],["OTP","123456"],["Accept-Version","V2"],)"
            R"(["Content-Type","application/json"]])");
  EXPECT_EQ(bytes_text(zerqana_ComplianceRequest_body(request)), csr_body());

  // Every field of the answer lands in its own accessor; the environment is the client's.
  const std::string answer = R"({"requestID":1234567,"binarySecurityToken":"VE9LRU4=","secret":"c2VjcmV0"})";
  auto issued = zerqana_ComplianceRequest_decode(request, 200, bytes_of(answer), answer.size());
  ASSERT_TRUE(issued.is_ok) << message(issued.u.error);
  EXPECT_EQ(zerqana_CsidCompliance_env(issued.u.value), 2);
  EXPECT_EQ(optional_text(zerqana_CsidCompliance_request_id(issued.u.value)), "1234567");
  EXPECT_EQ(written(zerqana_CsidCompliance_binary_security_token, issued.u.value), "VE9LRU4=");
  EXPECT_EQ(written(zerqana_CsidCompliance_secret, issued.u.value), "c2VjcmV0");
  zerqana_CsidCompliance_destroy(issued.u.value);

  // decode may be called again; an error status and an answer of another shape fail with code 3.
  EXPECT_EQ(failure(zerqana_ComplianceRequest_decode(request, 400, bytes_of(answer), answer.size())).first, 3u);
  EXPECT_EQ(failure(zerqana_ComplianceRequest_decode(request, 200, bytes_of("{}"), 2)).first, 3u);
  EXPECT_EQ(failure(zerqana_ComplianceRequest_decode(request, 200, nullptr, 0)).first, 3u);
  zerqana_ComplianceRequest_destroy(prepared.u.value);
  EXPECT_TRUE(server_->requests().empty());  // prepared requests do no I/O

  EXPECT_EQ(failure(zerqana_ZatcaClient_prepare_post_csr_for_ccsid(client_, csr_, "12\n34", 5)),
            std::make_pair(7u, std::string("HTTP client error: failed to parse header value")));
  EXPECT_EQ(failure(zerqana_ZatcaClient_prepare_post_csr_for_ccsid(nullptr, csr_, "1", 1)).first, 1u);
}

TEST_F(ApiC, ProductionCredentialsAndRenewal) {
  auto made = zerqana_CsidProduction_create(2, "UFRPS0VO", 8, "cHNlY3JldA==", 12, text("30"));
  ASSERT_TRUE(made.is_ok) << message(made.u.error);
  const zerqana_CsidProduction* production = made.u.value;
  expect_production(production, "30", "UFRPS0VO", "cHNlY3JldA==");

  auto none = zerqana_CsidProduction_create(2, "T", 1, "S", 1, kAbsent);
  ASSERT_TRUE(none.is_ok);
  EXPECT_EQ(optional_text(zerqana_CsidProduction_request_id(none.u.value)), "<absent>");
  zerqana_CsidProduction_destroy(none.u.value);

  auto prepared = zerqana_ZatcaClient_prepare_renew_csid(client_, production, csr_, "654321", 6, text("ar"));
  ASSERT_TRUE(prepared.is_ok) << message(prepared.u.error);
  EXPECT_EQ(written(zerqana_ProductionRequest_url, prepared.u.value), server_->base_url() + "production/csids");
  EXPECT_EQ(written(zerqana_ProductionRequest_method, prepared.u.value), "PATCH");
  // "VUZSUFMwVk86Y0hObFkzSmxkQT09" is the base64 of "UFRPS0VO:cHNlY3JldA==".
  EXPECT_EQ(written(zerqana_ProductionRequest_headers_json, prepared.u.value),
            R"([["Accept","application/json"],["OTP","654321"],["Accept-Version","V2"],)"
            R"(["Content-Type","application/json"],["Authorization","Basic VUZSUFMwVk86Y0hObFkzSmxkQT09"],)"
            R"(["accept-language","ar"]])");
  EXPECT_EQ(bytes_text(zerqana_ProductionRequest_body(prepared.u.value)), csr_body());

  // A renewal answer may come wrapped; the new credentials keep the client's environment.
  const std::string answer =
      R"({"value":{"requestID":"77","binarySecurityToken":"TkVXVE9L","secret":"bmV3c2VjcmV0"}})";
  auto renewed = zerqana_ProductionRequest_decode(prepared.u.value, 428, bytes_of(answer), answer.size());
  ASSERT_TRUE(renewed.is_ok) << message(renewed.u.error);
  expect_production(renewed.u.value, "77", "TkVXVE9L", "bmV3c2VjcmV0");
  zerqana_CsidProduction_destroy(renewed.u.value);
  zerqana_ProductionRequest_destroy(prepared.u.value);

  EXPECT_EQ(failure(zerqana_ZatcaClient_prepare_renew_csid(client_, production, csr_, "1\0", 2, kAbsent)),
            std::make_pair(1u, std::string("text must not contain NUL")));
  zerqana_CsidProduction_destroy(made.u.value);
  EXPECT_TRUE(server_->requests().empty());
}

TEST_F(ApiC, CredentialAccessorsRefuseNullHandles) {
  Buffer out;
  EXPECT_EQ(failure(zerqana_CsidCompliance_binary_security_token(nullptr, out.b)).first, 1u);
  EXPECT_EQ(failure(zerqana_CsidProduction_binary_security_token(nullptr, out.b)).first, 1u);
  EXPECT_EQ(failure(zerqana_CsidProduction_secret(nullptr, out.b)).first, 1u);
  EXPECT_EQ(failure(zerqana_CsidProduction_request_id(nullptr)).first, 1u);
  EXPECT_EQ(out.text(), "");
}

}  // namespace
