#include "invoice/validation/business_rules/xml.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstring>
#include <iterator>
#include <exception>
#include <limits>
#include <random>
#include <stdexcept>
#include <tuple>
#include <type_traits>
#include <utility>

#include "invoice/validation/business_rules/whitespace.h"
#include "invoice/xml/lexical.h"
#include "invoice/xml/nav.h"
#include "kept_memory.h"
#include "thread_cache.h"

namespace zerqana::rules {

namespace xml {

namespace {

void append_quoted(std::string& out, std::string_view text, char quote) {
  out += quote;
  out += text;
  out += quote;
}

// xpath_literal, appended to `out`.
void append_xpath_literal(std::string& out, std::string_view text) {
  constexpr char kApostrophe = '\'';
  constexpr char kQuote = '"';
  if (text.find(kApostrophe) == std::string_view::npos) return append_quoted(out, text, kApostrophe);
  if (text.find(kQuote) == std::string_view::npos) return append_quoted(out, text, kQuote);
  // Both kinds of quote: the pieces between apostrophes, with each apostrophe written as
  // a quoted literal of its own between them.
  constexpr std::string_view kSeparator = ",\"'\",";
  out += "concat(";
  std::size_t start = 0;
  while (true) {
    const std::size_t at = text.find(kApostrophe, start);
    out += kApostrophe;
    out += text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start);
    out += kApostrophe;
    if (at == std::string_view::npos) break;
    out += kSeparator;
    start = at + 1;
  }
  out += ')';
}

}  // namespace

std::size_t xpath_literal_size(std::string_view text) {
  constexpr std::size_t kQuotes = 2;
  if (text.find('\'') == std::string_view::npos || text.find('"') == std::string_view::npos) {
    return text.size() + kQuotes;
  }
  // concat( and ), every piece between apostrophes quoted, a separator for each apostrophe.
  constexpr std::size_t kConcat = std::string_view("concat()").size();
  constexpr std::size_t kSeparator = std::string_view(",\"'\",").size();
  const auto apostrophes = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\''));
  return kConcat + (text.size() - apostrophes) + kQuotes * (apostrophes + 1) + kSeparator * apostrophes;
}

std::string xpath_literal(std::string_view text) {
  std::string out;
  append_xpath_literal(out, text);
  return out;
}

std::string normalize_space(std::string_view text) {
  std::string out;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && is_xml_whitespace(text[i])) ++i;
    const std::size_t start = i;
    while (i < text.size() && !is_xml_whitespace(text[i])) ++i;
    if (i == start) break;
    if (!out.empty()) out += ' ';
    out.append(text.substr(start, i - start));
  }
  return out;
}

bool is_blank(std::string_view text) noexcept { return std::all_of(text.begin(), text.end(), is_xml_whitespace); }

bool normalized_equals(std::string_view text, std::string_view expected, Letters letters) noexcept {
  const auto map = [letters](char c) {
    return letters == Letters::kAsciiUpper && c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  };
  // The words of the text against those of `expected`, one space between them.
  std::size_t at = 0;
  std::size_t i = 0;
  while (true) {
    while (i < text.size() && is_xml_whitespace(text[i])) ++i;
    if (i == text.size()) break;
    if (at > 0) {
      if (at >= expected.size() || expected[at] != ' ') return false;
      ++at;
    }
    for (; i < text.size() && !is_xml_whitespace(text[i]); ++i, ++at) {
      if (at >= expected.size() || map(text[i]) != expected[at]) return false;
    }
  }
  return at == expected.size();
}

}  // namespace xml

namespace {

namespace zx = zerqana::xml;

// The parts of one location step around its two literals and its position.
constexpr std::string_view kStepOpen = "/*[local-name()=";
constexpr std::string_view kStepNamespace = " and namespace-uri()=";
constexpr std::string_view kStepPosition = "][";
constexpr std::string_view kStepClose = "]";
constexpr std::size_t kStepFixedBytes =
    kStepOpen.size() + kStepNamespace.size() + kStepPosition.size() + kStepClose.size();

std::size_t decimal_digits(std::uint64_t n) {
  std::size_t digits = 1;
  while (n >= 10) {
    n /= 10;
    ++digits;
  }
  return digits;
}


// The namespaces the library names, with their hashes computed at compile time. A name
// asked for with one of these constants is hashed without reading the namespace, and a
// stored namespace equal to one of them views the constant, so the two compare by pointer.
struct KnownNamespace {
  std::string_view uri;
  std::uint64_t hash;
};
constexpr KnownNamespace known(std::string_view uri) { return {uri, name_hash::of_namespace(uri)}; }
constexpr KnownNamespace kKnownNamespaces[] = {
    known(zx::ns::kCbc), known(zx::ns::kCac),  known(zx::ns::kExt), known(zx::ns::kInvoice),
    known(kCreditNoteNamespace), known(zx::ns::kSig), known(zx::ns::kSac), known(zx::ns::kSbc),
    known(zx::ns::kDs), known(zx::ns::kXades)};

// The library's constant for `uri` when it names one (compared by content).
std::optional<std::string_view> known_namespace(std::string_view uri) {
  for (const KnownNamespace& k : kKnownNamespaces) {
    if (k.uri == uri) return k.uri;
  }
  return std::nullopt;
}

std::uint64_t namespace_hash(std::string_view uri) noexcept {
  for (const KnownNamespace& k : kKnownNamespaces) {
    if (uri.data() == k.uri.data() && uri.size() == k.uri.size()) return k.hash;
  }
  return name_hash::of_namespace(uri);
}

// Equal bytes; the names compared here are mostly short, compared without a call.
bool same_text(std::string_view a, std::string_view b) noexcept {
  if (a.size() != b.size()) return false;
  if (a.data() == b.data()) return true;
  const std::size_t n = a.size();
  if (n > 16 || std::endian::native != std::endian::little) return a == b;
  if (n >= 8) {
    return name_hash::load_word(a.data(), 8) == name_hash::load_word(b.data(), 8) &&
           name_hash::load_word(a.data() + n - 8, 8) == name_hash::load_word(b.data() + n - 8, 8);
  }
  return name_hash::load_word(a.data(), n) == name_hash::load_word(b.data(), n);
}

// The hashes of the known names, as their QNames carry them.
constexpr auto kKnownNameHashes = [] {
  std::array<std::uint64_t, known_names::kCount> hashes{};
  for (std::size_t i = 0; i < known_names::kCount; ++i) {
    hashes[i] = QName(known_names::kNames[i].namespace_uri, known_names::kNames[i].local_name).hash;
  }
  return hashes;
}();

// A byte range of the document's text in order (the concatenation of its text nodes).
struct TextSlice {
  std::uint64_t offset = 0;
  std::uint64_t length = 0;
};

struct Range {
  std::size_t begin = 0;
  std::size_t count = 0;
};

}  // namespace

