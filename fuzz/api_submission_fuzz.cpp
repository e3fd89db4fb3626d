// libFuzzer target: the decoder of answers to invoice submissions (reporting, clearance,
// compliance check), the outcome, the acceptance check and the cleared invoice.
//
// Besides not crashing, it checks: a decoded answer came with a 2xx status, carries that
// status and the request's kind, and holds no more messages than the message cap; every
// failure has its display text, its details and one of the decoders' codes.
#include <cstddef>
#include <cstdint>
#include <stdexcept>

#include "api/limits.h"
#include "api/records_json.h"
#include "api/response.h"
#include "api_answer_fuzz.h"

using namespace zerqana;

namespace {

const api::InvoiceSubmission kInvoice{"uuid", "hash", "<Invoice/>", true};
const api::ProductionCredentials kCredentials{"T", api::SecretText("S"), std::nullopt,
                                              config::Environment::Simulation};

const api::InvoiceRequest& clearance() {
  static const api::InvoiceRequest request =
      std::move(fuzz::client().prepare_clear_standard_invoice(kInvoice, kCredentials, true, std::nullopt).value());
  return request;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto [ok, answer] = fuzz::split_answer(data, size);
  if (!ok) return 0;
  auto decoded = api::decode(clearance(), answer.status, answer.body);
  if (!decoded) {
    fuzz::check_error(decoded.error());
    return 0;
  }
  if (!fuzz::is_success(answer.status) || decoded->http_status != answer.status ||
      decoded->kind != api::SubmissionKind::Clearance) {
    throw std::logic_error("decoded answer without its 2xx status or kind");
  }
  const api::ValidationResults& results = decoded->validation_results;
  if (results.info_messages.size() + results.warning_messages.size() + results.error_messages.size() >
      api::kMaxValidationMessages) {
    throw std::logic_error("message cap not kept");
  }
  const api::ValidationOutcome judged = api::outcome(*decoded);
  auto accepted = api::ensure_accepted(*decoded);
  if (accepted.ok() != (judged == api::ValidationOutcome::Accepted)) throw std::logic_error("acceptance disagrees");
  if (!accepted) fuzz::check_error(accepted.error());
  auto xml = api::cleared_invoice_xml(*decoded);
  if (!xml) {
    fuzz::check_error(xml.error());
  } else if (*xml) {
    if (!is_valid_utf8(**xml) || (*xml)->empty() || (*xml)->find('\0') != std::string::npos) {
      throw std::logic_error("cleared invoice that is no XML text");
    }
  }
  (void)api::to_json(*decoded).dump();
  return 0;
}
