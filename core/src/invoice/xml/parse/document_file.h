// Reading an invoice document from a file, bounded by the document size limit.
//
// Every reader of invoice files (finalized and signed) goes through here, so none of them
// ever reads more than one byte past kMaxDocumentBytes: a huge file or a device that never
// ends (/dev/zero) costs at most that much memory and time, and fails with the same error
// as an oversized text.
//
// Thread safety: reentrant; touches only the file it is given.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "invoice/xml/limits.h"
#include "invoice/xml/parse/parse_error.h"
#include "result.h"

namespace zerqana::xml::parse {

// Enough to know that a file is longer than any document may be.
inline constexpr std::uint64_t kMaxFileReadBytes = kMaxDocumentBytes + 1;

// The file's text. Failures: ParseError::Io (path, system error text) when the file cannot
// be opened or read, or (path, "stream did not contain valid UTF-8"); ParseError::Xml with
// the debug form of the "XML input bytes" limit when the file is longer than
// kMaxDocumentBytes.
Result<std::string, ParseError> read_document_file(std::string_view path);

}  // namespace zerqana::xml::parse
