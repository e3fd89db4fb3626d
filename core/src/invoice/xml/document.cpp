#include "invoice/xml/document.h"

#include <algorithm>
#include <unordered_set>

namespace zerqana::xml {

AttributeView Document::attribute(NodeId id, std::size_t index) const {
  const AttributeRec& a = attributes_[element(id).attr_begin + index];
  AttributeView v;
  v.qualified_name = str(a.qname);
  v.prefix = v.qualified_name.substr(0, a.prefix_length);
  v.local_name = a.prefix_length == 0 ? v.qualified_name : v.qualified_name.substr(a.prefix_length + 1);
  v.namespace_uri = str(a.ns_uri);
  v.has_namespace = a.has_ns;
  v.value = str(a.value);
  return v;
}

NamespaceBinding Document::namespace_declaration(NodeId id, std::size_t index) const {
  const NamespaceRec& n = namespaces_[element(id).ns_begin + index];
  return {str(n.prefix), str(n.uri)};
}

std::vector<NamespaceBinding> Document::in_scope_namespaces(NodeId id) const {
  std::vector<NamespaceBinding> found;
  std::unordered_set<std::string_view> prefixes;
  auto seen = [&prefixes](std::string_view prefix) { return prefixes.count(prefix) != 0; };
  // Nearest declaration first: walking outwards, the first binding of a prefix wins.
  for (NodeId at = id; at != kNoNode && is_element(at); at = parent(at)) {
    const std::size_t count = namespace_declaration_count(at);
    for (std::size_t i = 0; i < count; ++i) {
      NamespaceBinding b = namespace_declaration(at, i);
      if (prefixes.insert(b.prefix).second) found.push_back(b);
    }
  }
  if (!seen("xml")) found.push_back({"xml", kXmlNamespace});
  // An undeclared default namespace is no binding at all.
  found.erase(std::remove_if(found.begin(), found.end(),
                             [](const NamespaceBinding& b) { return b.prefix.empty() && b.uri.empty(); }),
              found.end());
  std::sort(found.begin(), found.end(),
            [](const NamespaceBinding& a, const NamespaceBinding& b) { return a.prefix < b.prefix; });
  return found;
}

}  // namespace zerqana::xml
