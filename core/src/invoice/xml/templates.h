// The three signing templates: the fixed texts from which every signing structure of a
// signed invoice is made.
//
// `kExtensionTemplate` is an ext:UBLExtensions block holding one ext:UBLExtension with the
// XAdES enveloped signature; its empty ds:DigestValue, ds:SignatureValue and
// ds:X509Certificate elements and its xades:SignedProperties element are the slots that
// the signer fills. `kQrReferenceTemplate` is the QR cac:AdditionalDocumentReference
// with an empty attachment; `kSignatureTemplate` the cac:Signature that points at the
// enveloped signature. Lines end with a single LF, indentation is in spaces, and each text
// ends with one LF. Every byte outside a slot reaches signed documents unchanged, so the
// texts are pinned by their lengths below: a stray space is a build failure.
//
// Thread safety: constants.
#pragma once

#include <cstddef>
#include <string_view>

#include "invoice/xml/profile.h"

namespace zerqana::xml::fragments {

// The first ds:Reference has an empty URI, so it covers the whole document, and its three XPath
// transforms drop every node under ext:UBLExtensions, under cac:Signature or under the
// cac:AdditionalDocumentReference whose cbc:ID is QR, which keeps all three templates out of the
// invoice digest. The second reference names the Id of xades:SignedProperties after a '#'. That
// element uses ds and xades prefixes declared only on this root, which is why its digest is taken
// over the self-contained rewrite of signed_properties.h. Target="signature" matches the
// ds:Signature Id.
inline constexpr std::string_view kExtensionTemplate =
    "<ext:UBLExtensions\n"
    "  xmlns:ext=\"urn:oasis:names:specification:ubl:schema:xsd:CommonExtensionComponents-2\"\n"
    "  xmlns:cbc=\"urn:oasis:names:specification:ubl:schema:xsd:CommonBasicComponents-2\"\n"
    "  xmlns:sig=\"urn:oasis:names:specification:ubl:schema:xsd:CommonSignatureComponents-2\"\n"
    "  xmlns:sac=\"urn:oasis:names:specification:ubl:schema:xsd:SignatureAggregateComponents-2\"\n"
    "  xmlns:sbc=\"urn:oasis:names:specification:ubl:schema:xsd:SignatureBasicComponents-2\"\n"
    "  xmlns:ds=\"http://www.w3.org/2000/09/xmldsig#\"\n"
    "  xmlns:xades=\"http://uri.etsi.org/01903/v1.3.2#\">\n"
    "  <ext:UBLExtension>\n"
    "    <ext:ExtensionURI>urn:oasis:names:specification:ubl:dsig:enveloped:xades</ext:ExtensionURI>\n"
    "    <ext:ExtensionContent>\n"
    "      <sig:UBLDocumentSignatures>\n"
    "        <sac:SignatureInformation>\n"
    "          <cbc:ID>urn:oasis:names:specification:ubl:signature:1</cbc:ID>\n"
    "          <sbc:ReferencedSignatureID>urn:oasis:names:specification:ubl:signature:Invoice</sbc:ReferencedSignatureID>\n"
    "          <ds:Signature Id=\"signature\">\n"
    "            <ds:SignedInfo>\n"
    "              <ds:CanonicalizationMethod Algorithm=\"http://www.w3.org/2006/12/xml-c14n11\"/>\n"
    "              <ds:SignatureMethod Algorithm=\"http://www.w3.org/2001/04/xmldsig-more#ecdsa-sha256\"/>\n"
    "              <ds:Reference Id=\"invoiceSignedData\" URI=\"\">\n"
    "                <ds:Transforms>\n"
    "                  <ds:Transform Algorithm=\"http://www.w3.org/TR/1999/REC-xpath-19991116\">\n"
    "                    <ds:XPath>not(//ancestor-or-self::ext:UBLExtensions)</ds:XPath>\n"
    "                  </ds:Transform>\n"
    "                  <ds:Transform Algorithm=\"http://www.w3.org/TR/1999/REC-xpath-19991116\">\n"
    "                    <ds:XPath>not(//ancestor-or-self::cac:Signature)</ds:XPath>\n"
    "                  </ds:Transform>\n"
    "                  <ds:Transform Algorithm=\"http://www.w3.org/TR/1999/REC-xpath-19991116\">\n"
    "                    <ds:XPath>not(//ancestor-or-self::cac:AdditionalDocumentReference[cbc:ID='QR'])</ds:XPath>\n"
    "                  </ds:Transform>\n"
    "                  <ds:Transform Algorithm=\"http://www.w3.org/2006/12/xml-c14n11\"/>\n"
    "                </ds:Transforms>\n"
    "                <ds:DigestMethod Algorithm=\"http://www.w3.org/2001/04/xmlenc#sha256\"/>\n"
    "                <ds:DigestValue></ds:DigestValue>\n"
    "              </ds:Reference>\n"
    "              <ds:Reference Type=\"http://www.w3.org/2000/09/xmldsig#SignatureProperties\" URI=\"#xadesSignedProperties\">\n"
    "                <ds:DigestMethod Algorithm=\"http://www.w3.org/2001/04/xmlenc#sha256\"/>\n"
    "                <ds:DigestValue></ds:DigestValue>\n"
    "              </ds:Reference>\n"
    "            </ds:SignedInfo>\n"
    "            <ds:SignatureValue></ds:SignatureValue>\n"
    "            <ds:KeyInfo>\n"
    "              <ds:X509Data>\n"
    "                <ds:X509Certificate></ds:X509Certificate>\n"
    "              </ds:X509Data>\n"
    "            </ds:KeyInfo>\n"
    "            <ds:Object>\n"
    "              <xades:QualifyingProperties Target=\"signature\">\n"
    "                <xades:SignedProperties Id=\"xadesSignedProperties\">\n"
    "                  <xades:SignedSignatureProperties>\n"
    "                    <xades:SigningTime></xades:SigningTime>\n"
    "                    <xades:SigningCertificate>\n"
    "                      <xades:Cert>\n"
    "                        <xades:CertDigest>\n"
    "                          <ds:DigestMethod Algorithm=\"http://www.w3.org/2001/04/xmlenc#sha256\"/>\n"
    "                          <ds:DigestValue></ds:DigestValue>\n"
    "                        </xades:CertDigest>\n"
    "                        <xades:IssuerSerial>\n"
    "                          <ds:X509IssuerName></ds:X509IssuerName>\n"
    "                          <ds:X509SerialNumber></ds:X509SerialNumber>\n"
    "                        </xades:IssuerSerial>\n"
    "                      </xades:Cert>\n"
    "                    </xades:SigningCertificate>\n"
    "                  </xades:SignedSignatureProperties>\n"
    "                </xades:SignedProperties>\n"
    "              </xades:QualifyingProperties>\n"
    "            </ds:Object>\n"
    "          </ds:Signature>\n"
    "        </sac:SignatureInformation>\n"
    "      </sig:UBLDocumentSignatures>\n"
    "    </ext:ExtensionContent>\n"
    "  </ext:UBLExtension>\n"
    "</ext:UBLExtensions>\n";

// Its cbc:ID text QR is what the third exclusion XPath tests, so filling the empty
// EmbeddedDocumentBinaryObject slot leaves the invoice digest unchanged; the fragment declares cac
// and cbc itself, so it parses on its own before it is placed into an invoice.
inline constexpr std::string_view kQrReferenceTemplate =
    "<cac:AdditionalDocumentReference\n"
    "  xmlns:cac=\"urn:oasis:names:specification:ubl:schema:xsd:CommonAggregateComponents-2\"\n"
    "  xmlns:cbc=\"urn:oasis:names:specification:ubl:schema:xsd:CommonBasicComponents-2\">\n"
    "  <cbc:ID>QR</cbc:ID>\n"
    "  <cac:Attachment>\n"
    "    <cbc:EmbeddedDocumentBinaryObject mimeCode=\"text/plain\"></cbc:EmbeddedDocumentBinaryObject>\n"
    "  </cac:Attachment>\n"
    "</cac:AdditionalDocumentReference>\n";

// The cbc:ID here is the same text as sbc:ReferencedSignatureID in the extension template, and the
// cbc:SignatureMethod the same text as its ext:ExtensionURI; the second exclusion XPath keeps this
// whole block out of the invoice digest.
inline constexpr std::string_view kSignatureTemplate =
    "<cac:Signature\n"
    "  xmlns:cac=\"urn:oasis:names:specification:ubl:schema:xsd:CommonAggregateComponents-2\"\n"
    "  xmlns:cbc=\"urn:oasis:names:specification:ubl:schema:xsd:CommonBasicComponents-2\">\n"
    "  <cbc:ID>urn:oasis:names:specification:ubl:signature:Invoice</cbc:ID>\n"
    "  <cbc:SignatureMethod>urn:oasis:names:specification:ubl:dsig:enveloped:xades</cbc:SignatureMethod>\n"
    "</cac:Signature>\n";

// Each count is the exact byte length of the template above it, final LF included; an intended
// edit to a template needs its count changed in the same step, or the build stops below.
inline constexpr std::size_t kExtensionTemplateBytes = 4'003;
inline constexpr std::size_t kQrReferenceTemplateBytes = 396;
inline constexpr std::size_t kSignatureTemplateBytes = 374;

// Adding one space anywhere in the extension template makes its size 4,004, this first assert
// fails and nothing builds until the template or the count is put back in step.
static_assert(kExtensionTemplate.size() == kExtensionTemplateBytes);
static_assert(kQrReferenceTemplate.size() == kQrReferenceTemplateBytes);
static_assert(kSignatureTemplate.size() == kSignatureTemplateBytes);

// The templates spell the profile's names (profile.h) that the readers look for.
static_assert(profile::spells(kQrReferenceTemplate, profile::kQrId, '>', '<'));
// Each check gives the delimiters that surround the name in the template: quotes where the name is
// an attribute value such as an Id, URI, Type or Algorithm, and '>' and '<' where it is element
// text such as the QR id and the XPath expressions.
static_assert(profile::spells(kExtensionTemplate, profile::kInvoiceReferenceId, '"', '"'));
static_assert(profile::spells(kExtensionTemplate, profile::kSignedPropertiesId, '"', '"'));
static_assert(profile::spells(kExtensionTemplate, profile::kSignedPropertiesUri, '"', '"'));
static_assert(profile::spells(kExtensionTemplate, profile::kSignedPropertiesType, '"', '"'));
// The algorithm identifiers: canonicalization, signature method, digest method and the XPath
// transform, each of which the template also uses more than once or in several elements.
static_assert(profile::spells(kExtensionTemplate, profile::kC14n11, '"', '"'));
static_assert(profile::spells(kExtensionTemplate, profile::kEcdsaSha256, '"', '"'));
static_assert(profile::spells(kExtensionTemplate, profile::kSha256, '"', '"'));
static_assert(profile::spells(kExtensionTemplate, profile::kXPathTransform, '"', '"'));
// These find each of the three exclusion expressions in the template but do not check their order
// among the ds:Transform elements, and that order is part of the SignedInfo bytes that are signed.
static_assert(profile::spells(kExtensionTemplate, profile::kExclusionXPaths[0], '>', '<'));
static_assert(profile::spells(kExtensionTemplate, profile::kExclusionXPaths[1], '>', '<'));
static_assert(profile::spells(kExtensionTemplate, profile::kExclusionXPaths[2], '>', '<'));

}  // namespace zerqana::xml::fragments
