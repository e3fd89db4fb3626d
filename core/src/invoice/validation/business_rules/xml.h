// XmlView: the flat element view that every business rule reads.
//
// The rules never walk the XML tree. `XmlView::parse` loads the invoice text once
// through the bounded loader (or `XmlView::from_document` takes a tree already loaded)
// and copies every element into one list in document order (pre-order): element 0 is the
// root, a child's index is always above its parent's, and any set of indices sorted
// ascending is in document order. From then on every rule, context and finding addresses
// an element by its index. Each element carries its names, its text in two forms, its
// attributes, its child indices and its rank; `location` writes from them its location
// path, the XPath expression a finding reports as the place of a failed rule:
//
//   /*[local-name()='Invoice' and namespace-uri()='urn:...:Invoice-2'][1]/*[...][2]
//
// where each step's number is the element's rank among the siblings of the same
// namespace and local name. Paths are written on demand, not with the view: only a failed
// rule reports one, and most rules hold.
//
// The view owns all its texts: the tree may be released as soon as the view is made. It
// keeps them in one arena; `text` and `text_pieces` are slices of the document's text
// in order, and the views in `xml::Element` point into the arena (or, for a namespace
// the library names itself, such as ns::kCbc, at that constant), so they stay valid for
// the life of the XmlView (moves included).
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
// list or none. `all` and `children` answer with spans into the view, valid as long as
// the view: `all` from a name index built once, so it costs the size of its answer;
// `children` from each element's child list kept a second time grouped by name, so it
// costs a binary search among the element's children. A name is found by its hash; the
// hash of a namespace the library names (ns::kCac, ns::kCbc, ...) is computed once per
// process and a stored namespace equal to one of them is that constant, so asking with
// the constant compares pointers, not bytes. A name the code writes as a constant
// (`qname`, or a QName in a constexpr path) needs no look-up at all: the view notes, once
// per document, which of its names each known name is (known_names.h).
//
// Name note: `xml` inside zerqana::rules is this module's namespace; code in
// zerqana::rules reaches the XML layer as `zerqana::xml`.
//
// Storage. A thread keeps the storage of the last view it released (its arena and its
// lists, each up to a bound named in xml.cpp), and the working lists of its last build,
// for the next view it makes: a validation service making one view per document
// allocates next to nothing once warm.
//
// Thread safety: immutable once made; any number of threads may read one view.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "invoice/validation/business_rules/evaluation_limits.h"
#include "invoice/validation/business_rules/failure.h"
#include "invoice/validation/business_rules/known_names.h"
#include "invoice/xml/document.h"
#include "invoice/xml/xml_error.h"

namespace zerqana::rules {

// Namespaces of the two document roots the rules accept.
inline constexpr std::string_view kInvoiceNamespace = "urn:oasis:names:specification:ubl:schema:xsd:Invoice-2";
inline constexpr std::string_view kCreditNoteNamespace = "urn:oasis:names:specification:ubl:schema:xsd:CreditNote-2";

// Position of an element in the view.
using ElementIndex = std::size_t;

// The hash under which the view files an element name. constexpr, so that a name written
// in a rule table is hashed when the library is compiled rather than at each look-up.
namespace name_hash {

inline constexpr std::uint64_t kFactor = 0x517cc1b727220a95ull;
inline constexpr std::uint64_t kNamespaceSeed = 0x9e3779b97f4a7c15ull;

// A multiply-rotate step; the view's table takes its slot from the high bits, which the
// last multiplication mixes from every byte.
constexpr std::uint64_t mix(std::uint64_t h, std::uint64_t word) noexcept {
  return (std::rotl(h, 5) ^ word) * kFactor;
}

// `n` bytes (at most eight) as a little-endian word, reading no byte beyond them.
constexpr std::uint64_t load_word(const char* at, std::size_t n) noexcept {
  const auto byte = [&](std::size_t i) { return std::uint64_t{static_cast<unsigned char>(at[i])} << (8 * i); };
  if (std::is_constant_evaluated() || std::endian::native != std::endian::little) {
    std::uint64_t word = 0;
    for (std::size_t i = 0; i < n; ++i) word |= byte(i);
    return word;
  }
  if (n == 8) {
    std::uint64_t word;
    std::memcpy(&word, at, 8);
    return word;
  }
  if (n >= 4) {  // two overlapping halves
    std::uint32_t low, high;
    std::memcpy(&low, at, 4);
    std::memcpy(&high, at + n - 4, 4);
    return std::uint64_t{low} | (std::uint64_t{high} << (8 * (n - 4)));
  }
  return n == 0 ? 0 : byte(0) | byte(n / 2) | byte(n - 1);
}

constexpr std::uint64_t bytes(std::uint64_t h, std::string_view s) noexcept {
  const char* at = s.data();
  std::size_t left = s.size();
  for (; left >= 8; at += 8, left -= 8) h = mix(h, load_word(at, 8));
  if (left > 0) h = mix(h, load_word(at, left));
  return mix(h, s.size());
}

constexpr std::uint64_t of_namespace(std::string_view namespace_uri) noexcept {
  return bytes(kNamespaceSeed, namespace_uri);
}

// The hash of a name from the hash of its namespace.
constexpr std::uint64_t of(std::uint64_t namespace_hash, std::string_view local_name) noexcept {
  return mix(bytes(0, local_name), namespace_hash);
}

}  // namespace name_hash

// An element name: namespace URI (empty for none) and local name, with its hash and, for
// a constant, its place among the known names (known_names.h). Literal types, so rule
// tables hold paths as constexpr arrays hashed and placed at compile time; a name made at
// run time is hashed then and has no place (the list is searched only by the compiler).
// The members are constant so that the hash and the place always belong to the name.
struct QName {
  constexpr QName(std::string_view namespace_uri_, std::string_view local_name_) noexcept
      : namespace_uri(namespace_uri_),
        local_name(local_name_),
        hash(name_hash::of(name_hash::of_namespace(namespace_uri_), local_name_)),
        known(std::is_constant_evaluated() ? known_names::find(namespace_uri_, local_name_) : known_names::kNone) {}

