// Proxy rules of the API client, against the loopback HTTPS server and two loopback
// CONNECT proxies. The client reads the proxy variables when it is made, so every case
// sets them first and then makes its client. This binary is the only one that sets them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "api/client.h"
#include "support/connect_proxy.h"
#include "support/tls_test_server.h"

namespace zerqana::api {
namespace {

using Strings = std::vector<std::string>;

const char* const kVariables[] = {"HTTP_PROXY", "http_proxy", "HTTPS_PROXY", "https_proxy", "ALL_PROXY",
                                  "all_proxy",  "NO_PROXY",   "no_proxy",    "REQUEST_METHOD"};
const InvoiceSubmission kInvoice{"3cf5ee18-ee25-44ea-a444-2c37ba7f28be", "SGFzaA==", "<Invoice/>", false};
const ComplianceCredentials kCredentials{"VE9L", SecretText("s"), std::string("1"), config::Environment::Core};

class ApiProxy : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    server_ = new zqtest::TlsTestServer();
    server_->start();
    server_->route_clients_here();
    server_->respond(zqtest::ScriptedResponse{200, "OK", {}, R"({"validationResults":{"status":"PASS"}})",
                                              std::nullopt, false});
    first_ = new zqtest::ConnectProxy();
    second_ = new zqtest::ConnectProxy();
  }
  static void TearDownTestSuite() {
    delete first_;
    delete second_;
    delete server_;
  }
  void SetUp() override {
    for (const char* name : kVariables) unsetenv(name);
    server_->clear_requests();
    first_->clear();
    second_->clear();
  }
  void TearDown() override {
    for (const char* name : kVariables) unsetenv(name);
  }

  // "host:port" of the server under a host name.
  static std::string server_at(const std::string& host) {
    const std::string url = server_->base_url();  // https://127.0.0.1:<port>/
    const std::size_t colon = url.rfind(':');
    return host + url.substr(colon, url.size() - colon - 1);
  }

  // Makes a client for the server under `host` and runs one compliance check through it.
  static void exchange_via(const std::string& host) {
    setenv(kBaseUrlVariable, ("https://" + server_at(host) + "/").c_str(), 1);
    auto client = ZatcaClient::create(config::Environment::Core);
    ASSERT_TRUE(client);
    auto response = check_invoice_compliance(*client, kInvoice, kCredentials);
    ASSERT_TRUE(response) << response.error().to_string();
    EXPECT_EQ(server_->requests().size(), 1u);
  }

  static zqtest::TlsTestServer* server_;
  static zqtest::ConnectProxy* first_;
  static zqtest::ConnectProxy* second_;
};
zqtest::TlsTestServer* ApiProxy::server_ = nullptr;
zqtest::ConnectProxy* ApiProxy::first_ = nullptr;
zqtest::ConnectProxy* ApiProxy::second_ = nullptr;

TEST_F(ApiProxy, HttpsProxyCarriesTheExchange) {
  setenv("HTTPS_PROXY", first_->url().c_str(), 1);
  exchange_via("localhost");
  EXPECT_EQ(first_->targets(), Strings{server_at("localhost")});
  EXPECT_EQ(first_->refused(), 0);
}

// An HTTPS proxy is checked against the client's trust store (SSL_CERT_FILE, here the
// loopback server's CA alone), as the server is: one whose certificate that CA signed
// carries the exchange, and the system's bundle plays no part.
TEST_F(ApiProxy, TlsProxyIsCheckedAgainstTheTrustStore) {
  zqtest::ConnectProxy tls_proxy(server_->ssl_context());
  ASSERT_EQ(tls_proxy.url().rfind("https://", 0), 0u);
  setenv("HTTPS_PROXY", tls_proxy.url().c_str(), 1);
  exchange_via("localhost");
  EXPECT_EQ(tls_proxy.targets(), Strings{server_at("localhost")});
  EXPECT_EQ(tls_proxy.refused(), 0);
}

