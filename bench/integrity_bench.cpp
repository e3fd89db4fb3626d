// Integrity checks: verifying a signed simplified sample (load, signature, QR code), and
// the signature and QR checks alone over an already loaded document.
//
// BM_VerifySignedSample reports `x_floor`: its CPU time per call over the least any
// verification of the sample costs, measured in the same run (bench/floor.h): Expat parsing
// the text with no handlers plus one secp256k1 verification of the sample's signature.
// BM_SignatureOnly reports `x_floor` over the least a signature check of a loaded tree
// costs: the invoice's digest input and the signed properties' preimage, each built from
// the tree and hashed, and one secp256k1 verification. BM_QrOnly reports `x_floor` over the
// least a QR check of a loaded tree costs: its QR text decoded from base64 and split into
// TLV fields. Both run on the simplified invoice (argument 0) and on the largest sample
// (argument 1, the document of bench/pipeline_bench), and report `news_per_call`: the calls
// of the global operator new per check (OpenSSL and GMP allocate with malloc and are not
// counted).

#include <benchmark/benchmark.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "count_news.h"
#include "crypto/base64.h"
#include "crypto/ec_public_key.h"
#include "crypto/ecdsa_signature.h"
#include "crypto/secp256k1.h"
#include "crypto/sha256.h"
#include "expat_floor.h"
#include "floor.h"
#include "samples.h"
#include "signature_floor.h"
#include "invoice/integrity/integrity.h"
#include "invoice/qr/tlv.h"
#include "invoice/xml/canonicalize.h"
#include "invoice/xml/nav.h"
#include "invoice/xml/profile.h"
#include "invoice/xml/signed_properties.h"

namespace {

using namespace zerqana::integrity;

const std::string& sample() {
  static const std::string text = [] {
    std::ifstream in(std::string(ZQ_FIXTURES_DIR) + "/samples/Simplified/Invoice/Simplified_Invoice.xml",
                     std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }();
  return text;
}

// The sample a benchmark's argument names.
const std::string& sample(const benchmark::State& state) {
  return state.range(0) == 0 ? sample() : zerqana::bench::largest_sample();
}

// One parse and one verification: the signature, key and digest are read out of the
// sample once, beforehand.
double parse_and_verify_floor(const std::string& text) {
  const zerqana::bench::SampleSignature signature(text);
  return zerqana::bench::floor_nanoseconds([&] {
    zerqana::bench::bare_expat_parse(text);
    signature.verify();
  });
}

void BM_VerifySignedSample(benchmark::State& state) {
  const std::string& text = sample();
  const zerqana::bench::FloorRatio ratio(parse_and_verify_floor(text));
  for (auto _ : state) {
    auto doc = Xml::parse(text);
    if (!doc) {
      state.SkipWithError("the sample does not load");
      break;
    }
    auto verified = signature(*doc);
    if (!verified) {
      state.SkipWithError("signature does not verify");
      break;
    }
    auto qr = qr_for_profile(*doc, *verified, QrProfile::Validation);
    if (!qr) state.SkipWithError("QR does not verify");
    benchmark::DoNotOptimize(qr);
  }
  ratio.report(state);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_VerifySignedSample);

// The two digests and one verification over a tree loaded beforehand.
double digests_and_verify_floor(const Xml& doc) {
  namespace crypto = zerqana::crypto;
  namespace canonicalize = zerqana::xml::canonicalize;
  auto verified = signature(doc);
  if (!verified) throw std::runtime_error("the sample does not verify");
  auto point = crypto::decode_secp256k1_spki(verified->public_key);
  auto der = crypto::decode_der_signature(verified->signature);
  if (!point || !der) throw std::runtime_error("the sample's signature values do not decode");
  const crypto::EcdsaSignature sig = crypto::normalize_s(*der);
  // The check is handed the signed properties it found while reading the signature, so the
  // floor is given the element too rather than searching the document for it.
  namespace zx = zerqana::xml;
  const zx::Document& tree = doc.document();
  const zx::nav::Element signed_properties = zx::nav::signed_properties(zx::nav::Element::invoice(tree));
  if (!signed_properties) throw std::runtime_error("the sample has no signed properties");
  const zx::NodeId properties = signed_properties.id();
  return zerqana::bench::floor_nanoseconds([&] {
    auto input = canonicalize::prepare_invoice_digest_input(tree);
    auto preimage = canonicalize::properties_preimage(tree, properties);
    if (!input || !preimage) throw std::runtime_error("the sample's digest inputs do not build");
    const crypto::Sha256Digest invoice_hash = crypto::sha256(*input);
    benchmark::DoNotOptimize(crypto::sha256(*preimage));
    if (!crypto::secp256k1::verify_digest(*point, sig, crypto::sha256(invoice_hash))) {
      throw std::runtime_error("floor does not verify");
    }
  });
}

void BM_SignatureOnly(benchmark::State& state) {
  const std::string& text = sample(state);
  auto doc = Xml::parse(text);
  if (!doc) throw std::runtime_error("the sample does not load");
  const zerqana::bench::FloorRatio ratio(digests_and_verify_floor(*doc));
  const zerqana::bench::NewsPerIteration allocations("news_per_call");
  for (auto _ : state) {
    auto verified = signature(*doc);
    benchmark::DoNotOptimize(verified);
  }
  ratio.report(state);
  allocations.report(state);
}
BENCHMARK(BM_SignatureOnly)->Arg(0)->Arg(1);

// The least a QR check of a loaded tree costs: the QR text, read out of the tree beforehand,
// decoded from base64 and split into its TLV fields.
double qr_floor(const Xml& doc) {
  auto qr_text = Xml::text(doc.document_reference(zerqana::xml::profile::kQrId));
  if (!qr_text) throw std::runtime_error("the sample has no QR text");
  std::vector<std::uint8_t> payload;
  return zerqana::bench::floor_nanoseconds([&] {
    if (!zerqana::crypto::base64_decode_into(*qr_text, payload)) throw std::runtime_error("QR base64");
    auto fields = zerqana::qr::decode_tlv(payload);
    if (!fields) throw std::runtime_error("QR TLV");
    benchmark::DoNotOptimize(fields);
  });
}

void BM_QrOnly(benchmark::State& state) {
  const std::string& text = sample(state);
  auto doc = Xml::parse(text);
  if (!doc) throw std::runtime_error("the sample does not load");
  auto verified = signature(*doc);
  if (!verified) throw std::runtime_error("the sample does not verify");
  const zerqana::bench::FloorRatio ratio(qr_floor(*doc));
  const zerqana::bench::NewsPerIteration allocations("news_per_call");
  for (auto _ : state) {
    auto qr = qr_for_profile(*doc, *verified, QrProfile::Validation);
    benchmark::DoNotOptimize(qr);
  }
  ratio.report(state);
  allocations.report(state);
}
BENCHMARK(BM_QrOnly)->Arg(0)->Arg(1);

}  // namespace