// The storage of the last view a thread released (its arena and its lists), kept for the
// next view the thread makes. Giving the blocks back to the heap at the end of every run
// lets the allocator return its top to the kernel and fault it in again on the next run,
// which costs more than the rules themselves on a large invoice. They are kept within the
// thread's budget of kept memory (kept_memory.h).
namespace {

template <class T>
std::size_t capacity_bytes(const std::vector<T>& v) {
  return v.capacity() * sizeof(T);
}

// Moves the lists of `from` into `to`, emptied, keeping their capacity.
template <class... Lists>
void hand_over(std::tuple<Lists&...> from, std::tuple<Lists&...> to) {
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    ((std::get<I>(to) = std::move(std::get<I>(from)), std::get<I>(to).clear()), ...);
  }(std::index_sequence_for<Lists...>{});
}

}  // namespace

struct XmlView::Spare {
  Spare() = default;
  Spare(const Spare&) = delete;
  Spare& operator=(const Spare&) = delete;

  std::unique_ptr<char[]> arena;
  std::size_t arena_capacity = 0;
  KeptBytes arena_bytes;
  XmlView::Lists lists;
  KeptBytes list_bytes;
};

XmlView::Spare& XmlView::spare() { return ThreadCache<Spare>::get(); }

FailureKind load_failure(const zerqana::xml::XmlError& error) {
  switch (error.kind()) {
    case zerqana::xml::XmlError::Kind::InvalidXml: return FailureKind::InvalidXml{error.message()};
    case zerqana::xml::XmlError::Kind::UnsupportedXml: return FailureKind::UnsupportedXml{error.message()};
    case zerqana::xml::XmlError::Kind::Limit: break;
  }
  const auto name = capacity::find(error.message());
  if (!name) throw std::logic_error("XML loader reported a limit the rules do not name");
  return FailureKind::CapacityExceeded{*name};
}

// Makes a view in two passes over the tree: the first finds every element's parent,
// name, rank, children, text pieces and the lengths of its texts, and counts the retained
// bytes, so a view that would keep too much fails before anything is copied; the second
// copies the texts into one arena of exactly the size needed.
class XmlViewBuilder {
 public:
  XmlViewBuilder(const zx::Document& doc, std::uint64_t max_retained_bytes)
      : doc_(doc), max_retained_bytes_(max_retained_bytes), scratch_(scratch()) {
    XmlView::Spare& spare = XmlView::spare();
    spare.list_bytes.release();
    spare.lists.move_to(view_.lists_);
    scratch_.take();
  }
  ~XmlViewBuilder() { scratch_.keep(); }
  XmlViewBuilder(const XmlViewBuilder&) = delete;
  XmlViewBuilder& operator=(const XmlViewBuilder&) = delete;

  RuleResult<XmlView> build() {
    index_nodes();
    intern_names();
    if (!measure()) return Err(FailureKind::CapacityExceeded{capacity::kXmlRetainedBytes});
    fill();
    return std::move(view_);
  }

 private:
  struct Pending {
    zx::NodeId node = zx::kNoNode;
    std::optional<ElementIndex> parent;
    std::uint32_t name = 0;
    std::uint64_t position = 1;
    std::uint64_t path_length = 0;
    Range pieces;
    Range children;
  };

  // The lengths of a name's two literals in a path step: they make the path lengths the
  // retained bytes count.
  struct Literals {
    std::uint64_t local_name = 0;
    std::uint64_t namespace_uri = 0;
  };

