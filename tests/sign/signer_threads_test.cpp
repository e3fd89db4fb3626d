// One Signer shared by several threads at once, as the public header allows: every thread
// signs invoices (zerqana_Signer_sign) and raw documents (zerqana_Signer_sign_xml) with the
// same signer, and every result is byte for byte the one a single thread makes, since
// signing is deterministic. Run under the sanitizer build, this also shows the signer is
// only read.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "support/c_results.h"
#include "zerqana.h"

namespace {

using zqtest::Buffer;
using zqtest::message;

constexpr int kThreads = 8;
constexpr int kRoundsPerThread = 6;

std::string fixture(const std::string& relative) { return std::string(ZQ_FIXTURES_DIR) + "/" + relative; }

std::string read_file(const std::string& path) {
  std::string out;
  if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
    char chunk[4096];
    for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, f)) > 0;) out.append(chunk, n);
    std::fclose(f);
  }
  return out;
}

// The signed XML of the golden simplified invoice, signed through zerqana_Signer_sign;
// empty (and a test failure) when anything fails.
std::string sign_golden(const zerqana_Signer* signer) {
  const std::string path = fixture("writer/simplified_invoice.xml");
  auto invoice = zerqana_FinalizedInvoice_from_file(path.data(), path.size());
  if (!invoice.is_ok) {
    ADD_FAILURE() << message(invoice.u.error);
    zerqana_BindingError_destroy(invoice.u.error);
    return {};
  }
  auto signed_invoice = zerqana_Signer_sign(signer, invoice.u.value);
  zerqana_FinalizedInvoice_destroy(invoice.u.value);
  if (!signed_invoice.is_ok) {
    ADD_FAILURE() << message(signed_invoice.u.error);
    zerqana_BindingError_destroy(signed_invoice.u.error);
    return {};
  }
  Buffer xml;
  EXPECT_TRUE(zerqana_SignedInvoice_xml(signed_invoice.u.value, xml.b).is_ok);
  zerqana_SignedInvoice_destroy(signed_invoice.u.value);
  return xml.text();
}

std::string sign_text(const zerqana_Signer* signer, const std::string& text) {
  Buffer out;
  const zerqana_Result r = zerqana_Signer_sign_xml(signer, text.data(), text.size(), out.b);
  if (!r.is_ok) {
    ADD_FAILURE() << message(r.u.error);
    zerqana_BindingError_destroy(r.u.error);
    return {};
  }
  return out.text();
}

TEST(SignerThreads, OneSignerSignsOnManyThreadsAtOnce) {
  const std::string cert = read_file(fixture("certs/cert.pem"));
  const std::string key = read_file(fixture("certs/key.pem"));
  auto made = zerqana_Signer_from_pem(cert.data(), cert.size(), key.data(), key.size());
  ASSERT_TRUE(made.is_ok) << message(made.u.error);
  const zerqana_Signer* signer = made.u.value;

  const std::string unsigned_text = read_file(fixture("writer/standard_invoice.xml"));
  ASSERT_FALSE(unsigned_text.empty());
  const std::string signed_invoice = sign_golden(signer);
  const std::string signed_text = sign_text(signer, unsigned_text);
  ASSERT_FALSE(signed_invoice.empty());
  ASSERT_FALSE(signed_text.empty());
  Buffer pem;
  ASSERT_TRUE(zerqana_Signer_certificate_pem(signer, pem.b).is_ok);

  std::atomic<int> ready{0};
  std::atomic<int> mismatches{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      ++ready;
      while (ready.load() < kThreads) std::this_thread::yield();  // start together
      for (int round = 0; round < kRoundsPerThread; ++round) {
        if (sign_golden(signer) != signed_invoice) ++mismatches;
        if (sign_text(signer, unsigned_text) != signed_text) ++mismatches;
        Buffer again;
        if (!zerqana_Signer_certificate_pem(signer, again.b).is_ok || again.text() != pem.text()) ++mismatches;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(mismatches.load(), 0);
  zerqana_Signer_destroy(made.u.value);
}

}  // namespace
