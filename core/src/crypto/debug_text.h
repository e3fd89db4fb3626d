// Quoting for debug renderings of failures: a text in double quotes with `"` and `\` escaped,
// so that nested renderings stay readable ("Pkcs8Error(\"unexpected PEM label \\\"X\\\"\")").
//
// Thread safety: pure function.
#pragma once

#include <string>
#include <string_view>

namespace zerqana::crypto {

inline std::string debug_quoted(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out.push_back('\\');
    out.push_back(c);
  }
  out.push_back('"');
  return out;
}

}  // namespace zerqana::crypto