  // The builder's working lists, kept by the thread with their capacity from one view to
  // the next within the thread's budget of kept memory (a build never nests in another on
  // one thread).
  struct ScratchLists {
    std::vector<Pending> pending;
    std::vector<ElementIndex> element_of;    // per node id (elements only)
    std::vector<std::uint64_t> text_before;  // per node id: text bytes of the nodes before it
    std::vector<XmlView::NameKey> names;     // per name id, viewing the tree
    // Per name id: the library's constant for its namespace, when it names it.
    std::vector<std::optional<std::string_view>> known_namespaces;
    std::vector<std::uint64_t> name_hashes;  // per name id
    std::vector<Literals> literals;          // per name id
    std::vector<TextSlice> piece_slices;
    std::vector<std::uint64_t> rank;         // per name id, while ranking one element's children
    std::vector<std::size_t> next;           // per name id, while grouping elements by name

    void clear() {
      pending.clear();
      names.clear();
      known_namespaces.clear();
      name_hashes.clear();
      literals.clear();
      piece_slices.clear();
    }
    std::size_t bytes() const {
      return capacity_bytes(pending) + capacity_bytes(element_of) + capacity_bytes(text_before) +
             capacity_bytes(names) + capacity_bytes(known_namespaces) + capacity_bytes(name_hashes) +
             capacity_bytes(literals) + capacity_bytes(piece_slices) + capacity_bytes(rank) + capacity_bytes(next);
    }
  };
  struct Scratch : ScratchLists {
    KeptBytes kept;
    // Taken for a build: no longer counted as kept.
    void take() {
      kept.release();
      clear();
    }
    // Kept for the next build if the thread's budget takes it; else given back.
    void keep() {
      if (!kept.admit(bytes())) static_cast<ScratchLists&>(*this) = ScratchLists();
    }
  };
  static Scratch& scratch() { return ThreadCache<Scratch>::get(); }

  // Element indices in node order, and the text offset of every node.
  void index_nodes() {
    const std::size_t n = doc_.node_count();
    pending_.reserve(doc_.element_count());
    element_of_.assign(n, 0);
    text_before_.assign(n + 1, 0);
    for (zx::NodeId id = 0; id < n; ++id) {
      const bool text = doc_.kind(id) == zx::NodeKind::Text;
      text_before_[id + 1] = text_before_[id] + (text ? doc_.text(id).size() : 0);
      if (!doc_.is_element(id)) continue;
      element_of_[id] = pending_.size();
      Pending p;
      p.node = id;
      const zx::NodeId parent = doc_.parent(id);
      if (parent != zx::Document::kDocumentNode) p.parent = element_of_[parent];
      pending_.push_back(p);
    }
  }

  void intern_names() {
    // Sized for the distinct names, not the elements (a large invoice repeats a hundred
    // names): it is made again, twice as large, when they fill it.
    XmlView::NameIndex ids;
    // The tree does not change while the view is made, so the same namespace bytes at the
    // same address hash alike: most elements share their namespace with the one before.
    std::string_view last_namespace;
    std::uint64_t last_namespace_hash = namespace_hash(last_namespace);
    for (Pending& p : pending_) {
      const XmlView::NameKey key{doc_.namespace_uri(p.node), doc_.local_name(p.node)};
      if (key.namespace_uri.data() != last_namespace.data() || key.namespace_uri.size() != last_namespace.size()) {
        last_namespace = key.namespace_uri;
        last_namespace_hash = namespace_hash(last_namespace);
      }
      const std::uint64_t hash = name_hash::of(last_namespace_hash, key.local_name);
      std::uint32_t id = ids.find(hash, key, names_);
      if (id == XmlView::kNoName) {
        id = static_cast<std::uint32_t>(names_.size());
        if (names_.size() == ids.room()) {
          ids = XmlView::NameIndex(2 * ids.room());
          for (std::uint32_t k = 0; k < id; ++k) ids.insert(name_hashes_[k], k, names_[k]);
        }
        ids.insert(hash, id, key);
        names_.push_back(key);
        known_namespaces_.push_back(known_namespace(key.namespace_uri));
        name_hashes_.push_back(hash);
        // Names of one namespace mostly follow one another: its literal is measured once.
        const bool same_namespace = !literals_.empty() && names_[id - 1].namespace_uri == key.namespace_uri;
        const std::uint64_t namespace_literal =
            same_namespace ? literals_.back().namespace_uri : xml::xpath_literal_size(key.namespace_uri);
        literals_.push_back(Literals{xml::xpath_literal_size(key.local_name), namespace_literal});
      }
      p.name = id;
    }
  }

  // First pass: structure and lengths. False when the retained bytes pass the bound.
  bool measure() {
    std::vector<std::uint64_t>& rank = scratch_.rank;
    rank.assign(names_.size(), 0);
    // Every element but the root is one child; each run of text pieces holds a text node.
    child_nodes_.reserve(pending_.size());
    piece_slices_.reserve(doc_.node_count() - pending_.size());
    for (Pending& p : pending_) {
      const XmlView::NameKey& name = names_[p.name];
      p.path_length = (p.parent ? pending_[*p.parent].path_length : 0) + kStepFixedBytes +
                      literals_[p.name].local_name + literals_[p.name].namespace_uri +
                      decimal_digits(p.position);
      std::uint64_t retained = name.namespace_uri.size() + name.local_name.size() + p.path_length;
      retained += text_before_[doc_.subtree_end(p.node)] - text_before_[p.node];
      retained += walk_children(p, rank);
      const std::size_t attributes = doc_.attribute_count(p.node);
      for (std::size_t i = 0; i < attributes; ++i) {
        const zx::AttributeView a = doc_.attribute(p.node, i);
        const std::uint64_t bytes = a.namespace_uri.size() + a.local_name.size() + a.value.size();
        retained += bytes;
        attribute_bytes_ += bytes;
      }
      attribute_count_ += attributes;
      if (__builtin_add_overflow(retained_, retained, &retained_) || retained_ > max_retained_bytes_) {
        return false;
      }
    }
    return true;
  }

