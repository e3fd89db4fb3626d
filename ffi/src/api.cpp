// C classes of the API client: ZatcaClient, credentials, prepared requests and answers.
#include "zerqana/api.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "api/blocking.h"
#include "api/client.h"
#include "api/limits.h"
#include "api/prepared.h"
#include "api/records.h"
#include "api/response.h"
#include "common.h"
#include "crypto.h"
#include "crypto/base64.h"
#include "crypto/secure.h"
#include "invoice/invoice_type.h"
#include "signing.h"

// Handle for the core client, held by value under the member `client` rather than `value`, so
// `wrap` cannot build it; zerqana_ZatcaClient_create makes it directly and
// zerqana_ZatcaClient_destroy deletes it.
struct zerqana_ZatcaClient {
  zerqana::api::ZatcaClient client;
};
// Compliance credentials handle. It is built by the CsidCompliance create function, by
// ComplianceRequest_decode, or by the blocking post_csr_for_ccsid, and the caller frees it with
// CsidCompliance_destroy.
struct zerqana_CsidCompliance {
  zerqana::api::ComplianceCredentials value;
};
// Production credentials handle. It comes from the CsidProduction create function, from
// ProductionRequest_decode, or from the blocking post_ccsid_for_pcsid and renew_csid calls.
struct zerqana_CsidProduction {
  zerqana::api::ProductionCredentials value;
};
// A prepared compliance request that has not been sent. Its url, method, headers and body are read
// out, and the gateway's answer goes back through ComplianceRequest_decode.
struct zerqana_ComplianceRequest {
  zerqana::api::ComplianceRequest value;
};
// A prepared request for production credentials, from either prepare_post_ccsid_for_pcsid or
// prepare_renew_csid; both are decoded into a CsidProduction.
struct zerqana_ProductionRequest {
  zerqana::api::ProductionRequest value;
};
// A prepared invoice submission (compliance check, reporting or clearance); decoding its answer
// gives a ValidationResponse.
struct zerqana_InvoiceRequest {
  zerqana::api::InvoiceRequest value;
};
// The gateway's verdict on one invoice, read through the ValidationResponse accessors below.
struct zerqana_ValidationResponse {
  zerqana::api::ValidationResponse value;
};
// Holds its own copy of a response's validation results, so it stays valid after the response
// handle is destroyed.
struct zerqana_ValidationResults {
  zerqana::api::ValidationResults value;
};
// Holds its own copy of one message, taken by message_at, so it does not depend on the results
// handle it came from.
struct zerqana_ValidationMessage {
  zerqana::api::ValidationMessage value;
};

// The limits the public header names are the core's.
static_assert(ZERQANA_API_MAX_ANSWER_BYTES == zerqana::api::kMaxAnswerBytes);
static_assert(ZERQANA_API_MAX_VALIDATION_MESSAGES == zerqana::api::kMaxValidationMessages);
static_assert(ZERQANA_API_MAX_ANSWER_JSON_VALUES == zerqana::api::kMaxAnswerJsonValues);
// Comparing `.count()` ties the header's number to the unit of the core's duration, so a change of
// that unit fails the build until the header follows.
static_assert(ZERQANA_API_CONNECT_TIMEOUT_MS == zerqana::api::kConnectTimeout.count());
static_assert(ZERQANA_API_KEEPALIVE_IDLE_SECONDS == zerqana::api::kKeepAliveIdle.count());
static_assert(ZERQANA_API_KEEPALIVE_INTERVAL_SECONDS == zerqana::api::kKeepAliveInterval.count());
static_assert(ZERQANA_API_KEEPALIVE_PROBES == zerqana::api::kKeepAliveProbes);
static_assert(ZERQANA_API_LOW_SPEED_BYTES_PER_SECOND == zerqana::api::kLowSpeedBytesPerSecond);
static_assert(ZERQANA_API_LOW_SPEED_TIME_MS == zerqana::api::kLowSpeedTime.count());

