/*
 * zerqana/api.h: the client of the authority's e-invoicing API.
 *
 * Two ways to call the API:
 *   - blocking calls (zerqana_ZatcaClient_post_csr_for_ccsid, ...): the library performs
 *     the HTTPS exchange on a worker thread of its own named "zerqana-http", waits for it
 *     and returns the decoded result;
 *   - prepared requests (zerqana_ZatcaClient_prepare_...): the library does no I/O; the
 *     caller reads the request's method, URL, headers and body, sends them with its own
 *     HTTP stack and hands the answer's status and body to the request's decode function.
 * Both refuse the same requests with the same errors.
 *
 * The base URL is the authority's gateway for the Config's environment, or the value of
 * the environment variable ZERQANA_ZATCA_BASE_URL ("/" appended when missing), read when
 * the client is made; an empty value counts as unset. The HTTPS client takes its trust
 * store from SSL_CERT_FILE and SSL_CERT_DIR (else the system's bundle) and its proxies
 * from HTTPS_PROXY, HTTP_PROXY, ALL_PROXY and NO_PROXY (upper case before lower case; none
 * when REQUEST_METHOD is set). It follows no redirects; connections stay pooled in the
 * client. Every exchange and every answer is bounded by the limits below.
 *
 * Error codes (see zerqana/common.h): 3 an answer that cannot be decoded, or an error
 * status to a credential request; 7 the exchange failed; 8 the authority answered 401 to
 * an invoice submission or a renewal; 9 a request refused before sending (credentials of
 * another environment, missing request id, a standard invoice sent for reporting or a
 * simplified one for clearance); 10 another error status, or no confirmed acceptance.
 *
 * The CSID secret, the one-time password and the Authorization header appear only where
 * a function below hands them out (secret, headers_json); never in an error.
 *
 * Thread safety: any function may be called from any thread, several blocking calls at
 * once too (also on one client); one handle must not be used by two threads at once
 * otherwise, and no argument of a blocking call may be destroyed while it runs.
 */
#ifndef ZERQANA_API_H
#define ZERQANA_API_H

#include "zerqana/common.h"
#include "zerqana/crypto.h"
#include "zerqana/invoice.h"
#include "zerqana/signing.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct zerqana_ZatcaClient zerqana_ZatcaClient;
typedef struct zerqana_CsidCompliance zerqana_CsidCompliance;
typedef struct zerqana_CsidProduction zerqana_CsidProduction;
typedef struct zerqana_ComplianceRequest zerqana_ComplianceRequest;
typedef struct zerqana_ProductionRequest zerqana_ProductionRequest;
typedef struct zerqana_InvoiceRequest zerqana_InvoiceRequest;
typedef struct zerqana_ValidationResponse zerqana_ValidationResponse;
typedef struct zerqana_ValidationResults zerqana_ValidationResults;
typedef struct zerqana_ValidationMessage zerqana_ValidationMessage;

ZERQANA_DEFINE_RESULT(zerqana_ZatcaClientResult, zerqana_ZatcaClient *);
ZERQANA_DEFINE_RESULT(zerqana_CsidComplianceResult, zerqana_CsidCompliance *);
ZERQANA_DEFINE_RESULT(zerqana_CsidProductionResult, zerqana_CsidProduction *);
ZERQANA_DEFINE_RESULT(zerqana_ComplianceRequestResult, zerqana_ComplianceRequest *);
ZERQANA_DEFINE_RESULT(zerqana_ProductionRequestResult, zerqana_ProductionRequest *);
ZERQANA_DEFINE_RESULT(zerqana_InvoiceRequestResult, zerqana_InvoiceRequest *);
ZERQANA_DEFINE_RESULT(zerqana_ValidationResponseResult, zerqana_ValidationResponse *);
ZERQANA_DEFINE_RESULT(zerqana_ValidationResultsResult, zerqana_ValidationResults *);
ZERQANA_DEFINE_RESULT(zerqana_ValidationMessageResult, zerqana_ValidationMessage *);

