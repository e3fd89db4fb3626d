// Navigation over a loaded tree: element handles that never fail.
//
// A nav::Element is a handle to one element of a Document, or the absent element. Every
// step on the absent element yields the absent element again (or nothing), so a whole
// path reads as one chain and the caller decides once, at the end, what absence means.
// Elements are matched by namespace URI and local name, byte for byte; the prefix never
// matters and an element without a namespace never matches. Child steps walk the
// sibling chain; no step copies the tree or builds an index.
//
// Thread safety: read-only; any number of threads may navigate one tree while it lives.
// Handles borrow the tree and must not outlive it.
#pragma once

#include <array>
#include <cstddef>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "invoice/xml/document.h"

namespace zerqana::xml {

// Namespaces of the invoice document and its signature.
namespace ns {
inline constexpr std::string_view kInvoice = "urn:oasis:names:specification:ubl:schema:xsd:Invoice-2";
inline constexpr std::string_view kCac = "urn:oasis:names:specification:ubl:schema:xsd:CommonAggregateComponents-2";
inline constexpr std::string_view kCbc = "urn:oasis:names:specification:ubl:schema:xsd:CommonBasicComponents-2";
inline constexpr std::string_view kExt = "urn:oasis:names:specification:ubl:schema:xsd:CommonExtensionComponents-2";
inline constexpr std::string_view kSig = "urn:oasis:names:specification:ubl:schema:xsd:CommonSignatureComponents-2";
inline constexpr std::string_view kSac = "urn:oasis:names:specification:ubl:schema:xsd:SignatureAggregateComponents-2";
inline constexpr std::string_view kSbc = "urn:oasis:names:specification:ubl:schema:xsd:SignatureBasicComponents-2";
inline constexpr std::string_view kDs = "http://www.w3.org/2000/09/xmldsig#";
inline constexpr std::string_view kXades = "http://uri.etsi.org/01903/v1.3.2#";
}  // namespace ns

namespace nav {

inline constexpr std::string_view kInvoiceRootName = "Invoice";
// Text of ext:ExtensionURI that marks the extension carrying the enveloped signature.
inline constexpr std::string_view kEnvelopedXadesUri = "urn:oasis:names:specification:ubl:dsig:enveloped:xades";

class ChildElements;

class Element {
 public:
  Element() = default;  // the absent element
  // `id` must be an element node of `doc`.
  Element(const Document& doc, NodeId id) : doc_(&doc), id_(id) {}

  // The document element when it is Invoice in the invoice namespace; else absent.
  static Element invoice(const Document& doc);

  bool present() const noexcept { return doc_ != nullptr; }
  explicit operator bool() const noexcept { return present(); }
  const Document* document() const noexcept { return doc_; }
  NodeId id() const noexcept { return id_; }

  // First child element with that namespace and local name; absent if none.
  Element child(std::string_view namespace_uri, std::string_view local_name) const;
  // Child elements with that namespace and local name, in document order, found lazily.
  ChildElements children(std::string_view namespace_uri, std::string_view local_name) const;
  // Value of the first attribute (source order) with that local name, whatever its
  // namespace; none if there is none or the element is absent.
  std::optional<std::string> attribute(std::string_view local_name) const;
  // The same value as a view of the tree, without a copy.
  std::optional<std::string_view> attribute_view(std::string_view local_name) const;

  friend bool operator==(const Element& a, const Element& b) noexcept {
    return a.doc_ == b.doc_ && (a.doc_ == nullptr || a.id_ == b.id_);
  }

 private:
  const Document* doc_ = nullptr;
  NodeId id_ = kNoNode;
};

// Whether element `id` of `doc` has exactly that namespace and local name. Inline: every
// walk over a tree asks it of each element it passes.
inline bool is(const Document& doc, NodeId id, std::string_view namespace_uri, std::string_view local_name) {
  return doc.has_namespace(id) && doc.local_name(id) == local_name && doc.namespace_uri(id) == namespace_uri;
}
// Whether a present element has exactly that namespace and local name.
inline bool is(const Element& element, std::string_view namespace_uri, std::string_view local_name) {
  return element.present() && is(*element.document(), element.id(), namespace_uri, local_name);
}

// The element's text: every text node of its subtree in document order (CDATA
// included, comments and processing instructions not), untrimmed. None when absent.
std::optional<std::string> content(const Element& element);
// The same text without a copy when the subtree holds at most one text node; otherwise the
// text is joined in `scratch` and the view is of it. Empty when absent.
std::string_view content_view(const Element& element, std::string& scratch);

// From the invoice root: the enveloped ds:Signature, its xades:SignedProperties, and the
// first cac:AdditionalDocumentReference with a cbc:ID whose text is exactly `id`.
Element signature(const Element& root);
Element signed_properties(const Element& root);
Element document_reference(const Element& root, std::string_view id);

// Lazy range of matching child elements. Iterators carry what they need, so they stay
// valid after the range object itself is gone (while the tree lives).
class ChildElements {
 public:
  class iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = Element;
    using difference_type = std::ptrdiff_t;
    using pointer = const Element*;
    using reference = Element;

    iterator() = default;
    Element operator*() const { return Element(*doc_, at_); }
    iterator& operator++() {
      at_ = next_match(doc_, doc_->next_sibling_element(at_), namespace_uri_, local_name_);
      return *this;
    }
    iterator operator++(int) {
      iterator old = *this;
      ++*this;
      return old;
    }
    friend bool operator==(const iterator& a, const iterator& b) { return a.at_ == b.at_; }

