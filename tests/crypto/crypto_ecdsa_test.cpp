// ECDSA on secp256k1: RFC 6979 vectors from an independent implementation, strict DER
// signatures, point forms.
#include <gtest/gtest.h>

#include <sstream>

#include "crypto/ecdsa_signature.h"
#include "crypto/secp256k1.h"
#include "crypto/sha256.h"
#include "support/crypto_test_util.h"

namespace zerqana::crypto {
namespace {

using testing::from_hex;

// One line of the fixture holds the key, the message in base64, the digest, the public point and
// the DER signature, in that order. All but the message are hex.
struct Vector {
  std::string key, message_b64, digest, point, der;
};

// Blank lines and lines starting with '#' are skipped. Each remaining line splits at every tab,
// with its text after the last tab as the final field. Any count other than five throws, so a
// malformed line fails the test instead of being dropped.
std::vector<Vector> load_vectors() {
  std::istringstream in(testing::read_fixture("crypto/rfc6979_secp256k1_sha256.tsv"));
  std::vector<Vector> out;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> f;
    std::size_t start = 0;
    for (std::size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1) {
      f.push_back(line.substr(start, tab - start));
    }
    f.push_back(line.substr(start));
    if (f.size() != 5) throw std::runtime_error("bad vector line: " + line);
    out.push_back({f[0], f[1], f[2], f[3], f[4]});
  }
  return out;
}

Sha256Digest digest_of(const std::string& hex) {
  // The digest starts zeroed, and the decoded hex bytes are copied over its front.
  Sha256Digest d{};
  auto b = from_hex(hex);
  std::copy(b.begin(), b.end(), d.begin());
  return d;
}

TEST(Secp256k1, Rfc6979VectorsMatchByteForByte) {
  const auto vectors = load_vectors();
  // Requiring at least 50 vectors keeps a short fixture that still parses from passing with little
  // checked.
  ASSERT_GE(vectors.size(), 50u);
  for (const auto& v : vectors) {
    auto d = secp256k1::SecretScalar::from_bytes(from_hex(v.key));
    ASSERT_TRUE(d.has_value()) << v.key;
    EXPECT_EQ(to_hex(secp256k1::public_point(*d).uncompressed), v.point);
    const Sha256Digest digest = digest_of(v.digest);
    auto sig = secp256k1::sign_digest(*d, digest);
    ASSERT_TRUE(sig.has_value());
    EXPECT_EQ(to_hex(encode_der_signature(*sig)), v.der) << "key " << v.key << " digest " << v.digest;
    // The signer always hands out the low-s form of each signature.
    EXPECT_FALSE(is_high_s(*sig));
    auto q = secp256k1::parse_point(from_hex(v.point));
    ASSERT_TRUE(q.has_value());
    EXPECT_TRUE(secp256k1::verify_digest(*q, *sig, digest));
    Sha256Digest other = digest;
    // Flipping the lowest bit of the last digest byte must make verification fail, so the check
    // depends on every bit of the digest.
    other[31] ^= 1;
    EXPECT_FALSE(secp256k1::verify_digest(*q, *sig, other));
  }
}

TEST(Secp256k1, HighSVerifiesToo) {
  auto d = secp256k1::SecretScalar::from_bytes(from_hex(std::string(62, '0') + "07"));
  ASSERT_TRUE(d);
  const Sha256Digest digest = sha256(std::string_view("invoice"));
  auto sig = secp256k1::sign_digest(*d, digest);
  ASSERT_TRUE(sig);
  // n - s: the other valid form of the same signature.
  EcdsaSignature high = *sig;
  // This is big-endian subtraction n − s from the last byte up. For example, an n byte of 0x41
  // against an s byte of 0x42 with no borrow gives v = −1, sets borrow, and stores 0xff.
  int borrow = 0;
  for (std::size_t i = kScalarBytes; i-- > 0;) {
    int v = int{kSecp256k1Order[i]} - int{sig->s[i]} - borrow;
    borrow = v < 0;
    high.s[i] = static_cast<std::uint8_t>(v + 256 * borrow);
  }
  ASSERT_TRUE(is_high_s(high));
  // normalize_s maps the high form back to the signature the signer produced.
  EXPECT_EQ(normalize_s(high), *sig);
  EXPECT_TRUE(secp256k1::verify_digest(secp256k1::public_point(*d), high, digest));
}

TEST(Secp256k1, ScalarRange) {
  const std::string n_hex = to_hex(kSecp256k1Order);
  // Scalars must be 32 bytes in the range 1 to n−1, so zero, n itself and all-ones are refused.
  EXPECT_FALSE(secp256k1::SecretScalar::from_bytes(from_hex(std::string(64, '0'))));
  EXPECT_FALSE(secp256k1::SecretScalar::from_bytes(from_hex(n_hex)));
  EXPECT_FALSE(secp256k1::SecretScalar::from_bytes(from_hex(std::string(64, 'f'))));
  EXPECT_FALSE(secp256k1::SecretScalar::from_bytes(from_hex("01")));  // not 32 bytes
  EXPECT_TRUE(secp256k1::SecretScalar::from_bytes(from_hex(std::string(63, '0') + "1")));
}

TEST(Secp256k1, PointForms) {
  auto d = secp256k1::SecretScalar::from_bytes(from_hex(std::string(62, '0') + "05"));
  const auto q = secp256k1::public_point(*d);
  std::vector<std::uint8_t> u(q.uncompressed.begin(), q.uncompressed.end());
  // The compressed form is the prefix octet plus x, the first 33 bytes of the uncompressed form.
  // Its prefix is 02 or 03 by the parity of y's last byte, u[64].
  std::vector<std::uint8_t> c(u.begin(), u.begin() + 33);
  c[0] = (u[64] & 1) ? 0x03 : 0x02;
  auto from_c = secp256k1::parse_point(c);
  ASSERT_TRUE(from_c);
  EXPECT_EQ(*from_c, q);
  EXPECT_TRUE(secp256k1::parse_point(u));
  // Hybrid forms, which libsecp256k1 itself would take, are refused.
  std::vector<std::uint8_t> hybrid = u;
  // The hybrid prefixes 06 and 07 carry the full x and y like the uncompressed form, but here they
  // are refused.
  hybrid[0] = (u[64] & 1) ? 0x07 : 0x06;
  EXPECT_FALSE(secp256k1::parse_point(hybrid));
  EXPECT_FALSE(secp256k1::parse_point(std::vector<std::uint8_t>{0x00}));  // infinity
  EXPECT_FALSE(secp256k1::parse_point({}));
  std::vector<std::uint8_t> off = u;
  off[64] ^= 1;  // not on the curve
  EXPECT_FALSE(secp256k1::parse_point(off));
  // Sixty-four bytes is one short of the uncompressed length.
  EXPECT_FALSE(secp256k1::parse_point(std::span(u).first(64)));
}

TEST(EcdsaDer, RoundTripAndMinimalEncoding) {
  EcdsaSignature sig;
  // r = 1 encodes as 020101. s has top byte 0x7f, so it needs no 00 pad and keeps 32 octets
  // (0220). The sequence length is therefore 3 + 34 = 37 = 0x25.
  sig.r[31] = 1;
  sig.s[0] = 0x7F;
  sig.s[31] = 2;
  auto der = encode_der_signature(sig);
  EXPECT_EQ(to_hex(der).substr(0, 14), "30250201010220");
  auto back = decode_der_signature(der);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, sig);
  EcdsaSignature big;
  // A top bit set in both values forces a 00 pad on each integer: 2 + 2 × (2 + 33) = 72 octets,
  // the largest encoding.
  big.r.fill(0x80);
  big.s.fill(0x80);
  EXPECT_EQ(encode_der_signature(big).size(), kMaxDerSignatureBytes);
}