/* An optional HTTP status: `value` is meaningful when `present` is true. */
typedef struct zerqana_OptionalU16 {
  uint16_t value;
  bool present;
} zerqana_OptionalU16;

/* Outcome of a validation answer. */
#define ZERQANA_OUTCOME_UNKNOWN 0
#define ZERQANA_OUTCOME_ACCEPTED 1
#define ZERQANA_OUTCOME_REJECTED 2

/* ---- Limits ------------------------------------------------------------------------------
 * Whoever controls the endpoint, a proxy or the DNS can neither exhaust the caller's memory
 * nor freeze its thread. An answer or an exchange beyond one of these limits ends with code
 * 7 and a text naming the limit: "Failed to read ZATCA response (HTTP <status>): ..." once
 * the answer's head has come (also from the decode functions of prepared requests), "HTTP
 * client error: ..." before. Nothing of such an answer is kept. A slow answer that keeps
 * coming is read to its end: there is no limit on the total time of a call. */

/* Body cap: largest answer body read or decoded (16 MiB); a cleared invoice stays well under. */
#define ZERQANA_API_MAX_ANSWER_BYTES 16777216
/* Message cap: most validation messages in one answer; genuine answers carry far fewer. */
#define ZERQANA_API_MAX_VALIDATION_MESSAGES 10000
/* Value cap: most JSON values in one answer, bounding the memory that decoding it takes. */
#define ZERQANA_API_MAX_ANSWER_JSON_VALUES 160000
/* Connect time-out: TCP connect, proxy tunnel and TLS handshake end within it or fail. */
#define ZERQANA_API_CONNECT_TIMEOUT_MS 30000
/* TCP keepalive: a silent connection is probed after IDLE seconds, then every INTERVAL
 * seconds, and counts as lost after PROBES unanswered probes (a half-open connection). */
#define ZERQANA_API_KEEPALIVE_IDLE_SECONDS 15
#define ZERQANA_API_KEEPALIVE_INTERVAL_SECONDS 5
#define ZERQANA_API_KEEPALIVE_PROBES 3
/* Low-speed limit: an exchange moving under BYTES_PER_SECOND bytes a second on average over
 * TIME_MS ends (a stalled server, one that sends only "100 Continue", or a dribbling one). */
#define ZERQANA_API_LOW_SPEED_BYTES_PER_SECOND 1
#define ZERQANA_API_LOW_SPEED_TIME_MS 60000

/* ---- ZatcaClient ------------------------------------------------------------------------ */

/* A new client for the config's environment; code 7 when the HTTP client cannot be built. */
ZERQANA_EXPORT zerqana_ZatcaClientResult zerqana_ZatcaClient_create(const zerqana_Config *config) ZERQANA_NOEXCEPT;
ZERQANA_EXPORT void zerqana_ZatcaClient_destroy(zerqana_ZatcaClient *client) ZERQANA_NOEXCEPT;

/* Prepared request asking for compliance credentials for the CSR with a one-time password.
 * A password holding a control byte other than tab fails with code 7 "HTTP client error:
 * failed to parse header value". */
ZERQANA_EXPORT zerqana_ComplianceRequestResult zerqana_ZatcaClient_prepare_post_csr_for_ccsid(
    const zerqana_ZatcaClient *client, const zerqana_Csr *csr, const char *otp, size_t otp_len) ZERQANA_NOEXCEPT;
/* Prepared request exchanging compliance credentials (with a request id) for production ones. */
ZERQANA_EXPORT zerqana_ProductionRequestResult zerqana_ZatcaClient_prepare_post_ccsid_for_pcsid(
    const zerqana_ZatcaClient *client, const zerqana_CsidCompliance *credentials) ZERQANA_NOEXCEPT;
/* Prepared renewal of production credentials; language "ar" asks for Arabic, anything else
 * (or absent) English. */
