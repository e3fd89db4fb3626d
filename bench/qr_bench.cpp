// The QR code: encoding a full nine-tag payload, reading the five invoice values from a
// signed sample, and the verifier's TLV reading of an embedded QR code.
#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>
#include <string>

#include "crypto/base64.h"
#include "invoice/qr/qr_payload.h"
#include "invoice/qr/tlv.h"
#include "invoice/sign/signature_values.h"

namespace {

using zerqana::qr::QrPayload;

// Reads the whole file under the fixtures directory in binary mode, so the bytes reach the parsers
// unchanged, line endings included.
std::string fixture(const std::string& rel) {
  std::ifstream in(std::string(ZQ_FIXTURES_DIR) + "/" + rel, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Loaded once on first call and shared by every benchmark below, so file reading stays out of the
// timed loops.
const std::string& sample() {
  static const std::string text = fixture("samples/Simplified/Invoice/Simplified_Invoice.xml");
  return text;
}

// The simplified sample's payload with its signing values, as the signer builds it.
QrPayload signed_payload() {
  // The five invoice values come from the sample, and the hash from the same text, so both
  // describe one document.
  QrPayload p = *QrPayload::from_xml(sample());
  const std::string hash = *zerqana::sign::invoice_hash_base64_from_xml(sample());
  // Adds the hash, a base64 text and two decoded byte values as the signing values, giving the
  // nine-tag payload that BM_QrEncodeNineTags encodes.
  return std::move(p).with_signing_parts(
      hash,
      "MEUCIQDQbx8o1JXBMjEHqcRjAc4ObCv5FvtpiWlxXw0lZ4aTwwIgLKC8vSTSU0vNtVNZf9AeGh8PGXwt3ewhzxJ1FbvmrJo=",
      zerqana::crypto::base64_decode(
          "MFYwEAYHKoZIzj0CAQYFK4EEAAoDQgAEoWCKa0Sa9FIErTOv0uAkC1VIKXxU9nPpx2vlf4yhMejy8c02XJblDq7tPydo8mq0ahOMmNo8gwni7Xt1KT9UeA==")
          .value(),
      zerqana::crypto::base64_decode(
          "MEUCIQCxUcHMxSSY0zGWn3Vh6qfaOjQ/6Lp0ILIxGPEMhl/+UgIgBYRl+XmEYgpSAqnSGkdgfLRY7xz5mP6m6qXXK6IxhCk=")
          .value());
}

void BM_QrEncodeNineTags(benchmark::State& state) {
  const QrPayload payload = signed_payload();
  for (auto _ : state) {
    auto text = payload.encode();
    benchmark::DoNotOptimize(text);
  }
}
BENCHMARK(BM_QrEncodeNineTags);

// The payload straight from the sample, with no signing values, to compare with the nine-tag
// encoding.
void BM_QrEncodeFiveTags(benchmark::State& state) {
  const QrPayload payload = *QrPayload::from_xml(sample());
  for (auto _ : state) {
    auto text = payload.encode();
    benchmark::DoNotOptimize(text);
  }
}
BENCHMARK(BM_QrEncodeFiveTags);

void BM_QrFromXmlSample(benchmark::State& state) {
  for (auto _ : state) {
    auto payload = QrPayload::from_xml(sample());
    benchmark::DoNotOptimize(payload);
  }
  // Throughput is reckoned against the full sample size for each iteration.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * sample().size()));
}
BENCHMARK(BM_QrFromXmlSample);

void BM_QrDecodeTlv(benchmark::State& state) {
  // Encoded once outside the loop; each iteration times the base64 decode and the TLV reading
  // together, as the verifier reads an embedded code.
  const std::string text = *signed_payload().encode();
  for (auto _ : state) {
    auto raw = zerqana::crypto::base64_decode(text);
    auto values = zerqana::qr::decode_tlv(*raw);
    benchmark::DoNotOptimize(values);
  }
}
BENCHMARK(BM_QrDecodeTlv);

}  // namespace
