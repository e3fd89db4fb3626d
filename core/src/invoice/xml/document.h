// Document: the read-only tree that the bounded loader builds from XML text.
//
// The tree is an arena: nodes live in one vector in document order (the document node
// is id 0, then every element, text, comment and processing-instruction node in the
// order its first byte appears), so walking ids upward is a document-order walk and an
// element's subtree is the id range [id, subtree_end(id)). All names, values and texts
// are copied into one character arena owned by the tree; each node also keeps its exact
// byte range in the source text so that callers can splice the source without
// re-serialising it.
//
// Character and entity references are resolved and line ends normalised as XML 1.0
// requires. Adjacent character data and CDATA sections form one text node. Whitespace
// outside the document element is not kept. Each element keeps only its own namespace
// declarations; `in_scope_namespaces` walks its ancestors when asked.
//
// Thread safety: immutable after loading; any number of threads may read one tree.
// `source()` is the text the tree was loaded from and is valid only while that text is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zerqana::xml {

using NodeId = std::uint32_t;
inline constexpr NodeId kNoNode = 0xFFFFFFFFu;

enum class NodeKind : std::uint8_t { Document, Element, Text, Comment, ProcessingInstruction };

// Half-open byte range [start, end) in the source text. For an element: from the "<" of
// its start tag to just past the ">" of its end tag (or of its empty-element tag).
struct ByteRange {
  std::size_t start = 0;
  std::size_t end = 0;
};

// One attribute as written on a start tag (namespace declarations are not attributes).
struct AttributeView {
  std::string_view qualified_name;
  std::string_view prefix;  // empty when unprefixed
  std::string_view local_name;
  std::string_view namespace_uri;  // empty when the attribute has no namespace
  bool has_namespace = false;
  // The place of namespace_uri among the tree's distinct namespace URIs in the order of
  // their text (0: no namespace): two attributes' ranks compare as their URIs' texts do,
  // in one step however long the URIs are.
  std::uint32_t namespace_rank = 0;
  std::string_view value;  // references resolved, whitespace normalised
};

// A prefix bound to a URI; the empty prefix stands for the default namespace, and an
// empty URI for the default namespace undeclared (xmlns="").
struct NamespaceBinding {
  std::string_view prefix;
  std::string_view uri;
};

inline constexpr std::string_view kXmlNamespace = "http://www.w3.org/XML/1998/namespace";
inline constexpr std::string_view kXmlnsNamespace = "http://www.w3.org/2000/xmlns/";

class Document {
 public:
  Document() = default;
  Document(Document&&) noexcept = default;
  Document& operator=(Document&&) noexcept = default;
  Document(const Document&) = delete;
  Document& operator=(const Document&) = delete;

  static constexpr NodeId kDocumentNode = 0;

  // Empties the tree but keeps the capacity of its arenas, so that a thread loading one
  // document after another (lexical::document_reusing) does not allocate them again.
  void clear() noexcept {
    source_ = {};
    chars_.clear();
    nodes_.clear();
    elements_.clear();
    attributes_.clear();
    namespaces_.clear();
    namespace_ranks_.clear();
    document_element_ = kNoNode;
    most_declarations_in_scope_ = 0;
    most_attributes_on_element_ = 0;
  }

  // Bytes of text the character arena holds without growing.
  std::size_t arena_capacity() const noexcept { return chars_.capacity(); }
  // Bytes all the tree's arenas hold without growing: text, nodes, elements, attributes and
  // namespaces.
  std::size_t held_bytes() const noexcept {
    return chars_.capacity() + nodes_.capacity() * sizeof(Node) + elements_.capacity() * sizeof(ElementRec) +
           attributes_.capacity() * sizeof(AttributeRec) + namespaces_.capacity() * sizeof(NamespaceRec) +
           namespace_ranks_.capacity() * sizeof(std::uint32_t);
  }

  std::size_t node_count() const noexcept { return nodes_.size(); }
  std::size_t element_count() const noexcept { return elements_.size(); }
  std::string_view source() const noexcept { return source_; }

  // The document element (a loaded tree always has one).
  NodeId document_element() const noexcept { return document_element_; }

  NodeKind kind(NodeId id) const { return static_cast<NodeKind>(nodes_[id].kind); }
  bool is_element(NodeId id) const { return kind(id) == NodeKind::Element; }
  NodeId parent(NodeId id) const { return nodes_[id].parent; }
  NodeId first_child(NodeId id) const { return nodes_[id].first_child; }
  NodeId next_sibling(NodeId id) const { return nodes_[id].next_sibling; }
  // One past the last node of the subtree rooted at `id`.
  NodeId subtree_end(NodeId id) const { return nodes_[id].subtree_end; }
  ByteRange range(NodeId id) const { return {nodes_[id].start, nodes_[id].end}; }
  // Source bytes of the node's range.
  std::string_view source_text(NodeId id) const {
    return source_.substr(nodes_[id].start, nodes_[id].end - nodes_[id].start);
  }

