/*
 * Performs each API operation in three steps: the ZatcaClient prepares a request record, `send`
 * carries it over the client's HTTP transport, and the record's own decoder turns the answer into
 * a result. `send` copies the request headers into transport headers and hands back any complete
 * answer untouched. For a failed exchange it decides by whether the answer's head came, whether a
 * transport limit ended it, and the caller's SendMode. A preparation error is returned before
 * anything is sent.
 */
#include "api/client.h"

#include "crypto/secure.h"

#include <vector>

namespace zerqana::api {
namespace {

// Send, then decode with the request's own decoder.
template <class Record>
auto exchange(const ZatcaClient& client, const Record& record, SendMode mode)
    -> decltype(decode(record, std::uint16_t{}, std::string_view{})) {
  // The return type is whatever `decode` yields for this record type, so one template serves both
  // credential and validation operations.
  auto answer = send(client, record.request, mode);
  if (!answer) return Err(std::move(answer).error());
  crypto::WipeOnExit wipe_body(answer->body);  // credential answers carry the secret
  // The wipe guard is destroyed only after `decode` has built its result, so the decoder still
  // reads the full body.
  return decode(record, answer->status, answer->body);
}

}  // namespace

Result<HttpAnswer, ZatcaError> send(const ZatcaClient& client, const HttpRequest& request, SendMode mode) {
  // Each transport header borrows a view of the request's own name and value, which stay alive for
  // the whole `perform` call.
  std::vector<http::Header> headers;
  headers.reserve(request.headers().size());
  for (const RequestHeader& h : request.headers()) headers.push_back(http::Header{h.name, h.value.view()});
  auto answer = client.http().perform(http::Request{request.method(), request.url(), headers, request.body()});
  // A complete answer is returned whatever its status; judging a 4xx or 5xx is left to the
  // decoder.
  if (answer) return HttpAnswer{answer->status, std::move(answer->body)};

  http::Failure failure = std::move(answer).error();
  // Without a head there is no status to report, so this is a plain transport error carrying the
  // library's message.
  if (!failure.head_received) return Err(ZatcaError(ZatcaError::HttpClient{std::move(failure.message)}));
  // A limit ends the exchange whatever the mode: an answer cut short by the library itself
  // is neither an empty body nor something to decode.
  if (failure.limit) return Err(ZatcaError(ZatcaError::ResponseRead{failure.status, std::move(failure.message)}));
  // From here the head has come but the body could not be read, and the mode decides the outcome.
  switch (mode) {
    case SendMode::InvoiceSubmission:
      return Err(ZatcaError(ZatcaError::ResponseRead{failure.status, std::move(failure.message)}));
    case SendMode::CsidIssue:
      // A 2xx answer to a credential request must carry the credentials, so an unreadable body
      // makes it invalid. Any other status goes on with an empty body, so the decoder still
      // reports that status.
      if (failure.status >= 200 && failure.status <= 299) {
        return Err(ZatcaError(ZatcaError::InvalidResponse{std::move(failure.message)}));
      }
      return HttpAnswer{failure.status, {}};
    // A renewal ends at the empty-body answer below for every status.
    case SendMode::CsidRenewal: break;
  }
  return HttpAnswer{failure.status, {}};
}

Result<ComplianceCredentials, ZatcaError> post_csr_for_ccsid(const ZatcaClient& client, std::string_view csr_base64,
                                                             std::string_view otp) {
  // Returns the preparation's error unchanged; nothing is sent.
  ZQ_ASSIGN_OR_RETURN(auto record, client.prepare_post_csr_for_ccsid(csr_base64, otp));
  return exchange(client, record, SendMode::CsidIssue);
}

Result<ProductionCredentials, ZatcaError> post_ccsid_for_pcsid(const ZatcaClient& client,
                                                               const ComplianceCredentials& credentials) {
  ZQ_ASSIGN_OR_RETURN(auto record, client.prepare_post_ccsid_for_pcsid(credentials));
  return exchange(client, record, SendMode::CsidIssue);
}

Result<ProductionCredentials, ZatcaError> renew_csid(const ZatcaClient& client,
                                                     const ProductionCredentials& credentials,
                                                     std::string_view csr_base64, std::string_view otp,
                                                     std::optional<std::string_view> language) {
  ZQ_ASSIGN_OR_RETURN(auto record, client.prepare_renew_csid(credentials, csr_base64, otp, language));
  // CsidRenewal turns a body read failure into an empty body on any status, leaving every verdict
  // to the decoder.
  return exchange(client, record, SendMode::CsidRenewal);
}

Result<ValidationResponse, ZatcaError> check_invoice_compliance(const ZatcaClient& client,
                                                                const InvoiceSubmission& invoice,
                                                                const ComplianceCredentials& credentials) {
  ZQ_ASSIGN_OR_RETURN(auto record, client.prepare_check_invoice_compliance(invoice, credentials));
  // A compliance check, a report and a clearance all use InvoiceSubmission: a body that cannot be
  // read is a ResponseRead error that keeps the status.
  return exchange(client, record, SendMode::InvoiceSubmission);
}

Result<ValidationResponse, ZatcaError> report_simplified_invoice(const ZatcaClient& client,
                                                                 const InvoiceSubmission& invoice,
                                                                 const ProductionCredentials& credentials,
                                                                 bool clearance_status,
                                                                 std::optional<std::string_view> language) {
  ZQ_ASSIGN_OR_RETURN(auto record,
                      client.prepare_report_simplified_invoice(invoice, credentials, clearance_status, language));
  return exchange(client, record, SendMode::InvoiceSubmission);
}

Result<ValidationResponse, ZatcaError> clear_standard_invoice(const ZatcaClient& client,
                                                              const InvoiceSubmission& invoice,
                                                              const ProductionCredentials& credentials,
                                                              bool clearance_status,
                                                              std::optional<std::string_view> language) {
  ZQ_ASSIGN_OR_RETURN(auto record,
                      client.prepare_clear_standard_invoice(invoice, credentials, clearance_status, language));
  return exchange(client, record, SendMode::InvoiceSubmission);
}

}  // namespace zerqana::api
