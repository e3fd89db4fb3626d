#include "invoice/validation/business_rules/xml.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstring>
#include <stdexcept>
#include <tuple>
#include <utility>

#include "invoice/validation/business_rules/whitespace.h"
#include "invoice/xml/lexical.h"

namespace zerqana::rules {

namespace xml {

namespace {

std::string quoted(std::string_view text, char quote) {
  std::string out;
  out.reserve(text.size() + 2);
  out += quote;
  out += text;
  out += quote;
  return out;
}

}  // namespace

std::string xpath_literal(std::string_view text) {
  constexpr char kApostrophe = '\'';
  constexpr char kQuote = '"';
  if (text.find(kApostrophe) == std::string_view::npos) return quoted(text, kApostrophe);
  if (text.find(kQuote) == std::string_view::npos) return quoted(text, kQuote);
  // Both kinds of quote: the pieces between apostrophes, with each apostrophe written as
  // a quoted literal of its own between them.
  constexpr std::string_view kSeparator = ",\"'\",";
  std::string out = "concat(";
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

// The arena of the last view a thread released, kept for the next view it makes. Giving the
// block back to the heap at the end of every run lets the allocator return its top to the
// kernel and fault it in again on the next run, which costs more than the rules themselves
// on a large invoice. Only blocks up to kKeptArenaBytes are kept.
namespace {
struct SpareArena {
  std::unique_ptr<char[]> block;
  std::size_t capacity = 0;
};
thread_local SpareArena spare_arena;
constexpr std::size_t kKeptArenaBytes = std::size_t{4} << 20;
}  // namespace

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
      : doc_(doc), max_retained_bytes_(max_retained_bytes) {}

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

  // Element indices in node order, and the text offset of every node.
  void index_nodes() {
    const std::size_t n = doc_.node_count();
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
    XmlView::NameIndex ids(pending_.size());
    for (Pending& p : pending_) {
      const XmlView::NameKey key{doc_.namespace_uri(p.node), doc_.local_name(p.node)};
      const std::uint64_t hash = XmlView::NameIndex::hash(key.namespace_uri, key.local_name);
      std::uint32_t id = ids.find(hash, key, names_);
      if (id == XmlView::kNoName) {
        id = static_cast<std::uint32_t>(names_.size());
        ids.insert(hash, id);
        names_.push_back(key);
        name_hashes_.push_back(hash);
        literals_.emplace_back(xml::xpath_literal(key.local_name), xml::xpath_literal(key.namespace_uri));
      }
      p.name = id;
    }
  }

  // First pass: structure and lengths. False when the retained bytes pass the bound.
  bool measure() {
    std::vector<std::uint64_t> rank(names_.size(), 0);
    for (Pending& p : pending_) {
      const XmlView::NameKey& name = names_[p.name];
      p.path_length = (p.parent ? pending_[*p.parent].path_length : 0) + kStepFixedBytes +
                      literals_[p.name].first.size() + literals_[p.name].second.size() +
                      decimal_digits(p.position);
      std::uint64_t retained = name.namespace_uri.size() + name.local_name.size() + p.path_length;
      retained += text_before_[doc_.subtree_end(p.node)] - text_before_[p.node];
      retained += walk_children(p, rank);
      const std::size_t attributes = doc_.attribute_count(p.node);
      for (std::size_t i = 0; i < attributes; ++i) {
        const zx::AttributeView a = doc_.attribute(p.node, i);
        retained += a.namespace_uri.size() + a.local_name.size() + a.value.size();
      }
      attribute_count_ += attributes;
      // The first child's path is written straight after its parent's (see write_path).
      const bool first_child = p.parent && *p.parent + 1 == static_cast<ElementIndex>(&p - pending_.data());
      path_bytes_ += first_child ? p.path_length - pending_[*p.parent].path_length : p.path_length;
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
    for (const XmlView::NameKey& n : names_) name_bytes += n.namespace_uri.size() + n.local_name.size();
    std::size_t attribute_bytes = 0;
    for (const Pending& p : pending_) {
      const std::size_t count = doc_.attribute_count(p.node);
      for (std::size_t i = 0; i < count; ++i) {
        const zx::AttributeView a = doc_.attribute(p.node, i);
        attribute_bytes += a.namespace_uri.size() + a.local_name.size() + a.value.size();
      }
    }
    const std::size_t text_bytes = text_before_.back();
    take_arena(view_, name_bytes + text_bytes + attribute_bytes + path_bytes_);
    cursor_ = view_.arena_.get();
    path_cursor_ = cursor_ + name_bytes + text_bytes + attribute_bytes;

    std::vector<XmlView::NameKey> names;
    names.reserve(names_.size());
    for (const XmlView::NameKey& n : names_) names.push_back({copy(n.namespace_uri), copy(n.local_name)});
    const char* text = cursor_;
    for (zx::NodeId id = 0; id < doc_.node_count(); ++id) {
      if (doc_.kind(id) == zx::NodeKind::Text) copy(doc_.text(id));
    }
    const std::string_view all_text(text, text_bytes);

    view_.pieces_.reserve(piece_slices_.size());
    for (const TextSlice& s : piece_slices_) view_.pieces_.push_back(all_text.substr(s.offset, s.length));
    view_.child_indices_ = std::move(child_nodes_);
    view_.attributes_.reserve(attribute_count_);
    view_.elements_.reserve(pending_.size());
    view_.name_of_.reserve(pending_.size());
    for (ElementIndex i = 0; i < pending_.size(); ++i) {
      const Pending& p = pending_[i];
      xml::Element e;
      e.parent = p.parent;
      e.namespace_uri = names[p.name].namespace_uri;
      e.local_name = names[p.name].local_name;
      const std::uint64_t text_start = text_before_[p.node];
      e.text = all_text.substr(text_start, text_before_[doc_.subtree_end(p.node)] - text_start);
      e.text_pieces = std::span<const std::string_view>(view_.pieces_).subspan(p.pieces.begin, p.pieces.count);
      e.children = std::span<const ElementIndex>(view_.child_indices_).subspan(p.children.begin, p.children.count);
      e.path = write_path(p, p.parent ? view_.elements_[*p.parent].path : std::string_view());
      e.attributes = copy_attributes(p.node);
      view_.elements_.push_back(e);
      view_.name_of_.push_back(p.name);
    }
    index_names(names);
    view_.retained_bytes_ = retained_;
  }

  // The name index: every element's index grouped by name id, ascending within a name
  // (a counting sort over the elements in order).
  void index_names(const std::vector<XmlView::NameKey>& names) {
    view_.name_begin_.assign(names.size() + 1, 0);
    for (std::uint32_t name : view_.name_of_) ++view_.name_begin_[name + 1];
    for (std::size_t id = 1; id <= names.size(); ++id) view_.name_begin_[id] += view_.name_begin_[id - 1];
    view_.by_name_.resize(view_.name_of_.size());
    std::vector<std::size_t> next(view_.name_begin_.begin(), view_.name_begin_.end() - 1);
    for (ElementIndex i = 0; i < view_.name_of_.size(); ++i) view_.by_name_[next[view_.name_of_[i]]++] = i;
    view_.name_index_ = XmlView::NameIndex(names.size());
    for (std::uint32_t id = 0; id < names.size(); ++id) view_.name_index_.insert(name_hashes_[id], id);
    view_.names_ = names;
  }

  std::string_view copy(std::string_view s) {
    const std::string_view out(cursor_, s.size());
    cursor_ = append(cursor_, s);
    return out;
  }

  // Paths are written in element order into their own region. An element that directly
  // follows its parent (its first child) finds the parent's path right before the free
  // space and only appends its own step; every other element copies its parent's path.
  std::string_view write_path(const Pending& p, std::string_view parent_path) {
    char* start = path_cursor_;
    if (!parent_path.empty() && parent_path.data() + parent_path.size() == path_cursor_) {
      start = const_cast<char*>(parent_path.data());
    } else {
      path_cursor_ = append(path_cursor_, parent_path);
    }
    path_cursor_ = append(path_cursor_, kStepOpen);
    path_cursor_ = append(path_cursor_, literals_[p.name].first);
    path_cursor_ = append(path_cursor_, kStepNamespace);
    path_cursor_ = append(path_cursor_, literals_[p.name].second);
    path_cursor_ = append(path_cursor_, kStepPosition);
    path_cursor_ = std::to_chars(path_cursor_, path_cursor_ + decimal_digits(p.position), p.position).ptr;
    path_cursor_ = append(path_cursor_, kStepClose);
    return std::string_view(start, static_cast<std::size_t>(path_cursor_ - start));
  }

  static void take_arena(XmlView& view, std::size_t bytes) {
    if (spare_arena.block && spare_arena.capacity >= bytes) {
      view.arena_ = std::move(spare_arena.block);
      view.arena_capacity_ = spare_arena.capacity;
      spare_arena.capacity = 0;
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
    const std::size_t begin = view_.attributes_.size();
    const std::size_t count = doc_.attribute_count(node);
    for (std::size_t i = 0; i < count; ++i) {
      const zx::AttributeView a = doc_.attribute(node, i);
      view_.attributes_.push_back({copy(a.namespace_uri), copy(a.local_name), copy(a.value)});
    }
    const auto first = view_.attributes_.begin() + static_cast<std::ptrdiff_t>(begin);
    std::sort(first, view_.attributes_.end(), [](const xml::Attribute& a, const xml::Attribute& b) {
      return std::tie(a.namespace_uri, a.local_name) < std::tie(b.namespace_uri, b.local_name);
    });
    return std::span<const xml::Attribute>(view_.attributes_).subspan(begin, count);
  }

  const zx::Document& doc_;
  const std::uint64_t max_retained_bytes_;
  XmlView view_;
  std::vector<Pending> pending_;
  std::vector<ElementIndex> element_of_;  // per node id (elements only)
  std::vector<std::uint64_t> text_before_;  // per node id: text bytes of the nodes before it
  std::vector<XmlView::NameKey> names_;      // per name id, viewing the tree
  std::vector<std::uint64_t> name_hashes_;   // per name id
  // Per name id: the literals of a path step, local name first.
  std::vector<std::pair<std::string, std::string>> literals_;
  std::vector<TextSlice> piece_slices_;
  std::vector<ElementIndex> child_nodes_;
  std::size_t attribute_count_ = 0;
  std::uint64_t path_bytes_ = 0;  // stored, with first children sharing their parent's
  std::uint64_t retained_ = 0;
  char* cursor_ = nullptr;       // names, text and attributes
  char* path_cursor_ = nullptr;  // paths
};

XmlView::~XmlView() {
  if (!arena_ || arena_capacity_ > kKeptArenaBytes || arena_capacity_ <= spare_arena.capacity) return;
  spare_arena.block = std::move(arena_);
  spare_arena.capacity = arena_capacity_;
}

RuleResult<XmlView> XmlView::parse(std::string_view text, const EvaluationLimits& limits) {
  auto doc = zx::lexical::document_with_limits(text, limits.xml_limits());
  if (!doc) return Err(load_failure(doc.error()));
  return from_document(*doc, limits);
}

RuleResult<XmlView> XmlView::from_document(const zx::Document& document, const EvaluationLimits& limits) {
  return XmlViewBuilder(document, limits.max_retained_bytes).build();
}

namespace {

// A multiply-rotate hash over eight bytes at a time. The table takes its slot from the
// high bits, which the last multiplication mixes from every byte.
constexpr std::uint64_t kHashFactor = 0x517cc1b727220a95ull;

std::uint64_t mix(std::uint64_t h, std::uint64_t word) noexcept { return (std::rotl(h, 5) ^ word) * kHashFactor; }

std::uint64_t hash_bytes(std::uint64_t h, std::string_view s) noexcept {
  const char* at = s.data();
  std::size_t left = s.size();
  for (; left >= 8; at += 8, left -= 8) {
    std::uint64_t word;
    std::memcpy(&word, at, 8);
    h = mix(h, word);
  }
  if (left > 0) {
    std::uint64_t word = 0;
    std::memcpy(&word, at, left);
    h = mix(h, word);
  }
  return mix(h, s.size());
}

}  // namespace

std::uint64_t XmlView::NameIndex::hash(std::string_view namespace_uri, std::string_view local_name) noexcept {
  return hash_bytes(hash_bytes(0, local_name), namespace_uri);
}

XmlView::NameIndex::NameIndex(std::size_t names) {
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
    if (k.local_name == key.local_name && k.namespace_uri == key.namespace_uri) return slot.id;
  }
}

void XmlView::NameIndex::insert(std::uint64_t hash, std::uint32_t id) {
  const std::size_t mask = slots_.size() - 1;
  std::size_t i = home(hash);
  while (slots_[i].id != kNoName) i = (i + 1) & mask;
  slots_[i] = Slot{hash, id};
}

std::uint32_t XmlView::name_id(std::string_view namespace_uri, std::string_view local_name) const {
  return name_index_.find(NameIndex::hash(namespace_uri, local_name), NameKey{namespace_uri, local_name}, names_);
}

bool XmlView::is_document_root(ElementIndex index) const {
  if (index != 0 || elements_.empty()) return false;
  return is(0, kInvoiceNamespace, "Invoice") || is(0, kCreditNoteNamespace, "CreditNote");
}

bool XmlView::is(ElementIndex index, std::string_view namespace_uri, std::string_view local_name) const {
  const xml::Element& e = elements_[index];
  return e.local_name == local_name && e.namespace_uri == namespace_uri;
}

std::span<const ElementIndex> XmlView::all(std::string_view namespace_uri, std::string_view local_name) const {
  const std::uint32_t id = name_id(namespace_uri, local_name);
  if (id == kNoName) return {};
  return std::span<const ElementIndex>(by_name_).subspan(name_begin_[id], name_begin_[id + 1] - name_begin_[id]);
}

std::vector<ElementIndex> XmlView::children(ElementIndex index, std::string_view namespace_uri,
                                            std::string_view local_name) const {
  std::vector<ElementIndex> out;
  const std::uint32_t id = name_id(namespace_uri, local_name);
  if (id == kNoName) return out;
  for (ElementIndex c : elements_[index].children) {
    if (name_of_[c] == id) out.push_back(c);
  }
  return out;
}

std::vector<ElementIndex> XmlView::path(ElementIndex start, QNamePath steps) const {
  std::vector<ElementIndex> current{start};
  for (const QName& step : steps) {
    const std::uint32_t id = name_id(step.namespace_uri, step.local_name);
    if (id == kNoName) return {};
    std::vector<ElementIndex> next;
    for (ElementIndex at : current) {
      for (ElementIndex c : elements_[at].children) {
        if (name_of_[c] == id) next.push_back(c);
      }
    }
    if (next.empty()) return {};
    current = std::move(next);
  }
  return current;
}

std::vector<ElementIndex> XmlView::all_path(QNamePath steps) const {
  if (steps.empty()) return {};
  std::vector<ElementIndex> out;
  for (ElementIndex start : all(steps.front().namespace_uri, steps.front().local_name)) {
    const std::vector<ElementIndex> reached = path(start, steps.subspan(1));
    out.insert(out.end(), reached.begin(), reached.end());
  }
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

std::optional<std::string_view> XmlView::attribute(ElementIndex index, std::string_view local_name) const {
  const std::span<const xml::Attribute> attributes = elements_[index].attributes;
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
  return std::optional<std::string_view>(elements_[indices.front()].text);
}

}  // namespace zerqana::rules
