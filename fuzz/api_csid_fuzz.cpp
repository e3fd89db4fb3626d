// libFuzzer target: the decoder of answers to credential requests (issue rules).
//
// Besides not crashing, it checks: credentials come only from a 2xx answer, in the
// request's environment, with token, secret and request id that the C interface can hand
// out (UTF-8 without NUL); both requests of the issue rules decode alike; every failure has
// its display text, its details and one of the decoders' codes.
#include <cstddef>
#include <cstdint>
#include <stdexcept>

#include "api/response.h"
#include "api_answer_fuzz.h"

using namespace zerqana;

namespace {

const api::ComplianceCredentials kCompliance{"T", api::SecretText("S"), std::string("1"),
                                             config::Environment::Simulation};

template <class Credentials>
void check_credentials(const Credentials& c, std::uint16_t status) {
  if (!fuzz::is_success(status) || c.env != config::Environment::Simulation) {
    throw std::logic_error("credentials without a 2xx answer or in another environment");
  }
  fuzz::check_credential_text(c.binary_security_token);
  fuzz::check_credential_text(c.secret.view());
  if (c.request_id) fuzz::check_credential_text(*c.request_id);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const api::ComplianceRequest issue =
      std::move(fuzz::client().prepare_post_csr_for_ccsid("Q1NS", "123456").value());
  static const api::ProductionRequest exchange =
      std::move(fuzz::client().prepare_post_ccsid_for_pcsid(kCompliance).value());
  const auto [ok, answer] = fuzz::split_answer(data, size);
  if (!ok) return 0;
  auto compliance = api::decode(issue, answer.status, answer.body);
  auto production = api::decode(exchange, answer.status, answer.body);
  if (compliance.ok() != production.ok()) throw std::logic_error("issue rules disagree");
  if (!compliance) {
    if (!(compliance.error() == production.error())) throw std::logic_error("issue rules disagree");
    fuzz::check_error(compliance.error());
    return 0;
  }
  check_credentials(*compliance, answer.status);
  if (compliance->secret != production->secret || compliance->request_id != production->request_id ||
      compliance->binary_security_token != production->binary_security_token) {
    throw std::logic_error("issue rules disagree");
  }
  return 0;
}