  // First and next element among the children of `id`; kNoNode when there is none.
  NodeId first_child_element(NodeId id) const { return skip_to_element(first_child(id)); }
  NodeId next_sibling_element(NodeId id) const { return skip_to_element(next_sibling(id)); }

  // Element accessors (id must be an element).
  std::string_view qualified_name(NodeId id) const { return str(element(id).qname); }
  std::string_view prefix(NodeId id) const {
    const ElementRec& e = element(id);
    return std::string_view(chars_.data() + e.qname.offset, e.prefix_length);
  }
  std::string_view local_name(NodeId id) const {
    const ElementRec& e = element(id);
    const std::uint32_t skip = e.prefix_length == 0 ? 0 : e.prefix_length + 1;
    return std::string_view(chars_.data() + e.qname.offset + skip, e.qname.length - skip);
  }
  std::string_view namespace_uri(NodeId id) const { return str(element(id).ns_uri); }
  bool has_namespace(NodeId id) const { return element(id).has_ns; }
  std::size_t attribute_count(NodeId id) const { return element(id).attr_count; }
  AttributeView attribute(NodeId id, std::size_t index) const;
  // The namespace declarations written on this element's own start tag, in source order.
  std::size_t namespace_declaration_count(NodeId id) const { return element(id).ns_count; }
  NamespaceBinding namespace_declaration(NodeId id, std::size_t index) const;
  // The most namespace declarations in force at any one element of the tree: those on
  // its own start tag and on its ancestors', a prefix declared again at each level counted
  // each time (the built-in xml prefix is not counted).
  std::size_t most_declarations_in_scope() const noexcept { return most_declarations_in_scope_; }
  // The most attributes on one start tag of the tree, namespace declarations included.
  std::size_t most_attributes_on_element() const noexcept { return most_attributes_on_element_; }
  // Every binding in force at the element: the xml prefix and the nearest declaration
  // of each prefix on the element or its ancestors, sorted by prefix (default first).
  // A default namespace undeclared by xmlns="" is left out.
  std::vector<NamespaceBinding> in_scope_namespaces(NodeId id) const;

  // Text of a text node or a comment node.
  std::string_view text(NodeId id) const { return str(nodes_[id].data); }
  // Target and data of a processing-instruction node.
  std::string_view pi_target(NodeId id) const { return str(nodes_[id].data); }
  std::string_view pi_data(NodeId id) const { return str(nodes_[id].data2); }

 private:
  friend class TreeBuilder;

  struct StrRef {
    std::uint32_t offset = 0;
    std::uint32_t length = 0;
  };
  struct Node {
    NodeId parent = kNoNode;
    NodeId first_child = kNoNode;
    NodeId next_sibling = kNoNode;
    NodeId subtree_end = kNoNode;
    std::uint32_t start = 0;
    std::uint32_t end = 0;
    std::uint32_t element = 0;  // index into elements_ for element nodes
    StrRef data;                // text, comment text or PI target
    StrRef data2;               // PI data
    std::uint8_t kind = 0;
  };
  struct ElementRec {
    StrRef qname;
    std::uint32_t prefix_length = 0;  // 0: unprefixed
    StrRef ns_uri;
    bool has_ns = false;
    std::uint32_t attr_begin = 0;
    std::uint32_t attr_count = 0;
    std::uint32_t ns_begin = 0;
    std::uint32_t ns_count = 0;
  };
  struct AttributeRec {
    StrRef qname;
    std::uint32_t prefix_length = 0;
    StrRef ns_uri;
    bool has_ns = false;
    // ns_uri's number: the same for the same text throughout the tree (0: no namespace).
    std::uint32_t ns_id = 0;
    StrRef value;
  };
  struct NamespaceRec {
    StrRef prefix;
    StrRef uri;
  };

  // Every StrRef the loader makes lies inside the arena, so no bound is checked here: this
  // is the inner step of every name and text lookup.
  std::string_view str(StrRef r) const { return std::string_view(chars_.data() + r.offset, r.length); }
  const ElementRec& element(NodeId id) const { return elements_[nodes_[id].element]; }
  NodeId skip_to_element(NodeId id) const {
    while (id != kNoNode && !is_element(id)) id = nodes_[id].next_sibling;
    return id;
  }

  std::string_view source_;
  std::string chars_;
  std::vector<Node> nodes_;
  std::vector<ElementRec> elements_;
  std::vector<AttributeRec> attributes_;
  std::vector<NamespaceRec> namespaces_;
  std::vector<std::uint32_t> namespace_ranks_;  // by URI id: its rank (AttributeView::namespace_rank)
  NodeId document_element_ = kNoNode;
  std::size_t most_declarations_in_scope_ = 0;
  std::size_t most_attributes_on_element_ = 0;
};

}  // namespace zerqana::xml
