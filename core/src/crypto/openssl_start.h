// Starts OpenSSL for the library without the exit handler OpenSSL registers by default.
//
// That handler frees OpenSSL's state at exit, before the exit handlers a host registered
// earlier run; such a handler that still calls the library (its last invoices flushed at
// exit) then met a shut-down OpenSSL, and a first TLS connection crashed. Started this way,
// OpenSSL's state stays with the process until it ends. Whoever starts OpenSSL first in
// the process decides: when the host started it before the library's first call, its
// exit handler stands.
//
// Thread safety: any thread; OpenSSL starts once.
#pragma once

#include <openssl/crypto.h>

namespace zerqana::crypto {

// Call before the library's first use of OpenSSL (directly or through libcurl).
inline void start_openssl() noexcept { OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr); }

}  // namespace zerqana::crypto
