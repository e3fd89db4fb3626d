/*
 * Builds the HTTP request record for each API call without sending it. Each prepare first checks
 * what it can refuse outright: the credentials' environment, a required id, or the invoice
 * subtype. It then appends headers in the order they will go out and sets a JSON body. A bad
 * header value or a failed body dump only records an error in the request, and finish turns it
 * into a refusal at the end. ZatcaClient::create makes one pooled http::Client from the
 * environment's settings and fixes the base URL that every path is appended to.
 */
#include "api/prepared.h"

#include <cstdlib>

#include <nlohmann/json.hpp>

#include "crypto/base64.h"
#include "crypto/secure.h"
#include "utf8.h"

namespace zerqana::api {
namespace {

// Fixed error texts: none of them quotes a header value, so a secret placed in a header never
// reaches an error.
constexpr std::string_view kHeaderValueError = "failed to parse header value";
constexpr std::string_view kEnvironmentMismatch = "CSID environment mismatch";
constexpr std::string_view kMissingRequestId = "Missing compliance request_id";
constexpr std::string_view kClearanceSubType = "Clearance only supports standard invoices";
constexpr std::string_view kReportingSubType = "Reporting only supports simplified invoices";

// Control bytes other than tab cannot stand in a header value.
bool is_header_value(std::string_view value) {
  // Bytes 0x80 and above pass, so UTF-8 text is kept. "a\tb" passes, while "a\r\nb" fails at the
  // carriage return.
  for (unsigned char c : value) {
    if ((c < 0x20 && c != '\t') || c == 0x7F) return false;
  }
  return true;
}

std::string base_url_for(config::Environment env) {
  const char* value = std::getenv(kBaseUrlVariable);
  // An unset, empty or non-UTF-8 variable falls back to the standard gateway origin plus the
  // environment's path.
  if (value != nullptr && *value != '\0' && is_valid_utf8(value)) {
    std::string url(value);
    if (url.back() != '/') url += '/';
    return url;
  }
  return std::string(kGatewayOrigin) + std::string(config::api_base_path(env));
}

void accept(HttpRequest& r) { r.header("Accept", "application/json"); }
void version(HttpRequest& r) { r.header("Accept-Version", "V2"); }
void content_type(HttpRequest& r) { r.header("Content-Type", "application/json"); }
void clearance(HttpRequest& r, bool status) { r.header("Clearance-Status", status ? "1" : "0"); }
void language(HttpRequest& r, std::optional<std::string_view> lang) {
  // Only exactly "ar" selects Arabic. An absent value or any other value, including "AR", sends
  // "en".
  r.header("accept-language", lang && *lang == "ar" ? "ar" : "en");
}
template <class Credentials>
void auth(HttpRequest& r, const Credentials& c) {
  r.basic_auth(c.binary_security_token, c.secret.view());
}

template <class Credentials>
Result<void, ZatcaError> same_environment(const ZatcaClient& client, const Credentials& c) {
  if (c.env != client.env()) return Err(ZatcaError(ZatcaError::ClientState{std::string(kEnvironmentMismatch)}));
  return {};
}

// The last step of every prepare: a deferred error refuses the request.
template <class Record>
Result<Record, ZatcaError> finish(Record record) {
  // Every bad header or failed dump overwrites error_, so the last recorded problem is the one
  // reported.
  if (record.request.error()) return Err(ZatcaError(ZatcaError::HttpClient{*record.request.error()}));
  return record;
}

nlohmann::json invoice_fields(const InvoiceSubmission& invoice) {
  nlohmann::json body = nlohmann::json::object();
  body["invoiceHash"] = std::string(invoice.invoice_hash);
  body["uuid"] = std::string(invoice.uuid);
  body["invoice"] = crypto::base64_encode(invoice.xml);
  return body;
}

Result<InvoiceRequest, ZatcaError> submission(const ZatcaClient& client, std::string_view path,
                                              const InvoiceSubmission& invoice, const ProductionCredentials& c,
                                              bool clearance_status, std::optional<std::string_view> lang,
                                              SubmissionKind kind) {
  // Headers go out in the order they are appended here, and the language header comes last.
  InvoiceRequest record{HttpRequest("POST", client.base_url() + std::string(path)), kind};
  HttpRequest& r = record.request;
  accept(r);
  version(r);
  content_type(r);
  clearance(r, clearance_status);
  auth(r, c);
  r.json(invoice_fields(invoice));
  language(r, lang);
  return finish(std::move(record));
}

}  // namespace

HttpRequest::HttpRequest(std::string_view method, std::string url) : method_(method), url_(std::move(url)) {
  // Reserving capacity lets up to kMaxRequestHeaders headers be appended without the vector
  // reallocating.
  headers_.reserve(kMaxRequestHeaders);
}

void HttpRequest::header(std::string_view name, std::string_view value) {
  // The header is still appended. The request is refused later, in finish, through error_.
  if (!is_header_value(value)) error_ = std::string(kHeaderValueError);
  headers_.push_back(RequestHeader{std::string(name), SecretText(value)});
}

void HttpRequest::basic_auth(std::string_view user, std::optional<std::string_view> password) {
  std::string plain;
  // Each of the three strings that hold the credential in some form gets a WipeOnExit guard
  // declared right after it.
  crypto::WipeOnExit wipe_plain(plain);
  // An absent password gives "user:" followed by nothing.
  const std::string_view pass = password.value_or(std::string_view());
  // Reserving the exact size means the appends never reallocate, so no earlier buffer holding part
  // of the credential is freed behind the guard.
  plain.reserve(user.size() + 1 + pass.size());
  plain.append(user).append(":").append(pass);
  std::string encoded = crypto::base64_encode(plain);
  crypto::WipeOnExit wipe_encoded(encoded);
  std::string value;
  crypto::WipeOnExit wipe_value(value);
  // 6 is the length of "Basic ".
  value.reserve(6 + encoded.size());
  value.append("Basic ").append(encoded);
  header("Authorization", value);
}

void HttpRequest::json(const nlohmann::json& value) {
  try {
    // dump throws on a string that is not valid UTF-8. The exception text becomes the deferred
    // error instead of escaping.
    body_ = value.dump();
  } catch (const nlohmann::json::exception& e) {
    error_ = e.what();
  }
}

Result<ZatcaClient, ZatcaError> ZatcaClient::create(config::Environment env, const TransportLimits& limits) {
  std::shared_ptr<http::Client> http;
  try {
    // The environment is read once, here. The shared client's handle pool lets later requests
    // reuse earlier connections.
    http = std::make_shared<http::Client>(http::Settings::from_environment(), limits);
  } catch (const std::exception& e) {
    return Err(ZatcaError(ZatcaError::HttpClient{e.what()}));
  }
  return ZatcaClient(env, base_url_for(env), std::move(http));
}

Result<ComplianceRequest, ZatcaError> ZatcaClient::prepare_post_csr_for_ccsid(std::string_view csr_base64,
                                                                              std::string_view otp) const {
  ComplianceRequest record{HttpRequest("POST", base_url_ + "compliance"), env_};
  HttpRequest& r = record.request;
  accept(r);
  r.header("OTP", otp);
  version(r);
  content_type(r);
  r.json(nlohmann::json{{"csr", std::string(csr_base64)}});
  return finish(std::move(record));
}

Result<ProductionRequest, ZatcaError> ZatcaClient::prepare_post_ccsid_for_pcsid(
    const ComplianceCredentials& credentials) const {
  if (auto st = same_environment(*this, credentials); !st) return Err(std::move(st).error());
  // A CCSID without the compliance request_id cannot be exchanged, so nothing is built.
  if (!credentials.request_id) return Err(ZatcaError(ZatcaError::ClientState{std::string(kMissingRequestId)}));
  ProductionRequest record{HttpRequest("POST", base_url_ + "production/csids"), false, env_};
  HttpRequest& r = record.request;
  accept(r);
  version(r);
  content_type(r);
  auth(r, credentials);
  r.json(nlohmann::json{{"compliance_request_id", *credentials.request_id}});
  return finish(std::move(record));
}

Result<ProductionRequest, ZatcaError> ZatcaClient::prepare_renew_csid(const ProductionCredentials& credentials,
                                                                      std::string_view csr_base64,
                                                                      std::string_view otp,
                                                                      std::optional<std::string_view> lang) const {
  if (auto st = same_environment(*this, credentials); !st) return Err(std::move(st).error());
  // The same path as issuing a PCSID, but sent with PATCH and with an OTP header.
  ProductionRequest record{HttpRequest("PATCH", base_url_ + "production/csids"), true, env_};
  HttpRequest& r = record.request;
  accept(r);
  r.header("OTP", otp);
  version(r);
  content_type(r);
  auth(r, credentials);
  r.json(nlohmann::json{{"csr", std::string(csr_base64)}});
  language(r, lang);
  return finish(std::move(record));
}

Result<InvoiceRequest, ZatcaError> ZatcaClient::prepare_check_invoice_compliance(
    const InvoiceSubmission& invoice, const ComplianceCredentials& credentials) const {
  if (auto st = same_environment(*this, credentials); !st) return Err(std::move(st).error());
  InvoiceRequest record{HttpRequest("POST", base_url_ + "compliance/invoices"), SubmissionKind::Compliance};
  HttpRequest& r = record.request;
  accept(r);
  // A compliance check always asks for English and takes no language argument.
  r.header("Accept-Language", "en");
  version(r);
  content_type(r);
  auth(r, credentials);
  r.json(invoice_fields(invoice));
  return finish(std::move(record));
}

Result<InvoiceRequest, ZatcaError> ZatcaClient::prepare_report_simplified_invoice(
    const InvoiceSubmission& invoice, const ProductionCredentials& credentials, bool clearance_status,
    std::optional<std::string_view> lang) const {
  if (auto st = same_environment(*this, credentials); !st) return Err(std::move(st).error());
  // Reporting refuses a standard invoice, and clearance below refuses a simplified one, before any
  // request is built.
  if (invoice.standard) return Err(ZatcaError(ZatcaError::ClientState{std::string(kReportingSubType)}));
  return submission(*this, "invoices/reporting/single", invoice, credentials, clearance_status, lang,
                    SubmissionKind::Reporting);
}

Result<InvoiceRequest, ZatcaError> ZatcaClient::prepare_clear_standard_invoice(
    const InvoiceSubmission& invoice, const ProductionCredentials& credentials, bool clearance_status,
    std::optional<std::string_view> lang) const {
  if (auto st = same_environment(*this, credentials); !st) return Err(std::move(st).error());
  if (!invoice.standard) return Err(ZatcaError(ZatcaError::ClientState{std::string(kClearanceSubType)}));
  return submission(*this, "invoices/clearance/single", invoice, credentials, clearance_status, lang,
                    SubmissionKind::Clearance);
}

// Wraps the CSR's error display text as an InvalidResponse error, taking ownership of the string.
ZatcaError csr_text_error(std::string csr_error_display) {
  return ZatcaError(ZatcaError::InvalidResponse{std::move(csr_error_display)});
}

}  // namespace zerqana::api
