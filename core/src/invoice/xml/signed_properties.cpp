// The signed-properties canonicaliser. The fragment is read as the loader's event stream
// (lexical.h), in which qualified names and xmlns attributes arrive as written, so the
// namespace bookkeeping below is this file's own; line ends in text and attribute values
// come normalised and references resolved, as the canonical form needs.
#include "invoice/xml/signed_properties.h"

#include <algorithm>
#include <deque>
#include <vector>

#include "invoice/xml/document.h"
#include "invoice/xml/escape_scan.h"
#include "invoice/xml/lexical.h"
#include "invoice/xml/limits.h"
#include "invoice/xml/namespace_scope.h"
#include "invoice/xml/nav.h"
#include "utf8.h"
#include "thread_cache.h"

namespace zerqana::xml::canonicalize {
namespace {

constexpr std::string_view kXmlnsAttribute = "xmlns";
constexpr std::string_view kXmlnsPrefix = "xmlns:";

// The prefix of a qualified name: the text before its first ":", empty without one.
std::string_view prefix_of(std::string_view qualified_name) {
  const std::size_t colon = qualified_name.find(':');
  return colon == std::string_view::npos ? std::string_view() : qualified_name.substr(0, colon);
}

// The declared prefix when `name` is a namespace declaration attribute.
std::optional<std::string_view> declared_prefix(std::string_view name) {
  if (name == kXmlnsAttribute) return std::string_view();
  if (name.substr(0, kXmlnsPrefix.size()) == kXmlnsPrefix) return name.substr(kXmlnsPrefix.size());
  return std::nullopt;
}

// The replacement of byte `c` in text or in an attribute value, or empty when it is
// written as it is.
constexpr std::string_view text_escape(char c) {
  switch (c) {
    case '&': return "&amp;";
    case '<': return "&lt;";
    case '>': return "&gt;";
    default: return {};
  }
}

constexpr std::string_view attribute_escape(char c) {
  return c == '"' ? std::string_view("&quot;") : text_escape(c);
}

// Writes `text` with `escape` applied, the runs between escaped bytes whole.
template <std::string_view (*escape)(char)>
Result<void, std::string> write_escaped(Output& out, std::string_view text) {
  std::size_t plain_from = 0;
  for (std::size_t i = escape_scan::next_escaped<escape>(text, 0); i < text.size();
       i = escape_scan::next_escaped<escape>(text, i + 1)) {
    ZQ_TRY(out.push(text.substr(plain_from, i - plain_from)));
    ZQ_TRY(out.push(escape(text[i])));
    plain_from = i + 1;
  }
  return out.push(text.substr(plain_from));
}

// The two ways the writers keep namespace bindings: a map with an undo list per element
// (the event-stream writer), and a scope of views into the loaded tree, closed per element
// (the tree writer). Both answer the innermost binding of a prefix, bind one, and tell
// whether a prefix's binding is a given URI.
struct MapBindings {
  NamespaceMap& map;
  UndoList& undo;
  const std::string* find(std::string_view prefix) const {
    const auto it = map.find(prefix);
    return it == map.end() ? nullptr : &it->second;
  }
  void bind(std::string_view prefix, std::string_view uri) { set(map, undo, prefix, uri); }
  bool holds(std::string_view, const std::string& bound, std::string_view uri) { return bound == uri; }
};

struct ViewBindings {
  NamespaceScope<std::string_view>& scope;
  const std::string_view* find(std::string_view prefix) const { return scope.lookup(prefix); }
  void bind(std::string_view prefix, std::string_view uri) { scope.bind(prefix, uri); }
  // The views are mostly of one declaration's bytes in the tree, and then equal without a
  // look at the text. A declaration that repeats a bound URI's text is bound in its place
  // (until its element closes), so that the elements and attributes under it that use the
  // prefix find the same view again instead of comparing the whole URI once each.
  bool holds(std::string_view prefix, std::string_view bound, std::string_view uri) {
    if (bound.data() == uri.data() && bound.size() == uri.size()) return true;
    if (bound != uri) return false;
    scope.bind(prefix, uri);
    return true;
  }
};

// Declares `prefix` as `uri` in the output unless exactly that binding is already in force
// there.
template <class Bindings>
Result<void, std::string> render(Output& out, Bindings rendered, std::string_view prefix, std::string_view uri) {
  const auto* bound = rendered.find(prefix);
  if (bound != nullptr && rendered.holds(prefix, *bound, uri)) return {};
  for (std::string_view piece : {std::string_view(" "), prefix.empty() ? kXmlnsAttribute : kXmlnsPrefix, prefix,
                                 std::string_view("=\""), uri, std::string_view("\"")}) {
    ZQ_TRY(out.push(piece));
  }
  rendered.bind(prefix, uri);
  return {};
}

template <class Bindings>
Result<bool, std::string> write_start(const Tag& tag, Bindings declared, Bindings rendered, Output& out) {
  bool own_declarations = false;
  for (const auto& [name, value] : tag.attributes) {
    if (const auto prefix = declared_prefix(name)) {
      declared.bind(*prefix, value);
      own_declarations = true;
    }
  }
  ZQ_TRY(out.push("<"));
  ZQ_TRY(out.push(tag.qualified_name));

  const auto* element_ns = declared.find(prefix_of(tag.qualified_name));
  if (element_ns == nullptr) return Err(std::string(kUndeclaredElementNamespace));
  ZQ_TRY(render(out, rendered, prefix_of(tag.qualified_name), *element_ns));

  for (const auto& [name, value] : tag.attributes) {
    if (const auto prefix = declared_prefix(name)) ZQ_TRY(render(out, rendered, *prefix, value));
  }
  for (const auto& [name, value] : tag.attributes) {
    if (declared_prefix(name)) continue;
    const std::string_view prefix = prefix_of(name);
    if (!prefix.empty()) {
      const auto* attribute_ns = declared.find(prefix);
      if (attribute_ns == nullptr) return Err(std::string(kUndeclaredAttributeNamespace));
      ZQ_TRY(render(out, rendered, prefix, *attribute_ns));
    }
    ZQ_TRY(out.push(" "));
    ZQ_TRY(out.push(name));
    ZQ_TRY(out.push("=\""));
    ZQ_TRY(out.escaped(value, Output::Mode::Attribute));
    ZQ_TRY(out.push("\""));
  }
  return own_declarations;
}

struct Frame {
  UndoList declared_undo;
  UndoList rendered_undo;
  bool own_declarations = false;
  std::size_t length_after_start = 0;
};

// State of one standalone() run: the receiver of the fragment's events.
class Writer final : public lexical::EventHandler {
 public:
  Writer(std::string_view fragment, const NamespaceMap& declared) : fragment_(fragment), declared_(declared) {}

