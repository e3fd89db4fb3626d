// The API C classes through the shared library: credentials, prepared requests and their
// decoding, answers, and blocking calls against the loopback HTTPS server.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "support/c_results.h"
#include "support/tls_test_server.h"
#include "zerqana/api.h"

namespace {

using zqtest::Buffer;
using zqtest::failure;
using zqtest::kAbsent;
using zqtest::message;
using zqtest::text;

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
  }
  void TearDown() override { zerqana_ZatcaClient_destroy(client_); }

  static zqtest::TlsTestServer* server_;
  zerqana_ZatcaClient* client_ = nullptr;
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

}  // namespace
