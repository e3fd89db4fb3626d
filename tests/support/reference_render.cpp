// The renderer that parses the extension template, edits its slots and cuts the filled
// extension out of it: the reference the signer's offset filling is compared with.
#include "support/reference_render.h"

#include <array>
#include <vector>

#include "invoice/xml/edit.h"
#include "invoice/xml/fragments.h"
#include "invoice/xml/lexical.h"
#include "invoice/xml/limits.h"
#include "invoice/xml/templates.h"

namespace zerqana::xml::fragments {
namespace {

// Slot keys, each of which must be filled exactly once.
enum Slot : std::size_t { kInvoiceDigest, kPropertiesDigest, kSignatureValue, kCertificate, kProperties, kSlotCount };

// The QR template carries this empty element, which render replaces with one holding the payload.
constexpr std::string_view kEmptyQrAttachment =
    "<cbc:EmbeddedDocumentBinaryObject mimeCode=\"text/plain\"></cbc:EmbeddedDocumentBinaryObject>";
constexpr std::string_view kExtensionStartTag = "<ext:UBLExtension>";

// Only ASCII white space is trimmed.
std::string_view trim_end(std::string_view s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\n' || s.back() == '\r' ||
                        s.back() == '\f' || s.back() == '\v')) {
    s.remove_suffix(1);
  }
  return s;
}

bool blank(std::string_view s) { return trim_end(s).empty(); }

// The value goes through text() for escaping before it is wrapped in the ds element.
std::string filled_scalar(std::string_view local_name, std::string_view value) {
  std::string out = "<ds:";
  out += local_name;
  out += '>';
  out += text(value);
  out += "</ds:";
  out += local_name;
  out += '>';
  return out;
}

// The signed-properties text without the five declarations that the surrounding
// extension already makes.
Result<std::string, std::string> inner_signed_properties(std::string_view signed_properties_xml) {
  // The xades declaration must occur exactly once and the ds declaration exactly four times. Any
  // other count makes replace_exactly fail, and its error is returned.
  auto without_xades = replace_exactly(signed_properties_xml, namespace_declaration("xades", ns::kXades), "", 1);
  if (!without_xades) return without_xades;
  return replace_exactly(*without_xades, namespace_declaration("ds", ns::kDs), "", 4);
}

struct Values {
  std::string_view signed_properties_xml;
  std::string_view invoice_digest;
  std::string_view signature_value;
  std::string_view properties_digest;
  std::string_view certificate;
};

// One edit per slot of the extension template.
Result<std::vector<Edit>, std::string> slot_edits(const Document& tpl, const Values& values) {
  // counts records how often each slot was seen, so a template with a missing or repeated slot is
  // refused after the loop.
  std::vector<Edit> edits;
  std::array<std::size_t, kSlotCount> counts{};
  for (NodeId id = 0; id < tpl.node_count(); ++id) {
    if (!tpl.is_element(id)) continue;
    const nav::Element e(tpl, id);
    const ByteRange range = tpl.range(id);
    std::optional<Slot> slot;
    std::string_view value;
    // Digest values are told apart by their parent: the invoice reference by its Id, and the
    // properties reference by its URI.
    if (nav::is(e, ns::kDs, "DigestValue")) {
      const NodeId parent_id = tpl.parent(id);
      const nav::Element parent =
          parent_id != kNoNode && tpl.is_element(parent_id) ? nav::Element(tpl, parent_id) : nav::Element();
      if (parent.attribute("Id") == profile::kInvoiceReferenceId) {
        // The invoice reference must have an empty URI attribute.
        if (parent.attribute("URI") != "") return Err(std::string(msg::kInvoiceReference));
        slot = kInvoiceDigest;
        value = values.invoice_digest;
      } else if (nav::is(parent, ns::kDs, "Reference")) {
        if (parent.attribute("URI") != profile::kSignedPropertiesUri) return Err(std::string(msg::kPropertiesReference));
        slot = kPropertiesDigest;
        value = values.properties_digest;
      }
      // Any other ds:DigestValue (the certificate digest) lies inside the properties slot.
    } else if (nav::is(e, ns::kDs, "SignatureValue")) {
      slot = kSignatureValue;
      value = values.signature_value;
    } else if (nav::is(e, ns::kDs, "X509Certificate")) {
      slot = kCertificate;
      value = values.certificate;
    } else if (nav::is(e, ns::kXades, "SignedProperties")) {
      // The whole SignedProperties element is replaced, and continue skips the blank check because
      // this element has content.
      ++counts[kProperties];
      ZQ_ASSIGN_OR_RETURN(auto inner, inner_signed_properties(values.signed_properties_xml));
      edits.push_back(Edit{std::move(inner), range.start, range.end});
      continue;
    }
    if (!slot) continue;
    // A slot that already has non-blank content in the template is refused rather than
    // overwritten.
    if (!blank(*nav::content(e))) return Err(std::string(msg::kSlotPopulated));
    ++counts[*slot];
    edits.push_back(Edit{filled_scalar(tpl.local_name(id), value), range.start, range.end});
  }
  for (std::size_t count : counts) {
    if (count != 1) return Err(std::string(msg::kSlotCount));
  }
  return edits;
}

