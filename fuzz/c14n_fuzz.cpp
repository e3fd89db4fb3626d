// libFuzzer target: the canonical form compared with libxml2's Canonical XML 1.1, byte for
// byte, over every document both parsers take as well-formed.
//
// Two forms are compared: the canonical form of the whole document, and the invoice digest
// input (the same form with the signing structures left out), against libxml2's form of
// its own tree with the same elements unlinked. A difference aborts with both texts.
//
// libxml2 parses the text with network access off and no DTD loading; the loader refuses
// every document type declaration, so entity substitution never arises and the parse option
// for it is left off. Blank text is kept (no blank removal), and libxml2 is told the text is
// UTF-8 whatever its declaration says, as the loader refuses any other declared encoding.
//
// A document the loader accepts and libxml2 calls ill-formed (or namespace-ill-formed) is
// itself a fault to look at: it aborts too, unless ZQ_C14N_FUZZ_LENIENT is set in the
// environment, which only skips such a document.
#include <libxml/c14n.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "invoice/xml/canonicalize.h"
#include "invoice/xml/lexical.h"
#include "invoice/xml/nav.h"
#include "invoice/xml/profile.h"
#include "utf8.h"

using namespace zerqana;

namespace {

struct LibxmlDoc {
  xmlDocPtr doc = nullptr;
  // The first error that makes the text ill-formed or namespace-ill-formed, if any.
  std::optional<std::string> fault;
  // Whether a namespace name is one libxml2's URI parser cannot read.
  bool unreadable_namespace = false;
  ~LibxmlDoc() { xmlFreeDoc(doc); }
};

// Collects libxml2's errors instead of printing them. Not counted as faults of the text:
// - a namespace name that libxml2's URI parser cannot read, or a relative one: neither is a
//   namespace well-formedness constraint (the loader, like Expat, takes any string), and an
//   absolute URI still has a canonical form;
// - an xml:id value that is not a name, or one used twice: xml:id errors are not fatal, the
//   document is still well-formed and its canonical form the same (the second is reported
//   as a validity error, and no validity error makes a text ill-formed).
void collect(void* context, xmlErrorPtr error) {
  auto& out = *static_cast<LibxmlDoc*>(context);
  if (error->code == XML_WAR_NS_URI) out.unreadable_namespace = true;
  if (out.fault || error->level < XML_ERR_ERROR || error->domain == XML_FROM_VALID) return;
  switch (error->code) {
    case XML_WAR_NS_URI:
    case XML_WAR_NS_URI_RELATIVE:
    case XML_DTD_XMLID_VALUE: return;
    default: break;
  }
  out.fault = "libxml2 error " + std::to_string(error->domain) + "/" + std::to_string(error->code) + ": " +
              (error->message != nullptr ? error->message : "(no message)");
}

void parse(std::string_view text, LibxmlDoc& out) {
  xmlSetStructuredErrorFunc(&out, collect);
  out.doc = xmlReadMemory(text.data(), static_cast<int>(text.size()), nullptr, "UTF-8", XML_PARSE_NONET);
  xmlSetStructuredErrorFunc(nullptr, nullptr);
  if (out.doc == nullptr && !out.fault) out.fault = "(no document)";
}

std::optional<std::string> libxml2_c14n11(xmlDocPtr doc) {
  xmlChar* bytes = nullptr;
  xmlSetStructuredErrorFunc(nullptr, [](void*, xmlErrorPtr) {});  // a refusal is told by the result
  const int n = xmlC14NDocDumpMemory(doc, nullptr, XML_C14N_1_1, nullptr, 0, &bytes);
  xmlSetStructuredErrorFunc(nullptr, nullptr);
  std::optional<std::string> result;
  if (n >= 0) result.emplace(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(n));
  xmlFree(bytes);
  return result;
}

bool in_namespace(xmlNodePtr node, std::string_view uri, std::string_view local) {
  return node->type == XML_ELEMENT_NODE && node->ns != nullptr && node->ns->href != nullptr &&
         uri == reinterpret_cast<const char*>(node->ns->href) && local == reinterpret_cast<const char*>(node->name);
}

// The same test as the library's, written over libxml2's tree: the UBL extensions, the
// signature, and a document reference with a cbc:ID child whose text is exactly "QR".
bool signing_structure(xmlNodePtr node) {
  if (in_namespace(node, xml::ns::kExt, "UBLExtensions") || in_namespace(node, xml::ns::kCac, "Signature")) return true;
  if (!in_namespace(node, xml::ns::kCac, "AdditionalDocumentReference")) return false;
  for (xmlNodePtr child = node->children; child != nullptr; child = child->next) {
    if (!in_namespace(child, xml::ns::kCbc, "ID")) continue;
    xmlChar* content = xmlNodeGetContent(child);
    const bool qr = content != nullptr && xml::profile::kQrId == reinterpret_cast<const char*>(content);
    xmlFree(content);
    if (qr) return true;
  }
  return false;
}

// Unlinks the outermost signing structures below `parent`; true when any was found.
bool unlink_signing(xmlNodePtr parent) {
  bool any = false;
  for (xmlNodePtr child = parent->children; child != nullptr;) {
    xmlNodePtr next = child->next;
    if (child->type == XML_ELEMENT_NODE) {
      if (signing_structure(child)) {
        xmlUnlinkNode(child);
        xmlFreeNode(child);
        any = true;
      } else {
        any = unlink_signing(child) || any;
      }
    }
    child = next;
  }
  return any;
}

// Whether the document holds something libxml2's Canonical XML 1.1 writes wrongly:
// - a namespace name with "&": libxml2 writes namespace names without escaping them, where a
//   namespace node is written as an attribute is, its "&" as "&amp;" (the other characters
//   written escaped are ones libxml2's URI parser refuses, so it has no canonical form for
//   them at all);
// - an empty xml:base attribute: libxml2 drops it wherever it stands, but xml:base is fixed
//   up only on an element whose parent is left out of the node-set, so over a whole document
//   every attribute is written as it is, an empty xml:base too.
bool libxml2_writes_wrongly(const xml::Document& doc) {
  for (xml::NodeId id = 0; id < doc.node_count(); ++id) {
    if (!doc.is_element(id)) continue;
    for (std::size_t i = 0; i < doc.namespace_declaration_count(id); ++i) {
      if (doc.namespace_declaration(id, i).uri.find('&') != std::string_view::npos) return true;
    }
    for (std::size_t i = 0; i < doc.attribute_count(id); ++i) {
      const xml::AttributeView a = doc.attribute(id, i);
      if (a.namespace_uri == xml::kXmlNamespace && a.local_name == "base" && a.value.empty()) return true;
    }
  }
  return false;
}

// Whether the text holds a hexadecimal character reference with more digits than a code
// point needs (leading zeros). libxml2 refuses a hex letter that stands far enough into such
// a reference ("&#x0000000000D;" is refused, "&#x00000000000D;" taken); XML puts no bound on
// a reference's digits.
bool long_hex_reference(std::string_view text) {
  for (std::size_t at = text.find("&#x"); at != std::string_view::npos; at = text.find("&#x", at + 3)) {
    std::size_t digits = 0;
    while (at + 3 + digits < text.size() && std::isxdigit(static_cast<unsigned char>(text[at + 3 + digits])) != 0) {
      ++digits;
    }
    if (digits > 6) return true;
  }
  return false;
}

[[noreturn]] void differ(const char* what, std::string_view text, std::string_view ours, std::string_view theirs) {
  std::fprintf(stderr, "%s\n--- input (%zu bytes)\n%.*s\n--- ours (%zu bytes)\n%.*s\n--- libxml2 (%zu bytes)\n%.*s\n---\n",
               what, text.size(), static_cast<int>(text.size()), text.data(), ours.size(),
               static_cast<int>(ours.size()), ours.data(), theirs.size(), static_cast<int>(theirs.size()),
               theirs.data());
  std::abort();
}

// ZQ_C14N_FUZZ_LENIENT, read once: the environment does not change while the program runs.
bool lenient = false;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  xmlInitParser();
  lenient = std::getenv("ZQ_C14N_FUZZ_LENIENT") != nullptr;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  // The library's callers hand the loader valid UTF-8 only.
  if (!is_valid_utf8(text)) return 0;
  auto doc = xml::lexical::document_with_limits(text, xml::XmlLimits::standard());
  if (!doc) return 0;

