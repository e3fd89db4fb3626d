// PKCS#8 secp256k1 keys; see pkcs8.h.
#include "crypto/pkcs8.h"

#include "crypto/der.h"
#include "crypto/oids.h"
#include "crypto/pem.h"

namespace zerqana::crypto {
namespace {

// decode_pkcs8 accepts only PrivateKeyInfo version 0 and decode_ec_private_key only ECPrivateKey
// version 1, and encode_pkcs8 writes these same two values, so a key written here always reads
// back.
constexpr std::uint64_t kPrivateKeyInfoVersion = 0;
constexpr std::uint64_t kEcPrivateKeyVersion = 1;

Pkcs8Error fail(std::string reason) { return Pkcs8Error{std::move(reason)}; }

// DER failures are reported by kind and offset only: a tag byte read from a malformed key
// could be a byte of the secret.
Pkcs8Error der_fail(const der::DerError& e) {
  // The copy is built from kind and offset alone, so any other field of `e` stays at its default
  // and its text cannot come into the message.
  der::DerError redacted{e.kind, e.offset};
  // An unexpected tag is worded here with only its offset, because the tag itself might be a byte
  // of the secret.
  if (e.kind == der::DerError::Kind::UnexpectedTag) {
    return fail("malformed key: unexpected tag at offset " + std::to_string(e.offset));
  }
  return fail("malformed key: " + redacted.to_string());
}

// Used both for the AlgorithmIdentifier parameters and for the optional ECPrivateKey [0], with the
// reader placed on the parameters. Any element other than an OID, such as explicit curve
// parameters, is refused before it is read.
Result<void, Pkcs8Error> read_curve(der::Reader& r) {
  if (r.peek_tag() != der::tag::kOid) return Err(fail("curve parameters are not a named curve"));
  auto curve = r.read_oid();
  if (!curve) return Err(der_fail(curve.error()));
  if (!oid::equals(*curve, oid::kSecp256k1)) return Err(fail("key is not on the secp256k1 curve"));
  return {};
}

// `base` is where `bytes` starts inside the whole PKCS#8 input, so DER error offsets from this
// reader point into the caller's input. The fields are read in RFC 5915 order: version,
// privateKey, optional [0], optional [1]. The optional fields are looked for only in that order,
// and anything left over fails at the last finish.
Result<EcPrivateKey, Pkcs8Error> decode_ec_private_key(der::Bytes bytes, std::size_t base) {
  der::Reader top(bytes, base);
  auto seq = top.enter(der::tag::kSequence);
  if (!seq) return Err(der_fail(seq.error()));
  // Checked before any field is read: the ECPrivateKey SEQUENCE must fill the whole OCTET STRING.
  if (auto f = top.finish(); !f) return Err(der_fail(f.error()));
  auto version = seq->read_small_unsigned();
  if (!version) return Err(der_fail(version.error()));
  if (*version != kEcPrivateKeyVersion) return Err(fail("unsupported ECPrivateKey version"));
  auto secret = seq->read_octet_string();
  if (!secret) return Err(der_fail(secret.error()));
  // Checked here as well as in from_bytes so the message can say why. A scalar written without its
  // leading zero bytes, such as 31 bytes, is refused.
  if (secret->size() != kScalarBytes) return Err(fail("private scalar is not 32 bytes"));
  auto d = secp256k1::SecretScalar::from_bytes(*secret);
  if (!d) return Err(fail("private scalar is out of range"));
  if (seq->peek_tag() == der::tag::context_constructed(0)) {
    auto params = seq->enter(der::tag::context_constructed(0));
    if (!params) return Err(der_fail(params.error()));
    if (auto c = read_curve(*params); !c) return Err(c.error());
    if (auto f = params->finish(); !f) return Err(der_fail(f.error()));
  }
  // The public point always comes from the scalar. The optional [1] below is only compared against
  // it and never used.
  EcPrivateKey key = ec_private_key(*d);
  if (seq->peek_tag() == der::tag::context_constructed(1)) {
    auto pub = seq->enter(der::tag::context_constructed(1));
    if (!pub) return Err(der_fail(pub.error()));
    auto bits = pub->read_bit_string();
    if (!bits) return Err(der_fail(bits.error()));
    if (auto f = pub->finish(); !f) return Err(der_fail(f.error()));
    // A SEC 1 point is whole bytes, so a nonzero count of unused bits cannot be a point.
    if (bits->unused_bits != 0) return Err(fail("public key bits are not byte-aligned"));
    // parse_point returns the uncompressed form even for a 33-byte compressed input, so the
    // equality test below works for both encodings.
    auto q = secp256k1::parse_point(bits->bytes);
    if (!q) return Err(fail("invalid public key"));
    if (!(*q == key.point)) return Err(fail("public key does not match the private scalar"));
  }
  if (auto f = seq->finish(); !f) return Err(der_fail(f.error()));
  return key;
}

}  // namespace

EcPrivateKey ec_private_key(const secp256k1::SecretScalar& d) {
  return EcPrivateKey{d, secp256k1::public_point(d)};
}

// PrivateKeyInfo is read in the order version, AlgorithmIdentifier (id-ecPublicKey plus the named
// curve), privateKey OCTET STRING, optional [0] attributes. Empty input is refused up front with
// its own message.
Result<EcPrivateKey, Pkcs8Error> decode_pkcs8(std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) return Err(fail("empty key input"));
  der::Reader top(bytes);
  auto info = top.enter(der::tag::kSequence);
  if (!info) return Err(der_fail(info.error()));
  if (auto f = top.finish(); !f) return Err(der_fail(f.error()));
  auto version = info->read_small_unsigned();
  if (!version) return Err(der_fail(version.error()));
  if (*version != kPrivateKeyInfoVersion) return Err(fail("unsupported PKCS#8 version"));
  auto alg = info->enter(der::tag::kSequence);
  if (!alg) return Err(der_fail(alg.error()));
  auto alg_oid = alg->read_oid();
  if (!alg_oid) return Err(der_fail(alg_oid.error()));
  if (!oid::equals(*alg_oid, oid::kEcPublicKey)) return Err(fail("key algorithm is not id-ecPublicKey"));
  if (auto c = read_curve(*alg); !c) return Err(c.error());
  if (auto f = alg->finish(); !f) return Err(der_fail(f.error()));
  // Only the OCTET STRING is read here. Its contents, the inner ECPrivateKey, are decoded last,
  // after the outer structure has been fully checked.
  auto inner = info->read(der::tag::kOctetString);
  if (!inner) return Err(der_fail(inner.error()));
  // Attributes [0] may follow; they carry nothing this library uses.
  if (info->peek_tag() == der::tag::context_constructed(0)) {
    // The attributes are skipped as one element without looking inside.
    if (auto a = info->read_any(); !a) return Err(der_fail(a.error()));
  }
  if (auto f = info->finish(); !f) return Err(der_fail(f.error()));
  // The inner base is the element's offset plus its header length, raw size minus content size.
  // For the 109-byte ECPrivateKey that encode_pkcs8 writes, the header is 04 6d, raw is 111 and
  // content is 109, so the base is the offset plus 2.
  return decode_ec_private_key(inner->content, inner->offset + (inner->raw.size() - inner->content.size()));
}