namespace zerqana::ffi::api {
namespace {

using common::Checked;
using common::Status;
using namespace zerqana::api;

// Refusal for a text that would go out as a zerqana_Text with an embedded NUL, which a C reader
// would cut short. optional_text_result and cleared_invoice_xml both use it.
constexpr std::string_view kOutputHasNul = "output contains NUL";
constexpr std::string_view kSignedInvoiceConsumed = "signed invoice has been consumed";

// Turns a core Result into a new heap handle T. The value type must match T's `value` member
// exactly, because it is spelled as `decltype(T::value)`. E is deduced, and any error becomes a
// core error through common::core_error.
template <class T, class E>
Checked<std::unique_ptr<T>> wrap(Result<decltype(T::value), E> r) {
  if (!r) return Err(common::core_error(std::move(r).error()));
  return std::make_unique<T>(T{std::move(r).value()});
}

// A blocking call's result: a core error or a worker failure (code 9).
template <class T, class V>
Checked<std::unique_ptr<T>> wrap_blocking(Result<V, BlockingError> r) {
  // BlockingError is a variant: a WorkerFailure turns into an internal-failure error that carries
  // the worker's message, and the other alternative is taken as a ZatcaError and passed on as a
  // core error.
  if (r) return std::make_unique<T>(T{std::move(r).value()});
  BlockingError error = std::move(r).error();
  if (auto* worker = std::get_if<WorkerFailure>(&error)) {
    return Err(common::local_error(common::kInternalFailure, worker->message));
  }
  return Err(common::core_error(std::get<ZatcaError>(std::move(error))));
}

// Gives one of three outcomes: an error (NULL handle, or a text with NUL), a success without a
// text when the field is absent (an empty unique_ptr), or a success holding a new zerqana_Text
// built from the field.
template <class H, class Get>
zerqana_TextResult optional_text_result(const H* handle, Get&& get) noexcept {
  return common::frame<zerqana_TextResult>([&]() -> Checked<std::unique_ptr<zerqana_Text>> {
    ZQ_TRY(common::require(handle));
    const std::optional<std::string>& value = get(*handle);
    if (!value) return std::unique_ptr<zerqana_Text>();
    if (value->find('\0') != std::string::npos) return common::fail(common::kInvalidArgument, kOutputHasNul);
    return std::make_unique<zerqana_Text>(zerqana_Text{*value});
  });
}

// Writes the text that `get` picks into the caller's buffer through common::frame_write. A NULL
// handle is refused before `get` runs, so `get` may dereference freely.
template <class H, class Get>
zerqana_Result write_text(const H* handle, zerqana_WriteBuffer* out, Get&& get) noexcept {
  return common::frame_write(out, [&](zerqana_WriteBuffer& buffer) -> Status {
    ZQ_TRY(common::require(handle));
    return common::write(get(*handle), buffer);
  });
}

// What the API sends of a signed invoice, borrowed from it (it is read, never used up);
// the refusal of one that into_xml has used up.
Checked<InvoiceSubmission> submission_of(const zerqana_SignedInvoice& signed_invoice) {
  if (!signed_invoice.invoice) return common::fail(common::kInvalidArgument, kSignedInvoiceConsumed);
  const sign::SignedInvoice& s = *signed_invoice.invoice;
  const invoice::InvoiceData& data = s.invoice().data();
  // The flag is true only for a standard sub-type; a simplified invoice, or any other sub-type,
  // gives false.
  return InvoiceSubmission{data.uuid, s.properties().invoice_hash, s.xml(),
                           data.invoice_type.sub_type() == invoice::InvoiceSubType::Standard};
}

// The view points into `text`. The callers pass `args.language` or `lang`, which stay alive until
// their call returns, so the view must not be kept beyond that.
std::optional<std::string_view> view_of(const std::optional<std::string>& text) {
  return text ? std::optional<std::string_view>(*text) : std::nullopt;
}

// The checked arguments of reporting and clearance: handles, then the signed invoice's
// state, then the language text.
struct ProductionSubmission {
  // Filled from the signed invoice by submission_of, after its consumed check.
  InvoiceSubmission invoice;
  // Owned here, so view_of can lend it to the core call for as long as the submission lives.
  std::optional<std::string> language;
};

// Each ZQ_TRY returns at the first failure. With both a NULL credentials handle and a consumed
// invoice, the caller is told only about the NULL handle.
Checked<ProductionSubmission> production_submission(const zerqana_ZatcaClient* client,
                                                    const zerqana_SignedInvoice* signed_invoice,
                                                    const zerqana_CsidProduction* credentials,
                                                    zerqana_OptionalText language) {
  ZQ_TRY(common::require(client));
  ZQ_TRY(common::require(signed_invoice));
  ZQ_TRY(common::require(credentials));
  ZQ_ASSIGN_OR_RETURN(InvoiceSubmission invoice, submission_of(*signed_invoice));
  ZQ_ASSIGN_OR_RETURN(std::optional<std::string> lang, common::optional_text(language));
  return ProductionSubmission{invoice, std::move(lang)};
}

// Reporting and clearance differ only in the operation; both check their arguments alike.
using PrepareSubmission = Result<InvoiceRequest, ZatcaError> (ZatcaClient::*)(
    const InvoiceSubmission&, const ProductionCredentials&, bool, std::optional<std::string_view>) const;
using RunSubmission = Result<ValidationResponse, ZatcaError> (*)(const ZatcaClient&, const InvoiceSubmission&,
                                                                 const ProductionCredentials&, bool,
                                                                 std::optional<std::string_view>);

// Builds a reporting or clearance request without sending it. `prepare` is a member-function
// pointer called on the wrapped core client; clearance_status and the language are passed through
// unchanged.
zerqana_InvoiceRequestResult prepare_production(const zerqana_ZatcaClient* client,
                                                const zerqana_SignedInvoice* invoice,
                                                const zerqana_CsidProduction* credentials, bool clearance_status,
                                                zerqana_OptionalText language, PrepareSubmission prepare) noexcept {
  return common::frame<zerqana_InvoiceRequestResult>([&]() -> Checked<std::unique_ptr<zerqana_InvoiceRequest>> {
    ZQ_ASSIGN_OR_RETURN(ProductionSubmission args, production_submission(client, invoice, credentials, language));
    return wrap<zerqana_InvoiceRequest>(
        (client->client.*prepare)(args.invoice, credentials->value, clearance_status, view_of(args.language)));
  });
}

// Blocking counterpart of prepare_production: it runs `operation` through run_blocking. The inner
// lambda captures args, credentials and the flag by reference, so they must outlive the work
// run_blocking does; a worker failure comes back as an internal failure through wrap_blocking.
zerqana_ValidationResponseResult run_production(const zerqana_ZatcaClient* client,
                                                const zerqana_SignedInvoice* invoice,
                                                const zerqana_CsidProduction* credentials, bool clearance_status,
                                                zerqana_OptionalText language, RunSubmission operation) noexcept {
  return common::frame<zerqana_ValidationResponseResult>(
      [&]() -> Checked<std::unique_ptr<zerqana_ValidationResponse>> {
        ZQ_ASSIGN_OR_RETURN(ProductionSubmission args, production_submission(client, invoice, credentials, language));
        return wrap_blocking<zerqana_ValidationResponse>(run_blocking<ValidationResponse>([&] {
          return operation(client->client, args.invoice, credentials->value, clearance_status,
                           view_of(args.language));
        }));
      });
}

// The base64 of the request's PEM text, or the refusal of a request that has none.
Checked<std::string> csr_base64(const zerqana_Csr& csr) {
  // The whole PEM text, header and footer lines included, is base64-encoded once more, so the
  // request carries the base64 of the PEM and not the DER.
  auto pem = csr.csr.to_pem();
  // A request that cannot give its PEM is reported as a core error, built from the PEM error's
  // text by csr_text_error.
  if (!pem) return Err(common::core_error(csr_text_error(Error(pem.error()).to_string())));
  return zerqana::crypto::base64_encode(*pem);
}

// Checks in a fixed order: environment byte, request id, token, then secret; the first failure is
// the one reported. The environment must map through config::environment_from_u8, and any other
// byte gets kInvalidEnvironmentMessage.
template <class T>
Checked<std::unique_ptr<T>> create_credentials(std::uint8_t environment, const char* token, std::size_t token_len,
                                               const char* secret, std::size_t secret_len,
                                               zerqana_OptionalText request_id) {
  const std::optional<config::Environment> env = config::environment_from_u8(environment);
  if (!env) return common::fail(common::kInvalidArgument, config::kInvalidEnvironmentMessage);
  ZQ_ASSIGN_OR_RETURN(std::optional<std::string> id, common::optional_text(request_id));
  ZQ_ASSIGN_OR_RETURN(std::string_view token_text, common::text_view(token, token_len));
  ZQ_ASSIGN_OR_RETURN(std::string_view secret_text, common::text_view(secret, secret_len));
  auto out = std::make_unique<T>();
  // The token is copied into a plain std::string, while the secret goes into SecretText, which
  // keeps it apart from ordinary texts.
  out->value.binary_security_token = std::string(token_text);
  out->value.secret = SecretText(secret_text);
  out->value.request_id = std::move(id);
  out->value.env = *env;
  return out;
}

// ---- Prepared requests ------------------------------------------------------------------

template <class R>
zerqana_Result request_url(const R* r, zerqana_WriteBuffer* out) noexcept {
  // The lambda returns a reference, so the URL is written from the request's own storage with no
  // copy in between.
  return write_text(r, out, [](const R& x) -> const std::string& { return x.value.request.url(); });
}
template <class R>
zerqana_Result request_method(const R* r, zerqana_WriteBuffer* out) noexcept {
  return write_text(r, out, [](const R& x) -> const std::string& { return x.value.request.method(); });
}
// JSON that wipes every buffer it lets go of, growth included: its strings' texts, the text it
// is written to, and the nodes that hold a short string in place. The headers hold the
// one-time password and the Authorization value.
using WipingString = std::basic_string<char, std::char_traits<char>, zerqana::crypto::WipingAllocator<char>>;
using WipingJson = nlohmann::basic_json<std::map, std::vector, WipingString, bool, std::int64_t, std::uint64_t,
                                        double, zerqana::crypto::WipingAllocator>;

// Writes the headers as a JSON array of [name, value] pairs, in the request's order. For example,
// one header A with value b gives [["A","b"]]. Each value is read through its view(), so the
// secret it may hold passes only through wiping buffers.
template <class R>
zerqana_Result request_headers_json(const R* r, zerqana_WriteBuffer* out) noexcept {
  return common::frame_write(out, [&](zerqana_WriteBuffer& buffer) -> Status {
    ZQ_TRY(common::require(r));
    WipingJson pairs = WipingJson::array();
    for (const RequestHeader& h : r->value.request.headers()) {
      const std::string_view value = h.value.view();
      pairs.push_back(WipingJson::array({WipingString(h.name.begin(), h.name.end()),
                                         WipingString(value.begin(), value.end())}));
    }
    WipingString text;
    try {
      // nlohmann's dump throws a type_error on text that is not valid UTF-8. It is caught here and
      // turned into an internal failure instead of leaving the noexcept function.
      text = pairs.dump();
    } catch (const nlohmann::json::exception& e) {
      return common::fail(common::kInternalFailure, e.what());
    }
    // The write happens while `text` is still alive; when it goes out of scope its wiping
    // allocator clears the dumped copy.
    return common::write(std::string_view(text.data(), text.size()), buffer);
  });
}
// Copies the body into a new byte object owned by the caller; an empty body gives an empty one.
template <class R>
zerqana_BytesResult request_body(const R* r) noexcept {
  return common::frame<zerqana_BytesResult>([&]() -> Checked<std::unique_ptr<zerqana_Bytes>> {
    ZQ_TRY(common::require(r));
    const std::string& body = r->value.request.body();
    return std::make_unique<zerqana_Bytes>(zerqana_Bytes{std::vector<std::uint8_t>(body.begin(), body.end())});
  });
}

// Shows the caller's bytes as characters, with no copy, after passing them through common::bytes.
std::string_view body_view(const std::uint8_t* body, std::size_t len) {
  auto bytes = common::bytes(body, len);
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// The gateway's answer (status, body) to a prepared request, decoded into a new object of
// the C class Out.
template <class R, class Out, class Request>
R request_decode(const Request* request, std::uint16_t status, const std::uint8_t* body, std::size_t len) noexcept {
  // Decodes against the request the answer belongs to: `request->value` is passed alongside status
  // and body, so the prepared request's type decides both the decoding and the handle that
  // results.
  return common::frame<R>([&]() -> Checked<std::unique_ptr<Out>> {
    ZQ_TRY(common::require(request));
    return wrap<Out>(zerqana::api::decode(request->value, status, body_view(body, len)));
  });
}

// `get` answers a pointer, or nullptr when there is no message at the index; nullptr becomes
// kInvalidArgument carrying `out_of_range`. A found message is copied, so the new handle is
// independent of `results`.
template <class Get>
zerqana_ValidationMessageResult message_at(const zerqana_ValidationResults* results, std::size_t index,
                                           std::string_view out_of_range, Get&& get) noexcept {
  return common::frame<zerqana_ValidationMessageResult>(
      [&]() -> Checked<std::unique_ptr<zerqana_ValidationMessage>> {
        ZQ_TRY(common::require(results));
        const ValidationMessage* m = get(results->value, index);
        if (m == nullptr) return common::fail(common::kInvalidArgument, out_of_range);
        return std::make_unique<zerqana_ValidationMessage>(zerqana_ValidationMessage{*m});
      });
}

// Strict bound: with two messages, index 1 gives the second and index 2 gives nullptr.
const ValidationMessage* list_at(const std::vector<ValidationMessage>& list, std::size_t index) {
  return index < list.size() ? &list[index] : nullptr;
}

}  // namespace
}  // namespace zerqana::ffi::api

using namespace zerqana;
using namespace zerqana::ffi;
using namespace zerqana::ffi::api;

// ---- ZatcaClient --------------------------------------------------------------------------

ZERQANA_EXPORT zerqana_ZatcaClientResult zerqana_ZatcaClient_create(const zerqana_Config* config) noexcept {
  // A NULL config is refused. Only config->environment is used here, and the core's create may
  // still refuse, which comes back as a core error.
  return common::frame<zerqana_ZatcaClientResult>([&]() -> common::Checked<std::unique_ptr<zerqana_ZatcaClient>> {
    ZQ_TRY(common::require(config));
    auto client = zerqana::api::ZatcaClient::create(config->environment);
    if (!client) return Err(common::core_error(std::move(client).error()));
    return std::make_unique<zerqana_ZatcaClient>(zerqana_ZatcaClient{std::move(client).value()});
  });
}

// Deleting NULL does nothing, so destroy accepts a NULL handle.
ZERQANA_EXPORT void zerqana_ZatcaClient_destroy(zerqana_ZatcaClient* client) noexcept {
  const NoCancel no_cancel;  // closing the kept connections reaches cancellation points
  delete client;
}

// First half of a two-step exchange: the caller sends this prepared request itself, then hands the
// gateway's status and body to zerqana_ComplianceRequest_decode to get the compliance credentials.
ZERQANA_EXPORT zerqana_ComplianceRequestResult zerqana_ZatcaClient_prepare_post_csr_for_ccsid(
    const zerqana_ZatcaClient* client, const zerqana_Csr* csr, const char* otp, size_t otp_len) noexcept {
  return common::frame<zerqana_ComplianceRequestResult>(
      [&]() -> common::Checked<std::unique_ptr<zerqana_ComplianceRequest>> {
        ZQ_TRY(common::require(client));
        ZQ_TRY(common::require(csr));
        // The one-time password is checked before the request is turned into base64, so a bad
        // password is reported without any PEM work.
        ZQ_ASSIGN_OR_RETURN(std::string_view password, common::text_view(otp, otp_len));
        ZQ_ASSIGN_OR_RETURN(std::string csr_text, csr_base64(*csr));
        return wrap<zerqana_ComplianceRequest>(client->client.prepare_post_csr_for_ccsid(csr_text, password));
      });
}

// Asks for production credentials with the compliance credentials alone. The answer is decoded by
// zerqana_ProductionRequest_decode.
ZERQANA_EXPORT zerqana_ProductionRequestResult zerqana_ZatcaClient_prepare_post_ccsid_for_pcsid(
    const zerqana_ZatcaClient* client, const zerqana_CsidCompliance* credentials) noexcept {
  return common::frame<zerqana_ProductionRequestResult>(
      [&]() -> common::Checked<std::unique_ptr<zerqana_ProductionRequest>> {
        ZQ_TRY(common::require(client));
        ZQ_TRY(common::require(credentials));
        return wrap<zerqana_ProductionRequest>(client->client.prepare_post_ccsid_for_pcsid(credentials->value));
      });
}

// Renewal needs the current production credentials, a new signing request and a one-time password.
// The language goes to the core as an owned optional string, not as a view.
ZERQANA_EXPORT zerqana_ProductionRequestResult zerqana_ZatcaClient_prepare_renew_csid(
    const zerqana_ZatcaClient* client, const zerqana_CsidProduction* credentials, const zerqana_Csr* csr,
    const char* otp, size_t otp_len, zerqana_OptionalText language) noexcept {
  return common::frame<zerqana_ProductionRequestResult>(
      [&]() -> common::Checked<std::unique_ptr<zerqana_ProductionRequest>> {
        ZQ_TRY(common::require(client));
        ZQ_TRY(common::require(credentials));
        ZQ_TRY(common::require(csr));
        ZQ_ASSIGN_OR_RETURN(std::string_view password, common::text_view(otp, otp_len));
        ZQ_ASSIGN_OR_RETURN(std::optional<std::string> lang, common::optional_text(language));
        ZQ_ASSIGN_OR_RETURN(std::string csr_text, csr_base64(*csr));
        return wrap<zerqana_ProductionRequest>(
            client->client.prepare_renew_csid(credentials->value, csr_text, password, lang));
      });
}

// Blocking counterpart of prepare_post_csr_for_ccsid: it sends and decodes in one call through
// run_blocking, and returns the compliance credentials or an error.
ZERQANA_EXPORT zerqana_CsidComplianceResult zerqana_ZatcaClient_post_csr_for_ccsid(const zerqana_ZatcaClient* client,
                                                                                   const zerqana_Csr* csr,
                                                                                   const char* otp,
                                                                                   size_t otp_len) noexcept {
  return common::frame<zerqana_CsidComplianceResult>(
      [&]() -> common::Checked<std::unique_ptr<zerqana_CsidCompliance>> {
        ZQ_TRY(common::require(client));
        ZQ_TRY(common::require(csr));
        ZQ_ASSIGN_OR_RETURN(std::string_view password, common::text_view(otp, otp_len));
        ZQ_ASSIGN_OR_RETURN(std::string csr_text, csr_base64(*csr));
        return wrap_blocking<zerqana_CsidCompliance>(run_blocking<ComplianceCredentials>(
            [&] { return post_csr_for_ccsid(client->client, csr_text, password); }));
      });
}

// Blocking exchange of compliance credentials for production credentials. A failed worker comes
// back as an internal failure, and anything else as the core's error.
ZERQANA_EXPORT zerqana_CsidProductionResult zerqana_ZatcaClient_post_ccsid_for_pcsid(
    const zerqana_ZatcaClient* client, const zerqana_CsidCompliance* credentials) noexcept {
  return common::frame<zerqana_CsidProductionResult>(
      [&]() -> common::Checked<std::unique_ptr<zerqana_CsidProduction>> {
        ZQ_TRY(common::require(client));
        ZQ_TRY(common::require(credentials));
        return wrap_blocking<zerqana_CsidProduction>(run_blocking<ProductionCredentials>(
            [&] { return post_ccsid_for_pcsid(client->client, credentials->value); }));
      });
}

// Blocking renewal. It checks its arguments in the same order as prepare_renew_csid, but hands the
// language to the core as a view of `lang`.
ZERQANA_EXPORT zerqana_CsidProductionResult zerqana_ZatcaClient_renew_csid(
    const zerqana_ZatcaClient* client, const zerqana_CsidProduction* credentials, const zerqana_Csr* csr,
    const char* otp, size_t otp_len, zerqana_OptionalText language) noexcept {
  return common::frame<zerqana_CsidProductionResult>(
      [&]() -> common::Checked<std::unique_ptr<zerqana_CsidProduction>> {
        ZQ_TRY(common::require(client));
        ZQ_TRY(common::require(credentials));
        ZQ_TRY(common::require(csr));
        ZQ_ASSIGN_OR_RETURN(std::string_view password, common::text_view(otp, otp_len));
        ZQ_ASSIGN_OR_RETURN(std::optional<std::string> lang, common::optional_text(language));
        ZQ_ASSIGN_OR_RETURN(std::string csr_text, csr_base64(*csr));
        return wrap_blocking<zerqana_CsidProduction>(run_blocking<ProductionCredentials>([&] {
          return renew_csid(client->client, credentials->value, csr_text, password, view_of(lang));
        }));
      });
}

// ---- Invoice submissions ----------------------------------------------------------------

ZERQANA_EXPORT zerqana_InvoiceRequestResult zerqana_ZatcaClient_prepare_check_invoice_compliance(
    const zerqana_ZatcaClient* client, const zerqana_SignedInvoice* invoice,
    const zerqana_CsidCompliance* credentials) noexcept {
  // A compliance check uses compliance credentials and takes no clearance flag or language, unlike
  // reporting and clearance.
  return common::frame<zerqana_InvoiceRequestResult>([&]() -> Checked<std::unique_ptr<zerqana_InvoiceRequest>> {
    ZQ_TRY(common::require(client));
    ZQ_TRY(common::require(invoice));
    ZQ_TRY(common::require(credentials));
    ZQ_ASSIGN_OR_RETURN(InvoiceSubmission submission, submission_of(*invoice));
    return wrap<zerqana_InvoiceRequest>(
        client->client.prepare_check_invoice_compliance(submission, credentials->value));
  });
}

ZERQANA_EXPORT zerqana_InvoiceRequestResult zerqana_ZatcaClient_prepare_report_simplified_invoice(
    const zerqana_ZatcaClient* client, const zerqana_SignedInvoice* invoice, const zerqana_CsidProduction* credentials,
    bool clearance_status, zerqana_OptionalText language) noexcept {
  // Differs from the clearance preparation only in the member pointer it passes.
  return prepare_production(client, invoice, credentials, clearance_status, language,
                            &ZatcaClient::prepare_report_simplified_invoice);
}

ZERQANA_EXPORT zerqana_InvoiceRequestResult zerqana_ZatcaClient_prepare_clear_standard_invoice(
    const zerqana_ZatcaClient* client, const zerqana_SignedInvoice* invoice, const zerqana_CsidProduction* credentials,
    bool clearance_status, zerqana_OptionalText language) noexcept {
  return prepare_production(client, invoice, credentials, clearance_status, language,
                            &ZatcaClient::prepare_clear_standard_invoice);
}

ZERQANA_EXPORT zerqana_ValidationResponseResult zerqana_ZatcaClient_check_invoice_compliance(
    const zerqana_ZatcaClient* client, const zerqana_SignedInvoice* invoice,
    const zerqana_CsidCompliance* credentials) noexcept {
  // Blocking compliance check. The signed invoice is read through submission_of and not used up,
  // so it can be submitted again afterwards.
  return common::frame<zerqana_ValidationResponseResult>(
      [&]() -> Checked<std::unique_ptr<zerqana_ValidationResponse>> {
        ZQ_TRY(common::require(client));
        ZQ_TRY(common::require(invoice));
        ZQ_TRY(common::require(credentials));
        ZQ_ASSIGN_OR_RETURN(InvoiceSubmission submission, submission_of(*invoice));
        return wrap_blocking<zerqana_ValidationResponse>(run_blocking<ValidationResponse>(
            [&] { return check_invoice_compliance(client->client, submission, credentials->value); }));
      });
}

ZERQANA_EXPORT zerqana_ValidationResponseResult zerqana_ZatcaClient_report_simplified_invoice(
    const zerqana_ZatcaClient* client, const zerqana_SignedInvoice* invoice, const zerqana_CsidProduction* credentials,
    bool clearance_status, zerqana_OptionalText language) noexcept {
  // Sends the invoice for reporting and waits for the verdict; the argument checks are those of
  // production_submission.
  return run_production(client, invoice, credentials, clearance_status, language, &report_simplified_invoice);
}

ZERQANA_EXPORT zerqana_ValidationResponseResult zerqana_ZatcaClient_clear_standard_invoice(
    const zerqana_ZatcaClient* client, const zerqana_SignedInvoice* invoice, const zerqana_CsidProduction* credentials,
    bool clearance_status, zerqana_OptionalText language) noexcept {
  // Same as reporting, except for the operation: clear_standard_invoice.
  return run_production(client, invoice, credentials, clearance_status, language, &clear_standard_invoice);
}

// ---- Credentials --------------------------------------------------------------------------

#define ZQ_CREDENTIALS_CLASS(CLASS)                                                                             \
  ZERQANA_EXPORT zerqana_##CLASS##Result zerqana_##CLASS##_create(                                              \
      uint8_t environment, const char* token, size_t token_len, const char* secret, size_t secret_len,          \
      zerqana_OptionalText request_id) noexcept {                                                               \
    return common::frame<zerqana_##CLASS##Result>([&] {                                                         \
      return create_credentials<zerqana_##CLASS>(environment, token, token_len, secret, secret_len, request_id); \
    });                                                                                                         \
  }                                                                                                             \
  ZERQANA_EXPORT uint8_t zerqana_##CLASS##_env(const zerqana_##CLASS* c) noexcept {                             \
    return c == nullptr ? 0 : static_cast<uint8_t>(c->value.env);                                               \
  }                                                                                                             \
  ZERQANA_EXPORT zerqana_TextResult zerqana_##CLASS##_request_id(const zerqana_##CLASS* c) noexcept {           \
    return optional_text_result(c, [](const zerqana_##CLASS& x) -> const auto& { return x.value.request_id; }); \
  }                                                                                                             \
  ZERQANA_EXPORT zerqana_Result zerqana_##CLASS##_binary_security_token(const zerqana_##CLASS* c,               \
                                                                        zerqana_WriteBuffer* out) noexcept {    \
    return write_text(c, out, [](const zerqana_##CLASS& x) -> std::string_view {                                \
      return x.value.binary_security_token;                                                                     \
    });                                                                                                         \
  }                                                                                                             \
  ZERQANA_EXPORT zerqana_Result zerqana_##CLASS##_secret(const zerqana_##CLASS* c,                              \
                                                         zerqana_WriteBuffer* out) noexcept {                   \
    return write_text(c, out, [](const zerqana_##CLASS& x) { return x.value.secret.view(); });                  \
  }                                                                                                             \
  ZERQANA_EXPORT void zerqana_##CLASS##_destroy(zerqana_##CLASS* c) noexcept { delete c; }

// Each expansion defines create, env, request_id, binary_security_token, secret and destroy for
// one credentials class. env answers 0 for a NULL handle instead of an error, and secret writes
// the secret in clear into the caller's buffer.
ZQ_CREDENTIALS_CLASS(CsidCompliance)
ZQ_CREDENTIALS_CLASS(CsidProduction)

// ---- Prepared requests --------------------------------------------------------------------

#define ZQ_REQUEST_CLASS(CLASS)                                                                          \
  ZERQANA_EXPORT zerqana_Result zerqana_##CLASS##_url(const zerqana_##CLASS* r, zerqana_WriteBuffer* out) \
      noexcept {                                                                                         \
    return request_url(r, out);                                                                          \
  }                                                                                                      \
  ZERQANA_EXPORT zerqana_Result zerqana_##CLASS##_method(const zerqana_##CLASS* r,                       \
                                                         zerqana_WriteBuffer* out) noexcept {            \
    return request_method(r, out);                                                                       \
  }                                                                                                      \
  ZERQANA_EXPORT zerqana_Result zerqana_##CLASS##_headers_json(const zerqana_##CLASS* r,                 \
                                                               zerqana_WriteBuffer* out) noexcept {      \
    return request_headers_json(r, out);                                                                 \
  }                                                                                                      \
  ZERQANA_EXPORT zerqana_BytesResult zerqana_##CLASS##_body(const zerqana_##CLASS* r) noexcept {         \
    return request_body(r);                                                                              \
  }                                                                                                      \
  ZERQANA_EXPORT void zerqana_##CLASS##_destroy(zerqana_##CLASS* r) noexcept { delete r; }

