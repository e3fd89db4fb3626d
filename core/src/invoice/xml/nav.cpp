#include "invoice/xml/nav.h"

namespace zerqana::xml::nav {
namespace {

bool matches(const Document& doc, NodeId id, std::string_view namespace_uri, std::string_view local_name) {
  return doc.has_namespace(id) && doc.local_name(id) == local_name && doc.namespace_uri(id) == namespace_uri;
}

}  // namespace

Element Element::invoice(const Document& doc) {
  const NodeId root = doc.document_element();
  if (root == kNoNode || !matches(doc, root, ns::kInvoice, kInvoiceRootName)) return Element();
  return Element(doc, root);
}

Element Element::child(std::string_view namespace_uri, std::string_view local_name) const {
  return children(namespace_uri, local_name).first();
}

ChildElements Element::children(std::string_view namespace_uri, std::string_view local_name) const {
  return ChildElements(doc_, id_, namespace_uri, local_name);
}

std::optional<std::string> Element::attribute(std::string_view local_name) const {
  if (!present()) return std::nullopt;
  const std::size_t count = doc_->attribute_count(id_);
  for (std::size_t i = 0; i < count; ++i) {
    const AttributeView a = doc_->attribute(id_, i);
    if (a.local_name == local_name) return std::string(a.value);
  }
  return std::nullopt;
}

NodeId ChildElements::next_match(const Document* doc, NodeId from, std::string_view namespace_uri,
                                 std::string_view local_name) {
  NodeId at = from;
  while (at != kNoNode && !matches(*doc, at, namespace_uri, local_name)) at = doc->next_sibling_element(at);
  return at;
}

bool is(const Element& element, std::string_view namespace_uri, std::string_view local_name) {
  return element.present() && matches(*element.document(), element.id(), namespace_uri, local_name);
}

std::optional<std::string> content(const Element& element) {
  if (!element) return std::nullopt;
  const Document& doc = *element.document();
  // The subtree is a contiguous run of ids; its text nodes in id order are in document order.
  std::string text;
  const NodeId end = doc.subtree_end(element.id());
  for (NodeId id = element.id() + 1; id < end; ++id) {
    if (doc.kind(id) == NodeKind::Text) text.append(doc.text(id));
  }
  return text;
}

Element signature(const Element& root) {
  const Element extension = root.child(ns::kExt, "UBLExtensions")
                                .children(ns::kExt, "UBLExtension")
                                .first_that([](const Element& e) {
                                  const Element uri = e.child(ns::kExt, "ExtensionURI");
                                  return uri && content(uri) == kEnvelopedXadesUri;
                                });
  return extension.child(ns::kExt, "ExtensionContent")
      .child(ns::kSig, "UBLDocumentSignatures")
      .child(ns::kSac, "SignatureInformation")
      .child(ns::kDs, "Signature");
}

Element signed_properties(const Element& root) {
  return signature(root)
      .child(ns::kDs, "Object")
      .child(ns::kXades, "QualifyingProperties")
      .child(ns::kXades, "SignedProperties");
}

Element document_reference(const Element& root, std::string_view id) {
  return root.children(ns::kCac, "AdditionalDocumentReference").first_that([id](const Element& reference) {
    for (Element cbc_id : reference.children(ns::kCbc, "ID")) {
      if (content(cbc_id) == id) return true;
    }
    return false;
  });
}

Nodes Nodes::children(std::string_view namespace_uri, std::string_view local_name) const {
  Nodes found;
  for (const Element& e : *this) {
    for (Element c : e.children(namespace_uri, local_name)) found.push_back(c);
  }
  return found;
}

Nodes collect_elements(const Element& element, std::string_view namespace_uri, std::string_view local_name) {
  Nodes found;
  for (Element c : element.children(namespace_uri, local_name)) found.push_back(c);
  return found;
}

}  // namespace zerqana::xml::nav
