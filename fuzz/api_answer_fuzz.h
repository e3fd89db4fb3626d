// Shared pieces of the fuzz programs for the API client's answer decoders.
//
// An input is an answer: its first two bytes are the HTTP status (big-endian), the rest is
// the body. Requests are prepared once, with no I/O, by a client of the simulation
// environment. `check_error` asks every failure for its display text and its JSON details,
// which must never fail, and checks that its C code is one the decoders may give.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "api/prepared.h"
#include "api/zatca_error.h"
#include "error/umbrella/error.h"
#include "utf8.h"

namespace zerqana::fuzz {

struct Answer {
  std::uint16_t status = 0;
  std::string_view body;
};

inline std::pair<bool, Answer> split_answer(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return {false, {}};
  const auto status = static_cast<std::uint16_t>((data[0] << 8) | data[1]);
  return {true, Answer{status, std::string_view(reinterpret_cast<const char*>(data + 2), size - 2)}};
}

inline const api::ZatcaClient& client() {
  static const api::ZatcaClient made = [] {
    auto c = api::ZatcaClient::create(config::Environment::Simulation);
    if (!c) throw std::logic_error("no client");
    return std::move(*c);
  }();
  return made;
}

inline bool is_success(std::uint16_t status) { return status >= 200 && status <= 299; }

inline void check_error(const api::ZatcaError& error) {
  const Error wrapped(error);
  const std::uint32_t code = wrapped.kind();
  if (code != 3 && code != 7 && code != 8 && code != 10) throw std::logic_error("unexpected error code");
  if (!is_valid_utf8(wrapped.to_string())) throw std::logic_error("display text not UTF-8");
  (void)wrapped.details_json();
}

// A credential text as the C interface must be able to hand it out.
inline void check_credential_text(std::string_view text) {
  if (!is_valid_utf8(text) || text.find('\0') != std::string_view::npos) {
    throw std::logic_error("credential text the C interface cannot hand out");
  }
}

}  // namespace zerqana::fuzz
