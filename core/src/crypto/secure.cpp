// Wiping through OPENSSL_cleanse, which the compiler may not elide; see secure.h.
#include "crypto/secure.h"

#include <openssl/crypto.h>

namespace zerqana::crypto {

void wipe(void* data, std::size_t size) noexcept {
  if (data != nullptr && size != 0) OPENSSL_cleanse(data, size);
}

}  // namespace zerqana::crypto