ZERQANA_EXPORT zerqana_ProductionRequestResult zerqana_ZatcaClient_prepare_renew_csid(
    const zerqana_ZatcaClient *client, const zerqana_CsidProduction *credentials, const zerqana_Csr *csr,
    const char *otp, size_t otp_len, zerqana_OptionalText language) ZERQANA_NOEXCEPT;

/* Blocking forms of the three requests above: the exchange runs on a worker thread. Text
 * arguments are checked before any thread starts. */
ZERQANA_EXPORT zerqana_CsidComplianceResult zerqana_ZatcaClient_post_csr_for_ccsid(
    const zerqana_ZatcaClient *client, const zerqana_Csr *csr, const char *otp, size_t otp_len) ZERQANA_NOEXCEPT;
ZERQANA_EXPORT zerqana_CsidProductionResult zerqana_ZatcaClient_post_ccsid_for_pcsid(
    const zerqana_ZatcaClient *client, const zerqana_CsidCompliance *credentials) ZERQANA_NOEXCEPT;
ZERQANA_EXPORT zerqana_CsidProductionResult zerqana_ZatcaClient_renew_csid(
    const zerqana_ZatcaClient *client, const zerqana_CsidProduction *credentials, const zerqana_Csr *csr,
    const char *otp, size_t otp_len, zerqana_OptionalText language) ZERQANA_NOEXCEPT;

/* ---- Invoice submissions -----------------------------------------------------------------
 * The signed invoice is read, never used up: its UUID, its stored invoice hash and the
 * base64 of its signed XML make the body {"invoice":...,"invoiceHash":...,"uuid":...}.
 * Checks in this order: a signed invoice used up by zerqana_SignedInvoice_into_xml fails
 * with code 1 "signed invoice has been consumed"; then the language text (when present);
 * then, with code 9, credentials of another environment ("Client state error: CSID
 * environment mismatch"), a standard invoice sent for reporting ("... Reporting only
 * supports simplified invoices") or a simplified one for clearance ("... Clearance only
 * supports standard invoices"). clearance_status sends the header Clearance-Status 1 or 0;
 * language "ar" asks for Arabic, anything else (or absent) English. */

/* Prepared compliance check of a signed invoice (any sub-type) with compliance credentials. */
ZERQANA_EXPORT zerqana_InvoiceRequestResult zerqana_ZatcaClient_prepare_check_invoice_compliance(
    const zerqana_ZatcaClient *client, const zerqana_SignedInvoice *invoice,
    const zerqana_CsidCompliance *credentials) ZERQANA_NOEXCEPT;
/* Prepared reporting of a simplified invoice with production credentials. */
ZERQANA_EXPORT zerqana_InvoiceRequestResult zerqana_ZatcaClient_prepare_report_simplified_invoice(
    const zerqana_ZatcaClient *client, const zerqana_SignedInvoice *invoice, const zerqana_CsidProduction *credentials,
    bool clearance_status, zerqana_OptionalText language) ZERQANA_NOEXCEPT;
/* Prepared clearance of a standard invoice with production credentials. */
ZERQANA_EXPORT zerqana_InvoiceRequestResult zerqana_ZatcaClient_prepare_clear_standard_invoice(
    const zerqana_ZatcaClient *client, const zerqana_SignedInvoice *invoice, const zerqana_CsidProduction *credentials,
    bool clearance_status, zerqana_OptionalText language) ZERQANA_NOEXCEPT;

/* Blocking forms: the same checks before any thread starts, then the exchange on a worker
 * thread; a new validation response for a 2xx answer that decodes as one. */
ZERQANA_EXPORT zerqana_ValidationResponseResult zerqana_ZatcaClient_check_invoice_compliance(
    const zerqana_ZatcaClient *client, const zerqana_SignedInvoice *invoice,
    const zerqana_CsidCompliance *credentials) ZERQANA_NOEXCEPT;
