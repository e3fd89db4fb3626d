// XmlView: the flat element view that every business rule reads.
//
// The rules never walk the XML tree. `XmlView::parse` loads the invoice text once
// through the bounded loader (or `XmlView::from_document` takes a tree already loaded)
// and copies every element into one list in document order (pre-order): element 0 is the
// root, a child's index is always above its parent's, and any set of indices sorted
// ascending is in document order. From then on every rule, context and finding addresses
// an element by its index. Each element carries its names, its text in two forms, its
// attributes, its child indices and its location path, the XPath expression a finding
// reports as the place of a failed rule:
//
//   /*[local-name()='Invoice' and namespace-uri()='urn:...:Invoice-2'][1]/*[...][2]
//
// where each step's number is the element's rank among the siblings of the same
// namespace and local name.
//
// The view owns all its texts: the tree may be released as soon as the view is made. It
// keeps them in one arena; `text` and `text_pieces` are slices of the document's text
// in order, and the views in `xml::Element` point into the arena, so they stay valid for
// the life of the XmlView (moves included) and never longer.
//
// Bounds. Loading runs under the loader's share of the `EvaluationLimits`; its failures
// come back as the FailureKind of the same kind (InvalidXml, UnsupportedXml, or
// CapacityExceeded with the loader's limit name). Besides, the view counts the bytes it
// would keep if every element held its own copies (namespace, local name, text, every
// text piece, path, and every attribute's namespace, local name and value): an element's
// text repeats its descendants' text and its path its ancestors' paths, so that count can
// grow far past the document. A count above `max_retained_bytes` fails the whole view with
// CapacityExceeded "XML retained bytes"; a count equal to it passes.
//
// Queries never fail except `singleton_text`; a name that matches nothing gives an empty
// list or none. `all` answers from a name index built once, so it costs the size of its
// answer; `children` scans the one element's child list.
//
// Name note: `xml` inside zerqana::rules is this module's namespace; code in
// zerqana::rules reaches the XML layer as `zerqana::xml`.
//
// Thread safety: immutable once made; any number of threads may read one view.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "invoice/validation/business_rules/evaluation_limits.h"
#include "invoice/validation/business_rules/failure.h"
#include "invoice/xml/document.h"
#include "invoice/xml/xml_error.h"

namespace zerqana::rules {

// Namespaces of the two document roots the rules accept.
inline constexpr std::string_view kInvoiceNamespace = "urn:oasis:names:specification:ubl:schema:xsd:Invoice-2";
inline constexpr std::string_view kCreditNoteNamespace = "urn:oasis:names:specification:ubl:schema:xsd:CreditNote-2";

// Position of an element in the view.
using ElementIndex = std::size_t;

// An element name: namespace URI (empty for none) and local name. Literal types, so rule
// tables can hold paths as constexpr arrays.
struct QName {
  std::string_view namespace_uri;
  std::string_view local_name;
};
// A sequence of child steps.
using QNamePath = std::span<const QName>;

namespace xml {

struct Attribute {
  std::string_view namespace_uri;  // empty for an attribute without namespace
  std::string_view local_name;
  std::string_view value;
};

struct Element {
  std::optional<ElementIndex> parent;  // none for the root
  std::string_view namespace_uri;      // empty when the element has none
  std::string_view local_name;
  // String value: every descendant text node in document order, untrimmed.
  std::string_view text;
  // The element's own text children: each maximal run of adjacent text children is one
  // piece; any other child (element, comment, processing instruction) ends a run. Runs of
  // zero bytes are not stored.
  std::span<const std::string_view> text_pieces;
  std::span<const ElementIndex> children;  // child elements, document order
  std::string_view path;                   // location path (see the file comment)
  // Every attribute, sorted by (namespace, local name); the keys are unique.
  std::span<const Attribute> attributes;
};

// `text` as an XPath 1.0 string literal: 'text' when it holds no apostrophe, "text" when
// it holds no quotation mark, else concat('a',"'",'b') over the pieces between apostrophes.
std::string xpath_literal(std::string_view text);

// XPath normalize-space with XML white space only (TAB, LF, CR, SPACE): the words of
// `text` joined by one SPACE. A no-break space is a word character here.
std::string normalize_space(std::string_view text);

}  // namespace xml

class XmlView {
 public:
  // Loads `text` under the loader bounds of `limits` and makes the view.
  static RuleResult<XmlView> parse(std::string_view text, const EvaluationLimits& limits);
  // The view of a tree already loaded (the caller applied the loader bounds when loading);
  // only `max_retained_bytes` is read here. The tree may be released afterwards.
  static RuleResult<XmlView> from_document(const zerqana::xml::Document& document,
                                           const EvaluationLimits& limits);

