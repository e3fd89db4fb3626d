// Whole-file reads of the library's inputs, and the system's texts for error numbers.
//
// A read or open interrupted by a signal (a host's timer installed without SA_RESTART,
// a FIFO or pipe that blocks) is tried again rather than reported. Error texts are the C
// library's in the C locale whatever locale the host has set, so that the library's
// messages are the same bytes on every host.
//
// Thread safety: any thread.
#pragma once

#include <fcntl.h>
#include <locale.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <string>
#include <system_error>
#include <vector>

#include "result.h"

namespace zerqana {

// The C library's text for an error number, untranslated.
inline std::string system_error_text(int error_number) {
  static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  if (c_locale != static_cast<locale_t>(nullptr)) return strerror_l(error_number, c_locale);
  return std::error_code(error_number, std::generic_category()).message();
}

// The bytes of the file at `path`, at most `max_bytes` of them (a caller that refuses
// longer files asks for one byte more than it accepts); the error number when the file
// cannot be opened or read. The descriptor is closed on exec, so that a program the host
// starts meanwhile does not inherit it.
inline Result<std::string, int> read_whole_file(const std::string& path, std::uint64_t max_bytes) {
  int fd = -1;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return Err(errno);
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } const closer{fd};  // also when memory runs out below
  std::string content;
  std::vector<char> chunk(std::size_t{64} * 1024);
  int failure = 0;
  while (content.size() < max_bytes) {
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(chunk.size(), max_bytes - content.size()));
    const ssize_t got = ::read(fd, chunk.data(), want);
    if (got < 0) {
      if (errno == EINTR) continue;
      failure = errno;
      break;
    }
    if (got == 0) break;
    content.append(chunk.data(), static_cast<std::size_t>(got));
  }
  if (failure != 0) return Err(failure);
  return content;
}

}  // namespace zerqana
