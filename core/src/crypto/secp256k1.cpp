// The libsecp256k1 wrapper; see secp256k1.h.
#include "crypto/secp256k1.h"

#include <secp256k1.h>

#include <algorithm>
#include <span>
#include <stdexcept>
#include <system_error>

#include "crypto/secure.h"
#include "crypto/system_random.h"

namespace zerqana::crypto::secp256k1 {
namespace {

// SEC 1 prefix bytes: 02 and 03 are the compressed forms with even and odd Y, and 04 is the
// uncompressed form.
constexpr std::uint8_t kTagEven = 0x02;
constexpr std::uint8_t kTagOdd = 0x03;
constexpr std::uint8_t kTagUncompressed = 0x04;
constexpr std::size_t kSeedBytes = 32;

// Made once, then only read: libsecp256k1 allows concurrent use of a const context.
const secp256k1_context* context() {
  // A function-local static, set up once even under concurrent first calls. If the lambda throws,
  // the next call tries again.
  static const secp256k1_context* const ctx = [] {
    secp256k1_context* c = secp256k1_context_create(SECP256K1_CONTEXT_NONE);
    if (c == nullptr) throw std::runtime_error("secp256k1 context creation failed");
    unsigned char seed[kSeedBytes];
    // Blinding only; without a seed the context still works, just unblinded. The kernel's
    // source rather than OpenSSL's, which a host's exit handler may call after OpenSSL
    // has been shut down.
    bool seeded = false;
    // Only a std::system_error from the random source is absorbed, and the context is then used
    // unblinded.
    try {
      fill_system_random(std::span<std::uint8_t>(seed, sizeof seed));
      seeded = true;
    } catch (const std::system_error&) {
    }
    // Once a seed was obtained, a failed randomisation is fatal. The context is destroyed and the
    // seed wiped before the throw.
    if (seeded && secp256k1_context_randomize(c, seed) != 1) {
      wipe(seed, sizeof seed);
      secp256k1_context_destroy(c);
      throw std::runtime_error("secp256k1 context randomisation failed");
    }
    wipe(seed, sizeof seed);
    return c;
  }();
  return ctx;
}

// `len` goes in as the buffer size and comes back as the written size, which must be exactly 65.
// Failure is a logic error because `pk` always comes from the library.
PublicPoint serialize(const secp256k1_pubkey& pk) {
  PublicPoint out;
  std::size_t len = out.uncompressed.size();
  if (secp256k1_ec_pubkey_serialize(context(), out.uncompressed.data(), &len, &pk,
                                    SECP256K1_EC_UNCOMPRESSED) != 1 ||
      len != kUncompressedPointBytes) {
    throw std::logic_error("secp256k1 point serialisation failed");
  }
  return out;
}

// Turns the stored 65-byte form back into the library's internal point, for verify_digest.
bool load(const PublicPoint& q, secp256k1_pubkey& pk) {
  return secp256k1_ec_pubkey_parse(context(), &pk, q.uncompressed.data(), q.uncompressed.size()) == 1;
}

}  // namespace

// `d` is a full SecretScalar before the range checks, so when they fail, its destructor wipes the
// copied bytes on the nullopt return. Both in_scalar_range and the library's own check must pass.
std::optional<SecretScalar> SecretScalar::from_bytes(std::span<const std::uint8_t> bytes) {
  if (bytes.size() != kScalarBytes) return std::nullopt;
  SecretScalar d;
  std::copy(bytes.begin(), bytes.end(), d.d_.begin());
  if (!in_scalar_range(d.d_) || secp256k1_ec_seckey_verify(context(), d.d_.data()) != 1) {
    return std::nullopt;
  }
  return d;
}

SecretScalar& SecretScalar::operator=(const SecretScalar& other) noexcept {
  d_ = other.d_;
  return *this;
}

SecretScalar::~SecretScalar() { wipe(d_.data(), d_.size()); }

// `d` was range-checked when it was made, so a failure here is treated as a logic error.
PublicPoint public_point(const SecretScalar& d) {
  secp256k1_pubkey pk;
  if (secp256k1_ec_pubkey_create(context(), &pk, d.bytes().data()) != 1) {
    throw std::logic_error("public point of a checked scalar failed");
  }
  return serialize(pk);
}

// The form is checked before the library parses anything: a 65-byte input starting with 06, or a
// lone 00, is refused here. The result is always re-serialised uncompressed, so a 33-byte input
// yields 65 bytes.
std::optional<PublicPoint> parse_point(std::span<const std::uint8_t> sec1) {
  if (sec1.empty()) return std::nullopt;
  const std::uint8_t t = sec1[0];
  const bool ok_form = (t == kTagUncompressed && sec1.size() == kUncompressedPointBytes) ||
                       ((t == kTagEven || t == kTagOdd) && sec1.size() == kCompressedPointBytes);
  if (!ok_form) return std::nullopt;  // refuses hybrid 06/07 and the 00 point at infinity
  secp256k1_pubkey pk;
  if (secp256k1_ec_pubkey_parse(context(), &pk, sec1.data(), sec1.size()) != 1) return std::nullopt;
  return serialize(pk);
}

std::optional<EcdsaSignature> sign_digest(const SecretScalar& d, const Sha256Digest& digest) {
  secp256k1_ecdsa_signature sig;
  // A null nonce function selects RFC 6979 with HMAC-SHA-256 and no extra data.
  if (secp256k1_ecdsa_sign(context(), &sig, digest.data(), d.bytes().data(), nullptr, nullptr) != 1) {
    return std::nullopt;
  }
  // The compact form is r then s, each 32 big-endian bytes.
  unsigned char compact[2 * kScalarBytes];
  secp256k1_ecdsa_signature_serialize_compact(context(), compact, &sig);
  EcdsaSignature out;
  std::copy(compact, compact + kScalarBytes, out.r.begin());
  std::copy(compact + kScalarBytes, compact + 2 * kScalarBytes, out.s.begin());
  // libsecp256k1 already yields a low s; normalising again documents the contract.
  return normalize_s(out);
}

// r and s must each be in range before anything else. A high s is folded to n - s first, because
// the library's verifier accepts only the lower form. Both (r, s) and (r, n - s) therefore verify.
bool verify_digest(const PublicPoint& q, const EcdsaSignature& sig, const Sha256Digest& digest) {
  if (!in_scalar_range(sig.r) || !in_scalar_range(sig.s)) return false;
  secp256k1_pubkey pk;
  if (!load(q, pk)) return false;
  const EcdsaSignature low = normalize_s(sig);
  unsigned char compact[2 * kScalarBytes];
  std::copy(low.r.begin(), low.r.end(), compact);
  std::copy(low.s.begin(), low.s.end(), compact + kScalarBytes);
  secp256k1_ecdsa_signature parsed;
  if (secp256k1_ecdsa_signature_parse_compact(context(), &parsed, compact) != 1) return false;
  return secp256k1_ecdsa_verify(context(), &parsed, digest.data(), &pk) == 1;
}

}  // namespace zerqana::crypto::secp256k1
