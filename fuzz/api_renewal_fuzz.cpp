// libFuzzer target: the decoder of answers to credential renewals.
//
// Besides not crashing, it checks: credentials come only from a 2xx or 428 answer, in the
// request's environment, read from the bytes as strictly as on the issue road (UTF-8
// without NUL, never a replaced character); an answer that the issue road decodes directly
// gives the same credentials here; every failure has its display text, its details and one
// of the decoders' codes.
#include <cstddef>
#include <cstdint>
#include <stdexcept>

#include "api/response.h"
#include "api_answer_fuzz.h"

using namespace zerqana;

namespace {

const api::ProductionCredentials kProduction{"T", api::SecretText("S"), std::nullopt,
                                             config::Environment::Simulation};
constexpr std::uint16_t kPreconditionRequired = 428;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const api::ProductionRequest renewal =
      std::move(fuzz::client().prepare_renew_csid(kProduction, "Q1NS", "123456", std::nullopt).value());
  const auto [ok, answer] = fuzz::split_answer(data, size);
  if (!ok) return 0;
  auto renewed = api::decode(renewal, answer.status, answer.body);
  if (!renewed) {
    fuzz::check_error(renewed.error());
    return 0;
  }
  if (!(fuzz::is_success(answer.status) || answer.status == kPreconditionRequired) ||
      renewed->env != config::Environment::Simulation) {
    throw std::logic_error("credentials without a 2xx or 428 answer or in another environment");
  }
  fuzz::check_credential_text(renewed->binary_security_token);
  fuzz::check_credential_text(renewed->secret.view());
  if (renewed->request_id) fuzz::check_credential_text(*renewed->request_id);

  // The issue road reads the same bytes; what it accepts the renewal reads alike.
  auto issued = api::prepared::decode_csid(200, answer.body, false);
  if (issued && (issued->secret != renewed->secret || issued->request_id != renewed->request_id ||
                 issued->binary_security_token != renewed->binary_security_token)) {
    throw std::logic_error("renewal reads the bytes unlike the issue road");
  }
  return 0;
}
