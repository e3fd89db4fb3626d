/*
 * Implements the navigation steps: finding the invoice root, picking child elements by namespace
 * URI and local name, reading attributes by local name, and joining an element's text from the
 * text nodes of its subtree. The signature and reference lookups chain child steps from the root,
 * so a missing step anywhere yields the absent element. Lists of handles are built by walking
 * sibling chains, and file_children sorts one parent's children into several lists in a single
 * pass.
 */
#include "invoice/xml/nav.h"

namespace zerqana::xml::nav {

Element Element::invoice(const Document& doc) {
  const NodeId root = doc.document_element();
  // A document with no element gives kNoNode, and a root with another name or namespace also
  // yields the absent element.
  if (root == kNoNode || !is(doc, root, ns::kInvoice, kInvoiceRootName)) return Element();
  return Element(doc, root);
}

Element Element::child(std::string_view namespace_uri, std::string_view local_name) const {
  return children(namespace_uri, local_name).first();
}

ChildElements Element::children(std::string_view namespace_uri, std::string_view local_name) const {
  return ChildElements(doc_, id_, namespace_uri, local_name);
}

std::optional<std::string> Element::attribute(std::string_view local_name) const {
  const std::optional<std::string_view> value = attribute_view(local_name);
  if (!value) return std::nullopt;
  return std::string(*value);
}

std::optional<std::string_view> Element::attribute_view(std::string_view local_name) const {
  if (!present()) return std::nullopt;
  // Matching uses only the local name, so a prefixed and an unprefixed attribute of the same local
  // name both match, and the first in source order wins.
  const std::size_t count = doc_->attribute_count(id_);
  for (std::size_t i = 0; i < count; ++i) {
    const AttributeView a = doc_->attribute(id_, i);
    if (a.local_name == local_name) return a.value;
  }
  return std::nullopt;
}

std::optional<std::string> content(const Element& element) {
  if (!element) return std::nullopt;
  const Document& doc = *element.document();
  // The subtree is a contiguous run of ids; its text nodes in id order are in document order.
  std::string text;
  const NodeId end = doc.subtree_end(element.id());
  // Starting one past the element's id skips the element itself, and subtree_end bounds the run to
  // its descendants.
  for (NodeId id = element.id() + 1; id < end; ++id) {
    if (doc.kind(id) == NodeKind::Text) text.append(doc.text(id));
  }
  return text;
}

std::string_view content_view(const Element& element, std::string& scratch) {
  if (!element) return {};
  const Document& doc = *element.document();
  const NodeId end = doc.subtree_end(element.id());
  NodeId only = kNoNode;
  for (NodeId id = element.id() + 1; id < end; ++id) {
    if (doc.kind(id) != NodeKind::Text) continue;
    // A second text node means the text must be joined, so the whole content is built in scratch.
    // For example, "<a>x<!--c-->y</a>" gives "xy", and the view lasts only while scratch is
    // unchanged.
    if (only != kNoNode) {
      scratch = *content(element);
      return scratch;
    }
    only = id;
  }
  return only == kNoNode ? std::string_view() : doc.text(only);
}

Element signature(const Element& root) {
  const Element extension = root.child(ns::kExt, "UBLExtensions")
                                .children(ns::kExt, "UBLExtension")
                                .first_that([](const Element& e) {
                                  const Element uri = e.child(ns::kExt, "ExtensionURI");
                                  // The comparison is byte for byte and untrimmed, so whitespace
                                  // around the URI keeps the extension from matching.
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
      // One matching cbc:ID is enough; the reference's other IDs are not looked at.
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

void file_children(const Nodes& parents, const Name* names, Nodes* lists, std::size_t count) {
  for (const Element& parent : parents) {
    const Document& doc = *parent.document();
    for (NodeId c = doc.first_child_element(parent.id()); c != kNoNode; c = doc.next_sibling_element(c)) {
      // Elements without a namespace match no name, which keeps the same rule as is().
      if (!doc.has_namespace(c)) continue;
      const std::string_view local_name = doc.local_name(c);
      for (std::size_t n = 0; n < count; ++n) {
        if (local_name == names[n].local_name && doc.namespace_uri(c) == names[n].namespace_uri) {
          lists[n].push_back(Element(doc, c));
          // When a name is listed twice, only the first list of that name gets the child.
          break;
        }
      }
    }
  }
}

Nodes collect_elements(const Element& element, std::string_view namespace_uri, std::string_view local_name) {
  Nodes found;
  // For the absent element the range's begin equals its end, so the list stays empty.
  for (Element c : element.children(namespace_uri, local_name)) found.push_back(c);
  return found;
}

}  // namespace zerqana::xml::nav
