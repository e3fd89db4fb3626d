// Prepared requests: URLs, header lists in order and spelling, bodies, and refusals.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "api/prepared.h"
#include "crypto/base64.h"
#include "error/error.h"

namespace zerqana::api {
namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;
using config::Environment;

// Copies each header out in the request's own order, reading every value through view() into an
// owned string, so a test compares order, spelling and case of names exactly.
Pairs pairs(const HttpRequest& r) {
  Pairs out;
  for (const auto& h : r.headers()) out.emplace_back(h.name, std::string(h.value.view()));
  return out;
}

// Builds an expected Authorization value: for ("TOKEN", "SECRET") it is "Basic " followed by the
// base64 of "TOKEN:SECRET".
std::string basic(const std::string& user, const std::string& password) {
  return "Basic " + crypto::base64_encode(user + ":" + password);
}

class ApiPrepared : public ::testing::Test {
 protected:
  // The base-URL variable is cleared before and after every test, so the environment chosen at
  // creation decides the URL and a value set in one test never reaches the next.
  void SetUp() override { unsetenv(kBaseUrlVariable); }
  void TearDown() override { unsetenv(kBaseUrlVariable); }

  // A new client for each call: BaseUrl shows the variable takes effect when create runs, so a
  // client made after a setenv sees that value.
  static ZatcaClient client(Environment env = Environment::Core) {
    return std::move(ZatcaClient::create(env).value());
  }
  // The compliance credentials carry request id "77" and production ones none; the last field of a
  // submission marks a standard invoice (true) or a simplified one (false).
  const ComplianceCredentials compliance{"TOKEN", SecretText("SECRET"), std::string("77"), Environment::Core};
  const ProductionCredentials production{"PTOKEN", SecretText("PSECRET"), std::nullopt, Environment::Core};
  const InvoiceSubmission simplified{"8e6000cf-1a98-4174-b3e7-b5d5954bc10d", "HASH=", "<Invoice/>", false};
  const InvoiceSubmission standard{"u", "h", "<Invoice/>", true};
};

TEST_F(ApiPrepared, BaseUrl) {
  EXPECT_EQ(client(Environment::Simulation).prepare_post_csr_for_ccsid("C", "1")->request.url(),
            std::string(kGatewayOrigin) + "/e-invoicing/simulation/compliance");
  EXPECT_EQ(client(Environment::DeveloperPortal).base_url(),
            std::string(kGatewayOrigin) + "/e-invoicing/developer-portal/");
  // With or without a trailing slash the joined URL has exactly one "/" before "compliance"; an
  // empty variable leaves only "/" as the base.
  setenv(kBaseUrlVariable, "https://example.test/base/", 1);
  EXPECT_EQ(client().prepare_post_csr_for_ccsid("C", "1")->request.url(), "https://example.test/base/compliance");
  setenv(kBaseUrlVariable, "https://example.test/base", 1);
  EXPECT_EQ(client().prepare_post_csr_for_ccsid("C", "1")->request.url(), "https://example.test/base/compliance");
  setenv(kBaseUrlVariable, "", 1);
  EXPECT_EQ(client().base_url(), "/");
}

TEST_F(ApiPrepared, ComplianceCsid) {
  auto r = client().prepare_post_csr_for_ccsid("Q1NSIFBFTQ==", "123456");
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r->request.method(), "POST");
  // No Authorization here, only the OTP, placed second between Accept and Accept-Version.
  EXPECT_EQ(pairs(r->request), (Pairs{{"Accept", "application/json"},
                                      {"OTP", "123456"},
                                      {"Accept-Version", "V2"},
                                      {"Content-Type", "application/json"}}));
  EXPECT_EQ(r->request.body(), R"({"csr":"Q1NSIFBFTQ=="})");
  EXPECT_EQ(r->env, Environment::Core);

