// Small helpers for tests that call the C interface: a growable output buffer, the message
// of a BindingError, the (code, message) of a failed result, the text an accessor writes or
// hands out, and optional text arguments.
//
// Thread safety: plain values and functions.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>

#include "zerqana.h"

namespace zqtest {

struct Buffer {
  zerqana_WriteBuffer* b = zerqana_write_buffer_create(64);
  Buffer() = default;
  Buffer(const Buffer&) = delete;
  Buffer& operator=(const Buffer&) = delete;
  ~Buffer() { zerqana_write_buffer_destroy(b); }
  std::string text() const { return std::string(zerqana_write_buffer_bytes(b), zerqana_write_buffer_len(b)); }
};

inline std::string message(zerqana_BindingError* e) {
  Buffer out;
  zerqana_BindingError_message(e, out.b);
  return out.text();
}

// The code and message of a failed result (and the error released); a test failure when
// the result succeeded.
template <class R>
std::pair<std::uint32_t, std::string> failure(R r) {
  EXPECT_FALSE(r.is_ok);
  if (r.is_ok) return {0, ""};
  auto out = std::make_pair(zerqana_BindingError_code(r.u.error), message(r.u.error));
  zerqana_BindingError_destroy(r.u.error);
  return out;
}

// The text an accessor writes into a buffer; "<error>" (and a test failure) when it fails.
template <class Handle>
std::string written(zerqana_Result (*accessor)(const Handle*, zerqana_WriteBuffer*), const Handle* handle) {
  Buffer out;
  const zerqana_Result r = accessor(handle, out.b);
  if (!r.is_ok) {
    ADD_FAILURE() << message(r.u.error);
    zerqana_BindingError_destroy(r.u.error);
    return "<error>";
  }
  return out.text();
}

// The text of an optional-text answer (released); "<absent>" for the null handle, "<error>"
// (and a test failure) when the call failed.
inline std::string optional_text(zerqana_TextResult r) {
  if (!r.is_ok) {
    ADD_FAILURE() << message(r.u.error);
    zerqana_BindingError_destroy(r.u.error);
    return "<error>";
  }
  if (r.u.value == nullptr) return "<absent>";
  Buffer out;
  EXPECT_TRUE(zerqana_Text_value(r.u.value, out.b).is_ok);
  zerqana_Text_destroy(r.u.value);
  return out.text();
}

// The bytes of a new Bytes (released) as a string; "<error>" when the call failed.
inline std::string bytes_text(zerqana_BytesResult r) {
  EXPECT_TRUE(r.is_ok);
  if (!r.is_ok) {
    zerqana_BindingError_destroy(r.u.error);
    return "<error>";
  }
  const zerqana_ByteSlice slice = zerqana_Bytes_as_slice(r.u.value);
  std::string out(reinterpret_cast<const char*>(slice.ptr), slice.len);
  zerqana_Bytes_destroy(r.u.value);
  return out;
}

inline constexpr zerqana_OptionalText kAbsent{nullptr, 0, false};

inline zerqana_OptionalText text(const char* s) { return zerqana_OptionalText{s, std::strlen(s), true}; }

// A new API client for the environment (base URL and proxies as the process environment
// says), or null.
inline zerqana_ZatcaClient* new_client(std::uint8_t environment) {
  auto config = zerqana_Config_new(environment);
  if (!config.is_ok) return nullptr;
  auto client = zerqana_ZatcaClient_create(config.u.value);
  zerqana_Config_destroy(config.u.value);
  return client.is_ok ? client.u.value : nullptr;
}

// A certificate request for the environment from the example settings file, with a new
// key; null on failure.
inline zerqana_Csr* new_csr(std::uint8_t environment) {
  const std::string path = std::string(ZQ_FIXTURES_DIR) + "/csr/csr-config-example-EN.properties";
  auto props = zerqana_CsrProperties_parse_csr_config_file(path.data(), path.size());
  auto key = zerqana_SigningKey_generate();
  zerqana_Csr* csr = nullptr;
  if (props.is_ok && key.is_ok) {
    auto built = zerqana_CsrProperties_build(props.u.value, key.u.value, environment);
    if (built.is_ok) csr = built.u.value;
  }
  if (props.is_ok) zerqana_CsrProperties_destroy(props.u.value);
  if (key.is_ok) zerqana_SigningKey_destroy(key.u.value);
  return csr;
}

}  // namespace zqtest
