#include "invoice/xml/canonicalize.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "invoice/xml/edit.h"
#include "invoice/xml/escape_scan.h"
#include "invoice/xml/lexical.h"
#include "invoice/xml/namespace_scope.h"
#include "invoice/xml/profile.h"
#include "thread_cache.h"

namespace zerqana::xml::canonicalize {
namespace {

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

// An empty URI or one that opens with a scheme (RFC 3986: ALPHA *( ALPHA / DIGIT / "+" /
// "-" / "." ) ":"). Canonical XML has no defined result for relative namespace URIs.
bool acceptable_namespace_uri(std::string_view uri) {
  if (uri.empty()) return true;
  const std::size_t colon = uri.find(':');
  if (colon == std::string_view::npos || colon == 0 || !is_ascii_letter(uri[0])) return false;
  for (std::size_t i = 1; i < colon; ++i) {
    const char c = uri[i];
    if (!is_ascii_letter(c) && !is_ascii_digit(c) && c != '+' && c != '-' && c != '.') return false;
  }
  return true;
}

// The canonical replacement of byte `c` in text or in an attribute value, or empty when it
// is written as it is.
constexpr std::string_view text_escape(char c) {
  switch (c) {
    case '&': return "&amp;";
    case '<': return "&lt;";
    case '>': return "&gt;";
    case '\r': return "&#xD;";
    default: return {};
  }
}

constexpr std::string_view attribute_escape(char c) {
  switch (c) {
    case '&': return "&amp;";
    case '<': return "&lt;";
    case '"': return "&quot;";
    case '\t': return "&#x9;";
    case '\n': return "&#xA;";
    case '\r': return "&#xD;";
    default: return {};
  }
}

using escape_scan::next_escaped;

// Appends `value` with `escape` applied, copying the runs between escaped bytes whole.
template <std::string_view (*escape)(char)>
void append_escaped(std::string& out, std::string_view value) {
  std::size_t plain_from = 0;
  for (std::size_t i = next_escaped<escape>(value, 0); i < value.size(); i = next_escaped<escape>(value, i + 1)) {
    out.append(value.data() + plain_from, i - plain_from);
    out += escape(value[i]);
    plain_from = i + 1;
  }
  out.append(value.data() + plain_from, value.size() - plain_from);
}

void append_text_escaped(std::string& out, std::string_view text) { append_escaped<text_escape>(out, text); }

void append_attribute_escaped(std::string& out, std::string_view value) {
  append_escaped<attribute_escape>(out, value);
}

void append_pi(std::string& out, const Document& doc, NodeId id) {
  out += "<?";
  out += doc.pi_target(id);
  if (!doc.pi_data(id).empty()) {
    out += ' ';
    out += doc.pi_data(id);
  }
  out += "?>";
}

// Writes the whole document, or with `leave_out_signing` the document less the subtrees of
// the signing structures below the document element (whose own case the caller handles).
// Fails on a namespace declaration with a relative URI in what it writes.
class Writer {
 public:
  Writer(const Document& doc, bool leave_out_signing, std::string out = {})
      : doc_(doc),
        leave_out_signing_(leave_out_signing),
        out_(std::move(out)),
        work_(kept_work()),
        scope_(work_.scope),
        attributes_(work_.attributes),
        rendered_(work_.rendered) {
    scope_.clear();
    out_.clear();
  }
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;
  // The bindings seen are views into this document: none outlives the walk. What a tag with
  // very many attributes or declarations made the lists grow to is given back.
  ~Writer() {
    scope_.clear();
    if (attributes_.capacity() > kKeptListItems) attributes_ = {};
    if (rendered_.capacity() > kKeptListItems) rendered_ = {};
  }

  Result<std::string, std::string> run() {
    out_.reserve(doc_.source().size());
    bool after_root = false;
    for (NodeId id = doc_.first_child(Document::kDocumentNode); id != kNoNode; id = doc_.next_sibling(id)) {
      switch (doc_.kind(id)) {
        case NodeKind::Element:
          element(id);
          after_root = true;
          break;
        case NodeKind::ProcessingInstruction:
          // Outside the document element each node is separated from it by one LF.
          if (after_root) out_ += '\n';
          append_pi(out_, doc_, id);
          if (!after_root) out_ += '\n';
          break;
        default:  // comments are omitted; whitespace outside the root is not kept
          break;
      }
    }
    if (relative_namespace_) return Err(std::string(kRelativeNamespace));
    return std::move(out_);
  }

 private:
  // The binding of `prefix` in force above the element being written ("" when none).
  std::string_view in_scope(std::string_view prefix) const {
    const std::string_view* uri = scope_.lookup(prefix);
    return uri == nullptr ? std::string_view() : *uri;
  }

  void append_attribute(const AttributeView& a) {
    out_ += ' ';
    out_ += a.qualified_name;
    out_ += "=\"";
    append_attribute_escaped(out_, a.value);
    out_ += '"';
  }

  // The element's namespace nodes that differ from its parent's, sorted by prefix (default
  // first); its declarations are bound for its children.
  void write_namespaces(NodeId id, std::size_t declarations) {
    std::vector<NamespaceBinding>& rendered = rendered_;  // written before any child reuses it
    rendered.clear();
    for (std::size_t i = 0; i < declarations; ++i) {
      const NamespaceBinding b = doc_.namespace_declaration(id, i);
      if (!acceptable_namespace_uri(b.uri)) relative_namespace_ = true;
      if (b.prefix == "xml") continue;  // the xml binding is implied, never written
      if (in_scope(b.prefix) != b.uri) rendered.push_back(b);
    }
    for (std::size_t i = 0; i < declarations; ++i) {
      const NamespaceBinding b = doc_.namespace_declaration(id, i);
      scope_.bind(b.prefix, b.uri);
    }
    std::sort(rendered.begin(), rendered.end(),
              [](const NamespaceBinding& a, const NamespaceBinding& b) { return a.prefix < b.prefix; });
    for (const NamespaceBinding& b : rendered) {
      out_ += b.prefix.empty() ? " xmlns" : " xmlns:";
      out_ += b.prefix;
      out_ += "=\"";
      append_attribute_escaped(out_, b.uri);
      out_ += '"';
    }
  }

