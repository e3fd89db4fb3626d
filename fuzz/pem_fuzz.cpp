// libFuzzer target: the strict PEM reader, for each label the library reads.
//
// Besides not crashing, it checks that the reader and the writer agree: whatever decodes,
// written again, decodes to the same bytes, and the written text is what a reader of
// LF-ended PEM would have been given.
#include <array>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string_view>

#include "crypto/pem.h"
#include "crypto/pkcs8.h"

using namespace zerqana::crypto;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  constexpr std::array<std::string_view, 3> kLabels = {kPemCertificateLabel, kPemPrivateKeyLabel,
                                                       kPemCertificateRequestLabel};
  for (std::string_view label : kLabels) {
    auto der = pem_decode(text, label);
    auto secret = pem_decode_secret(text, label);
    if (der.ok() != secret.ok()) throw std::logic_error("secret and plain readers disagree");
    if (!der) continue;
    if (!std::equal(der->begin(), der->end(), secret->begin(), secret->end())) {
      throw std::logic_error("secret and plain readers give different bytes");
    }
    const std::string written = pem_encode(label, *der);
    auto again = pem_decode(written, label);
    if (!again || *again != *der) throw std::logic_error("PEM round trip");
    // An input in the writer's own form (LF line ends, final LF) is exactly what it writes.
    if (text.find('\r') == std::string_view::npos && !text.empty() && text.back() == '\n' && written != text) {
      throw std::logic_error("LF-ended PEM differs from its rewrite");
    }
  }
  (void)decode_pkcs8_pem(text);
  return 0;
}
