// The kernel's random source (getrandom, or the urandom device on kernels without it),
// used for keys and for blinding. Needs no library state, so it also works while the
// process ends, after the libraries underneath have been shut down.
//
// Thread safety: any thread.
#pragma once

#include <cstdint>
#include <span>

namespace zerqana::crypto {

// Fills `out`, repeating interrupted and short reads; throws std::system_error when the
// kernel gives no random bytes.
void fill_system_random(std::span<std::uint8_t> out);

}  // namespace zerqana::crypto