  // Ranks the element's child elements among same-named siblings, lists them, and cuts its
  // text children into pieces. Returns the bytes of the pieces.
  std::uint64_t walk_children(Pending& p, std::vector<std::uint64_t>& rank) {
    p.children.begin = child_nodes_.size();
    p.pieces.begin = piece_slices_.size();
    std::uint64_t piece_bytes = 0;
    zx::NodeId run_start = zx::kNoNode;
    auto close_run = [&](zx::NodeId end) {
      if (run_start == zx::kNoNode) return;
      const TextSlice slice{text_before_[run_start], text_before_[end] - text_before_[run_start]};
      if (slice.length > 0) {
        piece_slices_.push_back(slice);
        piece_bytes += slice.length;
      }
      run_start = zx::kNoNode;
    };
    zx::NodeId last = p.node;
    for (zx::NodeId c = doc_.first_child(p.node); c != zx::kNoNode; c = doc_.next_sibling(c)) {
      last = c;
      if (doc_.kind(c) == zx::NodeKind::Text) {
        if (run_start == zx::kNoNode) run_start = c;
        continue;
      }
      close_run(c);
      if (!doc_.is_element(c)) continue;
      Pending& child = pending_[element_of_[c]];
      child.position = ++rank[child.name];
      child_nodes_.push_back(element_of_[c]);
    }
    close_run(last + 1);
    p.children.count = child_nodes_.size() - p.children.begin;
    p.pieces.count = piece_slices_.size() - p.pieces.begin;
    for (std::size_t i = p.children.begin; i < child_nodes_.size(); ++i) {
      rank[pending_[child_nodes_[i]].name] = 0;
    }
    return piece_bytes;
  }

  // Second pass: one arena holding the distinct names, the document's text in order,
  // every path and every attribute.
  void fill() {
    std::size_t name_bytes = 0;
    for (std::size_t id = 0; id < names_.size(); ++id) {
      name_bytes += names_[id].local_name.size() + (known_namespaces_[id] ? 0 : names_[id].namespace_uri.size());
    }
    // measure() passed, so the attribute bytes are within the retained bound.
    const std::size_t attribute_bytes = static_cast<std::size_t>(attribute_bytes_);
    const std::size_t text_bytes = text_before_.back();
    take_arena(view_, name_bytes + text_bytes + attribute_bytes);
    cursor_ = view_.arena_.get();

    std::vector<XmlView::NameKey>& names = view_.lists_.names;
    names.reserve(names_.size());
    for (std::size_t id = 0; id < names_.size(); ++id) {
      const std::optional<std::string_view>& known = known_namespaces_[id];
      names.push_back({known ? *known : copy(names_[id].namespace_uri), copy(names_[id].local_name)});
    }
    const char* text = cursor_;
    for (zx::NodeId id = 0; id < doc_.node_count(); ++id) {
      if (doc_.kind(id) == zx::NodeKind::Text) copy(doc_.text(id));
    }
    const std::string_view all_text(text, text_bytes);

    view_.lists_.pieces.reserve(piece_slices_.size());
    for (const TextSlice& s : piece_slices_) view_.lists_.pieces.push_back(all_text.substr(s.offset, s.length));
    view_.lists_.attributes.reserve(attribute_count_);
    view_.lists_.elements.reserve(pending_.size());
    view_.lists_.name_of.reserve(pending_.size());
    for (ElementIndex i = 0; i < pending_.size(); ++i) {
      const Pending& p = pending_[i];
      xml::Element e;
      e.parent = p.parent;
      e.namespace_uri = names[p.name].namespace_uri;
      e.local_name = names[p.name].local_name;
      const std::uint64_t text_start = text_before_[p.node];
      e.text = all_text.substr(text_start, text_before_[doc_.subtree_end(p.node)] - text_start);
      e.text_pieces = std::span<const std::string_view>(view_.lists_.pieces).subspan(p.pieces.begin, p.pieces.count);
      e.children = std::span<const ElementIndex>(view_.lists_.child_indices).subspan(p.children.begin, p.children.count);
      e.position = p.position;
      e.attributes = copy_attributes(p.node);
      view_.lists_.elements.push_back(e);
      view_.lists_.name_of.push_back(p.name);
    }
    index_names(names);
    group_children();
    view_.retained_bytes_ = retained_;
  }

