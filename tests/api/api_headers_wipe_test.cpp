// The header lists of prepared requests hold the one-time password and the Authorization
// value: writing them as JSON must not leave a copy of either in memory handed back to the
// heap. A binary of its own, since it replaces the global operator new and delete to look
// into every block given back while a secret is armed.
#include <gtest/gtest.h>
#include <malloc.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <string_view>

#include "support/c_results.h"
#include "zerqana/api.h"

namespace {

// The text looked for in blocks as they are given back, and how many held it.
char g_marker[64];
std::size_t g_marker_len = 0;
std::size_t g_hits = 0;

void look_into(void* p) noexcept {
  if (p == nullptr || g_marker_len == 0) return;
  if (memmem(p, malloc_usable_size(p), g_marker, g_marker_len) != nullptr) ++g_hits;
}

}  // namespace

void* operator new(std::size_t n) {
  if (void* p = std::malloc(n == 0 ? 1 : n)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return ::operator new(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return std::malloc(n == 0 ? 1 : n); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return std::malloc(n == 0 ? 1 : n); }
void operator delete(void* p) noexcept {
  look_into(p);
  std::free(p);
}
void operator delete[](void* p) noexcept { ::operator delete(p); }
void operator delete(void* p, std::size_t) noexcept { ::operator delete(p); }
void operator delete[](void* p, std::size_t) noexcept { ::operator delete(p); }

namespace {

// Counts the blocks holding `secret` given back while `write` runs; the written text must
// hold it (else the test looks for the wrong thing).
template <class R>
std::size_t blocks_left_holding(zerqana_Result (*write)(const R*, zerqana_WriteBuffer*), const R* request,
                                std::string_view secret) {
  zerqana_WriteBuffer* out = zerqana_write_buffer_create(0);
  std::memcpy(g_marker, secret.data(), secret.size());
  g_marker_len = secret.size();
  g_hits = 0;
  const zerqana_Result r = write(request, out);
  const std::size_t hits = g_hits;
  g_marker_len = 0;
  EXPECT_TRUE(r.is_ok);
  const std::string_view written(zerqana_write_buffer_bytes(out), zerqana_write_buffer_len(out));
  EXPECT_NE(written.find(secret), std::string_view::npos) << written;
  std::memset(out->buf, 0, out->cap);
  zerqana_write_buffer_destroy(out);
  return hits;
}

TEST(RequestHeaders, JsonLeavesNoCopyOfASecretBehind) {
  zerqana_ZatcaClient* client = zqtest::new_client(2);
  zerqana_Csr* csr = zqtest::new_csr(2);
  ASSERT_NE(client, nullptr);
  ASSERT_NE(csr, nullptr);

  // A one-time password short enough to be kept inside a string object, and a long one.
  for (const std::string otp : {"987654", "OTP-marker-long-enough-for-a-heap-buffer-0123456789"}) {
    auto compliance = zerqana_ZatcaClient_prepare_post_csr_for_ccsid(client, csr, otp.data(), otp.size());
    ASSERT_TRUE(compliance.is_ok);
    EXPECT_EQ(blocks_left_holding(zerqana_ComplianceRequest_headers_json, compliance.u.value, otp), 0u) << otp;
    zerqana_ComplianceRequest_destroy(compliance.u.value);
  }

  // "VUZSUFMwVk86Y0hObFkzSmxkQT09" is the base64 of "UFRPS0VO:cHNlY3JldA==".
  auto production = zerqana_CsidProduction_create(2, "UFRPS0VO", 8, "cHNlY3JldA==", 12, zqtest::kAbsent);
  ASSERT_TRUE(production.is_ok);
  auto renewal = zerqana_ZatcaClient_prepare_renew_csid(client, production.u.value, csr, "654321", 6, zqtest::kAbsent);
  ASSERT_TRUE(renewal.is_ok);
  for (std::string_view secret : {"VUZSUFMwVk86Y0hObFkzSmxkQT09", "654321"}) {
    EXPECT_EQ(blocks_left_holding(zerqana_ProductionRequest_headers_json, renewal.u.value, secret), 0u) << secret;
  }
  zerqana_ProductionRequest_destroy(renewal.u.value);
  zerqana_CsidProduction_destroy(production.u.value);
  zerqana_Csr_destroy(csr);
  zerqana_ZatcaClient_destroy(client);
}

}  // namespace
