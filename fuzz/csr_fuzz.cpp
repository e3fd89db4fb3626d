// libFuzzer target: certificate-request settings text and certificate requests.
//
// The first byte chooses what the rest of the input is. Even: settings text; whatever
// reads is built into a request (a key made once per run, the environment from the first
// byte), and the request's DER reads back to an equal request. Odd: a request's DER; whatever
// reads writes DER that reads back and writes the same bytes again. Both ask for the subject
// text, which never fails.
#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string_view>

#include "config/environment.h"
#include "csr/csr.h"
#include "csr/csr_properties.h"
#include "csr/signing_key.h"

using namespace zerqana;

namespace {

void settings_text(std::string_view text, std::uint8_t selector) {
  static const csr::SigningKey key = csr::SigningKey::generate();
  auto properties = csr::CsrProperties::from_properties_str(text);
  if (!properties) return;
  const auto environment = static_cast<config::Environment>((selector >> 1) % 3);
  auto request = properties->build(key, environment);
  if (!request) return;
  auto der = request->to_der();
  if (!der) throw std::logic_error("a built request does not write");
  auto again = csr::Csr::from_der(*der);
  if (!again) throw std::logic_error("a built request does not read back");
  if (!(*again == *request)) throw std::logic_error("a built request reads back different");
  (void)again->subject_string();
}

void request_der(std::span<const std::uint8_t> bytes) {
  auto request = csr::Csr::from_der(bytes);
  if (!request) return;
  (void)request->subject_string();
  auto der = request->to_der();
  if (!der) return;
  auto again = csr::Csr::from_der(*der);
  if (!again) throw std::logic_error("a written request does not read back");
  auto der_again = again->to_der();
  if (!der_again || *der_again != *der) throw std::logic_error("a written request writes different bytes");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::span<const std::uint8_t> rest(data + 1, size - 1);
  if (data[0] % 2 == 0) {
    settings_text(std::string_view(reinterpret_cast<const char*>(rest.data()), rest.size()), data[0]);
  } else {
    request_der(rest);
  }
  return 0;
}
