// The signed-properties canonicaliser. The fragment is read with Expat in its plain
// (non-namespace) mode, so qualified names and xmlns attributes arrive as written and the
// namespace bookkeeping below is this file's own. Expat already normalises line ends in
// text, comments and attribute values and resolves references, as the canonical form needs.
#include "invoice/xml/signed_properties.h"

#include <expat.h>

#include <algorithm>
#include <new>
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

// State of one standalone() run, shared with the Expat callbacks.
class Writer {
 public:
  Writer(XML_Parser parser, std::string_view fragment, const NamespaceMap& declared)
      : parser_(parser), fragment_(fragment), declared_(declared) {}

  Result<std::string, std::string> run() {
    XML_SetUserData(parser_, this);
    XML_SetElementHandler(parser_, &Writer::on_start, &Writer::on_end);
    XML_SetCharacterDataHandler(parser_, &Writer::on_text);
    XML_SetCdataSectionHandler(parser_, &Writer::on_cdata_start, &Writer::on_cdata_end);
    XML_SetCommentHandler(parser_, &Writer::on_comment);
    XML_SetProcessingInstructionHandler(parser_, &Writer::on_pi);
    XML_SetXmlDeclHandler(parser_, &Writer::on_xml_declaration);
    XML_SetStartDoctypeDeclHandler(parser_, &Writer::on_doctype);
    // Expat takes int lengths; a longer text goes in in pieces.
    constexpr std::size_t kChunk = std::size_t{1} << 30;
    std::size_t offset = 0;
    do {
      const std::size_t length = std::min(kChunk, fragment_.size() - offset);
      const bool last = offset + length == fragment_.size();
      const XML_Status status =
          XML_Parse(parser_, fragment_.data() + offset, static_cast<int>(length), last ? XML_TRUE : XML_FALSE);
      if (error_) return Err(std::move(*error_));
      if (status != XML_STATUS_OK) return Err(std::string(XML_ErrorString(XML_GetErrorCode(parser_))));
      offset += length;
    } while (offset < fragment_.size());
    return std::move(out_.bytes());
  }

 private:
  static Writer& self(void* data) { return *static_cast<Writer*>(data); }

  // Records the first failure and stops the reader.
  void fail(std::string message) {
    if (!error_) error_ = std::move(message);
    XML_StopParser(parser_, XML_FALSE);
  }
  bool check(Result<void, std::string> r) {
    if (r) return true;
    fail(std::move(r).error());
    return false;
  }

  // The raw source bytes of the event being reported.
  std::string_view current_event() const {
    const XML_Index at = XML_GetCurrentByteIndex(parser_);
    const int count = XML_GetCurrentByteCount(parser_);
    if (at < 0 || count <= 0) return {};
    return fragment_.substr(static_cast<std::size_t>(at), static_cast<std::size_t>(count));
  }

  static void on_start(void* data, const XML_Char* name, const XML_Char** attributes) {
    Writer& w = self(data);
    if (w.error_) return;
    const std::string_view raw = w.current_event();
    const bool empty_element = raw.size() >= 2 && raw.substr(raw.size() - 2) == "/>";
    Tag tag{name, {}};
    for (const XML_Char** a = attributes; *a != nullptr; a += 2) tag.attributes.emplace_back(a[0], a[1]);

    Frame frame;
    auto own = start(tag, w.declared_, frame.declared_undo, frame.rendered_undo, w.out_);
    if (!own) return w.fail(std::move(own).error());
    frame.own_declarations = *own;
    if (empty_element) {
      // Expat reports the end at once; the whole element is written here.
      w.skip_next_end_ = true;
      restore(w.declared_, frame.declared_undo);
      restore(w.out_.rendered(), frame.rendered_undo);
      if (!frame.own_declarations) {
        w.check(w.out_.push("/>"));
      } else if (w.check(w.out_.push("></")) && w.check(w.out_.push(tag.qualified_name))) {
        w.check(w.out_.push(">"));
      }
      return;
    }
    if (!w.check(w.out_.push(">"))) return;
    frame.length_after_start = w.out_.size();
    w.frames_.push_back(std::move(frame));
  }

