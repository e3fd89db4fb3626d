// The signed-properties canonicaliser. The fragment is read as the loader's event stream
// (lexical.h), in which qualified names and xmlns attributes arrive as written, so the
// namespace bookkeeping below is this file's own; line ends in text and attribute values
// come normalised and references resolved, as the canonical form needs.
#include "invoice/xml/signed_properties.h"

#include <algorithm>
#include <vector>

#include "invoice/xml/document.h"
#include "invoice/xml/lexical.h"
#include "invoice/xml/limits.h"
#include "invoice/xml/nav.h"
#include "utf8.h"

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
// by the loader's depth limit.
class TreeWriter {
 public:
  TreeWriter(const Document& doc, NamespaceMap declared) : doc_(doc), declared_(std::move(declared)) {}

  Result<std::string, std::string> run(NodeId root) {
    ZQ_TRY(element(root));
    return std::move(out_.bytes());
  }

 private:
  Result<void, std::string> element(NodeId id) {
    const std::size_t declarations = doc_.namespace_declaration_count(id);
    std::vector<std::string> declaration_names;
    declaration_names.reserve(declarations);  // the tag's views point into these strings
    Tag tag{doc_.qualified_name(id), {}};
    tag.attributes.reserve(declarations + doc_.attribute_count(id));
    for (std::size_t i = 0; i < declarations; ++i) {
      const NamespaceBinding binding = doc_.namespace_declaration(id, i);
      declaration_names.push_back(binding.prefix.empty() ? std::string(kXmlnsAttribute)
                                                          : std::string(kXmlnsPrefix) + std::string(binding.prefix));
      tag.attributes.emplace_back(declaration_names.back(), binding.uri);
    }
    for (std::size_t i = 0; i < doc_.attribute_count(id); ++i) {
      const AttributeView attribute = doc_.attribute(id, i);
      tag.attributes.emplace_back(attribute.qualified_name, attribute.value);
    }

    UndoList declared_undo;
    UndoList rendered_undo;
    ZQ_ASSIGN_OR_RETURN(const bool own_declarations, start(tag, declared_, declared_undo, rendered_undo, out_));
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
    restore(declared_, declared_undo);
    restore(out_.rendered(), rendered_undo);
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

  const Document& doc_;
  NamespaceMap declared_;
  Output out_;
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
  std::size_t run = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    std::string_view replacement;
    switch (text[i]) {
      case '&': replacement = "&amp;"; break;
      case '<': replacement = "&lt;"; break;
      case '>': replacement = "&gt;"; break;
      case '"':
        if (mode == Mode::Attribute) replacement = "&quot;";
        break;
      default: break;
    }
    if (replacement.empty()) continue;
    auto r = push(text.substr(run, i - run));
    if (!r) return r;
    r = push(replacement);
    if (!r) return r;
    run = i + 1;
  }
  return push(text.substr(run));
}

Result<void, std::string> Output::namespace_(std::string_view prefix, std::string_view uri, UndoList& undo) {
  const auto it = rendered_.find(prefix);
  if (it != rendered_.end() && it->second == uri) return {};
  for (std::string_view piece : {std::string_view(" "), prefix.empty() ? kXmlnsAttribute : kXmlnsPrefix, prefix,
                                 std::string_view("=\""),
                                 uri, std::string_view("\"")}) {
    auto r = push(piece);
    if (!r) return r;
  }
  set(rendered_, undo, prefix, uri);
  return {};
}

Result<bool, std::string> start(const Tag& tag, NamespaceMap& declared, UndoList& declared_undo,
                                UndoList& rendered_undo, Output& out) {
  bool own_declarations = false;
  for (const auto& [name, value] : tag.attributes) {
    if (const auto prefix = declared_prefix(name)) {
      set(declared, declared_undo, *prefix, value);
      own_declarations = true;
    }
  }
  auto r = out.push("<");
  if (r) r = out.push(tag.qualified_name);
  if (!r) return Err(std::move(r).error());

  const auto element_ns = declared.find(prefix_of(tag.qualified_name));
  if (element_ns == declared.end()) return Err(std::string(kUndeclaredElementNamespace));
  r = out.namespace_(prefix_of(tag.qualified_name), element_ns->second, rendered_undo);
  if (!r) return Err(std::move(r).error());

  for (const auto& [name, value] : tag.attributes) {
    if (const auto prefix = declared_prefix(name)) {
      r = out.namespace_(*prefix, value, rendered_undo);
      if (!r) return Err(std::move(r).error());
    }
  }
  for (const auto& [name, value] : tag.attributes) {
    if (declared_prefix(name)) continue;
    const std::string_view prefix = prefix_of(name);
    if (!prefix.empty()) {
      const auto attribute_ns = declared.find(prefix);
      if (attribute_ns == declared.end()) return Err(std::string(kUndeclaredAttributeNamespace));
      r = out.namespace_(prefix, attribute_ns->second, rendered_undo);
      if (!r) return Err(std::move(r).error());
    }
    r = out.push(" ");
    if (r) r = out.push(name);
    if (r) r = out.push("=\"");
    if (r) r = out.escaped(value, Output::Mode::Attribute);
    if (r) r = out.push("\"");
    if (!r) return Err(std::move(r).error());
  }
  return own_declarations;
}

Result<std::string, std::string> standalone(std::string_view fragment, const NamespaceMap& declared) {
  auto text = utf8(fragment);
  if (!text) return Err(std::move(text).error());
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

  NamespaceMap declared = initial_scope();
  for (const NamespaceBinding& b : doc.in_scope_namespaces(doc.parent(found))) {
    declared[std::string(b.prefix)] = std::string(b.uri);
  }
  const std::string_view fragment = doc.source_text(found);
  if (fragment.find(kCdataStart) != std::string_view::npos) return standalone(fragment, declared);
  return TreeWriter(doc, std::move(declared)).run(found);
}

}  // namespace zerqana::xml::canonicalize