  Result<std::string, std::string> run() {
    auto streamed = lexical::stream_events(fragment_, *this);
    if (error_) return Err(std::move(*error_));
    if (!streamed) return Err(std::move(streamed).error());
    return std::move(out_.bytes());
  }

 private:
  // Records the first failure, which stops the stream.
  bool fail(std::string message) {
    if (!error_) error_ = std::move(message);
    return false;
  }
  bool check(Result<void, std::string> r) {
    if (r) return true;
    return fail(std::move(r).error());
  }

  bool start_element(std::string_view qualified_name, const Attributes& attributes, bool empty_element) override {
    Tag tag{qualified_name, attributes};
    Frame frame;
    auto own = start(tag, declared_, frame.declared_undo, frame.rendered_undo, out_);
    if (!own) return fail(std::move(own).error());
    frame.own_declarations = *own;
    if (empty_element) {
      // The whole element is written here; no end event follows.
      restore(declared_, frame.declared_undo);
      restore(out_.rendered(), frame.rendered_undo);
      if (!frame.own_declarations) return check(out_.push("/>"));
      return check(out_.push("></")) && check(out_.push(tag.qualified_name)) && check(out_.push(">"));
    }
    if (!check(out_.push(">"))) return false;
    frame.length_after_start = out_.size();
    frames_.push_back(std::move(frame));
    return true;
  }

