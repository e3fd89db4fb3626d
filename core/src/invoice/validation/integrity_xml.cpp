// Recomputed invoice digest and SignedProperties preimage of a signed document.
#include "invoice/validation/integrity_xml.h"

#include "crypto/base64.h"
#include "crypto/sha256.h"
#include "invoice/xml/canonicalize.h"
#include "invoice/xml/lexical.h"
#include "invoice/xml/limits.h"
#include "invoice/xml/nav.h"
#include "invoice/xml/signed_properties.h"

namespace zerqana::validation::integrity_xml {
namespace {

using xml::Document;
using xml::NodeId;

// An element of `doc` with that namespace and local name.
bool named(const Document& doc, NodeId id, std::string_view ns, std::string_view local) {
  // Checking kNoNode first lets callers pass a parent lookup straight in. A walk that gives
  // kNoNode yields false instead of asking the document about a node that does not exist.
  return id != xml::kNoNode && doc.is_element(id) && doc.has_namespace(id) && doc.namespace_uri(id) == ns &&
         doc.local_name(id) == local;
}

// xades:SignedProperties directly under xades:QualifyingProperties / ds:Object / ds:Signature.
bool is_signed_properties(const Document& doc, NodeId id) {
  if (!named(doc, id, xml::ns::kXades, "SignedProperties")) return false;
  NodeId qualifying = doc.parent(id);
  if (!named(doc, qualifying, xml::ns::kXades, "QualifyingProperties")) return false;
  NodeId object = doc.parent(qualifying);
  if (!named(doc, object, xml::ns::kDs, "Object")) return false;
  return named(doc, doc.parent(object), xml::ns::kDs, "Signature");
}

}  // namespace

namespace {

// A preparation error passes through unchanged. Otherwise the prepared bytes are hashed with
// SHA-256 and base64-encoded, so a success is always the 44-character text of a 32-byte digest.
Result<std::string, std::string> digest_of(Result<std::string, std::string> input) {
  if (!input) return Err(std::move(input).error());
  return crypto::base64_encode(crypto::sha256(*input));
}

}  // namespace

Result<std::string, std::string> invoice_digest(std::string_view text) {
  return digest_of(xml::canonicalize::prepare_invoice_digest_input(text));
}

Result<std::string, std::string> invoice_digest(const Document& doc) {
  return digest_of(xml::canonicalize::prepare_invoice_digest_input(doc));
}

Result<std::string, std::string> properties_preimage(std::string_view text) {
  // Loads under the standard limits, which are the limits the tree overload expects. A loader
  // failure becomes its display text.
  auto doc = xml::lexical::document_with_limits(text, xml::XmlLimits::standard());
  if (!doc) return Err(doc.error().to_string());
  return properties_preimage(*doc);
}

Result<std::string, std::string> properties_preimage(const Document& doc) {
  // Node ids run in document order, so one upward walk finds the first and a second match.
  NodeId found = xml::kNoNode;
  // Scans every node, not only elements. A second match returns the error at once without scanning
  // the rest, so two SignedProperties anywhere under Signature/Object/QualifyingProperties are
  // refused.
  for (NodeId id = 0; id < doc.node_count(); ++id) {
    if (!is_signed_properties(doc, id)) continue;
    if (found != xml::kNoNode) return Err(std::string(xml::canonicalize::kMultipleSignedProperties));
    found = id;
  }
  if (found == xml::kNoNode) return Err(std::string(xml::canonicalize::kMissingSignedProperties));

  // Starts from the canonicaliser's initial scope, then overlays the bindings in force at the
  // parent. This way prefixes declared on ancestors such as ds:Signature are carried into the
  // self-contained text. A prefix bound again replaces the earlier URI.
  xml::canonicalize::NamespaceMap scope = xml::canonicalize::initial_scope();
  for (const xml::NamespaceBinding& b : doc.in_scope_namespaces(doc.parent(found))) {
    scope[std::string(b.prefix)] = std::string(b.uri);
  }
  // Canonicalises the element's exact source span, not a re-serialisation of the tree, so
  // attribute order and whitespace come from the document bytes.
  return xml::canonicalize::standalone(doc.source_text(found), scope);
}

}  // namespace zerqana::validation::integrity_xml
