// Bounded reading of invoice document files.
#include "invoice/xml/parse/document_file.h"

#include <cerrno>
#include <utility>

#include "invoice/xml/xml_error.h"
#include "system_io.h"
#include "utf8.h"

namespace zerqana::xml::parse {
namespace {

constexpr std::string_view kNotUtf8 = "stream did not contain valid UTF-8";

}  // namespace

Result<std::string, ParseError> read_document_file(std::string_view path) {
  const std::string p(path);
  auto io_failure = [&](std::string text) { return Err(ParseError(ParseError::Io{p, std::move(text)})); };
  // A C path ends at its first NUL: refuse rather than open another file.
  if (p.find('\0') != std::string::npos) return io_failure(system_error_text(EINVAL));
  Result<std::string, int> read = read_whole_file(p, kMaxFileReadBytes);
  if (!read) return io_failure(system_error_text(read.error()));
  std::string content = std::move(*read);
  if (content.size() > kMaxDocumentBytes) {
    return Err(ParseError(ParseError::Xml{XmlError::limit(kLimitInputBytes).debug_string()}));
  }
  if (!is_valid_utf8(content)) return io_failure(std::string(kNotUtf8));
  return content;
}

}  // namespace zerqana::xml::parse
