// SubjectPublicKeyInfo for secp256k1; see ec_public_key.h.
#include "crypto/ec_public_key.h"

#include "crypto/der.h"
#include "crypto/oids.h"

namespace zerqana::crypto {
namespace {
// Wraps a message as a PublicKeyError.
PublicKeyError fail(std::string m) { return PublicKeyError{std::move(m)}; }
}  // namespace

Result<secp256k1::PublicPoint, PublicKeyError> decode_secp256k1_spki(std::span<const std::uint8_t> bytes) {
  der::Reader top(bytes);
  // The key must be exactly one SEQUENCE. Reader failures keep the reader's text after "malformed
  // public key: ".
  auto spki = top.enter(der::tag::kSequence);
  if (!spki) return Err(fail("malformed public key: " + spki.error().to_string()));
  if (auto f = top.finish(); !f) return Err(fail("malformed public key: " + f.error().to_string()));
  auto alg = spki->enter(der::tag::kSequence);
  if (!alg) return Err(fail("malformed public key: " + alg.error().to_string()));
  auto alg_oid = alg->read_oid();
  if (!alg_oid) return Err(fail("malformed public key: " + alg_oid.error().to_string()));
  if (!oid::equals(*alg_oid, oid::kEcPublicKey)) return Err(fail("public key algorithm is not id-ecPublicKey"));
  // Parameters must be a named-curve OID; a NULL or other encoding is refused before read_oid is
  // tried.
  if (alg->peek_tag() != der::tag::kOid) return Err(fail("public key curve is not a named curve"));
  auto curve = alg->read_oid();
  if (!curve) return Err(fail("malformed public key: " + curve.error().to_string()));
  if (!oid::equals(*curve, oid::kSecp256k1)) return Err(fail("public key curve is not secp256k1"));
  // The AlgorithmIdentifier must hold nothing after the curve, and the key nothing after the BIT
  // STRING.
  if (auto f = alg->finish(); !f) return Err(fail("malformed public key: " + f.error().to_string()));
  auto bits = spki->read_bit_string();
  if (!bits) return Err(fail("malformed public key: " + bits.error().to_string()));
  if (auto f = spki->finish(); !f) return Err(fail("malformed public key: " + f.error().to_string()));
  if (bits->unused_bits != 0) return Err(fail("public key bits are not byte-aligned"));
  // parse_point decides which point encodings are accepted and whether the point is on the curve.
  auto q = secp256k1::parse_point(bits->bytes);
  if (!q) return Err(fail("invalid secp256k1 public point"));
  return *q;
}

// With the 65-byte uncompressed point, the OIDs take 9 + 7 = 16 bytes, the AlgorithmIdentifier 18,
// and the BIT STRING 2 + 66 = 68. The body is then 86 bytes and the whole 88.
std::vector<std::uint8_t> encode_secp256k1_spki(const secp256k1::PublicPoint& q) {
  std::vector<std::uint8_t> alg;
  der::append_tlv(alg, der::tag::kOid, oid::kEcPublicKey);
  der::append_tlv(alg, der::tag::kOid, oid::kSecp256k1);
  std::vector<std::uint8_t> bits;
  bits.push_back(0);  // no unused bits
  bits.insert(bits.end(), q.uncompressed.begin(), q.uncompressed.end());
  std::vector<std::uint8_t> body;
  der::append_tlv(body, der::tag::kSequence, alg);
  der::append_tlv(body, der::tag::kBitString, bits);
  return der::tlv(der::tag::kSequence, body);
}

}  // namespace zerqana::crypto