// The filled ext:UBLExtension, cut out of the rendered container.
Result<std::string, std::string> cut_extension(std::string_view block) {
  // The rendered block is parsed again so the extension is cut out by its element's source range.
  auto loaded = lexical::document_with_limits(block, XmlLimits::standard());
  if (!loaded) return Err(loaded.error().to_string());
  const Document& doc = *loaded;
  const nav::Element root(doc, doc.document_element());
  if (!nav::is(root, ns::kExt, "UBLExtensions")) return Err(std::string(msg::kTemplateRoot));
  const NodeId first = doc.first_child_element(root.id());
  // Exactly one child element is allowed: a second is ambiguous, and none, or one of another kind,
  // counts as missing.
  if (first != kNoNode && doc.next_sibling_element(first) != kNoNode) return Err(std::string(msg::kAmbiguous));
  if (first == kNoNode || !nav::is(nav::Element(doc, first), ns::kExt, "UBLExtension")) {
    return Err(std::string(msg::kMissingGeneratedExtension));
  }
  // The start tag is swapped for standalone_extension_start_tag() so the cut-out extension can
  // stand on its own.
  return replace_exactly(doc.source_text(first), kExtensionStartTag, standalone_extension_start_tag(), 1);
}

Result<void, std::string> self_check(const SigningFragments& out) {
  // Wraps the three fragments in a minimal Invoice and parses it, so render fails if owned cannot
  // find all three in a real document.
  std::string document = "<Invoice xmlns=\"";
  document += ns::kInvoice;
  document += "\"><ext:UBLExtensions xmlns:ext=\"";
  document += ns::kExt;
  document += "\">";
  document += out.extension;
  document += "</ext:UBLExtensions>";
  document += out.qr_reference;
  document += out.signature;
  document += " </Invoice>";
  auto loaded = lexical::document_with_limits(document, XmlLimits::standard());
  if (!loaded) return Err(loaded.error().to_string());
  ZQ_ASSIGN_OR_RETURN(auto found, owned(*loaded));
  if (!found.extension || !found.qr_reference || !found.signature) {
    return Err(std::string(msg::kGeneratedMissing));
  }
  return {};
}

}  // namespace

Result<SigningFragments, std::string> render(std::string_view signed_properties_xml, std::string_view invoice_digest,
                                             std::string_view signature_value, std::string_view properties_digest,
                                             std::string_view certificate, std::string_view qr_payload) {
  // The edits take their byte ranges from this parse, so they must be applied to the same template
  // text.
  auto tpl = lexical::document_with_limits(kExtensionTemplate, XmlLimits::standard());
  if (!tpl) return Err(tpl.error().to_string());
  ZQ_ASSIGN_OR_RETURN(auto edits, slot_edits(*tpl, Values{signed_properties_xml, invoice_digest, signature_value,
                                                          properties_digest, certificate}));
  ZQ_ASSIGN_OR_RETURN(auto block, edit::apply(kExtensionTemplate, std::move(edits)));

  SigningFragments out;
  ZQ_ASSIGN_OR_RETURN(auto extension, cut_extension(block));
  out.extension = std::move(extension);

  std::string filled_qr = "<cbc:EmbeddedDocumentBinaryObject mimeCode=\"text/plain\">";
  filled_qr += text(qr_payload);
  filled_qr += "</cbc:EmbeddedDocumentBinaryObject>";
  // Trailing white space is trimmed before the single empty attachment is replaced; more or fewer
  // than one occurrence fails.
  ZQ_ASSIGN_OR_RETURN(auto qr, replace_exactly(trim_end(kQrReferenceTemplate), kEmptyQrAttachment, filled_qr, 1));
  out.qr_reference = std::move(qr);
  // The signature fragment is the template itself, minus trailing white space.
  out.signature = std::string(trim_end(kSignatureTemplate));

  ZQ_TRY(self_check(out));
  return out;
}

}  // namespace zerqana::xml::fragments
