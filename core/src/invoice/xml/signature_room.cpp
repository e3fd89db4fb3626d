// The room signing needs; see signature_room.h.
#include "invoice/xml/signature_room.h"

#include <algorithm>
#include <stdexcept>
#include <string_view>

#include "crypto/base64.h"
#include "crypto/ecdsa_signature.h"
#include "invoice/xml/lexical.h"
#include "invoice/xml/limits.h"
#include "invoice/xml/templates.h"

namespace zerqana::xml {
namespace {

// The widest signing time: the calendar's earliest year with its sign.
constexpr std::string_view kWidestSigningTime = "-262143-12-31T23:59:59";
// Digests are written as the base64 text of their 64 hexadecimal digits.
constexpr std::size_t kDigestWidth = crypto::base64_encoded_length(64);
constexpr std::size_t kSignatureWidth = crypto::base64_encoded_length(crypto::kMaxDerSignatureBytes);

// The widest value of one empty slot of the templates, by its local name; the three texts
// taken from the certificate are counted once, together, by the caller.
std::uint64_t slot_width(std::string_view local_name) {
  if (local_name == "DigestValue") return kDigestWidth;
  if (local_name == "SignatureValue") return kSignatureWidth;
  if (local_name == "SigningTime") return kWidestSigningTime.size();
  if (local_name == "EmbeddedDocumentBinaryObject") return kQrTextRoom;
  if (local_name == "X509Certificate" || local_name == "X509IssuerName" || local_name == "X509SerialNumber") return 0;
  // A slot nobody has given a width is a template change this file has not followed.
  throw std::logic_error("signing template slot without a width");
}

// Adds what one template brings into a signed document. Only the extension template's
// root stands for a container written without white space around its one child, so the
// text directly inside that root is not counted.
void add_template(SignatureRoom& room, std::string_view text, bool root_is_container) {
  auto loaded = lexical::document_with_limits(text, XmlLimits::standard());
  if (!loaded) throw std::logic_error("signing template does not load");
  const Document& doc = *loaded;
  const NodeId root = doc.document_element();
  room.bytes += text.size();
  for (NodeId id = 0; id < doc.node_count(); ++id) {
    if (doc.kind(id) == NodeKind::Text) {
      if (!(root_is_container && doc.parent(id) == root)) ++room.nodes;
      continue;
    }
    if (!doc.is_element(id)) continue;
    ++room.elements;
    ++room.nodes;
    std::uint64_t depth = 1;
    for (NodeId up = doc.parent(id); up != kNoNode && up != Document::kDocumentNode; up = doc.parent(up)) ++depth;
    // The invoice root holds every template's root.
    room.depth = std::max(room.depth, depth + 1);
    const std::string_view source = doc.source_text(id);
    const bool slot = doc.first_child(id) == kNoNode && !source.ends_with("/>");
    if (slot) {
      ++room.nodes;  // the value's text node
      room.bytes += slot_width(doc.local_name(id));
    }
  }
}

SignatureRoom compute() {
  SignatureRoom room;
  add_template(room, fragments::kExtensionTemplate, true);
  add_template(room, fragments::kQrReferenceTemplate, false);
  add_template(room, fragments::kSignatureTemplate, false);
  // The cut-out extension repeats the namespace declarations of the template's root on its
  // own start tag: at most that start tag's length again.
  room.bytes += fragments::kExtensionTemplate.find('>') + 1;
  room.bytes += kCertificateTextRoom;
  return room;
}

}  // namespace

const SignatureRoom& signature_room() {
  static const SignatureRoom room = compute();
  return room;
}

}  // namespace zerqana::xml