ZQ_REQUEST_CLASS(ComplianceRequest)
ZQ_REQUEST_CLASS(ProductionRequest)
ZQ_REQUEST_CLASS(InvoiceRequest)

ZERQANA_EXPORT zerqana_CsidComplianceResult zerqana_ComplianceRequest_decode(const zerqana_ComplianceRequest* request,
                                                                             uint16_t status, const uint8_t* body,
                                                                             size_t body_len) noexcept {
  // Turns the gateway's answer to a compliance request into compliance credentials, or the core's
  // error.
  return request_decode<zerqana_CsidComplianceResult, zerqana_CsidCompliance>(request, status, body, body_len);
}

ZERQANA_EXPORT zerqana_CsidProductionResult zerqana_ProductionRequest_decode(const zerqana_ProductionRequest* request,
                                                                             uint16_t status, const uint8_t* body,
                                                                             size_t body_len) noexcept {
  // Serves both kinds of ProductionRequest, the first issue and the renewal; both decode into
  // production credentials.
  return request_decode<zerqana_CsidProductionResult, zerqana_CsidProduction>(request, status, body, body_len);
}

ZERQANA_EXPORT zerqana_ValidationResponseResult zerqana_InvoiceRequest_decode(const zerqana_InvoiceRequest* request,
                                                                              uint16_t status, const uint8_t* body,
                                                                              size_t body_len) noexcept {
  // Decodes an invoice submission's answer into a validation response, whichever of the three
  // operations prepared it.
  return request_decode<zerqana_ValidationResponseResult, zerqana_ValidationResponse>(request, status, body, body_len);
}