// A proxy that refuses the tunnel gives no answer from the server: every kind of call
// fails as an exchange without an answer (the proxy's head is not the server's).
TEST_F(ApiProxy, RefusedTunnelIsNoAnswer) {
  setenv("HTTPS_PROXY", first_->url().c_str(), 1);
  setenv(kBaseUrlVariable, "https://192.0.2.1:443/", 1);  // not loopback: the proxy refuses it
  auto client = ZatcaClient::create(config::Environment::Core);
  ASSERT_TRUE(client);
  const ProductionCredentials production{"VE9L", SecretText("s"), std::string("1"), config::Environment::Core};
  const std::vector<std::string> texts = {
      check_invoice_compliance(*client, kInvoice, kCredentials).error().to_string(),
      post_csr_for_ccsid(*client, "Q1NS", "1").error().to_string(),
      renew_csid(*client, production, "Q1NS", "1", std::nullopt).error().to_string(),
  };
  for (const std::string& text : texts) EXPECT_EQ(text.rfind("HTTP client error: ", 0), 0u) << text;
  EXPECT_EQ(first_->refused(), 3);
}

TEST_F(ApiProxy, LowerCaseNameIsReadToo) {
  setenv("https_proxy", second_->url().c_str(), 1);
  exchange_via("127.0.0.1");
  EXPECT_EQ(second_->targets(), Strings{server_at("127.0.0.1")});
}

TEST_F(ApiProxy, UpperCaseNameComesFirst) {
  setenv("HTTPS_PROXY", first_->url().c_str(), 1);
  setenv("https_proxy", second_->url().c_str(), 1);
  exchange_via("localhost");
  EXPECT_EQ(first_->targets().size(), 1u);
  EXPECT_TRUE(second_->targets().empty());
}

TEST_F(ApiProxy, ProxyForHttpIsNotUsedForHttps) {
  setenv("HTTP_PROXY", first_->url().c_str(), 1);
  exchange_via("localhost");
  EXPECT_TRUE(first_->targets().empty());
}

TEST_F(ApiProxy, NoProxyMatchingTheHostBypassesIt) {
  setenv("HTTPS_PROXY", first_->url().c_str(), 1);
  setenv("NO_PROXY", "localhost", 1);
  exchange_via("localhost");
  EXPECT_TRUE(first_->targets().empty());

  // The lower-case list is read when the upper-case one is not set ...
  unsetenv("NO_PROXY");
  setenv("no_proxy", "example.invalid,localhost", 1);
  server_->clear_requests();
  exchange_via("localhost");
  EXPECT_TRUE(first_->targets().empty());

  // ... and the upper-case one wins when both are.
  setenv("NO_PROXY", "example.invalid", 1);
  server_->clear_requests();
  exchange_via("localhost");
  EXPECT_EQ(first_->targets(), Strings{server_at("localhost")});
}

TEST_F(ApiProxy, NoProxyAtAllUnderCgi) {
  setenv("HTTPS_PROXY", first_->url().c_str(), 1);
  setenv("https_proxy", second_->url().c_str(), 1);
  setenv("ALL_PROXY", second_->url().c_str(), 1);
  setenv("REQUEST_METHOD", "POST", 1);
  exchange_via("localhost");
  EXPECT_TRUE(first_->targets().empty());
  EXPECT_TRUE(second_->targets().empty());
}

TEST_F(ApiProxy, VariablesAreReadWhenTheClientIsMade) {
  setenv(kBaseUrlVariable, ("https://" + server_at("localhost") + "/").c_str(), 1);
  setenv("HTTPS_PROXY", first_->url().c_str(), 1);
  auto proxied = ZatcaClient::create(config::Environment::Core);
  unsetenv("HTTPS_PROXY");
  auto direct = ZatcaClient::create(config::Environment::Core);
  setenv("HTTPS_PROXY", first_->url().c_str(), 1);
  ASSERT_TRUE(proxied && direct);
  ASSERT_TRUE(check_invoice_compliance(*direct, kInvoice, kCredentials));
  EXPECT_TRUE(first_->targets().empty());
  ASSERT_TRUE(check_invoice_compliance(*proxied, kInvoice, kCredentials));
  EXPECT_EQ(first_->targets().size(), 1u);
  EXPECT_EQ(server_->requests().size(), 2u);
}

}  // namespace
}  // namespace zerqana::api
