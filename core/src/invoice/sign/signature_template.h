// The three signing structures of one signing, written by filling the constant templates
// (invoice/xml/templates.h) at offsets found once, at compile time.
//
// The extension template is cut to its ext:UBLExtension, whose start tag then declares
// every namespace the template's container declared, so the text stands on its own; its
// four empty slots (the two reference digests, the signature value, the certificate) get
// their values escaped for element content, and its xades:SignedProperties element is
// replaced by the signed-properties text without the declarations the extension already
// makes. The QR reference gets its payload in its empty attachment; the cac:Signature is
// the template as it stands. Each text is the template's without its final line end.
// Nothing is parsed: the offsets are checked where they are computed, and the tests load
// what this writes and compare it with the fragments renderer that works on a parsed
// template.
//
// Thread safety: pure functions; `out` belongs to the caller.
#pragma once

#include <string_view>

#include "invoice/sign/signature_values.h"
#include "invoice/xml/fragments.h"

namespace zerqana::sign {

// What the templates are filled with: the signed-properties values and the base64 texts.
struct TemplateValues {
  SignedPropertiesValues properties;
  std::string_view invoice_digest;
  std::string_view signature_value;
  std::string_view properties_digest;
  std::string_view certificate;
  std::string_view qr_payload;
};

// Writes the three structures into `out`, replacing what it held but keeping the capacity
// of its strings.
void fill_templates(const TemplateValues& values, xml::fragments::SigningFragments& out);

}  // namespace zerqana::sign