// ---- ValidationResponse -------------------------------------------------------------------

ZERQANA_EXPORT zerqana_OptionalU16 zerqana_ValidationResponse_http_status(
    const zerqana_ValidationResponse* response) noexcept {
  // A NULL handle and an absent status give the same {0, false}. A present status is always
  // flagged true, so a status of 0 can still be told apart from none.
  if (response == nullptr || !response->value.http_status) return zerqana_OptionalU16{0, false};
  return zerqana_OptionalU16{*response->value.http_status, true};
}

ZERQANA_EXPORT uint8_t zerqana_ValidationResponse_outcome(const zerqana_ValidationResponse* response) noexcept {
  // ZERQANA_OUTCOME_UNKNOWN serves both as the answer for a NULL handle and as the fallback handed
  // to frame_or.
  return common::frame_or<uint8_t>(ZERQANA_OUTCOME_UNKNOWN, [&]() -> uint8_t {
    if (response == nullptr) return ZERQANA_OUTCOME_UNKNOWN;
    return static_cast<uint8_t>(zerqana::api::outcome(response->value));
  });
}

// Each expansion reads one optional text field: an absent field gives a success without text, and
// a field containing NUL is refused.
#define ZQ_RESPONSE_TEXT(NAME, FIELD)                                                                    \
  ZERQANA_EXPORT zerqana_TextResult zerqana_ValidationResponse_##NAME(                                   \
      const zerqana_ValidationResponse* response) noexcept {                                             \
    return optional_text_result(response,                                                                \
                                [](const zerqana_ValidationResponse& r) -> const auto& { return r.value.FIELD; }); \
  }
