// The numeric error codes that a C caller sees in a BindingError.
//
// Every core error maps to exactly one of these through Error::kind (error.h); the C
// interface frame uses the same constants for the failures it detects itself. Code 0
// is never used: a caller may treat it as "no error".
//
// Thread safety: constants only.
#pragma once

#include <cstdint>

namespace zerqana::error_code {

// Invalid argument or state (also a used-up object).
inline constexpr std::uint32_t kInvalidArgument = 1;
// Validation failed: the input was read and breaks a rule.
inline constexpr std::uint32_t kValidationFailed = 2;
// Parse or decode failure, also an undecodable answer of the authority.
inline constexpr std::uint32_t kParseFailure = 3;
// XML failure: loading, writing or editing a document.
inline constexpr std::uint32_t kXmlFailure = 4;
// Cryptographic, certificate-request or integrity failure.
inline constexpr std::uint32_t kCryptoFailure = 5;
// Input/output failure (files).
inline constexpr std::uint32_t kIoFailure = 6;
// The HTTP exchange failed (request not buildable, sending failed, answer unreadable).
inline constexpr std::uint32_t kHttpFailure = 7;
// The authority answered unauthorized (HTTP 401).
inline constexpr std::uint32_t kUnauthorized = 8;
// Internal failure, or an API request refused before sending.
inline constexpr std::uint32_t kInternal = 9;
// The authority refused the submission or did not confirm acceptance.
inline constexpr std::uint32_t kRefused = 10;

}  // namespace zerqana::error_code
