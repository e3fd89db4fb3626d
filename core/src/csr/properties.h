// Reader of properties text: the key/value format of certificate-request settings files.
//
// Follows the classic Java properties syntax: physical lines split at LF, CR or CRLF; blank
// lines and comment lines ("#" or "!") skipped; an odd number of trailing backslashes
// continues a line; the key ends at the first unescaped "=", ":" or white space; escapes
// \t \n \r \f \uXXXX, any other escaped character stands for itself. A later entry with the
// same key replaces the earlier one.
//
// Thread safety: pure functions over their arguments.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "result.h"

namespace zerqana::csr {

// A syntax error: the reader's description with its line suffix, and the 1-based physical
// line on which the failing entry begins (absent when unknown).
struct PropertiesError {
  std::string message;
  std::optional<std::uint32_t> line;
};

using Properties = std::map<std::string, std::string>;

// Reads UTF-8 properties text (already checked to be valid UTF-8) into its key/value map.
// When `keep` names keys, only entries with one of those keys are collected; the others are
// read all the same, so a malformed escape anywhere still fails the reading.
Result<Properties, PropertiesError> parse_properties(std::string_view text,
                                                     std::span<const std::string_view> keep = {});

}  // namespace zerqana::csr