// cleared_invoice_base64 gives the cleared_invoice field as received, whereas cleared_invoice_xml
// below decodes it.
ZQ_RESPONSE_TEXT(reporting_status, reporting_status)
ZQ_RESPONSE_TEXT(clearance_status, clearance_status)
ZQ_RESPONSE_TEXT(qr_seller_status, qr_seller_status)
ZQ_RESPONSE_TEXT(qr_buyer_status, qr_buyer_status)
ZQ_RESPONSE_TEXT(cleared_invoice_base64, cleared_invoice)

ZERQANA_EXPORT zerqana_TextResult zerqana_ValidationResponse_cleared_invoice_xml(
    const zerqana_ValidationResponse* response) noexcept {
  // Three outcomes: the core's decoding error, a success without text when the response carries no
  // cleared invoice, or the decoded XML moved into a new text.
  return common::frame<zerqana_TextResult>([&]() -> Checked<std::unique_ptr<zerqana_Text>> {
    ZQ_TRY(common::require(response));
    auto xml = zerqana::api::cleared_invoice_xml(response->value);
    if (!xml) return Err(common::core_error(std::move(xml).error()));
    if (!*xml) return std::unique_ptr<zerqana_Text>();
    // Decoding refuses NUL already; the check stays with the other optional texts.
    if ((*xml)->find('\0') != std::string::npos) return common::fail(common::kInvalidArgument, kOutputHasNul);
    return std::make_unique<zerqana_Text>(zerqana_Text{std::move(**xml)});
  });
}

