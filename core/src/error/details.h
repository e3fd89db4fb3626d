// Builders of the JSON details that every error kind carries, and the text helpers they
// share.
//
// Details are nlohmann::json values; their default object type is a sorted map, so keys
// come out in ascending byte order at every level. `dump_compact` prints a value without
// any whitespace and never throws on invalid UTF-8: such bytes become U+FFFD. File paths
// are held as bytes and turned into text with `text_from_bytes` before they are shown.
//
// Thread safety: pure functions.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "error/diagnostic.h"

namespace zerqana::details {

// {"column":…,"file":…,"line":…,"message":…,"severity":…}, absent values as null.
nlohmann::json diagnostic_json(const Diagnostic& diagnostic);

// {"diagnostics":[diagnostic_json of each, in order],"type":type}.
nlohmann::json diagnostics(std::string_view type, const std::vector<Diagnostic>& list);

// {"diagnostics":[{"message":message}],"type":type}.
nlohmann::json message_details(std::string_view type, std::string_view message);

// {"diagnostics":[{"message":io_error}],"path":path as text,"type":"io"}: the details of
// a file that could not be read.
nlohmann::json io_details(std::string_view path, std::string_view io_error);

// Compact JSON text: no whitespace, keys sorted, invalid UTF-8 replaced by U+FFFD.
std::string dump_compact(const nlohmann::json& value);

// The bytes as UTF-8 text, each maximal ill-formed subsequence replaced by U+FFFD (the
// Unicode "substitution of maximal subparts"). Valid UTF-8 comes back unchanged.
std::string text_from_bytes(std::string_view bytes);

}  // namespace zerqana::details