  // The name index: every element's index grouped by name id, ascending within a name
  // (a counting sort over the elements in order).
  void index_names(const std::vector<XmlView::NameKey>& names) {
    view_.lists_.name_begin.assign(names.size() + 1, 0);
    for (std::uint32_t name : view_.lists_.name_of) ++view_.lists_.name_begin[name + 1];
    for (std::size_t id = 1; id <= names.size(); ++id) view_.lists_.name_begin[id] += view_.lists_.name_begin[id - 1];
    view_.lists_.by_name.resize(view_.lists_.name_of.size());
    std::vector<std::size_t>& next = scratch_.next;
    next.assign(view_.lists_.name_begin.begin(), view_.lists_.name_begin.end() - 1);
    for (ElementIndex i = 0; i < view_.lists_.name_of.size(); ++i) view_.lists_.by_name[next[view_.lists_.name_of[i]]++] = i;
    view_.name_index_ = XmlView::NameIndex(names.size());
    for (std::uint32_t id = 0; id < names.size(); ++id) view_.name_index_.insert(name_hashes_[id], id, names[id]);
    // Once per document, so that a query by a constant name costs one read.
    view_.lists_.known.resize(known_names::kCount);
    for (std::size_t k = 0; k < known_names::kCount; ++k) {
      const XmlView::NameKey key{known_names::kNames[k].namespace_uri, known_names::kNames[k].local_name};
      view_.lists_.known[k] = view_.name_index_.find(kKnownNameHashes[k], key, names);
    }
  }

  // Each element's children a second time, grouped by name (a stable order within a name,
  // since indices ascend in document order).
  void group_children() {
    view_.lists_.named_children.assign(view_.lists_.child_indices.begin(), view_.lists_.child_indices.end());
    for (const xml::Element& e : view_.lists_.elements) {
      if (e.children.size() < 2) continue;
      const auto first = view_.lists_.named_children.begin() + (e.children.data() - view_.lists_.child_indices.data());
      const auto last = first + static_cast<std::ptrdiff_t>(e.children.size());
      std::sort(first, last, [&](ElementIndex a, ElementIndex b) {
        const std::uint32_t na = view_.lists_.name_of[a], nb = view_.lists_.name_of[b];
        return na != nb ? na < nb : a < b;
      });
    }
  }

  std::string_view copy(std::string_view s) {
    const std::string_view out(cursor_, s.size());
    cursor_ = append(cursor_, s);
    return out;
  }

  static void take_arena(XmlView& view, std::size_t bytes) {
    XmlView::Spare& kept = XmlView::spare();
    if (kept.arena && kept.arena_capacity >= bytes) {
      kept.arena_bytes.release();
      view.arena_ = std::move(kept.arena);
      view.arena_capacity_ = kept.arena_capacity;
      kept.arena_capacity = 0;
      return;
    }
    view.arena_ = std::make_unique_for_overwrite<char[]>(bytes);
    view.arena_capacity_ = bytes;
  }

  static char* append(char* at, std::string_view s) {
    if (!s.empty()) std::memcpy(at, s.data(), s.size());
    return at + s.size();
  }

  std::span<const xml::Attribute> copy_attributes(zx::NodeId node) {
    const std::size_t begin = view_.lists_.attributes.size();
    const std::size_t count = doc_.attribute_count(node);
    for (std::size_t i = 0; i < count; ++i) {
      const zx::AttributeView a = doc_.attribute(node, i);
      view_.lists_.attributes.push_back({copy(a.namespace_uri), copy(a.local_name), copy(a.value)});
    }
    const auto first = view_.lists_.attributes.begin() + static_cast<std::ptrdiff_t>(begin);
    std::sort(first, view_.lists_.attributes.end(), [](const xml::Attribute& a, const xml::Attribute& b) {
      return std::tie(a.namespace_uri, a.local_name) < std::tie(b.namespace_uri, b.local_name);
    });
    return std::span<const xml::Attribute>(view_.lists_.attributes).subspan(begin, count);
  }

  const zx::Document& doc_;
  const std::uint64_t max_retained_bytes_;
  XmlView view_;
  Scratch& scratch_;
  std::vector<Pending>& pending_ = scratch_.pending;
  std::vector<ElementIndex>& element_of_ = scratch_.element_of;
  std::vector<std::uint64_t>& text_before_ = scratch_.text_before;
  std::vector<XmlView::NameKey>& names_ = scratch_.names;
  std::vector<std::optional<std::string_view>>& known_namespaces_ = scratch_.known_namespaces;
  std::vector<std::uint64_t>& name_hashes_ = scratch_.name_hashes;
  std::vector<Literals>& literals_ = scratch_.literals;
  std::vector<TextSlice>& piece_slices_ = scratch_.piece_slices;
  // Child elements of every element, in element order: the view's child_indices.
  std::vector<ElementIndex>& child_nodes_ = view_.lists_.child_indices;
  std::size_t attribute_count_ = 0;
  std::uint64_t attribute_bytes_ = 0;  // names and values of every attribute
  std::uint64_t retained_ = 0;
  char* cursor_ = nullptr;  // names, text and attributes
};

std::size_t XmlView::Lists::bytes() const {
  return capacity_bytes(elements) + capacity_bytes(pieces) + capacity_bytes(child_indices) +
         capacity_bytes(named_children) + capacity_bytes(attributes) + capacity_bytes(name_of) +
         capacity_bytes(names) + capacity_bytes(by_name) + capacity_bytes(name_begin) + capacity_bytes(known);
}

void XmlView::Lists::move_to(Lists& to) {
  hand_over(std::tie(elements, pieces, child_indices, named_children, attributes, name_of, names, by_name, name_begin,
                     known),
            std::tie(to.elements, to.pieces, to.child_indices, to.named_children, to.attributes, to.name_of,
                     to.names, to.by_name, to.name_begin, to.known));
}