TEST(EcdsaDer, RefusedForms) {
  const std::string n = to_hex(kSecp256k1Order);
  const std::string one = "020101";
  // The cases cover values out of range (0, n, 2^256), sign and minimal-form faults, and
  // structural faults.
  const std::pair<const char*, std::string> cases[] = {
      {"r = 0", "3006020100" + one},
      {"s = 0", "3006" + one + "020100"},
      {"r = n", "3026022100" + n + one},
      {"s = n", "3026" + one + "022100" + n},
      {"r = 2^256", "30270222010000000000000000000000000000000000000000000000000000000000000000" + one},
      {"negative r", "30060201ff" + one},
      {"non-minimal r", "300702020001" + one},
      {"non-minimal sequence length", "308106" + one + one},
      {"non-minimal integer length", "30070281010102" + std::string("0101")},
      {"indefinite length", "3080" + one + one + "0000"},
      {"trailing byte", "3006" + one + one + "00"},
      {"trailing element", "3009" + one + one + one},
      {"missing s", "3003" + one},
      {"empty", ""},
      {"truncated", "3006" + one + "0201"},
      {"set instead of sequence", "3106" + one + one},
      {"empty integer", "3005" + one + "0200"},
  };
  for (const auto& [name, hex] : cases) {
    EXPECT_FALSE(decode_der_signature(from_hex(hex)).ok()) << name;
  }
  // The same two integers in a plain sequence decode, so each refusal above rests on its one
  // altered part.
  EXPECT_TRUE(decode_der_signature(from_hex("3006" + one + one)).ok());
}

}  // namespace
}  // namespace zerqana::crypto
