// PEM text (RFC 7468) for DER documents: certificates, PKCS#8 keys, certificate requests.
//
// Writing follows the RFC's strict form: the pre-encapsulation boundary, the base64 body in
// lines of 64 characters (the last one shorter), the post-encapsulation boundary, every line
// (the last included) ended by LF.
//
// Reading is strict too: exactly one block and nothing around it; the boundaries exactly
// "-----BEGIN <label>-----" and "-----END <label>-----" with the expected label; body lines of
// exactly 64 base64 characters except the last, which has 1 to 64; no white space; strict
// base64. Each line may end in LF, CRLF or CR (RFC 7468 allows all three, line by line); the
// END line may lack a line end.
//
// Failure texts name what is wrong and where (a line number, a label), never the body.
//
// Thread safety: pure functions.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "crypto/secure.h"
#include "result.h"

namespace zerqana::crypto {

inline constexpr std::string_view kPemCertificateLabel = "CERTIFICATE";
inline constexpr std::string_view kPemPrivateKeyLabel = "PRIVATE KEY";
inline constexpr std::string_view kPemCertificateRequestLabel = "CERTIFICATE REQUEST";
inline constexpr std::size_t kPemLineChars = 64;

struct PemError {
  std::string message;
  const std::string& to_string() const noexcept { return message; }
};

std::string pem_encode(std::string_view label, std::span<const std::uint8_t> der);

Result<std::vector<std::uint8_t>, PemError> pem_decode(std::string_view text, std::string_view label);
// For secrets: decodes into a buffer that is wiped when released; the intermediate base64
// text is wiped too.
Result<SecureBytes, PemError> pem_decode_secret(std::string_view text, std::string_view label);

}  // namespace zerqana::crypto
