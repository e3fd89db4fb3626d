// The signed-properties canonical form: the bytes whose digest the signature's second
// reference carries.
//
// The signer hashes a xades:SignedProperties text that it builds itself, with its own
// namespace declarations; in the signed document that element sits deep in the signature
// and leans on declarations of its ancestors. `properties_preimage` finds the element in a
// signed document and `standalone` writes it back as a self-contained text that equals, byte
// for byte, what the signer hashed. This is the library's own serialisation, not Canonical
// XML: each prefix is declared on the first element or attribute of the fragment that uses
// it (element namespace first, then declarations and attribute namespaces in source order),
// a declaration ends with its element, attributes keep their source order, empty elements
// without declarations of their own come out self-closed, and comments, CDATA sections and
// processing instructions are kept.
//
// Every failure is a plain message text; no partial output is returned.
//
// Thread safety: pure functions; nothing is kept between calls.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "invoice/xml/document.h"
#include "result.h"

namespace zerqana::xml::canonicalize {

// Output bound of one canonical text (64 MiB).
inline constexpr std::size_t kMaxSignedPropertiesBytes = 67'108'864;

inline constexpr std::string_view kMissingSignedProperties = "missing signature SignedProperties subtree";
inline constexpr std::string_view kMultipleSignedProperties = "multiple signature SignedProperties subtrees";
inline constexpr std::string_view kUnbalanced = "unbalanced SignedProperties";
inline constexpr std::string_view kUndeclaredElementNamespace = "undeclared element namespace";
inline constexpr std::string_view kUndeclaredAttributeNamespace = "undeclared attribute namespace";
inline constexpr std::string_view kUnexpectedDocumentEvent = "unexpected SignedProperties document event";
inline constexpr std::string_view kOutputTooLong = "SignedProperties serialization exceeds byte limit";

// Prefix (empty for the default namespace) to namespace URI.
using NamespaceMap = std::map<std::string, std::string, std::less<>>;
// (prefix, previous URI or none) for every entry set while one element was open.
using UndoList = std::vector<std::pair<std::string, std::optional<std::string>>>;

// No default namespace, and the xml prefix bound to its fixed URI.
NamespaceMap initial_scope();
// Sets map[prefix] = uri, recording the previous value in `undo`.
void set(NamespaceMap& map, UndoList& undo, std::string_view prefix, std::string_view uri);
// Undoes `undo` on `map`, newest entry first.
void restore(NamespaceMap& map, const UndoList& undo);
// Every CR LF pair, then every remaining CR, becomes LF.
std::string normalize_eols(std::string_view text);
// `bytes` when they are UTF-8, else a description of the first invalid sequence.
Result<std::string_view, std::string> utf8(std::string_view bytes);

// The canonical text being written, bounded by kMaxSignedPropertiesBytes, with the
// namespace map of what it has declared so far.
class Output {
 public:
  enum class Mode { Text, Attribute };

  Output() : rendered_(initial_scope()) {}
  // An output whose writer keeps the rendered bindings itself: its map stays empty.
  struct WriterKeepsScope {};
  explicit Output(WriterKeepsScope) {}

  Result<void, std::string> push(std::string_view bytes);
  // "&", "<", ">" always escaped; the double quote only in attribute mode.
  Result<void, std::string> escaped(std::string_view text, Mode mode);

  NamespaceMap& rendered() noexcept { return rendered_; }
  std::size_t size() const noexcept { return bytes_.size(); }
  std::string& bytes() noexcept { return bytes_; }

 private:
  std::string bytes_;
  NamespaceMap rendered_;
};

// One start tag or empty-element tag as the reader reports it: the qualified name and the
// attributes (namespace declarations included) in source order, names as written and values
// normalised as XML attribute values are (literal white space to spaces, references resolved).
struct Tag {
  std::string_view qualified_name;
  std::vector<std::pair<std::string_view, std::string_view>> attributes;
};

// Writes `tag` without its closing ">", updating the declared map (undo in `declared_undo`)
// and the output's rendered map (undo in `rendered_undo`). True when the tag carries
// namespace declarations of its own.
Result<bool, std::string> start(const Tag& tag, NamespaceMap& declared, UndoList& declared_undo,
                                UndoList& rendered_undo, Output& out);

// Canonical text of one element's source text (from its "<" to the end of its end tag),
// given the namespaces declared in force at its parent.
Result<std::string, std::string> standalone(std::string_view fragment, const NamespaceMap& declared);

// Finds the one ds:Signature/ds:Object/xades:QualifyingProperties/xades:SignedProperties
// element of a signed document and returns its canonical text. The first form loads the
// text under the standard limits; the second works on a document already loaded.
Result<std::string, std::string> properties_preimage(std::string_view document);
Result<std::string, std::string> properties_preimage(const Document& doc);
// The same for an element the caller has already found and knows to be the document's only
// such element (a check that has made sure of both need not search the document again).
Result<std::string, std::string> properties_preimage(const Document& doc, NodeId properties);

}  // namespace zerqana::xml::canonicalize
