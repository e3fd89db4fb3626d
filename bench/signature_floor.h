// The one secp256k1 verification every check of a signed sample makes, with the key,
// signature and digest read out of the sample once, beforehand, so that a floor times the
// verification alone.
#pragma once

#include <stdexcept>
#include <string>

#include "crypto/base64.h"
#include "crypto/ec_public_key.h"
#include "crypto/ecdsa_signature.h"
#include "crypto/secp256k1.h"
#include "crypto/sha256.h"
#include "invoice/integrity/integrity.h"

namespace zerqana::bench {

class SampleSignature {
 public:
  explicit SampleSignature(const std::string& text) {
    auto doc = integrity::Xml::parse(text);
    if (!doc) throw std::runtime_error("the sample does not load");
    auto verified = integrity::signature(*doc);
    if (!verified) throw std::runtime_error("the sample does not verify");
    auto point = crypto::decode_secp256k1_spki(verified->public_key);
    auto der = crypto::decode_der_signature(verified->signature);
    auto hash = crypto::base64_decode(verified->invoice_hash);
    if (!point || !der || !hash) throw std::runtime_error("the sample's signature values do not decode");
    point_ = *point;
    sig_ = crypto::normalize_s(*der);
    digest_ = crypto::sha256(*hash);
  }

  void verify() const {
    if (!crypto::secp256k1::verify_digest(point_, sig_, digest_)) throw std::runtime_error("floor does not verify");
  }

 private:
  crypto::secp256k1::PublicPoint point_{};
  crypto::EcdsaSignature sig_{};
  crypto::Sha256Digest digest_{};
};

}  // namespace zerqana::bench