ZERQANA_EXPORT zerqana_ValidationResponseResult zerqana_ZatcaClient_report_simplified_invoice(
    const zerqana_ZatcaClient *client, const zerqana_SignedInvoice *invoice, const zerqana_CsidProduction *credentials,
    bool clearance_status, zerqana_OptionalText language) ZERQANA_NOEXCEPT;
ZERQANA_EXPORT zerqana_ValidationResponseResult zerqana_ZatcaClient_clear_standard_invoice(
    const zerqana_ZatcaClient *client, const zerqana_SignedInvoice *invoice, const zerqana_CsidProduction *credentials,
    bool clearance_status, zerqana_OptionalText language) ZERQANA_NOEXCEPT;

/* ---- CsidCompliance, CsidProduction: credentials issued by the authority ----------------- */

/* New credentials: code 1 "invalid environment" for an environment above 2, then the text
 * checks of the request id (when present), the token and the secret. */
ZERQANA_EXPORT zerqana_CsidComplianceResult zerqana_CsidCompliance_create(
    uint8_t environment, const char *binary_security_token, size_t token_len, const char *secret,
    size_t secret_len, zerqana_OptionalText request_id) ZERQANA_NOEXCEPT;
ZERQANA_EXPORT uint8_t zerqana_CsidCompliance_env(const zerqana_CsidCompliance *credentials) ZERQANA_NOEXCEPT;
/* NULL (with success) when there is no request id; code 1 "output contains NUL". */
ZERQANA_EXPORT zerqana_TextResult zerqana_CsidCompliance_request_id(const zerqana_CsidCompliance *credentials)
    ZERQANA_NOEXCEPT;
ZERQANA_EXPORT zerqana_Result zerqana_CsidCompliance_binary_security_token(
    const zerqana_CsidCompliance *credentials, zerqana_WriteBuffer *out) ZERQANA_NOEXCEPT;
/* The secret text; the caller should wipe the buffer after use. */
ZERQANA_EXPORT zerqana_Result zerqana_CsidCompliance_secret(const zerqana_CsidCompliance *credentials,
                                                            zerqana_WriteBuffer *out) ZERQANA_NOEXCEPT;
/* Wipes the secret and releases the credentials. */
ZERQANA_EXPORT void zerqana_CsidCompliance_destroy(zerqana_CsidCompliance *credentials) ZERQANA_NOEXCEPT;

ZERQANA_EXPORT zerqana_CsidProductionResult zerqana_CsidProduction_create(
    uint8_t environment, const char *binary_security_token, size_t token_len, const char *secret,
    size_t secret_len, zerqana_OptionalText request_id) ZERQANA_NOEXCEPT;
ZERQANA_EXPORT uint8_t zerqana_CsidProduction_env(const zerqana_CsidProduction *credentials) ZERQANA_NOEXCEPT;
ZERQANA_EXPORT zerqana_TextResult zerqana_CsidProduction_request_id(const zerqana_CsidProduction *credentials)
    ZERQANA_NOEXCEPT;
ZERQANA_EXPORT zerqana_Result zerqana_CsidProduction_binary_security_token(
    const zerqana_CsidProduction *credentials, zerqana_WriteBuffer *out) ZERQANA_NOEXCEPT;
ZERQANA_EXPORT zerqana_Result zerqana_CsidProduction_secret(const zerqana_CsidProduction *credentials,
                                                            zerqana_WriteBuffer *out) ZERQANA_NOEXCEPT;
ZERQANA_EXPORT void zerqana_CsidProduction_destroy(zerqana_CsidProduction *credentials) ZERQANA_NOEXCEPT;

/* ---- Prepared requests -------------------------------------------------------------------
 * url, method ("POST" or "PATCH"), headers_json (a compact JSON array of [name, value]
 * pairs in sending order, nothing sorted or merged) and body (a new Bytes) describe the
 * exchange; decode takes the answer's status and body bytes (NULL is the empty body, no
 * UTF-8 check) and may be called any number of times. */
