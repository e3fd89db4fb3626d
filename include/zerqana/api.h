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
 * store, for the server and an HTTPS proxy alike, from SSL_CERT_FILE and SSL_CERT_DIR (else
 * the system's bundle) and its proxies from HTTPS_PROXY, HTTP_PROXY, ALL_PROXY and NO_PROXY
 * (upper case before lower case; none when REQUEST_METHOD is set). It speaks HTTP/1.1
 * over TLS 1.2 or 1.3 (over HTTP/2, the libcurl of Debian 12 throws away an answer the
 * server sends before it has read the whole request) and follows no redirects;
 * connections stay pooled in the client. Every exchange and every answer is bounded by
 * the limits below. libcurl also reads SSLKEYLOGFILE: when it is set, the TLS session
 * secrets of every connection are appended to the file it names, and with them anyone who
 * holds the file and the traffic can read the credentials; never set it outside a
 * debugging session.
 *
 * Error codes (see zerqana/common.h):
 *   ZERQANA_ERROR_PARSE an answer that cannot be decoded (a status below 100 or above 999
 *     included), an error status to a first credential request or, to a renewal, one that
 *     is neither 401 nor 5xx, or a credential answer whose body broke off (a 2xx one;
 *     another status is decoded with an empty body, and a renewal's with any status);
 *   ZERQANA_ERROR_HTTP the exchange failed before the whole head of the answer came (and,
 *     for an invoice submission, while its body was read), or a header value cannot be
 *     sent;
 *   ZERQANA_ERROR_UNAUTHORIZED the authority answered 401 to an invoice submission or a
 *     renewal;
 *   ZERQANA_ERROR_INTERNAL a request refused before sending (credentials of another
 *     environment, missing request id, a standard invoice sent for reporting or a
 *     simplified one for clearance);
 *   ZERQANA_ERROR_AUTHORITY_REFUSED another error status to an invoice submission, a 5xx
 *     answer to a renewal, or no confirmed acceptance.
 *
 * The CSID secret, the one-time password and the Authorization header the caller gives
 * appear only where a function below hands them out (secret, headers_json); never in an
 * error. An error status's answer is quoted in the error as the server sent it. The
 * library wipes its own copies of them, and of the credentials an answer brings, before
 * it lets their memory go; libcurl and OpenSSL, which carry the blocking calls, free their
 * copies of a request's headers and of an answer without wiping them.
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

/* Outcome of a validation answer (zerqana_ValidationResponse_outcome), judged by the status
 * word of its submission: "REPORTED", "CLEARED", or "PASS" and "WARNING" of a compliance
 * check accept; "NOT_REPORTED", "NOT_CLEARED" and "ERROR" reject. */
/* Neither: no status word, another word, or an accepting word beside error messages. */
#define ZERQANA_OUTCOME_UNKNOWN 0
/* The authority accepted the invoice. */
#define ZERQANA_OUTCOME_ACCEPTED 1
/* The authority rejected the invoice. */
#define ZERQANA_OUTCOME_REJECTED 2

/* ---- Limits ------------------------------------------------------------------------------
 * Whoever controls the endpoint, a proxy or the DNS can neither exhaust the caller's memory
 * nor freeze its thread. An answer or an exchange beyond one of these limits ends with
 * ZERQANA_ERROR_HTTP and a text naming the limit: "Failed to read ZATCA response (HTTP
 * <status>): ..." once the answer's head has come (also from the decode functions of
 * prepared requests), "HTTP client error: ..." before. Nothing of such an answer is kept. A
 * slow answer that keeps coming is read to its end: there is no limit on the total time of
 * a call. */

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

/* A new client for the config's environment (the config is only read), owned by the caller.
 * Errors: ZERQANA_ERROR_INVALID_ARGUMENT "handle must not be null"; ZERQANA_ERROR_HTTP when
 * the HTTP client cannot be built. */
ZERQANA_EXPORT ZERQANA_WARN_UNUSED_RESULT zerqana_ZatcaClientResult zerqana_ZatcaClient_create(const zerqana_Config *config) ZERQANA_NOEXCEPT;
/* Frees the client and its pooled connections; no blocking call on it may be running.
 * NULL does nothing. */
ZERQANA_EXPORT void zerqana_ZatcaClient_destroy(zerqana_ZatcaClient *client) ZERQANA_NOEXCEPT;

/* A new prepared POST to "compliance" asking for compliance credentials for the CSR (sent
 * as the base64 of its PEM text) with the one-time password (otp, otp_len: text). Client
 * and CSR are only read. Errors: ZERQANA_ERROR_INVALID_ARGUMENT for a NULL handle or a
 * refused text; ZERQANA_ERROR_HTTP "HTTP client error: failed to parse header value" for a
 * password holding a control byte other than tab. */
ZERQANA_EXPORT ZERQANA_WARN_UNUSED_RESULT zerqana_ComplianceRequestResult zerqana_ZatcaClient_prepare_post_csr_for_ccsid(
    const zerqana_ZatcaClient *client, const zerqana_Csr *csr, const char *otp, size_t otp_len) ZERQANA_NOEXCEPT;
/* A new prepared POST to "production/csids" exchanging compliance credentials for
 * production ones, authorised by those credentials. Errors: ZERQANA_ERROR_INVALID_ARGUMENT
 * "handle must not be null"; ZERQANA_ERROR_INTERNAL "Client state error: CSID environment
 * mismatch" for credentials of another environment, "Client state error: Missing compliance
 * request_id" for credentials without request id. */
ZERQANA_EXPORT ZERQANA_WARN_UNUSED_RESULT zerqana_ProductionRequestResult zerqana_ZatcaClient_prepare_post_ccsid_for_pcsid(
    const zerqana_ZatcaClient *client, const zerqana_CsidCompliance *credentials) ZERQANA_NOEXCEPT;
/* A new prepared PATCH to "production/csids" renewing production credentials with a new CSR
 * and a one-time password; language "ar" asks for Arabic answers, anything else (or absent)
 * English. Errors: ZERQANA_ERROR_INVALID_ARGUMENT for a NULL handle or a refused text
 * (password, then language); ZERQANA_ERROR_HTTP as for
 * zerqana_ZatcaClient_prepare_post_csr_for_ccsid; ZERQANA_ERROR_INTERNAL "Client state
 * error: CSID environment mismatch". */
ZERQANA_EXPORT ZERQANA_WARN_UNUSED_RESULT zerqana_ProductionRequestResult zerqana_ZatcaClient_prepare_renew_csid(
    const zerqana_ZatcaClient *client, const zerqana_CsidProduction *credentials, const zerqana_Csr *csr,
    const char *otp, size_t otp_len, zerqana_OptionalText language) ZERQANA_NOEXCEPT;

/* Blocking form of zerqana_ZatcaClient_prepare_post_csr_for_ccsid: the same checks, those
 * of ZERQANA_ERROR_INVALID_ARGUMENT before any thread starts, the others (a header value
 * that cannot be sent) on a worker thread, which then makes the exchange. New compliance
 * credentials (in the client's environment) from a 2xx answer; ZERQANA_ERROR_PARSE for an
 * error status or an answer that does not decode, ZERQANA_ERROR_HTTP when the exchange
 * fails (see the codes above). */
ZERQANA_EXPORT ZERQANA_WARN_UNUSED_RESULT zerqana_CsidComplianceResult zerqana_ZatcaClient_post_csr_for_ccsid(
    const zerqana_ZatcaClient *client, const zerqana_Csr *csr, const char *otp, size_t otp_len) ZERQANA_NOEXCEPT;
/* Blocking form of zerqana_ZatcaClient_prepare_post_ccsid_for_pcsid: new production
 * credentials; errors as zerqana_ZatcaClient_post_csr_for_ccsid, and the refusals of the
 * prepared form (ZERQANA_ERROR_INTERNAL), which the worker thread makes before any
 * exchange. */
ZERQANA_EXPORT ZERQANA_WARN_UNUSED_RESULT zerqana_CsidProductionResult zerqana_ZatcaClient_post_ccsid_for_pcsid(
    const zerqana_ZatcaClient *client, const zerqana_CsidCompliance *credentials) ZERQANA_NOEXCEPT;
/* Blocking form of zerqana_ZatcaClient_prepare_renew_csid: new production credentials (a
 * wrapped answer and status 428 are read like a success); ZERQANA_ERROR_UNAUTHORIZED when
 * the authority answers 401, ZERQANA_ERROR_AUTHORITY_REFUSED for a 5xx answer, other errors
 * as zerqana_ZatcaClient_post_ccsid_for_pcsid. */
ZERQANA_EXPORT ZERQANA_WARN_UNUSED_RESULT zerqana_CsidProductionResult zerqana_ZatcaClient_renew_csid(
    const zerqana_ZatcaClient *client, const zerqana_CsidProduction *credentials, const zerqana_Csr *csr,
    const char *otp, size_t otp_len, zerqana_OptionalText language) ZERQANA_NOEXCEPT;

/* ---- Invoice submissions -----------------------------------------------------------------
 * The signed invoice is read, never used up: its UUID, its stored invoice hash and the
 * base64 of its signed XML make the body {"invoice":...,"invoiceHash":...,"uuid":...}.
 * Checks in this order: a signed invoice used up by zerqana_SignedInvoice_into_xml fails
 * with ZERQANA_ERROR_INVALID_ARGUMENT "signed invoice has been consumed"; then the language
 * text (when present); then, with ZERQANA_ERROR_INTERNAL, credentials of another
 * environment ("Client state error: CSID environment mismatch"), a standard invoice sent
 * for reporting ("... Reporting only supports simplified invoices") or a simplified one for
 * clearance ("... Clearance only supports standard invoices"). clearance_status sends the
 * header Clearance-Status 1 or 0; language "ar" asks for Arabic, anything else (or absent)
 * English. */

/* Prepared compliance check of a signed invoice (any sub-type) with compliance credentials. */
ZERQANA_EXPORT ZERQANA_WARN_UNUSED_RESULT zerqana_InvoiceRequestResult zerqana_ZatcaClient_prepare_check_invoice_compliance(
    const zerqana_ZatcaClient *client, const zerqana_SignedInvoice *invoice,
    const zerqana_CsidCompliance *credentials) ZERQANA_NOEXCEPT;
/* Prepared reporting of a simplified invoice with production credentials. */
ZERQANA_EXPORT ZERQANA_WARN_UNUSED_RESULT zerqana_InvoiceRequestResult zerqana_ZatcaClient_prepare_report_simplified_invoice(
    const zerqana_ZatcaClient *client, const zerqana_SignedInvoice *invoice, const zerqana_CsidProduction *credentials,
    bool clearance_status, zerqana_OptionalText language) ZERQANA_NOEXCEPT;
/* Prepared clearance of a standard invoice with production credentials. */
ZERQANA_EXPORT ZERQANA_WARN_UNUSED_RESULT zerqana_InvoiceRequestResult zerqana_ZatcaClient_prepare_clear_standard_invoice(
    const zerqana_ZatcaClient *client, const zerqana_SignedInvoice *invoice, const zerqana_CsidProduction *credentials,
    bool clearance_status, zerqana_OptionalText language) ZERQANA_NOEXCEPT;

/* Blocking form of zerqana_ZatcaClient_prepare_check_invoice_compliance: the same checks,
 * those of ZERQANA_ERROR_INVALID_ARGUMENT before any thread starts, those of
 * ZERQANA_ERROR_INTERNAL on a worker thread, which then makes the exchange. A new
 * validation response for a 2xx answer that decodes as one; ZERQANA_ERROR_UNAUTHORIZED for
 * a 401 answer, ZERQANA_ERROR_AUTHORITY_REFUSED for another error status,
 * ZERQANA_ERROR_PARSE for an answer that does not decode, ZERQANA_ERROR_HTTP when the
 * exchange fails. */
ZERQANA_EXPORT ZERQANA_WARN_UNUSED_RESULT zerqana_ValidationResponseResult zerqana_ZatcaClient_check_invoice_compliance(
    const zerqana_ZatcaClient *client, const zerqana_SignedInvoice *invoice,
    const zerqana_CsidCompliance *credentials) ZERQANA_NOEXCEPT;
/* Blocking form of zerqana_ZatcaClient_prepare_report_simplified_invoice; answers and errors
 * as zerqana_ZatcaClient_check_invoice_compliance. */
ZERQANA_EXPORT ZERQANA_WARN_UNUSED_RESULT zerqana_ValidationResponseResult zerqana_ZatcaClient_report_simplified_invoice(
    const zerqana_ZatcaClient *client, const zerqana_SignedInvoice *invoice, const zerqana_CsidProduction *credentials,
    bool clearance_status, zerqana_OptionalText language) ZERQANA_NOEXCEPT;
/* Blocking form of zerqana_ZatcaClient_prepare_clear_standard_invoice; answers and errors
 * as zerqana_ZatcaClient_check_invoice_compliance. */
ZERQANA_EXPORT ZERQANA_WARN_UNUSED_RESULT zerqana_ValidationResponseResult zerqana_ZatcaClient_clear_standard_invoice(
    const zerqana_ZatcaClient *client, const zerqana_SignedInvoice *invoice, const zerqana_CsidProduction *credentials,
    bool clearance_status, zerqana_OptionalText language) ZERQANA_NOEXCEPT;

/* ---- CsidCompliance, CsidProduction: credentials issued by the authority ----------------- */

/* New credentials for the environment (a ZERQANA_ENVIRONMENT_* value):
 * ZERQANA_ERROR_INVALID_ARGUMENT "invalid environment" for another number, then the text
 * checks of the request id (when present), the token and the secret. */
ZERQANA_EXPORT ZERQANA_WARN_UNUSED_RESULT zerqana_CsidComplianceResult zerqana_CsidCompliance_create(
    uint8_t environment, const char *binary_security_token, size_t token_len, const char *secret,
    size_t secret_len, zerqana_OptionalText request_id) ZERQANA_NOEXCEPT;
/* The environment of the credentials, a ZERQANA_ENVIRONMENT_* value; 0 for NULL. */
ZERQANA_EXPORT uint8_t zerqana_CsidCompliance_env(const zerqana_CsidCompliance *credentials) ZERQANA_NOEXCEPT;
/* The request id as a new zerqana_Text; NULL (with success) when there is none. Errors:
 * ZERQANA_ERROR_INVALID_ARGUMENT "handle must not be null"; ZERQANA_ERROR_INVALID_ARGUMENT
 * "output contains NUL". */
ZERQANA_EXPORT ZERQANA_WARN_UNUSED_RESULT zerqana_TextResult zerqana_CsidCompliance_request_id(const zerqana_CsidCompliance *credentials)
    ZERQANA_NOEXCEPT;
/* Writes the binary security token into out: the certificate the authority issued, as the
 * base64 of its base64 DER text (decoded twice it is the DER). Errors:
 * ZERQANA_ERROR_INVALID_ARGUMENT "handle must not be null"; ZERQANA_ERROR_INTERNAL "output
 * write failed". */
ZERQANA_EXPORT ZERQANA_WARN_UNUSED_RESULT zerqana_Result zerqana_CsidCompliance_binary_security_token(
    const zerqana_CsidCompliance *credentials, zerqana_WriteBuffer *out) ZERQANA_NOEXCEPT;
/* Writes the secret text into out; the caller should wipe the buffer after use. Errors as
 * zerqana_CsidCompliance_binary_security_token. */
ZERQANA_EXPORT ZERQANA_WARN_UNUSED_RESULT zerqana_Result zerqana_CsidCompliance_secret(const zerqana_CsidCompliance *credentials,
                                                            zerqana_WriteBuffer *out) ZERQANA_NOEXCEPT;
/* Wipes the secret and releases the credentials. */
ZERQANA_EXPORT void zerqana_CsidCompliance_destroy(zerqana_CsidCompliance *credentials) ZERQANA_NOEXCEPT;

/* New production credentials, owned by the caller; checks and errors as
 * zerqana_CsidCompliance_create. */
ZERQANA_EXPORT ZERQANA_WARN_UNUSED_RESULT zerqana_CsidProductionResult zerqana_CsidProduction_create(
    uint8_t environment, const char *binary_security_token, size_t token_len, const char *secret,
    size_t secret_len, zerqana_OptionalText request_id) ZERQANA_NOEXCEPT;
/* The environment of the credentials, a ZERQANA_ENVIRONMENT_* value; 0 for NULL. */
ZERQANA_EXPORT uint8_t zerqana_CsidProduction_env(const zerqana_CsidProduction *credentials) ZERQANA_NOEXCEPT;
/* The request id as a new zerqana_Text, NULL (with success) when there is none; errors as
 * zerqana_CsidCompliance_request_id. */
ZERQANA_EXPORT ZERQANA_WARN_UNUSED_RESULT zerqana_TextResult zerqana_CsidProduction_request_id(const zerqana_CsidProduction *credentials)
    ZERQANA_NOEXCEPT;
/* Writes the binary security token into out; errors as
 * zerqana_CsidCompliance_binary_security_token. */
ZERQANA_EXPORT ZERQANA_WARN_UNUSED_RESULT zerqana_Result zerqana_CsidProduction_binary_security_token(
    const zerqana_CsidProduction *credentials, zerqana_WriteBuffer *out) ZERQANA_NOEXCEPT;
/* Writes the secret text into out; the caller should wipe the buffer after use. Errors as
 * zerqana_CsidCompliance_binary_security_token. */
ZERQANA_EXPORT ZERQANA_WARN_UNUSED_RESULT zerqana_Result zerqana_CsidProduction_secret(const zerqana_CsidProduction *credentials,
                                                            zerqana_WriteBuffer *out) ZERQANA_NOEXCEPT;
/* Wipes the secret and releases the credentials; NULL does nothing. */
ZERQANA_EXPORT void zerqana_CsidProduction_destroy(zerqana_CsidProduction *credentials) ZERQANA_NOEXCEPT;

/* ---- Prepared requests -------------------------------------------------------------------
 * url, method, headers_json and body describe the exchange, nothing sorted or merged;
 * decode takes the answer's status and body bytes (NULL is the empty body, no UTF-8 check)
 * and may be called any number of times. */

/* ComplianceRequest: the compliance credential request. */
/* Writes the URL the compliance credential request goes to into out. Errors:
 * ZERQANA_ERROR_INVALID_ARGUMENT "handle must not be null"; ZERQANA_ERROR_INTERNAL "output
 * write failed". */
ZERQANA_EXPORT ZERQANA_WARN_UNUSED_RESULT zerqana_Result zerqana_ComplianceRequest_url(const zerqana_ComplianceRequest *request, zerqana_WriteBuffer *out)
    ZERQANA_NOEXCEPT;
/* Writes the compliance credential request's method ("POST" or "PATCH") into out; errors as zerqana_ComplianceRequest_url. */
ZERQANA_EXPORT ZERQANA_WARN_UNUSED_RESULT zerqana_Result zerqana_ComplianceRequest_method(const zerqana_ComplianceRequest *request, zerqana_WriteBuffer *out)
    ZERQANA_NOEXCEPT;
/* Writes the compliance credential request's headers as a compact JSON array of [name, value] pairs, in sending
 * order, into out (the Authorization header and the one-time password included where the
 * request carries them); errors
 * as zerqana_ComplianceRequest_url. */
ZERQANA_EXPORT ZERQANA_WARN_UNUSED_RESULT zerqana_Result zerqana_ComplianceRequest_headers_json(const zerqana_ComplianceRequest *request,
                                                     zerqana_WriteBuffer *out) ZERQANA_NOEXCEPT;
/* The compliance credential request's body as a new zerqana_Bytes;
 * ZERQANA_ERROR_INVALID_ARGUMENT "handle must not be null". */
ZERQANA_EXPORT ZERQANA_WARN_UNUSED_RESULT zerqana_BytesResult zerqana_ComplianceRequest_body(const zerqana_ComplianceRequest *request) ZERQANA_NOEXCEPT;
/* Frees the compliance credential request; NULL does nothing. */
ZERQANA_EXPORT void zerqana_ComplianceRequest_destroy(zerqana_ComplianceRequest *request) ZERQANA_NOEXCEPT;

/* ProductionRequest: the production credential request or its renewal. */
/* Writes the URL the production credential request goes to into out. Errors:
 * ZERQANA_ERROR_INVALID_ARGUMENT "handle must not be null"; ZERQANA_ERROR_INTERNAL "output
 * write failed". */
ZERQANA_EXPORT ZERQANA_WARN_UNUSED_RESULT zerqana_Result zerqana_ProductionRequest_url(const zerqana_ProductionRequest *request, zerqana_WriteBuffer *out)
    ZERQANA_NOEXCEPT;
/* Writes the production credential request's method ("POST" or "PATCH") into out; errors as zerqana_ProductionRequest_url. */
ZERQANA_EXPORT ZERQANA_WARN_UNUSED_RESULT zerqana_Result zerqana_ProductionRequest_method(const zerqana_ProductionRequest *request, zerqana_WriteBuffer *out)
    ZERQANA_NOEXCEPT;
/* Writes the production credential request's headers as a compact JSON array of [name, value] pairs, in sending
 * order, into out (the Authorization header and the one-time password included where the
 * request carries them); errors
 * as zerqana_ProductionRequest_url. */
ZERQANA_EXPORT ZERQANA_WARN_UNUSED_RESULT zerqana_Result zerqana_ProductionRequest_headers_json(const zerqana_ProductionRequest *request,
                                                     zerqana_WriteBuffer *out) ZERQANA_NOEXCEPT;
/* The production credential request's body as a new zerqana_Bytes;
 * ZERQANA_ERROR_INVALID_ARGUMENT "handle must not be null". */
ZERQANA_EXPORT ZERQANA_WARN_UNUSED_RESULT zerqana_BytesResult zerqana_ProductionRequest_body(const zerqana_ProductionRequest *request) ZERQANA_NOEXCEPT;
/* Frees the production credential request; NULL does nothing. */
ZERQANA_EXPORT void zerqana_ProductionRequest_destroy(zerqana_ProductionRequest *request) ZERQANA_NOEXCEPT;

/* InvoiceRequest: a compliance check, reporting or clearance of a signed invoice. */
/* Writes the URL the invoice submission goes to into out. Errors:
 * ZERQANA_ERROR_INVALID_ARGUMENT "handle must not be null"; ZERQANA_ERROR_INTERNAL "output
 * write failed". */
ZERQANA_EXPORT ZERQANA_WARN_UNUSED_RESULT zerqana_Result zerqana_InvoiceRequest_url(const zerqana_InvoiceRequest *request, zerqana_WriteBuffer *out)
    ZERQANA_NOEXCEPT;
/* Writes the invoice submission's method ("POST" or "PATCH") into out; errors as zerqana_InvoiceRequest_url. */
ZERQANA_EXPORT ZERQANA_WARN_UNUSED_RESULT zerqana_Result zerqana_InvoiceRequest_method(const zerqana_InvoiceRequest *request, zerqana_WriteBuffer *out)
    ZERQANA_NOEXCEPT;
/* Writes the invoice submission's headers as a compact JSON array of [name, value] pairs, in sending
 * order, into out (the Authorization header and the one-time password included where the
 * request carries them); errors
 * as zerqana_InvoiceRequest_url. */
ZERQANA_EXPORT ZERQANA_WARN_UNUSED_RESULT zerqana_Result zerqana_InvoiceRequest_headers_json(const zerqana_InvoiceRequest *request,
                                                     zerqana_WriteBuffer *out) ZERQANA_NOEXCEPT;
/* The invoice submission's body as a new zerqana_Bytes; ZERQANA_ERROR_INVALID_ARGUMENT
 * "handle must not be null". */
ZERQANA_EXPORT ZERQANA_WARN_UNUSED_RESULT zerqana_BytesResult zerqana_InvoiceRequest_body(const zerqana_InvoiceRequest *request) ZERQANA_NOEXCEPT;
/* Frees the invoice submission; NULL does nothing. */
ZERQANA_EXPORT void zerqana_InvoiceRequest_destroy(zerqana_InvoiceRequest *request) ZERQANA_NOEXCEPT;

/* New compliance credentials from the answer, in the request's environment. Errors:
 * ZERQANA_ERROR_INVALID_ARGUMENT "handle must not be null"; ZERQANA_ERROR_PARSE for an
 * error status or a body that does not decode as credentials. */
ZERQANA_EXPORT ZERQANA_WARN_UNUSED_RESULT zerqana_CsidComplianceResult zerqana_ComplianceRequest_decode(
    const zerqana_ComplianceRequest *request, uint16_t status, const uint8_t *body, size_t body_len) ZERQANA_NOEXCEPT;
/* New production credentials from the answer: for a renewal a wrapped answer ({"value":
 * ...}) and status 428 are read like a success, 401 gives ZERQANA_ERROR_UNAUTHORIZED and a
 * 5xx status ZERQANA_ERROR_AUTHORITY_REFUSED. Errors otherwise as
 * zerqana_ComplianceRequest_decode. */
ZERQANA_EXPORT ZERQANA_WARN_UNUSED_RESULT zerqana_CsidProductionResult zerqana_ProductionRequest_decode(
    const zerqana_ProductionRequest *request, uint16_t status, const uint8_t *body, size_t body_len) ZERQANA_NOEXCEPT;
/* A new validation response from a 2xx answer. Errors: ZERQANA_ERROR_INVALID_ARGUMENT
 * "handle must not be null"; ZERQANA_ERROR_UNAUTHORIZED for status 401,
 * ZERQANA_ERROR_AUTHORITY_REFUSED for another status from 100 to 999 outside 2xx (the
 * answer in the error's details); ZERQANA_ERROR_PARSE for a status below 100 or above 999,
 * or a body that does not decode as a validation response. */
ZERQANA_EXPORT ZERQANA_WARN_UNUSED_RESULT zerqana_ValidationResponseResult zerqana_InvoiceRequest_decode(
    const zerqana_InvoiceRequest *request, uint16_t status, const uint8_t *body, size_t body_len) ZERQANA_NOEXCEPT;

/* ---- ValidationResponse ------------------------------------------------------------------ */

/* The HTTP status of the answer the response was read from; absent for NULL. */
ZERQANA_EXPORT zerqana_OptionalU16 zerqana_ValidationResponse_http_status(const zerqana_ValidationResponse *response)
    ZERQANA_NOEXCEPT;
/* ZERQANA_OUTCOME_ACCEPTED, _REJECTED or _UNKNOWN (also for NULL). */
ZERQANA_EXPORT uint8_t zerqana_ValidationResponse_outcome(const zerqana_ValidationResponse *response) ZERQANA_NOEXCEPT;
/* The optional texts of the answer, each a new zerqana_Text or NULL (with success) when
 * absent. Errors: ZERQANA_ERROR_INVALID_ARGUMENT "handle must not be null";
 * ZERQANA_ERROR_INVALID_ARGUMENT "output contains NUL". */
/* "reportingStatus", e.g. "REPORTED". */
ZERQANA_EXPORT ZERQANA_WARN_UNUSED_RESULT zerqana_TextResult zerqana_ValidationResponse_reporting_status(const zerqana_ValidationResponse *response)
    ZERQANA_NOEXCEPT;
/* "clearanceStatus", e.g. "CLEARED". */
ZERQANA_EXPORT ZERQANA_WARN_UNUSED_RESULT zerqana_TextResult zerqana_ValidationResponse_clearance_status(const zerqana_ValidationResponse *response)
    ZERQANA_NOEXCEPT;
/* "qrSellertStatus" (the authority's spelling). */
ZERQANA_EXPORT ZERQANA_WARN_UNUSED_RESULT zerqana_TextResult zerqana_ValidationResponse_qr_seller_status(const zerqana_ValidationResponse *response)
    ZERQANA_NOEXCEPT;
/* "qrBuyertStatus" (the authority's spelling). */
ZERQANA_EXPORT ZERQANA_WARN_UNUSED_RESULT zerqana_TextResult zerqana_ValidationResponse_qr_buyer_status(const zerqana_ValidationResponse *response)
    ZERQANA_NOEXCEPT;
/* "clearedInvoice": the cleared invoice XML in base64, as the authority sent it. */
ZERQANA_EXPORT ZERQANA_WARN_UNUSED_RESULT zerqana_TextResult zerqana_ValidationResponse_cleared_invoice_base64(
    const zerqana_ValidationResponse *response) ZERQANA_NOEXCEPT;
/* The decoded cleared invoice XML; ZERQANA_ERROR_PARSE "Invalid cleared invoice: ..." when
 * it is not base64 of non-empty UTF-8 text without NUL. */
ZERQANA_EXPORT ZERQANA_WARN_UNUSED_RESULT zerqana_TextResult zerqana_ValidationResponse_cleared_invoice_xml(
    const zerqana_ValidationResponse *response) ZERQANA_NOEXCEPT;
/* A new copy of the validation results; ZERQANA_ERROR_INVALID_ARGUMENT "handle must not be
 * null". */
ZERQANA_EXPORT ZERQANA_WARN_UNUSED_RESULT zerqana_ValidationResultsResult zerqana_ValidationResponse_validation_results(
    const zerqana_ValidationResponse *response) ZERQANA_NOEXCEPT;
/* Success when the outcome is accepted; else ZERQANA_ERROR_AUTHORITY_REFUSED "ZATCA
 * response does not confirm acceptance". */
ZERQANA_EXPORT ZERQANA_WARN_UNUSED_RESULT zerqana_Result zerqana_ValidationResponse_ensure_accepted(const zerqana_ValidationResponse *response)
    ZERQANA_NOEXCEPT;
/* Frees the response; NULL does nothing. */
ZERQANA_EXPORT void zerqana_ValidationResponse_destroy(zerqana_ValidationResponse *response) ZERQANA_NOEXCEPT;

/* ---- ValidationResults, ValidationMessage ------------------------------------------------ */

/* The overall status ("PASS", "WARNING", "ERROR") as a new zerqana_Text, NULL when absent;
 * errors as zerqana_ValidationResponse_reporting_status. */
ZERQANA_EXPORT ZERQANA_WARN_UNUSED_RESULT zerqana_TextResult zerqana_ValidationResults_status(const zerqana_ValidationResults *results)
    ZERQANA_NOEXCEPT;
/* The number of info messages (0 for NULL). */
ZERQANA_EXPORT size_t zerqana_ValidationResults_info_len(const zerqana_ValidationResults *results) ZERQANA_NOEXCEPT;
/* The number of warning messages (0 for NULL). */
ZERQANA_EXPORT size_t zerqana_ValidationResults_warning_len(const zerqana_ValidationResults *results) ZERQANA_NOEXCEPT;
/* The number of error messages (0 for NULL). */
ZERQANA_EXPORT size_t zerqana_ValidationResults_error_len(const zerqana_ValidationResults *results) ZERQANA_NOEXCEPT;
/* A new copy of info message `index` (0-based). Errors: ZERQANA_ERROR_INVALID_ARGUMENT
 * "handle must not be null"; ZERQANA_ERROR_INVALID_ARGUMENT "info message index out of
 * range" for an index not below the length. */
ZERQANA_EXPORT ZERQANA_WARN_UNUSED_RESULT zerqana_ValidationMessageResult zerqana_ValidationResults_info_message(
    const zerqana_ValidationResults *results, size_t index) ZERQANA_NOEXCEPT;
/* A new copy of warning message `index`; as the info form ("warning message index out of
 * range"). */
ZERQANA_EXPORT ZERQANA_WARN_UNUSED_RESULT zerqana_ValidationMessageResult zerqana_ValidationResults_warning_message(
    const zerqana_ValidationResults *results, size_t index) ZERQANA_NOEXCEPT;
/* A new copy of error message `index`; as the info form ("error message index out of
 * range"). */
ZERQANA_EXPORT ZERQANA_WARN_UNUSED_RESULT zerqana_ValidationMessageResult zerqana_ValidationResults_error_message(
    const zerqana_ValidationResults *results, size_t index) ZERQANA_NOEXCEPT;
/* Frees the results; NULL does nothing. */
ZERQANA_EXPORT void zerqana_ValidationResults_destroy(zerqana_ValidationResults *results) ZERQANA_NOEXCEPT;

/* The texts of one message, each a new zerqana_Text or NULL (with success) when absent;
 * errors as zerqana_ValidationResponse_reporting_status. */
/* "type", e.g. "INFO", "WARNING", "ERROR". */
ZERQANA_EXPORT ZERQANA_WARN_UNUSED_RESULT zerqana_TextResult zerqana_ValidationMessage_message_type(const zerqana_ValidationMessage *message)
    ZERQANA_NOEXCEPT;
/* "code", e.g. "BR-KSA-08". */
ZERQANA_EXPORT ZERQANA_WARN_UNUSED_RESULT zerqana_TextResult zerqana_ValidationMessage_code(const zerqana_ValidationMessage *message)
    ZERQANA_NOEXCEPT;
/* "category", e.g. "KSA". */
ZERQANA_EXPORT ZERQANA_WARN_UNUSED_RESULT zerqana_TextResult zerqana_ValidationMessage_category(const zerqana_ValidationMessage *message)
    ZERQANA_NOEXCEPT;
/* "message": the authority's explanation. */
ZERQANA_EXPORT ZERQANA_WARN_UNUSED_RESULT zerqana_TextResult zerqana_ValidationMessage_message(const zerqana_ValidationMessage *message)
    ZERQANA_NOEXCEPT;
/* "status", e.g. "PASS". */
ZERQANA_EXPORT ZERQANA_WARN_UNUSED_RESULT zerqana_TextResult zerqana_ValidationMessage_status(const zerqana_ValidationMessage *message)
    ZERQANA_NOEXCEPT;
/* Frees the message; NULL does nothing. */
ZERQANA_EXPORT void zerqana_ValidationMessage_destroy(zerqana_ValidationMessage *message) ZERQANA_NOEXCEPT;

#ifdef __cplusplus
}
#endif

#endif /* ZERQANA_API_H */
