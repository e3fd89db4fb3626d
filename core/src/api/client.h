// The API operations carried out by the library itself: send a prepared request over the
// client's pooled HTTP client and decode the answer.
//
// `send` hands back the answer's status and body; it never judges the status. What a
// failure to read the body becomes depends on the SendMode, except when one of the
// transport's limits (limits.h) ended the exchange: that is always a failed exchange,
// ZatcaError::ResponseRead once the answer's head has come, else ZatcaError::HttpClient. Each of the six operations
// prepares its request (prepared.h), sends it and decodes the answer (response.h); the
// first failing step is the result. The operations block the calling thread until the
// exchange ends; the C interface runs them on a worker thread of their own (blocking.h).
//
// Thread safety: one ZatcaClient may carry several operations at once from different
// threads; every argument is only read.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "api/prepared.h"
#include "api/records.h"
#include "api/response.h"
#include "api/zatca_error.h"
#include "result.h"

namespace zerqana::api {

enum class SendMode : std::uint8_t {
  InvoiceSubmission = 0,  // a body read failure is an error
  CsidIssue = 1,          // an error for 2xx answers; otherwise the body counts as empty
  CsidRenewal = 2,        // never an error: the body counts as empty
};

struct HttpAnswer {
  std::uint16_t status = 0;
  std::string body;
};

Result<HttpAnswer, ZatcaError> send(const ZatcaClient& client, const HttpRequest& request, SendMode mode);

Result<ComplianceCredentials, ZatcaError> post_csr_for_ccsid(const ZatcaClient& client, std::string_view csr_base64,
                                                             std::string_view otp);
Result<ProductionCredentials, ZatcaError> post_ccsid_for_pcsid(const ZatcaClient& client,
                                                               const ComplianceCredentials& credentials);
Result<ProductionCredentials, ZatcaError> renew_csid(const ZatcaClient& client,
                                                     const ProductionCredentials& credentials,
                                                     std::string_view csr_base64, std::string_view otp,
                                                     std::optional<std::string_view> language);
Result<ValidationResponse, ZatcaError> check_invoice_compliance(const ZatcaClient& client,
                                                                const InvoiceSubmission& invoice,
                                                                const ComplianceCredentials& credentials);
Result<ValidationResponse, ZatcaError> report_simplified_invoice(const ZatcaClient& client,
                                                                 const InvoiceSubmission& invoice,
                                                                 const ProductionCredentials& credentials,
                                                                 bool clearance_status,
                                                                 std::optional<std::string_view> language);
Result<ValidationResponse, ZatcaError> clear_standard_invoice(const ZatcaClient& client,
                                                              const InvoiceSubmission& invoice,
                                                              const ProductionCredentials& credentials,
                                                              bool clearance_status,
                                                              std::optional<std::string_view> language);

}  // namespace zerqana::api