  LibxmlDoc theirs;
  parse(text, theirs);
  if (theirs.fault) {
    if (lenient || long_hex_reference(text)) return 0;
    differ("the loader accepts what libxml2 calls ill-formed", text, "(accepted)", *theirs.fault);
  }

  if (libxml2_writes_wrongly(*doc)) return 0;

  const auto ours = xml::canonicalize::canonical_xml11(*doc);
  const auto reference = libxml2_c14n11(theirs.doc);
  // Relative namespace URIs have no canonical form: both refuse them. libxml2's canonicaliser
  // also refuses a namespace name its URI parser cannot read (e.g. "urn:a]b"), though only a
  // relative one lacks a canonical form; the loader takes such a name as written and the
  // canonical form writes it so, which libxml2 cannot check.
  if (!reference && ours && theirs.unreadable_namespace) return 0;
  if (!ours || !reference) {
    if (ours.ok() != reference.has_value()) {
      differ("one side has no canonical form", text, ours ? std::string_view(*ours) : std::string_view(ours.error()),
             reference ? std::string_view(*reference) : std::string_view("(failure)"));
    }
    return 0;
  }
  if (*ours != *reference) differ("canonical forms differ", text, *ours, *reference);

  // The digest input. A document element that is itself a signing structure leaves no
  // document behind, which the library refuses; libxml2 has nothing to compare then.
  const auto digest_input = xml::canonicalize::prepare_invoice_digest_input(*doc);
  const xmlNodePtr root = xmlDocGetRootElement(theirs.doc);
  if (root == nullptr || signing_structure(root)) {
    if (digest_input) differ("a digest input without a document element", text, *digest_input, "(none)");
    return 0;
  }
  if (!digest_input) differ("no digest input", text, digest_input.error(), *reference);
  if (!unlink_signing(root)) {
    if (*digest_input != *reference) differ("digest input differs from the canonical form", text, *digest_input, *reference);
    return 0;
  }
  const auto reference_digest_input = libxml2_c14n11(theirs.doc);
  if (!reference_digest_input) differ("libxml2 has no digest input", text, *digest_input, "(failure)");
  if (*digest_input != *reference_digest_input) differ("digest inputs differ", text, *digest_input, *reference_digest_input);
  return 0;
}