XmlView::~XmlView() {
  // A view that outlives its thread's spare storage (a static one) just frees its own.
  Spare* alive = ThreadCache<Spare>::if_alive();
  if (alive == nullptr) return;
  Spare& kept = *alive;
  if (arena_ && arena_capacity_ > kept.arena_capacity && kept.arena_bytes.admit(arena_capacity_)) {
    kept.arena = std::move(arena_);
    kept.arena_capacity = arena_capacity_;
  }
  const std::size_t list_bytes = lists_.bytes();
  if (list_bytes > kept.lists.bytes() && kept.list_bytes.admit(list_bytes)) lists_.move_to(kept.lists);
}

RuleResult<XmlView> XmlView::parse(std::string_view text, const EvaluationLimits& limits) {
  auto doc = zx::lexical::document_with_limits(text, limits.xml_limits());
  if (!doc) return Err(load_failure(doc.error()));
  return from_document(*doc, limits);
}

RuleResult<XmlView> XmlView::from_document(const zx::Document& document, const EvaluationLimits& limits) {
  return XmlViewBuilder(document, limits.max_retained_bytes).build();
}

std::uint64_t XmlView::NameIndex::hash(std::string_view namespace_uri, std::string_view local_name) noexcept {
  return name_hash::of(namespace_hash(namespace_uri), local_name);
}

namespace {

// The process's key of name tables' slots: drawn once, so that no document can know it.
std::uint64_t name_table_key() {
  static const std::uint64_t key = [] {
    try {
      std::random_device source;
      return (static_cast<std::uint64_t>(source()) << 32) ^ source();
    } catch (const std::exception&) {
      // No random source: the address of this function varies between processes all the same.
      return reinterpret_cast<std::uintptr_t>(&name_table_key) * name_hash::kNamespaceSeed;
    }
  }();
  return key;
}

}  // namespace

XmlView::NameIndex::NameIndex(std::size_t names) : key_(name_table_key()) {
  // At most half full, so a probe meets an empty slot soon.
  std::size_t capacity = 8;
  unsigned bits = 3;
  while (capacity < 2 * names) {
    capacity *= 2;
    ++bits;
  }
  slots_.resize(capacity);
  shift_ = 64 - bits;
}

std::uint32_t XmlView::NameIndex::find(std::uint64_t hash, const NameKey& key, std::span<const NameKey> keys) const {
  if (slots_.empty()) return kNoName;  // moved from
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = home(hash);; i = (i + 1) & mask) {
    const Slot& slot = slots_[i];
    if (slot.id == kNoName) return kNoName;
    if (slot.hash != hash) continue;
    const NameKey& k = keys[slot.id];
    if (same_text(k.local_name, key.local_name) && same_text(k.namespace_uri, key.namespace_uri)) return slot.id;
    // Every other key of this hash is in the ordered list.
    if (shared_hash_.empty()) return kNoName;
    const auto shared = shared_hash_.find(key);
    return shared == shared_hash_.end() ? kNoName : shared->second;
  }
}

void XmlView::NameIndex::insert(std::uint64_t hash, std::uint32_t id, const NameKey& key) {
  const std::size_t mask = slots_.size() - 1;
  std::size_t i = home(hash);
  for (; slots_[i].id != kNoName; i = (i + 1) & mask) {
    if (slots_[i].hash == hash) {
      shared_hash_.emplace(key, id);
      return;
    }
  }
  slots_[i] = Slot{hash, id};
}

std::uint32_t XmlView::name_id(std::string_view namespace_uri, std::string_view local_name) const {
  return name_index_.find(NameIndex::hash(namespace_uri, local_name), NameKey{namespace_uri, local_name}, lists_.names);
}

std::uint32_t XmlView::name_id(const QName& name) const {
  // A moved-from view has no notes and finds nothing either way.
  if (name.known < lists_.known.size()) return lists_.known[name.known];
  return name_index_.find(name.hash, NameKey{name.namespace_uri, name.local_name}, lists_.names);
}

std::string XmlView::location(ElementIndex index) const {
  // A first walk up the ancestors sizes the text, so that it is written into one
  // allocation; the second lists them for the steps from the root down.
  std::size_t depth = 0;
  std::size_t bytes = 0;
  for (std::optional<ElementIndex> at = index; at; at = lists_.elements[*at].parent) {
    const xml::Element& e = lists_.elements[*at];
    bytes += kStepFixedBytes + xml::xpath_literal_size(e.local_name) + xml::xpath_literal_size(e.namespace_uri) +
             decimal_digits(e.position);
    ++depth;
  }
  std::vector<ElementIndex> chain(depth);
  for (std::optional<ElementIndex> at = index; at; at = lists_.elements[*at].parent) chain[--depth] = *at;
  std::string out;
  out.reserve(bytes);
  for (auto it = chain.begin(); it != chain.end(); ++it) {
    const xml::Element& e = lists_.elements[*it];
    out += kStepOpen;
    xml::append_xpath_literal(out, e.local_name);
    out += kStepNamespace;
    xml::append_xpath_literal(out, e.namespace_uri);
    out += kStepPosition;
    char digits[std::numeric_limits<std::uint64_t>::digits10 + 1];
    out.append(digits, std::to_chars(std::begin(digits), std::end(digits), e.position).ptr);
    out += kStepClose;
  }
  return out;
}

