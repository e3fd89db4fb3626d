// libFuzzer target: the two readers of the QR code's TLV payload, and the builder.
//
// Besides not crashing, it checks the readers against the builder: a payload that the
// verifier's reader accepts is rebuilt byte for byte from its nine values, and a payload
// that the document reader splits accounts for every one of its bytes.
#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>

#include "crypto/base64.h"
#include "invoice/qr/tlv.h"

using namespace zerqana;

namespace {

void check_payload(qr::Bytes payload) {
  if (auto values = qr::decode_tlv(payload)) {
    qr::TlvBuilder rebuilt;
    for (std::size_t i = 0; i < values->size(); ++i) {
      if ((*values)[i].empty()) throw std::logic_error("accepted an empty value");
      if (!rebuilt.push_bytes(static_cast<std::uint8_t>(i + 1), (*values)[i])) {
        throw std::logic_error("accepted a value the builder refuses");
      }
    }
    const qr::Bytes out = rebuilt.bytes();
    if (!std::equal(out.begin(), out.end(), payload.begin(), payload.end())) {
      throw std::logic_error("verified payload does not rebuild");
    }
  }
  if (auto fields = qr::split_tlv(payload)) {
    std::size_t covered = 0;
    for (int t = 0; t < 256; ++t) {
      if (auto v = fields->get(static_cast<std::uint8_t>(t))) covered += qr::kTlvHeaderBytes + v->size();
    }
    if (covered != payload.size()) throw std::logic_error("split fields do not cover the payload");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const qr::Bytes input(data, size);
  check_payload(input);
  // The same input read as QR text: what verification and reading decode first.
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (auto raw = crypto::base64_decode(text)) {
    if (crypto::base64_encode(*raw) != text) throw std::logic_error("base64 round trip");
    check_payload(*raw);
  }
  return 0;
}
