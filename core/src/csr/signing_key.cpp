#include "csr/signing_key.h"

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "crypto/pkcs8.h"
#include "crypto/secure.h"

namespace zerqana::csr {
namespace {

constexpr const char* kUrandomPath = "/dev/urandom";

// Fills `out` from the urandom device, for kernels without the getrandom system call.
void fill_from_urandom(std::span<std::uint8_t> out) {
  int fd;
  do {
    fd = ::open(kUrandomPath, O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) throw std::system_error(errno, std::generic_category(), kUrandomPath);
  std::size_t filled = 0;
  while (filled < out.size()) {
    ssize_t n = ::read(fd, out.data() + filled, out.size() - filled);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      int err = n < 0 ? errno : EIO;
      ::close(fd);
      throw std::system_error(err, std::generic_category(), kUrandomPath);
    }
    filled += static_cast<std::size_t>(n);
  }
  ::close(fd);
}

// Fills `out` from the kernel's random source, repeating interrupted and short reads.
void fill_random(std::span<std::uint8_t> out) {
  std::size_t filled = 0;
  while (filled < out.size()) {
    ssize_t n = ::getrandom(out.data() + filled, out.size() - filled, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == ENOSYS) return fill_from_urandom(out.subspan(filled));
      throw std::system_error(errno, std::generic_category(), "getrandom");
    }
    filled += static_cast<std::size_t>(n);
  }
}

CsrError decode_error(std::string reason) { return CsrError(CsrError::KeyDecode{std::move(reason)}); }

}  // namespace

SigningKey SigningKey::generate() {
  crypto::SecureBytes bytes(crypto::kScalarBytes);
  for (;;) {
    fill_random(bytes);
    // A candidate of zero or not below the group order is discarded; no retry limit.
    if (auto d = crypto::secp256k1::SecretScalar::from_bytes(bytes)) {
      auto q = crypto::secp256k1::public_point(*d);
      return SigningKey(std::move(*d), q);
    }
  }
}

Result<SigningKey, CsrError> SigningKey::from_der(std::span<const std::uint8_t> der) {
  auto key = crypto::decode_pkcs8(der);
  if (!key) return Err(decode_error(key.error().to_string()));
  return SigningKey(std::move(key->scalar), key->point);
}

Result<SigningKey, CsrError> SigningKey::from_pem(std::string_view pem) {
  auto key = crypto::decode_pkcs8_pem(pem);
  if (!key) return Err(decode_error(key.error().to_string()));
  return SigningKey(std::move(key->scalar), key->point);
}

Result<std::vector<std::uint8_t>, CsrError> SigningKey::to_der() const {
  crypto::SecureBytes der = crypto::encode_pkcs8(crypto::EcPrivateKey{d_, q_});
  if (der.size() != kSigningKeyDerBytes)
    return Err(CsrError(CsrError::KeyEncode{"unexpected PKCS#8 encoding length"}));
  return std::vector<std::uint8_t>(der.begin(), der.end());
}

Result<std::string, CsrError> SigningKey::to_pem() const {
  return crypto::encode_pkcs8_pem(crypto::EcPrivateKey{d_, q_});
}

}  // namespace zerqana::csr