Result<EcPrivateKey, Pkcs8Error> decode_pkcs8_pem(std::string_view pem) {
  // The decoded DER lands in SecureBytes, which is wiped when `der` goes out of scope after
  // decode_pkcs8 returns. The PEM message, which never holds body text, becomes the reason.
  auto der = pem_decode_secret(pem, kPemPrivateKeyLabel);
  if (!der) return Err(fail(der.error().message));
  return decode_pkcs8(*der);
}

// Builds from the inside out: the ECPrivateKey contents, its SEQUENCE, the AlgorithmIdentifier,
// the PrivateKeyInfo contents, then the outer SEQUENCE. Each buffer that holds the scalar is
// reserved to the full 135 bytes, so none of them grows.
SecureBytes encode_pkcs8(const EcPrivateKey& key) {
  SecureBytes ec;  // ECPrivateKey body
  ec.reserve(kPkcs8Secp256k1Bytes);
  const std::uint8_t version1[] = {static_cast<std::uint8_t>(kEcPrivateKeyVersion)};
  der::append_tlv(ec, der::tag::kInteger, version1);
  der::append_tlv(ec, der::tag::kOctetString, key.scalar.bytes());
  // `bits` and `pub` hold only the public point, so they are ordinary vectors.
  std::vector<std::uint8_t> bits;
  // The first byte of a BIT STRING's contents is its count of unused bits, here 0. With the
  // 65-byte point that gives 66 bytes, the BIT STRING is 68 and the [1] is 70.
  bits.push_back(0);
  bits.insert(bits.end(), key.point.uncompressed.begin(), key.point.uncompressed.end());
  std::vector<std::uint8_t> pub = der::tlv(der::tag::kBitString, bits);
  der::append_tlv(ec, der::tag::context_constructed(1), pub);

  SecureBytes ec_seq;
  ec_seq.reserve(kPkcs8Secp256k1Bytes);
  der::append_tlv(ec_seq, der::tag::kSequence, ec);

  // Public OIDs only. The parameters are the named curve, the form that read_curve requires.
  std::vector<std::uint8_t> alg;
  der::append_tlv(alg, der::tag::kOid, oid::kEcPublicKey);
  der::append_tlv(alg, der::tag::kOid, oid::kSecp256k1);

  SecureBytes body;
  body.reserve(kPkcs8Secp256k1Bytes);
  const std::uint8_t version0[] = {static_cast<std::uint8_t>(kPrivateKeyInfoVersion)};
  der::append_tlv(body, der::tag::kInteger, version0);
  der::append_tlv(body, der::tag::kSequence, alg);
  der::append_tlv(body, der::tag::kOctetString, ec_seq);

  SecureBytes out;
  out.reserve(kPkcs8Secp256k1Bytes);
  der::append_tlv(out, der::tag::kSequence, body);
  return out;
}

// The DER is wiped when `der` goes out of scope, and pem_encode wipes its base64. The returned
// string is plain, so the caller then holds the secret text.
std::string encode_pkcs8_pem(const EcPrivateKey& key) {
  const SecureBytes der = encode_pkcs8(key);
  return pem_encode(kPemPrivateKeyLabel, der);
}

}  // namespace zerqana::crypto