   private:
    friend class ChildElements;
    iterator(const Document* doc, NodeId at, std::string_view namespace_uri, std::string_view local_name)
        : doc_(doc), at_(at), namespace_uri_(namespace_uri), local_name_(local_name) {}
    const Document* doc_ = nullptr;
    NodeId at_ = kNoNode;
    std::string_view namespace_uri_;
    std::string_view local_name_;
  };

  iterator begin() const {
    if (doc_ == nullptr) return end();
    return iterator(doc_, next_match(doc_, doc_->first_child_element(parent_), namespace_uri_, local_name_),
                    namespace_uri_, local_name_);
  }
  iterator end() const { return iterator(doc_, kNoNode, namespace_uri_, local_name_); }
  // The first match, or absent.
  Element first() const {
    auto it = begin();
    return it == end() ? Element() : *it;
  }
  // The first match satisfying `condition`, or absent.
  template <class Condition>
  Element first_that(Condition&& condition) const {
    for (Element e : *this) {
      if (condition(e)) return e;
    }
    return Element();
  }
  std::size_t count() const {
    std::size_t n = 0;
    for (auto it = begin(); it != end(); ++it) ++n;
    return n;
  }

 private:
  friend class Element;
  ChildElements(const Document* doc, NodeId parent, std::string_view namespace_uri, std::string_view local_name)
      : doc_(doc), parent_(parent), namespace_uri_(namespace_uri), local_name_(local_name) {}
  // The first element from `from` along the sibling chain that matches, or kNoNode.
  static NodeId next_match(const Document* doc, NodeId from, std::string_view namespace_uri,
                           std::string_view local_name) {
    NodeId at = from;
    while (at != kNoNode && !is(*doc, at, namespace_uri, local_name)) at = doc->next_sibling_element(at);
    return at;
  }

  const Document* doc_ = nullptr;
  NodeId parent_ = kNoNode;
  std::string_view namespace_uri_;
  std::string_view local_name_;
};

// An owned, ordered list of present element handles of one tree. The lists of a fixed
// path hold one element or a handful, so the first few live inside the list and only a
// longer one goes to the heap.
class Nodes {
 public:
  Nodes() = default;
  explicit Nodes(const Element& element) {
    if (element) push_back(element);
  }
  Nodes(const Nodes&) = default;
  Nodes& operator=(const Nodes&) = default;
  // A list moved from is empty (its heap part goes with the move, so its size must too).
  Nodes(Nodes&& other) noexcept
      : inline_(other.inline_), heap_(std::move(other.heap_)), size_(std::exchange(other.size_, 0)) {}
  Nodes& operator=(Nodes&& other) noexcept {
    inline_ = other.inline_;
    heap_ = std::move(other.heap_);
    size_ = std::exchange(other.size_, 0);
    return *this;
  }

  // Only the element at `index`, or the empty list when past the end.
  Nodes at(std::size_t index) && {
    if (index >= size_) return Nodes();
    return Nodes((*this)[index]);
  }
  // For each element in list order, its matching children in document order.
  Nodes children(std::string_view namespace_uri, std::string_view local_name) const;
  // The elements that satisfy `condition`, order kept.
  template <class Condition>
  Nodes filter(Condition&& condition) && {
    Nodes kept;
    for (const Element& e : *this) {
      if (condition(e)) kept.push_back(e);
    }
    return kept;
  }

  std::size_t size() const noexcept { return size_; }
  bool empty() const noexcept { return size_ == 0; }
  const Element& operator[](std::size_t i) const { return data()[i]; }
  const Element* begin() const noexcept { return data(); }
  const Element* end() const noexcept { return data() + size_; }

  // Appends a present element of the same tree.
  void push_back(const Element& element) {
    if (size_ < kInline) {
      inline_[size_] = element;
    } else {
      if (size_ == kInline) heap_.assign(inline_.begin(), inline_.end());
      heap_.push_back(element);
    }
    ++size_;
  }

 private:
  static constexpr std::size_t kInline = 4;
  const Element* data() const noexcept { return size_ <= kInline ? inline_.data() : heap_.data(); }

  std::array<Element, kInline> inline_{};
  std::vector<Element> heap_;  // every element once the list outgrows `inline_`
  std::size_t size_ = 0;
};

// An element name: namespace URI and local name.
struct Name {
  std::string_view namespace_uri;
  std::string_view local_name;
};

// The matching child elements of `element` as a list (empty when absent).
Nodes collect_elements(const Element& element, std::string_view namespace_uri, std::string_view local_name);

// Files each child element of `parents` into the list of its name among `names`, if any.
void file_children(const Nodes& parents, const Name* names, Nodes* lists, std::size_t count);

// For each of the (distinct) names, what `parents.children` gives for it, in one walk of the
// children: a caller that reads several children of one parent (the invoice root has dozens)
// walks them once.
template <std::size_t N>
std::array<Nodes, N> children_named(const Nodes& parents, const std::array<Name, N>& names) {
  std::array<Nodes, N> lists;
  file_children(parents, names.data(), lists.data(), N);
  return lists;
}

}  // namespace nav
}  // namespace zerqana::xml