  const std::string_view namespace_uri;
  const std::string_view local_name;
  const std::uint64_t hash;
  const std::uint16_t known;
};
// A name written in the code, hashed and placed when compiled: `view.all(qname(ns::kCac,
// "InvoiceLine"))` asks the view without hashing or comparing the name.
consteval QName qname(std::string_view namespace_uri, std::string_view local_name) {
  return QName(namespace_uri, local_name);
}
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
  // Rank among the parent's children of the same name, from 1 (1 for the root): the
  // number of the element's step in its location path.
  std::uint64_t position = 1;
  // Every attribute, sorted by (namespace, local name); the keys are unique.
  std::span<const Attribute> attributes;
};

// `text` as an XPath 1.0 string literal: 'text' when it holds no apostrophe, "text" when
// it holds no quotation mark, else concat('a',"'",'b') over the pieces between apostrophes.
std::string xpath_literal(std::string_view text);
// The length of xpath_literal(text), without writing it.
std::size_t xpath_literal_size(std::string_view text);

// XPath normalize-space with XML white space only (TAB, LF, CR, SPACE): the words of
// `text` joined by one SPACE. A no-break space is a word character here.
std::string normalize_space(std::string_view text);

// Whether normalize_space(text) is empty: the text holds XML white space only.
bool is_blank(std::string_view text) noexcept;

// Whether normalize_space(text) equals `expected`, compared in place. With kAsciiUpper
// the letters a to z of `text` count as A to Z (upper-casing an ASCII text).
enum class Letters : std::uint8_t { kAsIs, kAsciiUpper };
bool normalized_equals(std::string_view text, std::string_view expected, Letters letters = Letters::kAsIs) noexcept;

}  // namespace xml

// A list of element indices: a span into the view when the list is the view's own (a
// name's elements, one element's children of a name), else a list it owns, kept inline
// while short so that the rule run's many small lists need no allocation. It reads like
// a std::vector whose iterators read only; anything that changes it (`writable` for
// sorting and the like) first copies a borrowed list into its own storage. A borrowed
// list is valid while the view is; copies and moves keep it so.
class ElementList {
 public:
  using value_type = ElementIndex;
  using size_type = std::size_t;
  using iterator = const ElementIndex*;
  using const_iterator = const ElementIndex*;
  // The longest list kept inline.
  static constexpr std::size_t kInline = 16;

