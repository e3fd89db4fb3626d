// Standard base64 (RFC 4648 section 4): the alphabet A-Z a-z 0-9 + /, padded with "=".
//
// The encoder writes one line, no line breaks. The decoder is strict: it accepts exactly the
// texts the encoder writes. Line breaks, white space, characters outside the alphabet, missing
// or surplus "=", "=" anywhere but at the end, and non-zero bits in the unused low bits of the
// last symbol are all refused. Two failure kinds are told apart: a text whose length no base64
// text can have (`Base64Error::InvalidLength`) and every other malformed text
// (`Base64Error::InvalidEncoding`).
//
// Thread safety: free functions over plain values; safe from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "crypto/secure.h"
#include "result.h"

namespace zerqana::crypto {

enum class Base64Error {
  InvalidEncoding,  // a character outside the alphabet, misplaced padding or non-zero trailing bits
  InvalidLength,    // a length that is not a multiple of four
};

// The short name of the failure: "InvalidEncoding" or "InvalidLength".
std::string_view to_string(Base64Error e) noexcept;

std::string base64_encode(std::span<const std::uint8_t> bytes);
std::string base64_encode(std::string_view bytes);

// Length of the encoded text for `n` input bytes.
constexpr std::size_t base64_encoded_length(std::size_t n) noexcept { return (n + 2) / 3 * 4; }

Result<std::vector<std::uint8_t>, Base64Error> base64_decode(std::string_view text);

// Decodes into `out` (cleared first). For callers that hold secrets in a buffer they wipe.
Result<void, Base64Error> base64_decode_into(std::string_view text, std::vector<std::uint8_t>& out);
Result<void, Base64Error> base64_decode_into(std::string_view text, SecureBytes& out);

}  // namespace zerqana::crypto
