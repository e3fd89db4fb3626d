// The document bounds of the XML layer, named once.
//
// Every document the library reads or writes is at most kMaxDocumentBytes long; the
// loader's standard bounds on elements, nesting depth and tree nodes sit beside it.
// XmlLimits carries the four bounds of one load; every caller passes the standard
// values except the rule engine's element view, which takes its own configured ones.
//
// Thread safety: constants and a plain value type.
#pragma once

#include <cstdint>

namespace zerqana::xml {

inline constexpr std::uint64_t kMaxDocumentBytes = 8'388'608;  // 8 MiB, in and out
inline constexpr std::uint64_t kMaxElements = 100'000;
inline constexpr std::uint64_t kMaxDepth = 128;  // the root element has depth 1
inline constexpr std::uint32_t kMaxDomNodes = 400'000;

// Names of the bounds as XmlError::Limit reports them.
inline constexpr const char* kLimitInputBytes = "XML input bytes";
inline constexpr const char* kLimitElements = "XML nodes";
inline constexpr const char* kLimitDepth = "XML depth";
inline constexpr const char* kLimitDomNodes = "XML DOM nodes";

struct XmlLimits {
  std::uint64_t max_bytes = kMaxDocumentBytes;
  std::uint64_t max_elements = kMaxElements;
  // Values above kMaxDepth are treated as kMaxDepth: no load nests deeper.
  std::uint64_t max_depth = kMaxDepth;
  std::uint32_t max_dom_nodes = kMaxDomNodes;

  static constexpr XmlLimits standard() { return XmlLimits{}; }
  friend constexpr bool operator==(const XmlLimits&, const XmlLimits&) = default;
};

}  // namespace zerqana::xml