#define ZERQANA_DECLARE_PREPARED_REQUEST(CLASS)                                                               \
  ZERQANA_EXPORT zerqana_Result zerqana_##CLASS##_url(const zerqana_##CLASS *request, zerqana_WriteBuffer *out) \
      ZERQANA_NOEXCEPT;                                                                                        \
  ZERQANA_EXPORT zerqana_Result zerqana_##CLASS##_method(const zerqana_##CLASS *request,                      \
                                                         zerqana_WriteBuffer *out) ZERQANA_NOEXCEPT;          \
  ZERQANA_EXPORT zerqana_Result zerqana_##CLASS##_headers_json(const zerqana_##CLASS *request,                \
                                                               zerqana_WriteBuffer *out) ZERQANA_NOEXCEPT;    \
  ZERQANA_EXPORT zerqana_BytesResult zerqana_##CLASS##_body(const zerqana_##CLASS *request) ZERQANA_NOEXCEPT; \
  ZERQANA_EXPORT void zerqana_##CLASS##_destroy(zerqana_##CLASS *request) ZERQANA_NOEXCEPT;

ZERQANA_DECLARE_PREPARED_REQUEST(ComplianceRequest)
ZERQANA_DECLARE_PREPARED_REQUEST(ProductionRequest)
ZERQANA_DECLARE_PREPARED_REQUEST(InvoiceRequest)

/* New compliance credentials from the answer, in the request's environment. */
ZERQANA_EXPORT zerqana_CsidComplianceResult zerqana_ComplianceRequest_decode(
    const zerqana_ComplianceRequest *request, uint16_t status, const uint8_t *body, size_t body_len) ZERQANA_NOEXCEPT;
/* New production credentials from the answer (renewal rules for a renewal request). */
ZERQANA_EXPORT zerqana_CsidProductionResult zerqana_ProductionRequest_decode(
    const zerqana_ProductionRequest *request, uint16_t status, const uint8_t *body, size_t body_len) ZERQANA_NOEXCEPT;
/* A new validation response; any status outside 2xx is an error carrying the answer. */
ZERQANA_EXPORT zerqana_ValidationResponseResult zerqana_InvoiceRequest_decode(
    const zerqana_InvoiceRequest *request, uint16_t status, const uint8_t *body, size_t body_len) ZERQANA_NOEXCEPT;

/* ---- ValidationResponse ------------------------------------------------------------------ */

ZERQANA_EXPORT zerqana_OptionalU16 zerqana_ValidationResponse_http_status(const zerqana_ValidationResponse *response)
    ZERQANA_NOEXCEPT;
/* ZERQANA_OUTCOME_ACCEPTED, _REJECTED or _UNKNOWN (also for NULL). */
ZERQANA_EXPORT uint8_t zerqana_ValidationResponse_outcome(const zerqana_ValidationResponse *response) ZERQANA_NOEXCEPT;
/* Optional texts: NULL (with success) when absent; code 1 "output contains NUL". */
ZERQANA_EXPORT zerqana_TextResult zerqana_ValidationResponse_reporting_status(const zerqana_ValidationResponse *response)
    ZERQANA_NOEXCEPT;
ZERQANA_EXPORT zerqana_TextResult zerqana_ValidationResponse_clearance_status(const zerqana_ValidationResponse *response)
    ZERQANA_NOEXCEPT;
ZERQANA_EXPORT zerqana_TextResult zerqana_ValidationResponse_qr_seller_status(const zerqana_ValidationResponse *response)
    ZERQANA_NOEXCEPT;
ZERQANA_EXPORT zerqana_TextResult zerqana_ValidationResponse_qr_buyer_status(const zerqana_ValidationResponse *response)
    ZERQANA_NOEXCEPT;