  // A tab and non-ASCII text pass; a line feed is refused without echoing the password.
  EXPECT_TRUE(client().prepare_post_csr_for_ccsid("C", "12\t3\xC3\xA9").ok());
  // Only the line feed is refused: the error text names no header value, and its kind is 7, as for
  // other HTTP client errors.
  auto lf = client().prepare_post_csr_for_ccsid("C", "12\n34");
  ASSERT_FALSE(lf.ok());
  EXPECT_EQ(lf.error().to_string(), "HTTP client error: failed to parse header value");
  EXPECT_EQ(Error(lf.error()).kind(), 7u);
}

TEST_F(ApiPrepared, ProductionCsidAndRenewal) {
  auto r = client().prepare_post_ccsid_for_pcsid(compliance);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r->request.url(), std::string(kGatewayOrigin) + "/e-invoicing/core/production/csids");
  EXPECT_FALSE(r->renewal);
  // The compliance token and secret become the Basic credentials, and the body carries the request
  // id "77".
  EXPECT_EQ(pairs(r->request), (Pairs{{"Accept", "application/json"},
                                      {"Accept-Version", "V2"},
                                      {"Content-Type", "application/json"},
                                      {"Authorization", basic("TOKEN", "SECRET")}}));
  EXPECT_EQ(r->request.body(), R"({"compliance_request_id":"77"})");

  auto renew = client().prepare_renew_csid(production, "Q1NS", "999", std::string_view("ar"));
  ASSERT_TRUE(renew.ok());
  EXPECT_EQ(renew->request.method(), "PATCH");
  EXPECT_TRUE(renew->renewal);
  // Renewal is a PATCH that keeps the OTP and appends a lower-case accept-language header last,
  // after Authorization.
  EXPECT_EQ(pairs(renew->request), (Pairs{{"Accept", "application/json"},
                                          {"OTP", "999"},
                                          {"Accept-Version", "V2"},
                                          {"Content-Type", "application/json"},
                                          {"Authorization", basic("PTOKEN", "PSECRET")},
                                          {"accept-language", "ar"}}));
  EXPECT_EQ(renew->request.body(), R"({"csr":"Q1NS"})");
}

TEST_F(ApiPrepared, LanguageChoice) {
  // Only the exact text "ar" selects Arabic; upper case, a region suffix, an empty string or no
  // choice all fall back to "en".
  const std::pair<std::optional<std::string_view>, const char*> cases[] = {
      {std::nullopt, "en"}, {"ar", "ar"}, {"AR", "en"}, {"ar-SA", "en"}, {"", "en"}, {"en", "en"}};
  for (const auto& [lang, expected] : cases) {
    auto r = client().prepare_report_simplified_invoice(simplified, production, false, lang);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(pairs(r->request).back(), (std::pair<std::string, std::string>{"accept-language", expected}));
  }
}

TEST_F(ApiPrepared, InvoiceSubmissions) {
  // Expected body: the invoice text base64-encoded, with keys in the order invoice, invoiceHash,
  // uuid.
  const std::string body = R"({"invoice":")" + crypto::base64_encode(std::string("<Invoice/>")) +
                           R"(","invoiceHash":"HASH=","uuid":"8e6000cf-1a98-4174-b3e7-b5d5954bc10d"})";
  auto check = client().prepare_check_invoice_compliance(simplified, compliance);
  ASSERT_TRUE(check.ok());
  EXPECT_EQ(check->kind, SubmissionKind::Compliance);
  EXPECT_EQ(check->request.url(), std::string(kGatewayOrigin) + "/e-invoicing/core/compliance/invoices");
  // The compliance check spells "Accept-Language" capitalised and puts it second, while reporting
  // and clearance append "accept-language" at the end.
  EXPECT_EQ(pairs(check->request), (Pairs{{"Accept", "application/json"},
                                          {"Accept-Language", "en"},
                                          {"Accept-Version", "V2"},
                                          {"Content-Type", "application/json"},
                                          {"Authorization", basic("TOKEN", "SECRET")}}));
  EXPECT_EQ(check->request.body(), body);

  auto report = client().prepare_report_simplified_invoice(simplified, production, false, std::nullopt);
  ASSERT_TRUE(report.ok());
  EXPECT_EQ(report->kind, SubmissionKind::Reporting);
  EXPECT_EQ(report->request.url(), std::string(kGatewayOrigin) + "/e-invoicing/core/invoices/reporting/single");
  // Fourth header of a report: the call passes false here and gets "0"; the clearance call below
  // passes true and gets "1".
  EXPECT_EQ(pairs(report->request)[3], (std::pair<std::string, std::string>{"Clearance-Status", "0"}));
  EXPECT_EQ(report->request.body(), body);

  auto clear = client().prepare_clear_standard_invoice(standard, production, true, std::nullopt);
  ASSERT_TRUE(clear.ok());
  EXPECT_EQ(clear->kind, SubmissionKind::Clearance);
  EXPECT_EQ(pairs(clear->request), (Pairs{{"Accept", "application/json"},
                                          {"Accept-Version", "V2"},
                                          {"Content-Type", "application/json"},
                                          {"Clearance-Status", "1"},
                                          {"Authorization", basic("PTOKEN", "PSECRET")},
                                          {"accept-language", "en"}}));
}

