// Object identifiers this library reads and writes: algorithms, curves and request
// attributes as DER content octets, and the attribute types of distinguished names with the
// names their RFC 4514 text uses.
//
// Thread safety: constants.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "crypto/der.h"

namespace zerqana::crypto::oid {

// 1.2.840.10045.2.1 id-ecPublicKey
inline constexpr std::array<std::uint8_t, 7> kEcPublicKey = {0x2A, 0x86, 0x48, 0xCE, 0x3D, 0x02, 0x01};
// 1.3.132.0.10 secp256k1
inline constexpr std::array<std::uint8_t, 5> kSecp256k1 = {0x2B, 0x81, 0x04, 0x00, 0x0A};
// 1.2.840.10045.4.3.2 ecdsa-with-SHA256
inline constexpr std::array<std::uint8_t, 8> kEcdsaWithSha256 = {0x2A, 0x86, 0x48, 0xCE,
                                                                 0x3D, 0x04, 0x03, 0x02};

// 1.2.840.113549.1.9.14 extensionRequest (PKCS #9)
inline constexpr std::array<std::uint8_t, 9> kExtensionRequest = {0x2A, 0x86, 0x48, 0x86, 0xF7,
                                                                  0x0D, 0x01, 0x09, 0x0E};
// 1.3.6.1.4.1.311.20.2 certificate template name (Microsoft enrollment)
inline constexpr std::array<std::uint8_t, 9> kTemplateName = {0x2B, 0x06, 0x01, 0x04, 0x01,
                                                              0x82, 0x37, 0x14, 0x02};
// 2.5.29.17 subjectAltName
inline constexpr std::array<std::uint8_t, 3> kSubjectAltName = {0x55, 0x1D, 0x11};

// An attribute type of distinguished names. `name` is how RFC 4514 text writes it (and
// reads it, in any case); `alias` a second name the text reader accepts. `registered`
// marks the short names RFC 4514 section 3 registers, the only ones a certificate's name is
// written with. `string_tag` is the DER string type of a value read from text.
struct NameAttribute {
  std::string_view dotted;
  std::string_view name;
  std::string_view alias;
  bool registered;
  std::uint8_t string_tag;
};

inline constexpr NameAttribute kNameAttributes[] = {
    {"2.5.4.3", "CN", "commonName", true, der::tag::kUtf8String},
    {"2.5.4.4", "SN", "surname", false, der::tag::kUtf8String},
    {"2.5.4.5", "SERIALNUMBER", "", false, der::tag::kPrintableString},
    {"2.5.4.6", "C", "countryName", true, der::tag::kPrintableString},
    {"2.5.4.7", "L", "", true, der::tag::kUtf8String},
    {"2.5.4.8", "ST", "", true, der::tag::kUtf8String},
    {"2.5.4.9", "STREET", "", true, der::tag::kUtf8String},
    {"2.5.4.10", "O", "", true, der::tag::kUtf8String},
    {"2.5.4.11", "OU", "", true, der::tag::kUtf8String},
    {"2.5.4.12", "TITLE", "", false, der::tag::kUtf8String},
    {"2.5.4.15", "BUSINESSCATEGORY", "", false, der::tag::kUtf8String},
    {"2.5.4.17", "POSTALCODE", "", false, der::tag::kUtf8String},
    {"2.5.4.26", "REGISTEREDADDRESS", "", false, der::tag::kUtf8String},
    {"2.5.4.42", "GN", "givenName", false, der::tag::kUtf8String},
    {"2.5.4.46", "DNQUALIFIER", "", false, der::tag::kUtf8String},
    {"2.5.4.97", "ORGANIZATIONIDENTIFIER", "", false, der::tag::kUtf8String},
    {"0.9.2342.19200300.100.1.1", "UID", "userId", true, der::tag::kUtf8String},
    {"0.9.2342.19200300.100.1.25", "DC", "", true, der::tag::kIa5String},
    {"1.2.840.113549.1.9.1", "EMAILADDRESS", "", false, der::tag::kIa5String},
};

template <std::size_t N>
bool equals(std::span<const std::uint8_t> content, const std::array<std::uint8_t, N>& oid) {
  return content.size() == N && std::equal(content.begin(), content.end(), oid.begin());
}

}  // namespace zerqana::crypto::oid