bool XmlView::is_document_root(ElementIndex index) const {
  if (index != 0 || lists_.elements.empty()) return false;
  return is(0, kInvoiceNamespace, "Invoice") || is(0, kCreditNoteNamespace, "CreditNote");
}

bool XmlView::is(ElementIndex index, std::string_view namespace_uri, std::string_view local_name) const {
  const xml::Element& e = lists_.elements[index];
  return e.local_name == local_name && e.namespace_uri == namespace_uri;
}

bool XmlView::is(ElementIndex index, const QName& name) const {
  if (name.known >= lists_.known.size()) return is(index, name.namespace_uri, name.local_name);
  return lists_.name_of[index] == lists_.known[name.known];
}

std::span<const ElementIndex> XmlView::elements_named(std::uint32_t id) const {
  return std::span<const ElementIndex>(lists_.by_name).subspan(lists_.name_begin[id], lists_.name_begin[id + 1] - lists_.name_begin[id]);
}

std::span<const ElementIndex> XmlView::all(std::string_view namespace_uri, std::string_view local_name) const {
  const std::uint32_t id = name_id(namespace_uri, local_name);
  if (id == kNoName) return {};
  return elements_named(id);
}

std::span<const ElementIndex> XmlView::all(const QName& name) const {
  const std::uint32_t id = name_id(name);
  if (id == kNoName) return {};
  return elements_named(id);
}

std::span<const ElementIndex> XmlView::children_named(ElementIndex index, std::uint32_t id) const {
  const std::span<const ElementIndex> all_children = lists_.elements[index].children;
  if (all_children.empty()) return {};
  const ElementIndex* first = lists_.named_children.data() + (all_children.data() - lists_.child_indices.data());
  const ElementIndex* last = first + all_children.size();
  const ElementIndex* begin = std::partition_point(first, last, [&](ElementIndex c) { return lists_.name_of[c] < id; });
  const ElementIndex* end = begin;
  while (end != last && lists_.name_of[*end] == id) ++end;
  return {begin, end};
}

std::span<const ElementIndex> XmlView::children(ElementIndex index, std::string_view namespace_uri,
                                                std::string_view local_name) const {
  if (lists_.elements[index].children.empty()) return {};  // no name to look up
  const std::uint32_t id = name_id(namespace_uri, local_name);
  if (id == kNoName) return {};
  return children_named(index, id);
}

std::span<const ElementIndex> XmlView::children(ElementIndex index, const QName& name) const {
  if (lists_.elements[index].children.empty()) return {};
  const std::uint32_t id = name_id(name);
  if (id == kNoName) return {};
  return children_named(index, id);
}

ElementList::ElementList(const ElementList& other) : size_(other.size_), storage_(other.storage_) {
  switch (storage_) {
    case Storage::kBorrowed: borrowed_ = other.borrowed_; break;
    case Storage::kInline: std::copy_n(other.inline_.data(), size_, inline_.data()); break;
    case Storage::kHeap: heap_ = other.heap_; break;
  }
}

ElementList& ElementList::operator=(const ElementList& other) {
  if (this != &other) {
    ElementList copy(other);
    take(copy);
  }
  return *this;
}

ElementIndex* ElementList::own_borrowed() {
  const std::span<const ElementIndex> items(borrowed_, size_);
  borrowed_ = nullptr;
  if (items.size() <= kInline) {
    std::copy(items.begin(), items.end(), inline_.data());
    storage_ = Storage::kInline;
    return inline_.data();
  }
  heap_.assign(items.begin(), items.end());
  storage_ = Storage::kHeap;
  return heap_.data();
}

void ElementList::spill(std::size_t capacity) {
  heap_.clear();
  heap_.reserve(std::max(capacity, size_));
  heap_.assign(inline_.data(), inline_.data() + size_);
  storage_ = Storage::kHeap;
  size_ = 0;
}

void ElementList::reserve(std::size_t capacity) {
  own();
  if (storage_ == Storage::kHeap) {
    heap_.reserve(capacity);
  } else if (capacity > kInline) {
    spill(capacity);
  }
}

void ElementList::push_back(ElementIndex index) {
  own();
  if (storage_ == Storage::kInline) {
    if (size_ < kInline) {
      inline_[size_++] = index;
      return;
    }
    spill(2 * kInline);
  }
  heap_.push_back(index);
}

void ElementList::append(std::span<const ElementIndex> more) {
  own();
  if (storage_ == Storage::kInline) {
    // A part of this list is read before the slots past its end are written.
    if (more.size() <= kInline - size_) {
      std::copy(more.begin(), more.end(), inline_.data() + size_);
      size_ += more.size();
      return;
    }
    spill(size_ + more.size());  // the inline elements stay readable for `more`
    heap_.insert(heap_.end(), more.begin(), more.end());
    return;
  }
  const bool inside = more.data() >= heap_.data() && more.data() < heap_.data() + heap_.size();
  if (inside) {
    const std::vector<ElementIndex> copy(more.begin(), more.end());
    heap_.insert(heap_.end(), copy.begin(), copy.end());
  } else {
    heap_.insert(heap_.end(), more.begin(), more.end());
  }
}

ElementIndex* ElementList::erase(const ElementIndex* first, const ElementIndex* last) {
  const std::size_t from = static_cast<std::size_t>(first - data());
  const std::size_t count = static_cast<std::size_t>(last - first);
  ElementIndex* items = own();
  std::copy(items + from + count, items + size(), items + from);
  if (storage_ == Storage::kHeap) {
    heap_.resize(heap_.size() - count);
  } else {
    size_ -= count;
  }
  return own() + from;
}

