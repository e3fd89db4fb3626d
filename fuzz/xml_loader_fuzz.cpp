// libFuzzer target: the bounded XML loader, and the canonicaliser over what it accepts.
//
// Besides not crashing, it checks the tree's promises: every element's byte range starts
// with "<" and ends with ">", and lies inside the source and inside its parent's range; the
// nodes and elements of a text whose markup was counted for the first capacities fit them.
// The canonicaliser runs over every accepted tree (it may refuse, e.g. relative namespace URIs).
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string_view>

#include "invoice/xml/canonicalize.h"
#include "invoice/xml/lexical.h"
#include "utf8.h"

using namespace zerqana;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  // The library's callers hand the loader valid UTF-8 only.
  if (!is_valid_utf8(text)) return 0;
  auto doc = xml::lexical::document_with_limits(text, xml::XmlLimits::standard());
  if (!doc) return 0;
  if (size >= xml::lexical::kCountedMarkupBytes) {
    const auto first = xml::lexical::first_capacities(text, xml::XmlLimits::standard());
    if (doc->node_count() > first.nodes || doc->element_count() > first.elements) {
      throw std::logic_error("tree outgrew the capacities counted from its markup");
    }
  }
  for (xml::NodeId id = 0; id < doc->node_count(); ++id) {
    if (!doc->is_element(id)) continue;
    const auto r = doc->range(id);
    if (r.start >= r.end || r.end > text.size()) throw std::logic_error("element range outside the source");
    if (text[r.start] != '<' || text[r.end - 1] != '>') throw std::logic_error("element range not a tag");
    const xml::NodeId parent = doc->parent(id);
    if (parent != xml::Document::kDocumentNode) {
      const auto p = doc->range(parent);
      if (r.start < p.start || r.end > p.end) throw std::logic_error("element outside its parent");
    }
  }
  (void)xml::canonicalize::canonical_xml11(*doc);
  return 0;
}
