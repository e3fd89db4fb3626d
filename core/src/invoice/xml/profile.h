// The signing profile's fixed names: the identifiers the signing structures carry and the
// algorithm URIs they name. The writer's templates (templates.h) spell them inside their
// text, and static checks there keep the two in step; the recogniser, the digest input, the
// signed-document reader and the integrity checks read them from here.
//
// Thread safety: constants only.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace zerqana::xml::profile {

// cbc:ID of the additional document reference that carries the QR code.
inline constexpr std::string_view kQrId = "QR";
// Id of the ds:Reference to the invoice, and of the signed properties with the URI that
// points at them.
inline constexpr std::string_view kInvoiceReferenceId = "invoiceSignedData";
inline constexpr std::string_view kSignedPropertiesId = "xadesSignedProperties";
inline constexpr std::string_view kSignedPropertiesUri = "#xadesSignedProperties";
// Type of the ds:Reference to the signed properties.
inline constexpr std::string_view kSignedPropertiesType = "http://www.w3.org/2000/09/xmldsig#SignatureProperties";

// Algorithms: canonicalisation, signature, digest, and the XPath filter transform.
inline constexpr std::string_view kC14n11 = "http://www.w3.org/2006/12/xml-c14n11";
inline constexpr std::string_view kEcdsaSha256 = "http://www.w3.org/2001/04/xmldsig-more#ecdsa-sha256";
inline constexpr std::string_view kSha256 = "http://www.w3.org/2001/04/xmlenc#sha256";
inline constexpr std::string_view kXPathTransform = "http://www.w3.org/TR/1999/REC-xpath-19991116";

// The three exclusion transforms of the invoice reference, in order: what the invoice
// digest leaves out (the extensions, the cac:Signature and the QR reference).
inline constexpr std::array<std::string_view, 3> kExclusionXPaths = {
    "not(//ancestor-or-self::ext:UBLExtensions)",
    "not(//ancestor-or-self::cac:Signature)",
    "not(//ancestor-or-self::cac:AdditionalDocumentReference[cbc:ID='QR'])",
};

// True when `value` stands in `text` whole between `open` and `close` (an attribute value
// between quotes, an element's text between '>' and '<'): the static checks that a fixed
// text spelling one of these names agrees with it.
constexpr bool spells(std::string_view text, std::string_view value, char open, char close) {
  for (std::size_t at = text.find(value); at != std::string_view::npos; at = text.find(value, at + 1)) {
    const std::size_t after = at + value.size();
    if (at > 0 && text[at - 1] == open && after < text.size() && text[after] == close) return true;
  }
  return false;
}

}  // namespace zerqana::xml::profile