  bool end_element(std::string_view qualified_name) override {
    if (frames_.empty()) return fail(std::string(kUnbalanced));
    Frame frame = std::move(frames_.back());
    frames_.pop_back();
    if (out_.size() == frame.length_after_start && !frame.own_declarations) {
      out_.bytes().pop_back();  // the start tag's ">"
      if (!check(out_.push("/>"))) return false;
    } else if (!check(out_.push("</")) || !check(out_.push(qualified_name)) || !check(out_.push(">"))) {
      return false;
    }
    restore(declared_, frame.declared_undo);
    restore(out_.rendered(), frame.rendered_undo);
    return true;
  }

  bool text(std::string_view chunk) override {
    return check(in_cdata_ ? out_.push(chunk) : out_.escaped(chunk, Output::Mode::Text));
  }

  bool cdata_start() override {
    in_cdata_ = true;
    return check(out_.push("<![CDATA["));
  }

  bool cdata_end() override {
    in_cdata_ = false;
    return check(out_.push("]]>"));
  }

  bool comment(std::string_view text) override {
    return check(out_.push("<!--")) && check(out_.push(normalize_eols(text))) && check(out_.push("-->"));
  }

  // Written from its source bytes, so the white space between target and data is kept.
  bool processing_instruction(std::string_view source) override {
    if (source.size() < 4) return fail(std::string(kUnexpectedDocumentEvent));
    source = source.substr(2, source.size() - 4);
    return check(out_.push("<?")) && check(out_.push(normalize_eols(source))) && check(out_.push("?>"));
  }

  bool document_event() override { return fail(std::string(kUnexpectedDocumentEvent)); }

  std::string_view fragment_;
  NamespaceMap declared_;
  Output out_;
  std::vector<Frame> frames_;
  bool in_cdata_ = false;
  std::optional<std::string> error_;
};

// The same canonical text written from a loaded tree, which keeps everything the event
// stream of the element's source reports (names as written, declarations and attributes
// each in source order, resolved and normalised texts) except where CDATA sections begin
// and end: a subtree holding one is streamed from its source instead. Recursion is bounded
// by the loader's depth limit. Its bindings are views into the tree (or constants), which
// outlives the walk.
class TreeWriter {
  // Room for the declarations the fragment gains from its ancestors.
  static constexpr std::size_t kReserveSlack = 1024;

 public:
  TreeWriter(const Document& doc, NodeId parent)
      : doc_(doc), work_(kept_work()), declared_(work_.declared), rendered_(work_.rendered) {
    declared_.clear();
    rendered_.clear();
    // No default namespace, and the xml prefix bound to its fixed URI, in both.
    for (NamespaceScope<std::string_view>* scope : {&declared_, &rendered_}) {
      scope->bind("", "");
      scope->bind("xml", kXmlNamespace);
    }
    for (const NamespaceBinding& b : doc.in_scope_namespaces(parent)) declared_.bind(b.prefix, b.uri);
  }
  TreeWriter(const TreeWriter&) = delete;
  TreeWriter& operator=(const TreeWriter&) = delete;
  // The bindings are views into this document: none outlives the walk.
  ~TreeWriter() {
    declared_.clear();
    rendered_.clear();
    work_.names.clear();
    if (work_.attributes.capacity() > kKeptAttributes) work_.attributes = {};
  }

  Result<std::string, std::string> run(NodeId root) {
    // The text is about as long as the element's source: one allocation, no regrowth.
    out_.bytes().reserve(doc_.source_text(root).size() + kReserveSlack);
    ZQ_TRY(element(root));
    return std::move(out_.bytes());
  }