  void element(NodeId id) {
    const std::string_view qname = doc_.qualified_name(id);
    out_ += '<';
    out_ += qname;

    const std::size_t mark = scope_.open();
    const std::size_t declarations = doc_.namespace_declaration_count(id);
    if (declarations != 0) write_namespaces(id, declarations);

    // Attributes sorted by namespace URI (none first), then local name. The URIs are
    // compared by their ranks, which the loader gave in the order of their text.
    const std::size_t count = doc_.attribute_count(id);
    if (count == 1) {
      append_attribute(doc_.attribute(id, 0));
    } else if (count > 1) {
      attributes_.clear();
      for (std::size_t i = 0; i < count; ++i) attributes_.push_back(doc_.attribute(id, i));
      std::sort(attributes_.begin(), attributes_.end(), [](const AttributeView& a, const AttributeView& b) {
        return std::pair(a.namespace_rank, a.local_name) < std::pair(b.namespace_rank, b.local_name);
      });
      for (const AttributeView& a : attributes_) append_attribute(a);
    }
    out_ += '>';

    for (NodeId child = doc_.first_child(id); child != kNoNode; child = doc_.next_sibling(child)) {
      switch (doc_.kind(child)) {
        case NodeKind::Element:
          if (!leave_out_signing_ || !excluded(nav::Element(doc_, child))) {
            element(child);
          }
          break;
        case NodeKind::Text: append_text_escaped(out_, doc_.text(child)); break;
        case NodeKind::ProcessingInstruction: append_pi(out_, doc_, child); break;
        default: break;
      }
    }
    out_ += "</";
    out_ += qname;
    out_ += '>';
    scope_.close(mark);
  }

  // The walk's working memory, which the calling thread keeps from one walk to the next so
  // that writing document after document does not allocate it again. A Writer is never
  // made while another is alive on the same thread (a walk calls nothing that writes).
  struct Work {
    NamespaceScope<std::string_view> scope;
    std::vector<AttributeView> attributes;
    std::vector<NamespaceBinding> rendered;
  };
  static constexpr std::size_t kKeptListItems = 256;
  static Work& kept_work() { return ThreadCache<Work>::get(); }

  const Document& doc_;
  bool leave_out_signing_;
  bool relative_namespace_ = false;
  std::string out_;
  Work& work_;
  NamespaceScope<std::string_view>& scope_;
  std::vector<AttributeView>& attributes_;
  std::vector<NamespaceBinding>& rendered_;
};

}  // namespace

bool excluded(const nav::Element& element) {
  if (!element) return false;
  // Most elements are told apart by their local name alone, before the full test.
  const Document& doc = *element.document();
  if (!doc.has_namespace(element.id())) return false;
  const std::string_view local = doc.local_name(element.id());
  if (local != "UBLExtensions" && local != "Signature" && local != "AdditionalDocumentReference") return false;
  if (nav::is(element, ns::kExt, "UBLExtensions") || nav::is(element, ns::kCac, "Signature")) return true;
  if (!nav::is(element, ns::kCac, "AdditionalDocumentReference")) return false;
  for (nav::Element id : element.children(ns::kCbc, "ID")) {
    if (nav::content(id) == profile::kQrId) return true;
  }
  return false;
}

Result<std::string, std::string> canonical_xml11(const Document& doc) { return Writer(doc, false).run(); }

Result<std::string, std::string> prepare_invoice_digest_input(std::string_view text) {
  lexical::ScratchTree scratch;
  if (auto loaded = scratch.load(text, XmlLimits::standard()); !loaded) return Err(loaded.error().to_string());
  return prepare_invoice_digest_input(scratch.tree());
}

Result<std::string, std::string> prepare_invoice_digest_input(const Document& doc) {
  return prepare_invoice_digest_input(doc, std::string());
}

Result<std::string, std::string> prepare_invoice_digest_input(const Document& doc, std::string buffer) {
  // Each outermost signing structure is replaced by an empty comment. Inside the document
  // element that comment loads as one comment node where the structure's subtree was, with
  // every other node as before, and the canonical form omits comments: so the edited
  // text's canonical form is this tree's with those subtrees left out, and the edited text
  // need not be made and loaded again. Only a document element that is itself a signing
  // structure leaves no element behind; that text is edited and loaded so that it fails as
  // such a text fails.
  const NodeId root = doc.document_element();
  if (root == kNoNode || !excluded(nav::Element(doc, root))) {
    return Writer(doc, true, std::move(buffer)).run();
  }

  std::vector<Edit> edits;
  edits.push_back(Edit{std::string(kEmptyComment), doc.range(root).start, doc.range(root).end});
  ZQ_ASSIGN_OR_RETURN(auto applied, edit::apply(doc.source(), std::move(edits)));
  const std::string edited = std::move(applied);
  auto reloaded = lexical::document_with_limits(edited, XmlLimits::standard());
  if (!reloaded) return Err(reloaded.error().to_string());
  return canonical_xml11(*reloaded);
}

}  // namespace zerqana::xml::canonicalize