void XmlView::append_path(ElementIndex start, std::span<const std::uint32_t> ids,
                          ElementList& out) const {
  // Down a chain of single children no list is needed; only a step that meets several
  // children recurses, and each branch appends in document order.
  for (std::size_t step = 0; step < ids.size(); ++step) {
    const std::span<const ElementIndex> next = children_named(start, ids[step]);
    if (next.empty()) return;
    if (step + 1 == ids.size()) {
      out.append(next);
      return;
    }
    if (next.size() > 1) {
      for (ElementIndex at : next) append_path(at, ids.subspan(step + 1), out);
      return;
    }
    start = next.front();
  }
  out.push_back(start);
}

namespace {

// The name ids of the steps, none when some name is in no element. Paths of the rules are
// short; longer ones go to the heap.
class StepIds {
 public:
  template <class NameId>
  StepIds(QNamePath steps, NameId&& name_id) {
    std::uint32_t* at = steps.size() <= kInline ? inline_.data() : (heap_.resize(steps.size()), heap_.data());
    for (std::size_t i = 0; i < steps.size(); ++i) {
      at[i] = name_id(steps[i]);
      if (at[i] == kMissing) return;
    }
    ids_ = std::span<const std::uint32_t>(at, steps.size());
    found_ = true;
  }
  bool found() const noexcept { return found_; }
  std::span<const std::uint32_t> ids() const noexcept { return ids_; }

  static constexpr std::uint32_t kMissing = 0xFFFFFFFFu;

 private:
  static constexpr std::size_t kInline = 16;
  std::array<std::uint32_t, kInline> inline_{};
  std::vector<std::uint32_t> heap_;
  std::span<const std::uint32_t> ids_;
  bool found_ = false;
};

}  // namespace

ElementList XmlView::path(ElementIndex start, QNamePath steps) const {
  static_assert(StepIds::kMissing == kNoName);
  if (steps.empty()) return ElementList{start};
  // Down a chain of single children the answer is one element's run of same-named
  // children, a span of the view. A step's name is looked up only when the element
  // reached has children at all: a name in no element selects nothing either way.
  std::span<const ElementIndex> reached(&start, 1);
  std::size_t step = 0;
  for (; step < steps.size() && reached.size() == 1; ++step) {
    if (lists_.elements[reached[0]].children.empty()) return ElementList();
    const std::uint32_t id = name_id(steps[step]);
    if (id == kNoName) return ElementList();
    reached = children_named(reached[0], id);
  }
  if (reached.empty()) return ElementList();
  if (step == steps.size()) return ElementList(reached);
  const StepIds ids(steps.subspan(step), [&](const QName& q) { return name_id(q); });
  if (!ids.found()) return ElementList();
  ElementList out;
  // Most branches end in one element: one buffer instead of one per doubling.
  out.reserve(reached.size());
  for (ElementIndex at : reached) append_path(at, ids.ids(), out);
  return out;
}

ElementList XmlView::all_path(QNamePath steps) const {
  if (steps.empty()) return {};
  const std::uint32_t first = name_id(steps.front());
  if (first == kNoName) return {};
  const std::span<const ElementIndex> starts = elements_named(first);
  // One step: every element of the name, already ascending.
  if (steps.size() == 1) return ElementList(starts);
  const StepIds rest(steps.subspan(1), [&](const QName& q) { return name_id(q); });
  if (!rest.found()) return {};
  ElementList out;
  bool reserved = false;
  for (std::size_t i = 0; i < starts.size(); ++i) {
    // A short answer stays inline however many starts there are; once it outgrows that,
    // most starts end in one element: one buffer instead of one per doubling.
    if (!reserved && out.size() >= ElementList::kInline) {
      out.reserve(out.size() + (starts.size() - i));
      reserved = true;
    }
    append_path(starts[i], rest.ids(), out);
  }
  // Starts nested in one another can interleave their results.
  if (std::is_sorted(out.begin(), out.end())) return out;
  const std::span<ElementIndex> items = out.writable();
  std::sort(items.begin(), items.end());
  out.erase(std::unique(items.data(), items.data() + items.size()), out.end());
  return out;
}

std::optional<std::string_view> XmlView::attribute(ElementIndex index, std::string_view local_name) const {
  const std::span<const xml::Attribute> attributes = lists_.elements[index].attributes;
  // Attributes without namespace sort first (the empty namespace), then by local name.
  const auto it = std::lower_bound(attributes.begin(), attributes.end(), local_name,
                                   [](const xml::Attribute& a, std::string_view name) {
                                     return a.namespace_uri.empty() && a.local_name < name;
                                   });
  if (it == attributes.end() || !it->namespace_uri.empty() || it->local_name != local_name) return std::nullopt;
  return it->value;
}

RuleResult<std::optional<std::string_view>> XmlView::singleton_text(std::span<const ElementIndex> indices) const {
  if (indices.size() > 1) return Err(FailureKind::MultipleValues{});
  if (indices.empty()) return std::optional<std::string_view>();
  return std::optional<std::string_view>(lists_.elements[indices.front()].text);
}

}  // namespace zerqana::rules