  XmlView(XmlView&&) noexcept = default;
  XmlView& operator=(XmlView&&) noexcept = default;
  ~XmlView();
  XmlView(const XmlView&) = delete;
  XmlView& operator=(const XmlView&) = delete;

  std::size_t size() const noexcept { return elements_.size(); }
  std::span<const xml::Element> elements() const noexcept { return elements_; }
  // `index` must be below size().
  const xml::Element& operator[](ElementIndex index) const { return elements_[index]; }
  const xml::Element& element(ElementIndex index) const { return elements_[index]; }
  // Bytes the view counted against `max_retained_bytes`.
  std::uint64_t retained_bytes() const noexcept { return retained_bytes_; }

  // True only for index 0 when the root is UBL Invoice or CreditNote in its namespace.
  bool is_document_root(ElementIndex index) const;
  // Whether the element has exactly this namespace and local name (bytewise).
  bool is(ElementIndex index, std::string_view namespace_uri, std::string_view local_name) const;
  // Every element of that name in the document, ascending.
  std::span<const ElementIndex> all(std::string_view namespace_uri, std::string_view local_name) const;
  // The element's children of that name, in document order.
  std::vector<ElementIndex> children(ElementIndex index, std::string_view namespace_uri,
                                     std::string_view local_name) const;
  // The elements reached from `start` by the steps as child steps; [start] for no steps.
  std::vector<ElementIndex> path(ElementIndex start, QNamePath steps) const;
  // Elements matching `steps` anywhere: the first step as a descendant step, the rest as
  // child steps; ascending, without duplicates. Empty for no steps.
  std::vector<ElementIndex> all_path(QNamePath steps) const;
  // The value of the attribute with this local name and no namespace, or none.
  std::optional<std::string_view> attribute(ElementIndex index, std::string_view local_name) const;
  // None for no element, the element's text for one, MultipleValues for more.
  RuleResult<std::optional<std::string_view>> singleton_text(std::span<const ElementIndex> indices) const;

 private:
  friend class XmlViewBuilder;
  XmlView() = default;

  struct NameKey {
    std::string_view namespace_uri;
    std::string_view local_name;
  };
  static constexpr std::uint32_t kNoName = 0xFFFFFFFFu;
  // Name ids by name: an open-addressed table of (hash, id) over a list of keys held by its
  // owner. The rules ask for names by string hundreds of times per document, so a look-up
  // hashes the name once, compares stored hashes, and reads a key only on a hash match.
  class NameIndex {
   public:
    static std::uint64_t hash(std::string_view namespace_uri, std::string_view local_name) noexcept;
    // An empty table with room for `names` keys.
    explicit NameIndex(std::size_t names = 0);
    std::uint32_t find(std::uint64_t hash, const NameKey& key, std::span<const NameKey> keys) const;
    // Records `id` for a key not in the table yet.
    void insert(std::uint64_t hash, std::uint32_t id);

   private:
    struct Slot {
      std::uint64_t hash = 0;
      std::uint32_t id = kNoName;
    };
    std::size_t home(std::uint64_t hash) const noexcept { return static_cast<std::size_t>(hash >> shift_); }
    std::vector<Slot> slots_;
    unsigned shift_ = 63;
  };
  std::uint32_t name_id(std::string_view namespace_uri, std::string_view local_name) const;

  std::unique_ptr<char[]> arena_;  // every text the views below point into
  std::size_t arena_capacity_ = 0;
  std::vector<xml::Element> elements_;
  std::vector<std::string_view> pieces_;
  std::vector<ElementIndex> child_indices_;
  std::vector<xml::Attribute> attributes_;
  std::vector<std::uint32_t> name_of_;  // per element: its id in names_
  std::vector<NameKey> names_;           // per name id, viewing the arena
  NameIndex name_index_;
  std::vector<ElementIndex> by_name_;      // element indices grouped by name id, ascending
  std::vector<std::size_t> name_begin_;    // per name id: where its group starts (and one past)
  std::uint64_t retained_bytes_ = 0;
};

// The failure of a load refused by the XML loader: invalid XML, unsupported XML, or the
// exhausted capacity of the loader's limit.
FailureKind load_failure(const zerqana::xml::XmlError& error);

}  // namespace zerqana::rules
