// The signing structures rendered by parsing the extension template and editing its slots:
// slow, but built from the template's tree rather than from offsets, so the tests compare
// the signer's offset filling with it.
#pragma once

#include <string>
#include <string_view>

#include "invoice/xml/fragments.h"
#include "result.h"

namespace zerqana::xml::fragments {

// Fills the templates. Arguments in the signer's order: the signed-properties text, the
// invoice digest, the signature value, the signed-properties digest, the certificate and
// the QR payload (the last five base64).
Result<SigningFragments, std::string> render(std::string_view signed_properties_xml, std::string_view invoice_digest,
                                             std::string_view signature_value, std::string_view properties_digest,
                                             std::string_view certificate, std::string_view qr_payload);

}  // namespace zerqana::xml::fragments