ZERQANA_EXPORT zerqana_ValidationResultsResult zerqana_ValidationResponse_validation_results(
    const zerqana_ValidationResponse* response) noexcept {
  return common::frame<zerqana_ValidationResultsResult>([&]() -> Checked<std::unique_ptr<zerqana_ValidationResults>> {
    ZQ_TRY(common::require(response));
    // Copies the results, so the new handle outlives `response` and has to be destroyed on its
    // own.
    return std::make_unique<zerqana_ValidationResults>(zerqana_ValidationResults{response->value.validation_results});
  });
}

ZERQANA_EXPORT zerqana_Result zerqana_ValidationResponse_ensure_accepted(
    const zerqana_ValidationResponse* response) noexcept {
  // Success only when the core's ensure_accepted accepts the response; otherwise the core's error
  // is returned. A NULL handle is refused before that.
  return common::frame([&]() -> Status {
    ZQ_TRY(common::require(response));
    auto accepted = zerqana::api::ensure_accepted(response->value);
    if (!accepted) return Err(common::core_error(std::move(accepted).error()));
    return {};
  });
}

ZERQANA_EXPORT void zerqana_ValidationResponse_destroy(zerqana_ValidationResponse* response) noexcept {
  delete response;
}

// ---- ValidationResults, ValidationMessage -------------------------------------------------

