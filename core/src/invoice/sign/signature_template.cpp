// The signing structures filled at known offsets; see signature_template.h.
#include "invoice/sign/signature_template.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "invoice/xml/profile.h"
#include "invoice/xml/templates.h"

namespace zerqana::sign {
namespace {

namespace fragments = xml::fragments;
using fragments::kExtensionTemplate;
using fragments::kQrReferenceTemplate;
using fragments::kSignatureTemplate;

constexpr std::size_t kNotFound = std::string_view::npos;

// The text without its trailing white space.
constexpr std::string_view trim_end(std::string_view s) {
  const std::size_t last = s.find_last_not_of(" \t\n\r\f\v");
  return last == kNotFound ? std::string_view() : s.substr(0, last + 1);
}

// Offset just past the first `tag` found at or after `from`; kNotFound when there is none.
constexpr std::size_t after(std::string_view text, std::string_view tag, std::size_t from = 0) {
  const std::size_t at = text.find(tag, from);
  return at == kNotFound ? kNotFound : at + tag.size();
}

// What fills the ranges of the extension template between its constant runs.
enum class Fill : std::uint8_t { InvoiceDigest, PropertiesDigest, SignatureValue, Certificate, Properties };

// One replaced range of the template, [begin, end): empty for a scalar slot (the value goes
// between its tags), the whole element for the signed properties.
struct Slot {
  std::size_t begin;
  std::size_t end;
  Fill fill;
};

// The extension template's layout: the ext:UBLExtension's body after its start tag, and the
// slots in document order.
struct ExtensionLayout {
  std::size_t body_begin;
  std::size_t end;
  std::array<Slot, 5> slots;
};

constexpr std::string_view kExtensionStartTag = "<ext:UBLExtension>";
constexpr std::string_view kExtensionEndTag = "</ext:UBLExtension>";
constexpr std::string_view kEmptyDigest = "<ds:DigestValue></ds:DigestValue>";
constexpr std::string_view kDigestStartTag = "<ds:DigestValue>";
constexpr std::string_view kPropertiesStartTag = "<xades:SignedProperties ";
constexpr std::string_view kPropertiesEndTag = "</xades:SignedProperties>";

constexpr Slot scalar(std::string_view start_tag, std::size_t from, Fill fill) {
  const std::size_t at = after(kExtensionTemplate, start_tag, from);
  return Slot{at, at, fill};
}

constexpr ExtensionLayout extension_layout() {
  const std::size_t invoice_reference = after(kExtensionTemplate, xml::profile::kInvoiceReferenceId);
  const std::size_t properties_reference = after(kExtensionTemplate, xml::profile::kSignedPropertiesUri);
  const std::size_t properties = kExtensionTemplate.find(kPropertiesStartTag);
  return ExtensionLayout{
      .body_begin = after(kExtensionTemplate, kExtensionStartTag),
      .end = after(kExtensionTemplate, kExtensionEndTag),
      .slots = {{
          scalar(kDigestStartTag, invoice_reference, Fill::InvoiceDigest),
          scalar(kDigestStartTag, properties_reference, Fill::PropertiesDigest),
          scalar("<ds:SignatureValue>", 0, Fill::SignatureValue),
          scalar("<ds:X509Certificate>", 0, Fill::Certificate),
          Slot{properties, after(kExtensionTemplate, kPropertiesEndTag, properties), Fill::Properties},
      }},
  };
}

constexpr ExtensionLayout kLayout = extension_layout();

// Every slot lies inside the extension, in document order, without overlap; each scalar slot
// sits between the empty element's tags; the only empty digests are the two reference
// digests and the certificate digest inside the signed properties, which is replaced whole.
constexpr bool layout_holds() {
  std::size_t at = kLayout.body_begin;
  for (const Slot& slot : kLayout.slots) {
    if (slot.begin == kNotFound || slot.end == kNotFound || slot.begin < at || slot.end < slot.begin) return false;
    if (slot.fill != Fill::Properties && kExtensionTemplate.substr(slot.begin, 2) != "</") return false;
    at = slot.end;
  }
  if (kLayout.end == kNotFound || at > kLayout.end) return false;
  const std::size_t third = kExtensionTemplate.find(kEmptyDigest, kLayout.slots[1].end);
  return kExtensionTemplate.find(kEmptyDigest, third + 1) == kNotFound && third > kLayout.slots[4].begin &&
         third < kLayout.slots[4].end && kLayout.slots[0].begin < kLayout.slots[1].begin;
}
static_assert(layout_holds());

constexpr std::string_view kQrTemplate = trim_end(kQrReferenceTemplate);
constexpr std::size_t kQrSlot =
    after(kQrTemplate, R"(<cbc:EmbeddedDocumentBinaryObject mimeCode="text/plain">)");
static_assert(kQrSlot != kNotFound && kQrTemplate.substr(kQrSlot, 2) == "</");

void append_fill(std::string& out, Fill fill, const TemplateValues& values) {
  switch (fill) {
    case Fill::InvoiceDigest: return fragments::append_text(out, values.invoice_digest);
    case Fill::PropertiesDigest: return fragments::append_text(out, values.properties_digest);
    case Fill::SignatureValue: return fragments::append_text(out, values.signature_value);
    case Fill::Certificate: return fragments::append_text(out, values.certificate);
    case Fill::Properties: return append_signed_properties(out, values.properties, Declarations::Inherited);
  }
}

}  // namespace

void fill_templates(const TemplateValues& values, fragments::SigningFragments& out) {
  std::string& extension = out.extension;
  extension.clear();
  // Kept for the process: a host's exit handler may still sign after static destruction
  // has begun.
  static const std::string& start_tag = *new const std::string(fragments::standalone_extension_start_tag());
  extension += start_tag;
  std::size_t copied = kLayout.body_begin;
  for (const Slot& slot : kLayout.slots) {
    extension.append(kExtensionTemplate.substr(copied, slot.begin - copied));
    append_fill(extension, slot.fill, values);
    copied = slot.end;
  }
  extension.append(kExtensionTemplate.substr(copied, kLayout.end - copied));

  out.qr_reference.assign(kQrTemplate.substr(0, kQrSlot));
  fragments::append_text(out.qr_reference, values.qr_payload);
  out.qr_reference.append(kQrTemplate.substr(kQrSlot));

  out.signature.assign(trim_end(kSignatureTemplate));
}

}  // namespace zerqana::sign