 private:
  Result<void, std::string> element(NodeId id) {
    const std::size_t declarations = doc_.namespace_declaration_count(id);
    // The tag is written before any child reuses the attribute list.
    Tag tag{doc_.qualified_name(id), std::move(work_.attributes)};
    tag.attributes.clear();
    tag.attributes.reserve(declarations + doc_.attribute_count(id));
    for (std::size_t i = 0; i < declarations; ++i) {
      const NamespaceBinding binding = doc_.namespace_declaration(id, i);
      // The scopes keep views of the prefix within this name until the walk ends.
      work_.names.push_back(binding.prefix.empty() ? std::string(kXmlnsAttribute)
                                                   : std::string(kXmlnsPrefix) + std::string(binding.prefix));
      tag.attributes.emplace_back(work_.names.back(), binding.uri);
    }
    for (std::size_t i = 0; i < doc_.attribute_count(id); ++i) {
      const AttributeView attribute = doc_.attribute(id, i);
      tag.attributes.emplace_back(attribute.qualified_name, attribute.value);
    }

    const std::size_t declared_mark = declared_.open();
    const std::size_t rendered_mark = rendered_.open();
    auto own = write_start(tag, ViewBindings{declared_}, ViewBindings{rendered_}, out_);
    work_.attributes = std::move(tag.attributes);
    if (!own) return Err(std::move(own).error());
    const bool own_declarations = *own;
    ZQ_TRY(out_.push(">"));
    const std::size_t length_after_start = out_.size();
    for (NodeId child = doc_.first_child(id); child != kNoNode; child = doc_.next_sibling(child)) {
      ZQ_TRY(node(child));
    }
    if (out_.size() == length_after_start && !own_declarations) {
      out_.bytes().pop_back();  // the start tag's ">"
      ZQ_TRY(out_.push("/>"));
    } else {
      ZQ_TRY(out_.push("</"));
      ZQ_TRY(out_.push(tag.qualified_name));
      ZQ_TRY(out_.push(">"));
    }
    declared_.close(declared_mark);
    rendered_.close(rendered_mark);
    return {};
  }

  Result<void, std::string> node(NodeId id) {
    switch (doc_.kind(id)) {
      case NodeKind::Element: return element(id);
      case NodeKind::Text: return out_.escaped(doc_.text(id), Output::Mode::Text);
      case NodeKind::Comment:
        ZQ_TRY(out_.push("<!--"));
        ZQ_TRY(out_.push(normalize_eols(doc_.text(id))));
        return out_.push("-->");
      case NodeKind::ProcessingInstruction: {
        // From its source bytes, as the stream reports it.
        const std::string_view source = doc_.source_text(id);
        if (source.size() < 4) return Err(std::string(kUnexpectedDocumentEvent));
        ZQ_TRY(out_.push("<?"));
        ZQ_TRY(out_.push(normalize_eols(source.substr(2, source.size() - 4))));
        return out_.push("?>");
      }
      case NodeKind::Document: break;
    }
    return Err(std::string(kUnexpectedDocumentEvent));
  }

  // The walk's working memory, which the calling thread keeps from one walk to the next so
  // that writing preimage after preimage does not allocate it again. A TreeWriter is never
  // made while another is alive on the same thread (a walk calls nothing that writes one).
  struct Work {
    NamespaceScope<std::string_view> declared;
    NamespaceScope<std::string_view> rendered;
    std::vector<std::pair<std::string_view, std::string_view>> attributes;
    std::deque<std::string> names;  // declaration attribute names; a deque never moves them
  };
  static constexpr std::size_t kKeptAttributes = 256;
  static Work& kept_work() { return ThreadCache<Work>::get(); }

