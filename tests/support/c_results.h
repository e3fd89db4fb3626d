// Small helpers for tests that call the C interface: a growable output buffer, the message
// of a BindingError, the (code, message) of a failed result, and optional text arguments.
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

inline constexpr zerqana_OptionalText kAbsent{nullptr, 0, false};

inline zerqana_OptionalText text(const char* s) { return zerqana_OptionalText{s, std::strlen(s), true}; }

}  // namespace zqtest
