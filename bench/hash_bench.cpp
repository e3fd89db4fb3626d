// The invoice hash of a text and the integrity check, each against a floor measured in
// the same run (the hash of a built invoice: invoice_xml_bench):
//
//   BM_HashLargestSample      the hash of the largest authority sample as text (load, leave
//                             out the signing structures, canonicalise, SHA-256); floor:
//                             Expat parsing the text with no handlers (target: 1.25x).
//   BM_VerifySample           the signature and QR check of a 14 KB signed sample from its
//                             text; floor: one bare Expat parse of it plus one secp256k1
//                             verification.
// "x_floor" is the ratio; both sides are CPU time of the calling thread (floor.h).
#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>
#include <string>

#include "crypto/secp256k1.h"
#include "crypto/sha256.h"
#include "expat_floor.h"
#include "floor.h"
#include "invoice/integrity/integrity.h"
#include "invoice/sign/invoice_signer.h"
#include "invoice/sign/signature_values.h"
#include "samples.h"

namespace {

namespace zq = zerqana;

std::string read_fixture(const std::string& rel) {
  std::ifstream in(std::string(ZQ_FIXTURES_DIR) + "/" + rel, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void BM_HashLargestSample(benchmark::State& state) {
  const std::string& text = zq::bench::largest_sample();
  zq::bench::FloorRatio ratio(zq::bench::floor_nanoseconds([&] { zq::bench::bare_expat_parse(text); }));
  for (auto _ : state) {
    auto hash = zq::sign::invoice_hash_base64_from_xml(text);
    if (!hash) state.SkipWithError("hash failed");
    benchmark::DoNotOptimize(hash);
  }
  ratio.report(state);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_HashLargestSample)->Unit(benchmark::kMicrosecond);

void BM_VerifySample(benchmark::State& state) {
  static const std::string text = read_fixture("samples/Simplified/Invoice/Simplified_Invoice.xml");
  const auto signer = zq::sign::InvoiceSigner::from_pem(read_fixture("certs/cert.pem"), read_fixture("certs/key.pem"));
  const zq::crypto::Sha256Digest digest = zq::crypto::sha256(std::string_view("floor"));
  const auto signature = zq::crypto::secp256k1::sign_digest(signer->private_key(), digest).value();
  zq::bench::FloorRatio ratio(zq::bench::floor_nanoseconds([&] {
    zq::bench::bare_expat_parse(text);
    benchmark::DoNotOptimize(zq::crypto::secp256k1::verify_digest(signer->public_point(), signature, digest));
  }));
  for (auto _ : state) {
    auto doc = zq::integrity::Xml::parse(text);
    auto verified = zq::integrity::signature(*doc);
    if (!verified) state.SkipWithError("signature does not verify");
    auto qr = zq::integrity::qr_for_profile(*doc, *verified, zq::integrity::QrProfile::Validation);
    if (!qr) state.SkipWithError("QR does not verify");
    benchmark::DoNotOptimize(qr);
  }
  ratio.report(state);
}
BENCHMARK(BM_VerifySample)->Unit(benchmark::kMicrosecond);

}  // namespace