  ElementList() noexcept = default;
  ElementList(std::initializer_list<ElementIndex> items) { append(std::span(items.begin(), items.size())); }
  template <std::contiguous_iterator It>
  ElementList(It first, It last) {
    append(std::span<const ElementIndex>(std::to_address(first), static_cast<std::size_t>(last - first)));
  }
  explicit ElementList(std::span<const ElementIndex> in_view) noexcept
      : borrowed_(in_view.data()), size_(in_view.size()), storage_(Storage::kBorrowed) {}
  ElementList(const ElementList& other);
  ElementList(ElementList&& other) noexcept { take(other); }
  ElementList& operator=(const ElementList& other);
  ElementList& operator=(ElementList&& other) noexcept {
    if (this != &other) take(other);
    return *this;
  }
  ~ElementList() = default;

  const ElementIndex* data() const noexcept {
    switch (storage_) {
      case Storage::kBorrowed: return borrowed_;
      case Storage::kInline: return inline_.data();
      case Storage::kHeap: break;
    }
    return heap_.data();
  }
  std::size_t size() const noexcept { return storage_ == Storage::kHeap ? heap_.size() : size_; }
  bool empty() const noexcept { return size() == 0; }
  const ElementIndex* begin() const noexcept { return data(); }
  const ElementIndex* end() const noexcept { return data() + size(); }
  const ElementIndex* cbegin() const noexcept { return begin(); }
  const ElementIndex* cend() const noexcept { return end(); }
  ElementIndex operator[](std::size_t i) const { return data()[i]; }
  ElementIndex front() const { return data()[0]; }
  ElementIndex back() const { return data()[size() - 1]; }
  operator std::span<const ElementIndex>() const noexcept { return {data(), size()}; }  // NOLINT: a view

  // The elements, writable: the list is its own from here on.
  std::span<ElementIndex> writable() { return {own(), size()}; }
  void reserve(std::size_t capacity);
  void push_back(ElementIndex index);
  // Appends `more`, which may lie in this list.
  void append(std::span<const ElementIndex> more);
  ElementIndex* erase(const ElementIndex* first, const ElementIndex* last);

  friend bool operator==(const ElementList& a, const ElementList& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
  }
  friend bool operator==(const ElementList& a, const std::vector<ElementIndex>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
  }

 private:
  enum class Storage : std::uint8_t { kBorrowed, kInline, kHeap };
  // Makes a borrowed list its own; answers its writable elements.
  ElementIndex* own() {
    if (storage_ == Storage::kBorrowed) return own_borrowed();
    return storage_ == Storage::kInline ? inline_.data() : heap_.data();
  }
  ElementIndex* own_borrowed();
  // Moves an inline list to the heap with room for `capacity`.
  void spill(std::size_t capacity);
  void take(ElementList& other) noexcept {
    storage_ = other.storage_;
    size_ = other.size_;
    borrowed_ = other.borrowed_;
    if (storage_ == Storage::kInline) {
      std::copy_n(other.inline_.data(), size_, inline_.data());
    } else if (storage_ == Storage::kHeap) {
      heap_ = std::move(other.heap_);
    }
    other.storage_ = Storage::kInline;
    other.size_ = 0;
  }

