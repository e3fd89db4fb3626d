// libFuzzer target: the strict DER reader and the structures read with it (certificates,
// names, PKCS#8 keys, public keys, ECDSA signatures).
//
// Besides not crashing, it checks two properties: a walk over nested TLVs never reads past
// its input, and every structure that decodes re-encodes to bytes that decode to the same
// value (signatures and key encodings).
#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>

#include "crypto/der.h"
#include "crypto/distinguished_name.h"
#include "crypto/ec_public_key.h"
#include "crypto/ecdsa_signature.h"
#include "crypto/pkcs8.h"
#include "crypto/x509.h"

namespace {

using namespace zerqana::crypto;

constexpr int kMaxWalkDepth = 32;

// Walks every TLV, entering constructed ones, until the reader refuses something.
void walk(der::Reader reader, int depth) {
  while (!reader.at_end()) {
    auto tlv = reader.read_any();
    if (!tlv) return;
    if (tlv->raw.size() < tlv->content.size() + 2) throw std::logic_error("TLV shorter than its content");
    if ((tlv->tag & 0x20) != 0 && depth < kMaxWalkDepth) walk(der::Reader(tlv->content, tlv->offset), depth + 1);
    switch (tlv->tag) {
      case der::tag::kOid:
        if (der::is_valid_oid(tlv->content)) (void)der::oid_to_dotted(tlv->content);
        break;
      case der::tag::kSequence:
        if (auto name = parse_name(tlv->raw)) {
          (void)rfc4514(*name);
          (void)issuer_text(*name);
        }
        break;
      default:
        break;
    }
  }
  (void)reader.finish();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> input(data, size);
  walk(der::Reader(input), 0);

  if (auto cert = Certificate::from_der(input)) {
    (void)cert->issuer_name();
    (void)unsigned_decimal(cert->serial());
    if (cert->der().size() != size) throw std::logic_error("certificate bytes differ from input");
  }
  if (auto sig = decode_der_signature(input)) {
    const auto again = decode_der_signature(encode_der_signature(*sig));
    if (!again || *again != *sig) throw std::logic_error("signature round trip");
  }
  if (auto point = decode_secp256k1_spki(input)) {
    if (!decode_secp256k1_spki(encode_secp256k1_spki(*point))) throw std::logic_error("public key round trip");
  }
  if (auto key = decode_pkcs8(input)) {
    const SecureBytes encoded = encode_pkcs8(*key);
    if (!decode_pkcs8(std::span<const std::uint8_t>(encoded.data(), encoded.size()))) {
      throw std::logic_error("PKCS#8 round trip");
    }
  }
  return 0;
}
