// Prepared requests and the API client.
//
// `ZatcaClient` holds the base URL of one target environment and one pooled HTTP client.
// Each of the six API operations is first prepared: a plain record saying exactly what is
// to be sent (method, URL, headers in order, body). Preparing performs no I/O and makes
// every check that can be made before sending, so a request the library sends itself
// (client.h) and one the caller sends with its own HTTP stack are refused alike. The
// answer goes back to the request record's decoder (response.h).
//
// The base URL is the authority's gateway for the environment, or the value of
// ZERQANA_ZATCA_BASE_URL when set and not empty (with "/" appended unless present), read
// once when the client is made. An empty value counts as unset, as the proxy variables do:
// it would make every request URL relative.
//
// Header values are wiped when a request is released: the one-time password and the
// Authorization header are secrets.
//
// Thread safety: a ZatcaClient is immutable after construction; prepare operations may
// run on several threads at once. Request records are plain values.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/http.h"
#include "api/limits.h"
#include "api/records.h"
#include "api/secret_text.h"
#include "api/zatca_error.h"
#include "config/environment.h"
#include "result.h"

namespace zerqana::api {

// Host of the authority's API gateway; the environment's base path follows it.
inline constexpr std::string_view kGatewayOrigin = "https://gw-fatoora.zatca.gov.sa";
// Environment variable that replaces the base URL of every environment.
inline constexpr const char* kBaseUrlVariable = "ZERQANA_ZATCA_BASE_URL";
// Most headers any request carries; headers are reserved up front so that secret values
// are never left behind in a buffer given up by growth.
inline constexpr std::size_t kMaxRequestHeaders = 8;

struct RequestHeader {
  std::string name;
  SecretText value;
};

// One prepared HTTP exchange.
class HttpRequest {
 public:
  HttpRequest(std::string_view method, std::string url);

  // Appends the pair; a value with a control byte (other than tab) records the deferred
  // error "failed to parse header value". The pair is appended in either case.
  void header(std::string_view name, std::string_view value);
  // "Authorization: Basic base64(user:password)"; an absent password is the empty text.
  void basic_auth(std::string_view user, std::optional<std::string_view> password);
  // Replaces the body with the compact JSON text of the value (keys sorted); a value that
  // cannot be written leaves the body and records the writer's error text.
  void json(const nlohmann::json& value);

  const std::string& method() const noexcept { return method_; }
  const std::string& url() const noexcept { return url_; }
  const std::vector<RequestHeader>& headers() const noexcept { return headers_; }
  const std::string& body() const noexcept { return body_; }
  const std::optional<std::string>& error() const noexcept { return error_; }

 private:
  std::string method_;
  std::string url_;
  std::vector<RequestHeader> headers_;
  std::string body_;
  std::optional<std::string> error_;
};

// Asking for compliance credentials.
struct ComplianceRequest {
  HttpRequest request;
  config::Environment env;
};

// Exchanging compliance credentials (renewal false) or renewing production ones (true).
struct ProductionRequest {
  HttpRequest request;
  bool renewal = false;
  config::Environment env;
};

// Reporting, clearance or compliance check of an invoice.
struct InvoiceRequest {
  HttpRequest request;
  SubmissionKind kind;
};

// What the API needs of a signed invoice; the texts are borrowed for the call.
struct InvoiceSubmission {
  std::string_view uuid;
  std::string_view invoice_hash;  // base64 SHA-256, as stored
  std::string_view xml;           // the signed document
  bool standard = false;          // standard (clearance) or simplified (reporting)
};

class ZatcaClient {
 public:
  // Fails with ZatcaError::HttpClient when the HTTP client cannot be built. The library
  // always makes its clients with the standard limits; other limits are for tests.
  static Result<ZatcaClient, ZatcaError> create(config::Environment env, const TransportLimits& limits = {});

  config::Environment env() const noexcept { return env_; }
  const std::string& base_url() const noexcept { return base_url_; }
  http::Client& http() const noexcept { return *http_; }

  // `csr_base64` is the base64 of the certificate request's PEM text.
  Result<ComplianceRequest, ZatcaError> prepare_post_csr_for_ccsid(std::string_view csr_base64,
                                                                  std::string_view otp) const;
  Result<ProductionRequest, ZatcaError> prepare_post_ccsid_for_pcsid(const ComplianceCredentials& credentials) const;
  Result<ProductionRequest, ZatcaError> prepare_renew_csid(const ProductionCredentials& credentials,
                                                           std::string_view csr_base64, std::string_view otp,
                                                           std::optional<std::string_view> language) const;
  Result<InvoiceRequest, ZatcaError> prepare_check_invoice_compliance(const InvoiceSubmission& invoice,
                                                                     const ComplianceCredentials& credentials) const;
  Result<InvoiceRequest, ZatcaError> prepare_report_simplified_invoice(const InvoiceSubmission& invoice,
                                                                      const ProductionCredentials& credentials,
                                                                      bool clearance_status,
                                                                      std::optional<std::string_view> language) const;
  Result<InvoiceRequest, ZatcaError> prepare_clear_standard_invoice(const InvoiceSubmission& invoice,
                                                                   const ProductionCredentials& credentials,
                                                                   bool clearance_status,
                                                                   std::optional<std::string_view> language) const;

 private:
  ZatcaClient(config::Environment env, std::string base_url, std::shared_ptr<http::Client> http)
      : env_(env), base_url_(std::move(base_url)), http_(std::move(http)) {}

  config::Environment env_;
  std::string base_url_;                // always ends with "/"
  std::shared_ptr<http::Client> http_;  // shared with exchanges in flight
};

// The error a caller reports when a certificate request's PEM text cannot be produced.
ZatcaError csr_text_error(std::string csr_error_display);

}  // namespace zerqana::api
