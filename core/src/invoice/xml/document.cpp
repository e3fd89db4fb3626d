#include "invoice/xml/document.h"

#include <algorithm>

namespace zerqana::xml {

AttributeView Document::attribute(NodeId id, std::size_t index) const {
  const AttributeRec& a = attributes_[element(id).attr_begin + index];
  AttributeView v;
  v.qualified_name = str(a.qname);
  v.prefix = v.qualified_name.substr(0, a.prefix_length);
  v.local_name = a.prefix_length == 0 ? v.qualified_name : v.qualified_name.substr(a.prefix_length + 1);
  v.namespace_uri = str(a.ns_uri);
  v.has_namespace = a.has_ns;
  v.namespace_rank = namespace_ranks_[a.ns_id];
  v.value = str(a.value);
  return v;
}

NamespaceBinding Document::namespace_declaration(NodeId id, std::size_t index) const {
  const NamespaceRec& n = namespaces_[element(id).ns_begin + index];
  return {str(n.prefix), str(n.uri)};
}

std::vector<NamespaceBinding> Document::in_scope_namespaces(NodeId id) const {
  // Every declaration on the element and its ancestors, numbered nearest first, sorted by
  // prefix and then by that number: the first of each prefix is the binding in force. A
  // sort rather than a set, so that the walk costs n log n and a few allocations however
  // many declarations the ancestors carry.
  struct Declaration {
    NamespaceBinding binding;
    std::size_t nearness;
  };
  std::vector<Declaration> declarations;
  for (NodeId at = id; at != kNoNode && is_element(at); at = parent(at)) {
    const std::size_t count = namespace_declaration_count(at);
    for (std::size_t i = 0; i < count; ++i) declarations.push_back({namespace_declaration(at, i), declarations.size()});
  }
  std::sort(declarations.begin(), declarations.end(), [](const Declaration& a, const Declaration& b) {
    return a.binding.prefix != b.binding.prefix ? a.binding.prefix < b.binding.prefix : a.nearness < b.nearness;
  });
  std::vector<NamespaceBinding> found;
  found.reserve(declarations.size() + 1);
  bool xml_declared = false;
  for (std::size_t k = 0; k < declarations.size(); ++k) {
    const NamespaceBinding& b = declarations[k].binding;
    if (k > 0 && b.prefix == declarations[k - 1].binding.prefix) continue;
    xml_declared = xml_declared || b.prefix == "xml";
    if (b.prefix.empty() && b.uri.empty()) continue;  // an undeclared default namespace is no binding
    found.push_back(b);
  }
  if (!xml_declared) {
    const NamespaceBinding xml{"xml", kXmlNamespace};
    const auto at = std::lower_bound(found.begin(), found.end(), xml, [](const NamespaceBinding& a, const NamespaceBinding& b) {
      return a.prefix < b.prefix;
    });
    found.insert(at, xml);
  }
  return found;
}

}  // namespace zerqana::xml