  const Document& doc_;
  Work& work_;
  NamespaceScope<std::string_view>& declared_;
  NamespaceScope<std::string_view>& rendered_;
  Output out_{Output::WriterKeepsScope{}};
};

constexpr std::string_view kCdataStart = "<![CDATA[";

bool is_signature_signed_properties(const nav::Element& e) {
  if (!nav::is(e, ns::kXades, "SignedProperties")) return false;
  const Document& doc = *e.document();
  NodeId at = e.id();
  constexpr std::pair<std::string_view, std::string_view> kAncestors[] = {
      {ns::kXades, "QualifyingProperties"}, {ns::kDs, "Object"}, {ns::kDs, "Signature"}};
  for (const auto& [uri, name] : kAncestors) {
    at = doc.parent(at);
    if (at == kNoNode || !doc.is_element(at) || !nav::is(nav::Element(doc, at), uri, name)) return false;
  }
  return true;
}

}  // namespace

NamespaceMap initial_scope() {
  NamespaceMap map;
  map.emplace("", "");
  map.emplace("xml", std::string(kXmlNamespace));
  return map;
}

void set(NamespaceMap& map, UndoList& undo, std::string_view prefix, std::string_view uri) {
  auto it = map.find(prefix);
  if (it == map.end()) {
    undo.emplace_back(std::string(prefix), std::nullopt);
    map.emplace(std::string(prefix), std::string(uri));
  } else {
    undo.emplace_back(std::string(prefix), it->second);
    it->second = std::string(uri);
  }
}

void restore(NamespaceMap& map, const UndoList& undo) {
  for (auto it = undo.rbegin(); it != undo.rend(); ++it) {
    if (it->second) {
      map[it->first] = *it->second;
    } else {
      map.erase(it->first);
    }
  }
}

std::string normalize_eols(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      out += '\n';
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

Result<std::string_view, std::string> utf8(std::string_view bytes) {
  if (is_valid_utf8(bytes)) return bytes;
  // Walk whole characters to the first sequence that does not decode.
  std::size_t at = 0;
  while (at < bytes.size()) {
    const auto lead = static_cast<unsigned char>(bytes[at]);
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    if (length > bytes.size() - at || !is_valid_utf8(bytes.substr(at, length))) break;
    at += length;
  }
  return Err("invalid UTF-8 sequence from index " + std::to_string(at));
}

Result<void, std::string> Output::push(std::string_view bytes) {
  if (bytes.size() > kMaxSignedPropertiesBytes - bytes_.size()) return Err(std::string(kOutputTooLong));
  bytes_.append(bytes);
  return {};
}

Result<void, std::string> Output::escaped(std::string_view text, Mode mode) {
  return mode == Mode::Text ? write_escaped<text_escape>(*this, text) : write_escaped<attribute_escape>(*this, text);
}

Result<bool, std::string> start(const Tag& tag, NamespaceMap& declared, UndoList& declared_undo,
                                UndoList& rendered_undo, Output& out) {
  return write_start(tag, MapBindings{declared, declared_undo}, MapBindings{out.rendered(), rendered_undo}, out);
}

Result<std::string, std::string> standalone(std::string_view fragment, const NamespaceMap& declared) {
  ZQ_TRY(utf8(fragment));
  return Writer(fragment, declared).run();
}

Result<std::string, std::string> properties_preimage(std::string_view document) {
  auto loaded = lexical::document_with_limits(document, XmlLimits::standard());
  if (!loaded) return Err(loaded.error().to_string());
  return properties_preimage(*loaded);
}

Result<std::string, std::string> properties_preimage(const Document& doc) {
  NodeId found = kNoNode;
  for (NodeId id = 0; id < doc.node_count(); ++id) {
    if (!doc.is_element(id) || !is_signature_signed_properties(nav::Element(doc, id))) continue;
    if (found != kNoNode) return Err(std::string(kMultipleSignedProperties));
    found = id;
  }
  if (found == kNoNode) return Err(std::string(kMissingSignedProperties));
  return properties_preimage(doc, found);
}

Result<std::string, std::string> properties_preimage(const Document& doc, NodeId found) {
  const std::string_view fragment = doc.source_text(found);
  if (fragment.find(kCdataStart) != std::string_view::npos) {
    NamespaceMap declared = initial_scope();
    for (const NamespaceBinding& b : doc.in_scope_namespaces(doc.parent(found))) {
      declared[std::string(b.prefix)] = std::string(b.uri);
    }
    return standalone(fragment, declared);
  }
  return TreeWriter(doc, doc.parent(found)).run(found);
}

}  // namespace zerqana::xml::canonicalize
