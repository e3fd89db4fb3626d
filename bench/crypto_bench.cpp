// Signing an invoice hash and loading a signer's certificate and key.
#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>
#include <string>

#include "crypto/pem.h"
#include "crypto/pkcs8.h"
#include "crypto/x509.h"
#include "invoice/sign/invoice_signer.h"
#include "invoice/sign/signature_values.h"

namespace {

// Reads the whole file under ZQ_FIXTURES_DIR in binary mode; the stream's state is never checked.
std::string fixture(const std::string& rel) {
  std::ifstream in(std::string(ZQ_FIXTURES_DIR) + "/" + rel, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void BM_SignHash(benchmark::State& state) {
  // The key is decoded once, outside the loop, so only sign_hash is timed and not the PEM and
  // PKCS#8 decoding.
  auto key = zerqana::crypto::decode_pkcs8_pem(fixture("certs/key.pem"));
  // A fixed base64 text stands for the invoice hash, so every iteration signs the same input.
  const std::string hash = "z5F9qsS6oWyDhehD8u8S0DaxV+2CUiUz9Y+UsR61JgQ=";
  for (auto _ : state) {
    auto sig = zerqana::sign::sign_hash(key->scalar, hash);
    // DoNotOptimize keeps the signature live so the signing call cannot be dropped as unused.
    benchmark::DoNotOptimize(sig);
  }
}
BENCHMARK(BM_SignHash);

void BM_CertificateFromDer(benchmark::State& state) {
  // The PEM is decoded to DER once, beforehand; each iteration times only the DER parse into a
  // Certificate.
  auto der = zerqana::crypto::pem_decode(fixture("certs/cert.pem"), zerqana::crypto::kPemCertificateLabel);
  for (auto _ : state) {
    auto cert = zerqana::crypto::Certificate::from_der(*der);
    benchmark::DoNotOptimize(cert);
  }
}
BENCHMARK(BM_CertificateFromDer);

// Each iteration decodes both PEM texts and builds a signer, so this covers the whole setup a
// caller pays when loading a signer.
void BM_InvoiceSignerFromPem(benchmark::State& state) {
  const std::string cert = fixture("certs/cert.pem");
  const std::string key = fixture("certs/key.pem");
  for (auto _ : state) {
    auto signer = zerqana::sign::InvoiceSigner::from_pem(cert, key);
    benchmark::DoNotOptimize(signer);
  }
}
BENCHMARK(BM_InvoiceSignerFromPem);

// The certificate is parsed once before the loop, so the loop times only certificate_hash_base64.
void BM_CertificateHash(benchmark::State& state) {
  auto der = zerqana::crypto::pem_decode(fixture("certs/cert.pem"), zerqana::crypto::kPemCertificateLabel);
  auto cert = zerqana::crypto::Certificate::from_der(*der);
  for (auto _ : state) {
    auto h = zerqana::sign::certificate_hash_base64(*cert);
    benchmark::DoNotOptimize(h);
  }
}
BENCHMARK(BM_CertificateHash);

}  // namespace
