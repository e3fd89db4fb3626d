// EvaluationLimits: every bound of one business-rule evaluation, in one record.
//
// The validation pipeline builds one record per evaluation (normally `standard()`) and
// hands it to the element view, which passes the loader's four bounds on to the XML
// loader and enforces its own retained-byte bound; the rule run reads the finding bounds
// and the exact-decimal operations read the digit bound.
//
// Thread safety: a plain value type.
#pragma once

#include <cstdint>

#include "invoice/xml/limits.h"

namespace zerqana::rules {

// Text the element view may keep: every element repeats the text of its descendants
// and the path of its ancestors, so this bounds the copy independently of the loader.
inline constexpr std::uint64_t kMaxRetainedBytes = 67'108'864;  // 64 MiB
inline constexpr std::uint64_t kMaxDecimalDigits = 4'096;
inline constexpr std::uint64_t kMaxFindings = 10'000;
inline constexpr std::uint64_t kMaxFindingBytes = 8'388'608;  // location and message texts

struct EvaluationLimits {
  std::uint64_t max_bytes = zerqana::xml::kMaxDocumentBytes;
  std::uint64_t max_elements = zerqana::xml::kMaxElements;
  std::uint64_t max_depth = zerqana::xml::kMaxDepth;
  std::uint64_t max_retained_bytes = kMaxRetainedBytes;
  std::uint64_t max_decimal_digits = kMaxDecimalDigits;
  std::uint64_t max_findings = kMaxFindings;
  std::uint64_t max_finding_bytes = kMaxFindingBytes;
  std::uint32_t max_dom_nodes = zerqana::xml::kMaxDomNodes;

  static constexpr EvaluationLimits standard() { return EvaluationLimits{}; }

  // The loader's share of the bounds.
  constexpr zerqana::xml::XmlLimits xml_limits() const {
    return zerqana::xml::XmlLimits{max_bytes, max_elements, max_depth, max_dom_nodes};
  }
};

}  // namespace zerqana::rules