  const ElementIndex* borrowed_ = nullptr;
  std::size_t size_ = 0;  // borrowed or inline; the heap list keeps its own
  std::vector<ElementIndex> heap_;
  Storage storage_ = Storage::kInline;
  std::array<ElementIndex, kInline> inline_;
};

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

  std::size_t size() const noexcept { return lists_.elements.size(); }
  std::span<const xml::Element> elements() const noexcept { return lists_.elements; }
  // `index` must be below size().
  const xml::Element& operator[](ElementIndex index) const { return lists_.elements[index]; }
  const xml::Element& element(ElementIndex index) const { return lists_.elements[index]; }
  // Bytes the view counted against `max_retained_bytes`.
  std::uint64_t retained_bytes() const noexcept { return retained_bytes_; }
  // The element's location path (see the file comment); `index` must be below size().
  // Costs the path's length.
  std::string location(ElementIndex index) const;

  // True only for index 0 when the root is UBL Invoice or CreditNote in its namespace.
  bool is_document_root(ElementIndex index) const;
  // Whether the element has exactly this namespace and local name (bytewise).
  bool is(ElementIndex index, std::string_view namespace_uri, std::string_view local_name) const;
  bool is(ElementIndex index, const QName& name) const;
  // Every element of that name in the document, ascending.
  std::span<const ElementIndex> all(std::string_view namespace_uri, std::string_view local_name) const;
  std::span<const ElementIndex> all(const QName& name) const;
  // The element's children of that name, in document order.
  std::span<const ElementIndex> children(ElementIndex index, std::string_view namespace_uri,
                                         std::string_view local_name) const;
  std::span<const ElementIndex> children(ElementIndex index, const QName& name) const;
  // The elements reached from `start` by the steps as child steps; [start] for no steps.
  ElementList path(ElementIndex start, QNamePath steps) const;
  // Elements matching `steps` anywhere: the first step as a descendant step, the rest as
  // child steps; ascending, without duplicates. Empty for no steps.
  ElementList all_path(QNamePath steps) const;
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
  //
  // The hash is public and fixed (rule tables hold it from compile time), so a document's
  // names could be chosen to crowd one part of the table, or to share one hash, and make
  // every insertion and look-up walk past all the others. A slot's place therefore mixes the
  // hash with a key the process draws at random, and the names after the first of one full
  // hash go to an ordered list of their own: both cost a document of crafted names about as
  // much as any other.
  class NameIndex {
   public:
    static std::uint64_t hash(std::string_view namespace_uri, std::string_view local_name) noexcept;
    // An empty table with room for `names` keys.
    explicit NameIndex(std::size_t names = 0);
    std::uint32_t find(std::uint64_t hash, const NameKey& key, std::span<const NameKey> keys) const;
    // Records `id`, the id of `key`, which is not in the table yet.
    void insert(std::uint64_t hash, std::uint32_t id, const NameKey& key);
    // Keys the table was made to hold (at most half its slots).
    std::size_t room() const noexcept { return slots_.size() / 2; }

   private:
    struct Slot {
      std::uint64_t hash = 0;
      std::uint32_t id = kNoName;
    };
    struct KeyLess {
      bool operator()(const NameKey& a, const NameKey& b) const noexcept {
        return a.local_name != b.local_name ? a.local_name < b.local_name : a.namespace_uri < b.namespace_uri;
      }
    };
    std::size_t home(std::uint64_t hash) const noexcept {
      return static_cast<std::size_t>(((hash ^ key_) * name_hash::kFactor) >> shift_);
    }
    std::vector<Slot> slots_;
    unsigned shift_ = 63;
    std::uint64_t key_ = 0;
    // The ids of keys whose hash an earlier key of the table has (none in a real document).
    std::map<NameKey, std::uint32_t, KeyLess> shared_hash_;
  };
  std::uint32_t name_id(std::string_view namespace_uri, std::string_view local_name) const;
  std::uint32_t name_id(const QName& name) const;
  // Every element of name `id`, ascending.
  std::span<const ElementIndex> elements_named(std::uint32_t id) const;
  // The element's children of name `id`, in document order.
  std::span<const ElementIndex> children_named(ElementIndex index, std::uint32_t id) const;
  // Appends to `out` the elements reached from `start` by child steps of the names `ids`.
  void append_path(ElementIndex start, std::span<const std::uint32_t> ids, ElementList& out) const;

  // The lists the elements' spans point into, moved whole into the thread's spare storage
  // when the view ends (see xml.cpp).
  struct Lists {
    std::vector<xml::Element> elements;
    std::vector<std::string_view> pieces;
    std::vector<ElementIndex> child_indices;
    // child_indices with each element's slice sorted by (name id, index): the children
    // of one name are a run in document order.
    std::vector<ElementIndex> named_children;
    std::vector<xml::Attribute> attributes;
    std::vector<std::uint32_t> name_of;  // per element: its id in names
    std::vector<NameKey> names;          // per name id, viewing the arena
    std::vector<ElementIndex> by_name;   // element indices grouped by name id, ascending
    std::vector<std::size_t> name_begin; // per name id: where its group starts (and one past)
    std::vector<std::uint32_t> known;    // per known name (known_names.h): its id, or kNoName

    // Bytes reserved by the lists.
    std::size_t bytes() const;
    // Moves every list into `to`, emptied but with its capacity.
    void move_to(Lists& to);
  };
  struct Spare;
  static Spare& spare();

  std::unique_ptr<char[]> arena_;  // every text the views below point into
  std::size_t arena_capacity_ = 0;
  Lists lists_;
  NameIndex name_index_;
  std::uint64_t retained_bytes_ = 0;
};

// The failure of a load refused by the XML loader: invalid XML, unsupported XML, or the
// exhausted capacity of the loader's limit.
FailureKind load_failure(const zerqana::xml::XmlError& error);

}  // namespace zerqana::rules
