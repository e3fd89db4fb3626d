// Object identifiers this library reads and writes, as DER content octets.
//
// Thread safety: constants.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>

namespace zerqana::crypto::oid {

// 1.2.840.10045.2.1 id-ecPublicKey
inline constexpr std::array<std::uint8_t, 7> kEcPublicKey = {0x2A, 0x86, 0x48, 0xCE, 0x3D, 0x02, 0x01};
// 1.3.132.0.10 secp256k1
inline constexpr std::array<std::uint8_t, 5> kSecp256k1 = {0x2B, 0x81, 0x04, 0x00, 0x0A};
// 1.2.840.10045.4.3.2 ecdsa-with-SHA256
inline constexpr std::array<std::uint8_t, 8> kEcdsaWithSha256 = {0x2A, 0x86, 0x48, 0xCE,
                                                                 0x3D, 0x04, 0x03, 0x02};

template <std::size_t N>
bool equals(std::span<const std::uint8_t> content, const std::array<std::uint8_t, N>& oid) {
  return content.size() == N && std::equal(content.begin(), content.end(), oid.begin());
}

}  // namespace zerqana::crypto::oid