ZERQANA_EXPORT zerqana_TextResult zerqana_ValidationResponse_cleared_invoice_base64(
    const zerqana_ValidationResponse *response) ZERQANA_NOEXCEPT;
/* The decoded cleared invoice XML; code 3 "Invalid cleared invoice: ..." when it is not
 * base64 of non-empty UTF-8 text without NUL. */
ZERQANA_EXPORT zerqana_TextResult zerqana_ValidationResponse_cleared_invoice_xml(
    const zerqana_ValidationResponse *response) ZERQANA_NOEXCEPT;
ZERQANA_EXPORT zerqana_ValidationResultsResult zerqana_ValidationResponse_validation_results(
    const zerqana_ValidationResponse *response) ZERQANA_NOEXCEPT;
/* Success when the outcome is accepted; else code 10 "ZATCA response does not confirm acceptance". */
ZERQANA_EXPORT zerqana_Result zerqana_ValidationResponse_ensure_accepted(const zerqana_ValidationResponse *response)
    ZERQANA_NOEXCEPT;
ZERQANA_EXPORT void zerqana_ValidationResponse_destroy(zerqana_ValidationResponse *response) ZERQANA_NOEXCEPT;

/* ---- ValidationResults, ValidationMessage ------------------------------------------------ */

ZERQANA_EXPORT zerqana_TextResult zerqana_ValidationResults_status(const zerqana_ValidationResults *results)
    ZERQANA_NOEXCEPT;
ZERQANA_EXPORT size_t zerqana_ValidationResults_info_len(const zerqana_ValidationResults *results) ZERQANA_NOEXCEPT;
ZERQANA_EXPORT size_t zerqana_ValidationResults_warning_len(const zerqana_ValidationResults *results) ZERQANA_NOEXCEPT;
ZERQANA_EXPORT size_t zerqana_ValidationResults_error_len(const zerqana_ValidationResults *results) ZERQANA_NOEXCEPT;
/* A copy of one message; code 1 "info message index out of range" (and the warning and
 * error forms) for an index not below the length. */
ZERQANA_EXPORT zerqana_ValidationMessageResult zerqana_ValidationResults_info_message(
    const zerqana_ValidationResults *results, size_t index) ZERQANA_NOEXCEPT;
ZERQANA_EXPORT zerqana_ValidationMessageResult zerqana_ValidationResults_warning_message(
    const zerqana_ValidationResults *results, size_t index) ZERQANA_NOEXCEPT;
ZERQANA_EXPORT zerqana_ValidationMessageResult zerqana_ValidationResults_error_message(
    const zerqana_ValidationResults *results, size_t index) ZERQANA_NOEXCEPT;
ZERQANA_EXPORT void zerqana_ValidationResults_destroy(zerqana_ValidationResults *results) ZERQANA_NOEXCEPT;

ZERQANA_EXPORT zerqana_TextResult zerqana_ValidationMessage_message_type(const zerqana_ValidationMessage *message)
    ZERQANA_NOEXCEPT;
ZERQANA_EXPORT zerqana_TextResult zerqana_ValidationMessage_code(const zerqana_ValidationMessage *message)
    ZERQANA_NOEXCEPT;
ZERQANA_EXPORT zerqana_TextResult zerqana_ValidationMessage_category(const zerqana_ValidationMessage *message)
    ZERQANA_NOEXCEPT;
ZERQANA_EXPORT zerqana_TextResult zerqana_ValidationMessage_message(const zerqana_ValidationMessage *message)
    ZERQANA_NOEXCEPT;
ZERQANA_EXPORT zerqana_TextResult zerqana_ValidationMessage_status(const zerqana_ValidationMessage *message)
    ZERQANA_NOEXCEPT;
ZERQANA_EXPORT void zerqana_ValidationMessage_destroy(zerqana_ValidationMessage *message) ZERQANA_NOEXCEPT;

#ifdef __cplusplus
}
#endif

#endif /* ZERQANA_API_H */
