// Secrets must not stay behind in memory the library hands back to the heap: the header
// lists of prepared requests (the one-time password, the Authorization value) written as
// JSON, the credentials in the authority's answers however the answer ends, and a key's DER.
// A binary of its own, since it replaces the global operator new and delete to look into
// every block given back while a secret is armed.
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
#include "zerqana/crypto.h"

namespace {

// The text looked for in blocks as they are given back, and how many held it.
char g_marker[64];
std::size_t g_marker_len = 0;
std::size_t g_hits = 0;

void arm(std::string_view secret) noexcept {
  std::memcpy(g_marker, secret.data(), secret.size());
  g_marker_len = secret.size();
  g_hits = 0;
}
std::size_t disarm() noexcept {
  g_marker_len = 0;
  return g_hits;
}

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
  arm(secret);
  const zerqana_Result r = write(request, out);
  const std::size_t hits = disarm();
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

// A credential answer, read by both credential decoders, leaves no block holding its secret
// however it ends: a tree refused after the secret was read, a list of members grown past a
// short secret kept inside its string, an answer with bytes that are not UTF-8. The secret
// is looked for without its first byte, which a moved-from short string loses.
TEST(CredentialAnswers, DecodingLeavesNoCopyOfTheSecretBehind) {
  zerqana_ZatcaClient* client = zqtest::new_client(2);
  zerqana_Csr* csr = zqtest::new_csr(2);
  ASSERT_NE(client, nullptr);
  ASSERT_NE(csr, nullptr);
  auto compliance = zerqana_ZatcaClient_prepare_post_csr_for_ccsid(client, csr, "123456", 6);
  auto production = zerqana_CsidProduction_create(2, "UFRPS0VO", 8, "cHNlY3JldA==", 12, zqtest::kAbsent);
  ASSERT_TRUE(compliance.is_ok && production.is_ok);
  auto renewal = zerqana_ZatcaClient_prepare_renew_csid(client, production.u.value, csr, "654321", 6, zqtest::kAbsent);
  ASSERT_TRUE(renewal.is_ok);

  const std::string secret = "U2VjcmV0LW1hcmtlci1sb25nLWVub3VnaA==";
  const std::string short_secret = "U2hvcnRTZWNy";
  const auto answer = [](const std::string& s) {
    return R"({"requestID":1234567,"binarySecurityToken":"VE9LRU4=","secret":")" + s + "\"";
  };
  struct Case {
    const char* what;
    std::string secret;
    std::string body;
  };
  const Case cases[] = {
      {"well-formed", secret, answer(secret) + "}"},
      {"a stray byte after it", secret, answer(secret) + "}x"},
      {"cut after the secret", secret, answer(secret)},
      {"cut inside the secret", secret, answer(secret).substr(0, answer(secret).size() - 5)},
      {"nested past the limit", secret, answer(secret) + R"(,"x":)" + std::string(200, '[')},
      {"short secret, more members", short_secret,
       answer(short_secret) + R"(,"dispositionMessage":"ISSUED","a":1,"b":2,"c":3})"},
      {"not UTF-8 after it", secret, answer(secret) + ",\"dispositionMessage\":\"\xff\"}"},
  };
  for (const Case& c : cases) {
    const auto* body = reinterpret_cast<const std::uint8_t*>(c.body.data());
    arm(std::string_view(c.secret).substr(1));
    auto first = zerqana_ComplianceRequest_decode(compliance.u.value, 200, body, c.body.size());
    EXPECT_EQ(disarm(), 0u) << "compliance: " << c.what;
    arm(std::string_view(c.secret).substr(1));
    auto renewed = zerqana_ProductionRequest_decode(renewal.u.value, 200, body, c.body.size());
    EXPECT_EQ(disarm(), 0u) << "renewal: " << c.what;
    if (first.is_ok) {
      zerqana_CsidCompliance_destroy(first.u.value);
    } else {
      zerqana_BindingError_destroy(first.u.error);
    }
    if (renewed.is_ok) {
      zerqana_CsidProduction_destroy(renewed.u.value);
    } else {
      zerqana_BindingError_destroy(renewed.u.error);
    }
  }
  zerqana_ProductionRequest_destroy(renewal.u.value);
  zerqana_ComplianceRequest_destroy(compliance.u.value);
  zerqana_CsidProduction_destroy(production.u.value);
  zerqana_Csr_destroy(csr);
  zerqana_ZatcaClient_destroy(client);
}

// A key's DER, handed out as read-only bytes, is overwritten when the bytes are destroyed.
TEST(KeyDer, DestroyingTheBytesLeavesNoCopyOfTheKey) {
  auto key = zerqana_SigningKey_generate();
  ASSERT_TRUE(key.is_ok);
  auto der = zerqana_SigningKey_to_der(key.u.value);
  ASSERT_TRUE(der.is_ok);
  const zerqana_ByteSlice bytes = zerqana_Bytes_as_slice(der.u.value);
  // The private scalar: the 32 bytes of the first OCTET STRING of that length.
  const std::string whole(reinterpret_cast<const char*>(bytes.ptr), bytes.len);
  const std::size_t at = whole.find(std::string("\x04\x20", 2));
  ASSERT_NE(at, std::string::npos);
  ASSERT_GE(whole.size(), at + 34);
  const std::string scalar = whole.substr(at + 2, 32);
  arm(scalar);
  zerqana_Bytes_destroy(der.u.value);
  EXPECT_EQ(disarm(), 0u);
  zerqana_SigningKey_destroy(key.u.value);
}

}  // namespace