ZERQANA_EXPORT zerqana_TextResult zerqana_ValidationResults_status(const zerqana_ValidationResults* results) noexcept {
  // An absent status gives a success without text, like the other optional texts.
  return optional_text_result(results, [](const zerqana_ValidationResults& r) -> const auto& { return r.value.status; });
}
ZERQANA_EXPORT size_t zerqana_ValidationResults_info_len(const zerqana_ValidationResults* results) noexcept {
  // A NULL handle counts as zero messages. The valid indexes for info_message run from 0 to this
  // length minus 1.
  return results == nullptr ? 0 : results->value.info_messages.size();
}
ZERQANA_EXPORT size_t zerqana_ValidationResults_warning_len(const zerqana_ValidationResults* results) noexcept {
  return results == nullptr ? 0 : results->value.warning_messages.size();
}
ZERQANA_EXPORT size_t zerqana_ValidationResults_error_len(const zerqana_ValidationResults* results) noexcept {
  return results == nullptr ? 0 : results->value.error_messages.size();
}
ZERQANA_EXPORT zerqana_ValidationMessageResult zerqana_ValidationResults_info_message(
    const zerqana_ValidationResults* results, size_t index) noexcept {
  return message_at(results, index, "info message index out of range",
                    [](const ValidationResults& r, std::size_t i) { return r.info_messages.at(i); });
}
ZERQANA_EXPORT zerqana_ValidationMessageResult zerqana_ValidationResults_warning_message(
    const zerqana_ValidationResults* results, size_t index) noexcept {
  // list_at bounds the index, so an index at or past warning_len gives the out-of-range error
  // rather than a read past the end.
  return message_at(results, index, "warning message index out of range",
                    [](const ValidationResults& r, std::size_t i) { return list_at(r.warning_messages, i); });
}
ZERQANA_EXPORT zerqana_ValidationMessageResult zerqana_ValidationResults_error_message(
    const zerqana_ValidationResults* results, size_t index) noexcept {
  return message_at(results, index, "error message index out of range",
                    [](const ValidationResults& r, std::size_t i) { return list_at(r.error_messages, i); });
}
// Destroying results leaves the message handles taken from them valid, because each message is a
// copy.
ZERQANA_EXPORT void zerqana_ValidationResults_destroy(zerqana_ValidationResults* results) noexcept { delete results; }

// Each expansion reads one optional text field of a message; an absent field gives a success
// without text.
#define ZQ_MESSAGE_TEXT(NAME, FIELD)                                                                      \
  ZERQANA_EXPORT zerqana_TextResult zerqana_ValidationMessage_##NAME(const zerqana_ValidationMessage* m)   \
      noexcept {                                                                                          \
    return optional_text_result(m, [](const zerqana_ValidationMessage& x) -> const auto& { return x.value.FIELD; }); \
  }
// The public name message_type reads the core field `type`.
ZQ_MESSAGE_TEXT(message_type, type)
ZQ_MESSAGE_TEXT(code, code)
ZQ_MESSAGE_TEXT(category, category)
ZQ_MESSAGE_TEXT(message, message)
ZQ_MESSAGE_TEXT(status, status)

ZERQANA_EXPORT void zerqana_ValidationMessage_destroy(zerqana_ValidationMessage* message) noexcept { delete message; }