  static void on_end(void* data, const XML_Char* name) {
    Writer& w = self(data);
    if (w.error_) return;
    if (w.skip_next_end_) {
      w.skip_next_end_ = false;
      return;
    }
    if (w.frames_.empty()) return w.fail(std::string(kUnbalanced));
    Frame frame = std::move(w.frames_.back());
    w.frames_.pop_back();
    if (w.out_.size() == frame.length_after_start && !frame.own_declarations) {
      w.out_.bytes().pop_back();  // the start tag's ">"
      if (!w.check(w.out_.push("/>"))) return;
    } else if (!w.check(w.out_.push("</")) || !w.check(w.out_.push(name)) || !w.check(w.out_.push(">"))) {
      return;
    }
    restore(w.declared_, frame.declared_undo);
    restore(w.out_.rendered(), frame.rendered_undo);
  }

  static void on_text(void* data, const XML_Char* text, int length) {
    Writer& w = self(data);
    if (w.error_) return;
    const std::string_view chunk(text, static_cast<std::size_t>(length));
    w.check(w.in_cdata_ ? w.out_.push(chunk) : w.out_.escaped(chunk, Output::Mode::Text));
  }

  static void on_cdata_start(void* data) {
    Writer& w = self(data);
    if (w.error_) return;
    w.in_cdata_ = true;
    w.check(w.out_.push("<![CDATA["));
  }

  static void on_cdata_end(void* data) {
    Writer& w = self(data);
    if (w.error_) return;
    w.in_cdata_ = false;
    w.check(w.out_.push("]]>"));
  }

  static void on_comment(void* data, const XML_Char* text) {
    Writer& w = self(data);
    if (w.error_) return;
    if (w.check(w.out_.push("<!--")) && w.check(w.out_.push(normalize_eols(text)))) w.check(w.out_.push("-->"));
  }

  // Written from its source bytes, so the white space between target and data is kept.
  static void on_pi(void* data, const XML_Char*, const XML_Char*) {
    Writer& w = self(data);
    if (w.error_) return;
    std::string_view raw = w.current_event();
    if (raw.size() < 4) return w.fail(std::string(kUnexpectedDocumentEvent));
    raw = raw.substr(2, raw.size() - 4);
    if (w.check(w.out_.push("<?")) && w.check(w.out_.push(normalize_eols(raw)))) w.check(w.out_.push("?>"));
  }

  static void on_xml_declaration(void* data, const XML_Char*, const XML_Char*, int) {
    self(data).fail(std::string(kUnexpectedDocumentEvent));
  }

  static void on_doctype(void* data, const XML_Char*, const XML_Char*, const XML_Char*, int) {
    self(data).fail(std::string(kUnexpectedDocumentEvent));
  }

  XML_Parser parser_;
  std::string_view fragment_;
  NamespaceMap declared_;
  Output out_;
  std::vector<Frame> frames_;
  bool skip_next_end_ = false;
  bool in_cdata_ = false;
  std::optional<std::string> error_;
};

// Frees the parser whichever way standalone() returns.
struct ParserHandle {
  XML_Parser parser;
  explicit ParserHandle(XML_Parser p) : parser(p) {}
  ~ParserHandle() {
    if (parser != nullptr) XML_ParserFree(parser);
  }
  ParserHandle(const ParserHandle&) = delete;
  ParserHandle& operator=(const ParserHandle&) = delete;
};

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
  ParserHandle handle(XML_ParserCreate("UTF-8"));
  if (handle.parser == nullptr) throw std::bad_alloc();
  return Writer(handle.parser, fragment, declared).run();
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
  return standalone(doc.source_text(found), declared);
}

}  // namespace zerqana::xml::canonicalize