TEST_F(ApiPrepared, Refusals) {
  const auto message = [](const auto& result) { return result.error().to_string(); };
  // Both the environment and the request id are wrong, so the expected message shows which check
  // comes first.
  ComplianceCredentials other_env = compliance;
  other_env.env = Environment::DeveloperPortal;
  other_env.request_id.reset();
  // The environment is checked before the missing request id.
  EXPECT_EQ(message(client().prepare_post_ccsid_for_pcsid(other_env)), "Client state error: CSID environment mismatch");
  ComplianceCredentials no_id = compliance;
  no_id.request_id.reset();
  auto missing = client().prepare_post_ccsid_for_pcsid(no_id);
  EXPECT_EQ(message(missing), "Client state error: Missing compliance request_id");
  // Client state refusals have kind 9, and their details hold the message as a single diagnostic
  // under type "client_state".
  EXPECT_EQ(Error(missing.error()).kind(), 9u);
  EXPECT_EQ(Error(missing.error()).details_json(),
            R"({"diagnostics":[{"message":"Missing compliance request_id"}],"type":"client_state"})");
  // The kind of invoice is checked against the operation: a standard invoice cannot be reported,
  // and a simplified one cannot be cleared.
  EXPECT_EQ(message(client().prepare_report_simplified_invoice(standard, production, false, std::nullopt)),
            "Client state error: Reporting only supports simplified invoices");
  EXPECT_EQ(message(client().prepare_clear_standard_invoice(simplified, production, false, std::nullopt)),
            "Client state error: Clearance only supports standard invoices");
  // A Simulation client refuses Core credentials for both the compliance check and renewal.
  EXPECT_EQ(message(client(Environment::Simulation).prepare_check_invoice_compliance(simplified, compliance)),
            "Client state error: CSID environment mismatch");
  EXPECT_EQ(message(client(Environment::Simulation).prepare_renew_csid(production, "C", "1", std::nullopt)),
            "Client state error: CSID environment mismatch");
}

TEST_F(ApiPrepared, BasicAuthForms) {
  HttpRequest r("POST", "u");
  // Each call adds its own Authorization header rather than replacing the last one. With no
  // password the colon is still kept ("user:"), and an empty user gives ":pw".
  r.basic_auth("user", std::nullopt);
  r.basic_auth("", std::string_view("pw"));
  EXPECT_EQ(pairs(r)[0].second, "Basic " + crypto::base64_encode(std::string("user:")));
  EXPECT_EQ(pairs(r)[1].second, "Basic " + crypto::base64_encode(std::string(":pw")));
  // A body that cannot be written keeps the old one and defers the writer's error.
  r.json(nlohmann::json{{"a", "1"}});
  // A lone 0xFF byte is not valid UTF-8, so this body cannot be written as JSON. The earlier body
  // stays, and the failure shows later through error() rather than at this call.
  r.json(nlohmann::json{{"a", std::string("\xFF")}});
  EXPECT_EQ(r.body(), R"({"a":"1"})");
  ASSERT_TRUE(r.error());
}

}  // namespace
}  // namespace zerqana::api
