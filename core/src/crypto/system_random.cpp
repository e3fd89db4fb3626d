// The kernel's random source; see system_random.h.
#include "crypto/system_random.h"

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace zerqana::crypto {
namespace {

constexpr const char* kUrandomPath = "/dev/urandom";

// Fills `out` from the urandom device, for kernels without the getrandom system call.
void fill_from_urandom(std::span<std::uint8_t> out) {
  // Opening is retried on EINTR. O_CLOEXEC keeps the descriptor from passing into programs started
  // with exec.
  int fd;
  do {
    fd = ::open(kUrandomPath, O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) throw std::system_error(errno, std::generic_category(), kUrandomPath);
  std::size_t filled = 0;
  while (filled < out.size()) {
    ssize_t n = ::read(fd, out.data() + filled, out.size() - filled);
    if (n < 0 && errno == EINTR) continue;
    // End of file (n == 0) is reported as EIO. The descriptor is closed before either throw.
    if (n <= 0) {
      int err = n < 0 ? errno : EIO;
      ::close(fd);
      throw std::system_error(err, std::generic_category(), kUrandomPath);
    }
    filled += static_cast<std::size_t>(n);
  }
  ::close(fd);
}

}  // namespace

// With flags 0, getrandom may return fewer bytes than asked, so the loop continues from `filled`.
// When the call does not exist (ENOSYS), only the bytes still missing are read from the device.
void fill_system_random(std::span<std::uint8_t> out) {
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

}  // namespace zerqana::crypto
