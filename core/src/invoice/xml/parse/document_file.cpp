// Bounded reading of invoice document files.
#include "invoice/xml/parse/document_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <system_error>
#include <utility>
#include <vector>

#include "invoice/xml/xml_error.h"
#include "utf8.h"

namespace zerqana::xml::parse {
namespace {

constexpr std::size_t kReadChunkBytes = 64 * 1024;
constexpr std::string_view kNotUtf8 = "stream did not contain valid UTF-8";

// The system's text for an error number (thread-safe, unlike strerror).
std::string io_error_text(int error_number) { return std::error_code(error_number, std::generic_category()).message(); }

struct FileCloser {
  void operator()(std::FILE* f) const noexcept { std::fclose(f); }
};

}  // namespace

Result<std::string, ParseError> read_document_file(std::string_view path) {
  const std::string p(path);
  auto io_failure = [&](std::string text) { return Err(ParseError(ParseError::Io{p, std::move(text)})); };
  // A C path ends at its first NUL: refuse rather than open another file.
  if (p.find('\0') != std::string::npos) return io_failure(io_error_text(EINVAL));
  // "e": closed on exec, so that a program the host starts meanwhile does not inherit it.
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(p.c_str(), "rbe"));
  if (!file) return io_failure(io_error_text(errno));

  std::string content;
  std::vector<char> chunk(kReadChunkBytes);
  while (content.size() < kMaxFileReadBytes) {
    const std::size_t want = std::min<std::uint64_t>(chunk.size(), kMaxFileReadBytes - content.size());
    const std::size_t got = std::fread(chunk.data(), 1, want, file.get());
    content.append(chunk.data(), got);
    if (got < want) {
      const int read_errno = errno;
      if (std::ferror(file.get())) return io_failure(io_error_text(read_errno));
      break;
    }
  }
  file.reset();
  if (content.size() > kMaxDocumentBytes) {
    return Err(ParseError(ParseError::Xml{XmlError::limit(kLimitInputBytes).debug_string()}));
  }
  if (!is_valid_utf8(content)) return io_failure(std::string(kNotUtf8));
  return content;
}

}  // namespace zerqana::xml::parse
