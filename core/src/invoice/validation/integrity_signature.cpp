// Verification of the enveloped XAdES signature against the pinned profile.
//
// The checks run in a fixed order and the first failure is the result: structure and
// metadata first (cheap, from the tree), then the two digests recomputed from the text,
// then the certificate and the ECDSA signature, then what the signed properties say about
// the certificate.
#include <algorithm>
#include <array>
#include <set>

#include "crypto/base64.h"
#include "crypto/distinguished_name.h"
#include "crypto/ec_public_key.h"
#include "crypto/ecdsa_signature.h"
#include "crypto/secp256k1.h"
#include "crypto/sha256.h"
#include "crypto/x509.h"
#include "invoice/validation/business_rules/whitespace.h"
#include "invoice/validation/integrity.h"
#include "invoice/validation/integrity_xml.h"

namespace zerqana::validation::integrity {
namespace {

namespace ns = xml::ns;
using xml::Document;
using xml::NodeId;

// Values the profile pins; each check below compares the document's algorithm or transform text
// with one of them.
constexpr std::string_view kC14n11 = "http://www.w3.org/2006/12/xml-c14n11";
constexpr std::string_view kEcdsaSha256 = "http://www.w3.org/2001/04/xmldsig-more#ecdsa-sha256";
constexpr std::string_view kSha256 = "http://www.w3.org/2001/04/xmlenc#sha256";
constexpr std::string_view kXPathTransform = "http://www.w3.org/TR/1999/REC-xpath-19991116";
// The Id that tells the invoice reference apart; the other of the two references is taken as the
// SignedProperties reference.
constexpr std::string_view kInvoiceReferenceId = "invoiceSignedData";
constexpr std::string_view kSignedPropertiesType = "http://www.w3.org/2000/09/xmldsig#SignatureProperties";

// A prefix the pinned XPath uses and the namespace it must be bound to where the XPath element
// stands.
struct Binding {
  std::string_view prefix;
  std::string_view uri;
};
// Only the first binding_count entries of bindings are checked; the rest are empty.
struct ExclusionTransform {
  std::string_view xpath;
  std::array<Binding, 2> bindings;
  std::size_t binding_count;
};
// Order matters: the i-th ds:Transform of the invoice reference is matched to the i-th entry here.
constexpr std::array<ExclusionTransform, 3> kExclusionTransforms = {{
    {"not(//ancestor-or-self::ext:UBLExtensions)", {{{"ext", ns::kExt}, {}}}, 1},
    {"not(//ancestor-or-self::cac:Signature)", {{{"cac", ns::kCac}, {}}}, 1},
    {"not(//ancestor-or-self::cac:AdditionalDocumentReference[cbc:ID='QR'])",
     {{{"cac", ns::kCac}, {"cbc", ns::kCbc}}},
     2},
}};
// The three exclusions plus the final canonicalization transform: four ds:Transform elements in
// all.
constexpr std::size_t kTransformCount = kExclusionTransforms.size() + 1;

// Id, ID and id without a namespace, or id in the XML namespace, count as identifiers; an
// attribute in any other namespace does not.
bool is_identifier(const xml::AttributeView& a) {
  if (!a.has_namespace) return a.local_name == "Id" || a.local_name == "ID" || a.local_name == "id";
  return a.namespace_uri == xml::kXmlNamespace && a.local_name == "id";
}

// Every identifier attribute of the document is non-empty and unique.
bool identifiers_unique(const Document& doc) {
  std::set<std::string_view> seen;
  for (NodeId id = 0; id < doc.node_count(); ++id) {
    if (!doc.is_element(id)) continue;
    for (std::size_t i = 0; i < doc.attribute_count(id); ++i) {
      xml::AttributeView a = doc.attribute(id, i);
      if (!is_identifier(a)) continue;
      // The views in `seen` point into the document, which outlives this call; an empty value, or
      // a value repeated on any element of the document, fails the whole check.
      if (a.value.empty() || !seen.insert(a.value).second) return false;
    }
  }
  return true;
}

// Counts element children only, so text or comments inside a Transform do not count as parameters.
std::size_t element_child_count(const Element& e) {
  const Document& doc = *e.document();
  std::size_t n = 0;
  for (NodeId c = doc.first_child_element(e.id()); c != xml::kNoNode; c = doc.next_sibling_element(c)) ++n;
  return n;
}

// The first binding listed for the prefix decides: a binding to another URI fails at once, and a
// prefix with no binding fails too.
bool bound_to(const Element& e, std::string_view prefix, std::string_view uri) {
  for (const xml::NamespaceBinding& b : e.document()->in_scope_namespaces(e.id())) {
    if (b.prefix == prefix) return b.uri == uri;
  }
  return false;
}

// Compares decoded bytes with an ASCII text such as a hex digest; the lengths are checked first so
// std::equal never reads past either.
bool same_bytes(std::span<const std::uint8_t> a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), reinterpret_cast<const std::uint8_t*>(b.data()));
}

// The serial text (XML white space trimmed) as an unsigned decimal without leading zeros,
// or nothing when it is empty or holds anything but ASCII digits.
std::optional<std::string> serial_digits(std::string_view text) {
  // " 000123 " trims to "000123" and gives "123"; "000" gives "0" so that a zero serial still
  // matches the certificate's decimal form.
  std::string_view t = rules::trim_xml_whitespace(text);
  if (t.empty() || !std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  std::size_t first = t.find_first_not_of('0');
  return first == std::string_view::npos ? std::string("0") : std::string(t.substr(first));
}

}  // namespace

Result<Verified, CheckError> signature(const Xml& xml, [[maybe_unused]] std::string_view text) {
  const Document& doc = xml.document();

  // 1-4: one signature, anchored, unique; unique identifiers; a signature Id.
  const Nodes anchored = xml.signature();
  // The anchored signature must be found exactly once; otherwise the helper's error is the result.
  auto sig = Xml::one(anchored);
  if (!sig) return Err(std::move(sig).error());
  const Nodes everywhere = xml.all("Signature");
  // A second Signature anywhere in the document, or one found by name that is not the anchored
  // one, fails the structure check.
  if (everywhere.size() != 1 || everywhere[0] != *sig) {
    return Err(bad(code::kSignatureStructure, "Signature must be unique and anchored in the UBL signature extension"));
  }
  if (!identifiers_unique(doc)) {
    return Err(bad(code::kDuplicateId, "Signature reference IDs must be nonempty and unique"));
  }
  const std::string signature_id = sig->attribute("Id").value_or(std::string());
  // A missing Id and an empty one are treated alike.
  if (signature_id.empty()) return Err(bad(code::kSignatureStructure, "Signature Id is required"));

  // 5-8: SignedInfo with its two methods and exactly two references.
  const Nodes signed_info = anchored.children(ns::kDs, "SignedInfo");
  ZQ_TRY(Xml::one(signed_info));
  ZQ_TRY(Xml::algorithm(signed_info.children(ns::kDs, "CanonicalizationMethod"), kC14n11));
  ZQ_TRY(Xml::algorithm(signed_info.children(ns::kDs, "SignatureMethod"), kEcdsaSha256));
  const Nodes references = signed_info.children(ns::kDs, "Reference");
  // The count is checked before the references are told apart, so a third reference fails even
  // when the other two are well formed.
  if (references.size() != 2) return Err(bad(code::kReferences, "Exactly two signature references are required"));

  // 9-12: the invoice reference and its pinned transforms.
  auto is_invoice_reference = [](const Element& r) { return r.attribute("Id") == kInvoiceReferenceId; };
  const Nodes invoice_reference = Nodes(references).filter(is_invoice_reference);
  // Two references carrying the invoice Id fail here, as does none.
  ZQ_TRY(Xml::one(invoice_reference));
  // An empty URI makes the reference cover the whole document, as shaped by the transforms below.
  ZQ_TRY(Xml::expect_attribute(invoice_reference, "URI", ""));
  ZQ_TRY(Xml::algorithm(invoice_reference.children(ns::kDs, "DigestMethod"), kSha256));
  const Nodes transforms = invoice_reference.children(ns::kDs, "Transforms").children(ns::kDs, "Transform");
  // The transforms are taken in document order, so the index below is the position of each
  // ds:Transform.
  if (transforms.size() != kTransformCount) {
    return Err(bad(code::kTransforms, "Exactly three exclusion transforms followed by C14N 1.1 are required"));
  }
  for (std::size_t i = 0; i < kExclusionTransforms.size(); ++i) {
    const ExclusionTransform& pinned = kExclusionTransforms[i];
    const Nodes transform(transforms[i]);
    ZQ_TRY(Xml::expect_attribute(transform, "Algorithm", kXPathTransform));
    const Nodes xpath = transform.children(ns::kDs, "XPath");
    ZQ_TRY(Xml::expect(xpath, pinned.xpath));
    // The Transform must hold no element but its XPath, so no extra parameter can change what the
    // pinned expression selects.
    if (element_child_count(transforms[i]) != 1) return Err(bad(code::kTransforms, "Unexpected transform parameters"));
    // The same XPath text under other prefix bindings would select other elements, so each prefix
    // must resolve, at the XPath element, to its pinned namespace.
    for (std::size_t b = 0; b < pinned.binding_count; ++b) {
      if (!bound_to(xpath[0], pinned.bindings[b].prefix, pinned.bindings[b].uri)) {
        return Err(bad(code::kTransforms, "Transform namespace binding differs from the pinned profile"));
      }
    }
  }
  // The transform after the three exclusions must be the C14N 1.1 one.
  ZQ_TRY(Xml::algorithm(Nodes(transforms[kExclusionTransforms.size()]), kC14n11));

  // 13-16: the SignedProperties, its target and its reference.
  const Nodes qualifying = anchored.children(ns::kDs, "Object").children(ns::kXades, "QualifyingProperties");
  const Nodes signed_properties = qualifying.children(ns::kXades, "SignedProperties");
  auto properties = Xml::one(signed_properties);
  if (!properties) return Err(std::move(properties).error());
  const std::string properties_id = properties->attribute("Id").value_or(std::string());
  if (properties_id.empty()) return Err(bad(code::kReferences, "SignedProperties Id is required"));
  auto target = Xml::attribute(qualifying, "Target");
  if (!target) return Err(std::move(target).error());
  // The Target may name the signature bare or as a fragment: for Id "sig", both "sig" and "#sig"
  // pass.
  if (*target != signature_id && *target != "#" + signature_id) {
    return Err(bad(code::kReferences, "QualifyingProperties does not target this signature"));
  }
  // With two references and exactly one invoice reference checked above, this finds the other one.
  const auto other_reference = std::find_if(references.begin(), references.end(),
                                            [&](const Element& r) { return !is_invoice_reference(r); });
  if (other_reference == references.end()) return Err(bad(code::kReferences, "SignedProperties reference is missing"));
  const Nodes properties_reference(*other_reference);
  // The reference must point at the properties by fragment, so Id "xp" needs URI "#xp", and must
  // carry the pinned Type.
  if (other_reference->attribute("URI") != "#" + properties_id ||
      other_reference->attribute("Type") != kSignedPropertiesType) {
    return Err(bad(code::kReferences, "SignedProperties reference is not bound to the selected subtree"));
  }
  const Nodes others = Nodes(references).filter([&](const Element& r) { return !is_invoice_reference(r); });
  ZQ_TRY(Xml::algorithm(others.children(ns::kDs, "DigestMethod"), kSha256));
  // The properties digest is computed over the preimage alone, so any Transforms element on this
  // reference fails rather than being applied.
  if (!others.children(ns::kDs, "Transforms").empty()) {
    return Err(bad(code::kTransforms, "SignedProperties transforms are unsupported by this profile"));
  }

  // 17: the invoice digest, recomputed from the text (over its tree, loaded already).
  auto invoice_hash = integrity_xml::invoice_digest(doc);
  // A backend failure to compute the digest is reported as such, apart from a digest mismatch
  // under kDigest.
  if (!invoice_hash) return Err(CheckError::Backend{std::move(invoice_hash).error()});
  auto written_digest = Xml::text(invoice_reference.children(ns::kDs, "DigestValue"));
  if (!written_digest) return Err(std::move(written_digest).error());
  auto written_digest_bytes = decode(*written_digest, kLimitInvoiceDigest, code::kDigest);
  if (!written_digest_bytes) return Err(std::move(written_digest_bytes).error());
  auto hash_bytes = decode(*invoice_hash, kLimitInvoiceDigest, code::kDigest);
  if (!hash_bytes) return Err(std::move(hash_bytes).error());
  // Both sides go through the same decoding and limit, so decoded bytes are compared rather than
  // the written texts.
  if (*written_digest_bytes != *hash_bytes) {
    return Err(bad(code::kDigest, "Invoice digest does not match the original XML"));
  }

  // 18: the SignedProperties digest: base64 of the lower-case hex of the preimage's SHA-256.
  auto preimage = integrity_xml::properties_preimage(doc);
  if (!preimage) return Err(CheckError::Backend{std::move(preimage).error()});
  // The written value decodes to this hex text, not to raw hash bytes: 32 hash bytes make 64
  // lower-case hex characters to compare.
  const std::string properties_hex = crypto::to_hex(crypto::sha256(*preimage));
  auto written_properties = Xml::text(properties_reference.children(ns::kDs, "DigestValue"));
  if (!written_properties) return Err(std::move(written_properties).error());
  auto properties_digest = decode(*written_properties, kLimitSignedPropertiesDigest, code::kSignedPropertiesDigest);
  if (!properties_digest) return Err(std::move(properties_digest).error());
  if (!same_bytes(*properties_digest, properties_hex)) {
    return Err(bad(code::kSignedPropertiesDigest, "SignedProperties digest does not match its original subtree"));
  }

  // 19: exactly one embedded certificate, DER, with a secp256k1 key.
  if (xml.all("X509Certificate").size() != 1) {
    return Err(bad(code::kCertificate, "Exactly one embedded signing certificate is required"));
  }
  auto certificate_text = Xml::text(
      anchored.children(ns::kDs, "KeyInfo").children(ns::kDs, "X509Data").children(ns::kDs, "X509Certificate"));
  if (!certificate_text) return Err(std::move(certificate_text).error());
  auto certificate_der = decode(*certificate_text, kLimitCertificate, code::kCertificate);
  if (!certificate_der) return Err(std::move(certificate_der).error());
  auto certificate = crypto::Certificate::from_der(*certificate_der);
  if (!certificate) return Err(bad(code::kCertificate, "Invalid DER signing certificate"));
  // The certificate was read as strict DER and keeps its bytes, so its SubjectPublicKeyInfo
  // slice is already the DER re-encoding.
  const crypto::der::Bytes spki = certificate->subject_public_key_info();
  auto point = crypto::decode_secp256k1_spki(spki);
  if (!point) return Err(bad(code::kCertificate, "Signing key must be a secp256k1 EC public key"));

  // 20: the ECDSA signature over the SHA-256 of the raw invoice-hash bytes (high s accepted).
  auto signature_text = Xml::text(anchored.children(ns::kDs, "SignatureValue"));
  if (!signature_text) return Err(std::move(signature_text).error());
  auto signature_der = decode(*signature_text, kLimitSignatureValue, code::kValue);
  if (!signature_der) return Err(std::move(signature_der).error());
  auto ecdsa = crypto::decode_der_signature(*signature_der);
  if (!ecdsa) return Err(bad(code::kValue, "Invalid DER ECDSA signature"));
  // The signed message is the decoded invoice hash hashed again with SHA-256; normalize_s brings s
  // to its low form first, so s and n - s both verify.
  if (!crypto::secp256k1::verify_digest(*point, crypto::normalize_s(*ecdsa), crypto::sha256(*hash_bytes))) {
    return Err(bad(code::kValue, "ECDSA signature does not verify with the embedded certificate"));
  }

  // 21: a signing time, whose value is the post-condition's business.
  const Nodes signature_properties = signed_properties.children(ns::kXades, "SignedSignatureProperties");
  // Only the presence of a SigningTime text is checked here; its value is not read.
  ZQ_TRY(Xml::text(signature_properties.children(ns::kXades, "SigningTime")));

  // 22: the certificate digest: lower-case hex of the SHA-256 of the one-line base64.
  const Nodes cert =
      signature_properties.children(ns::kXades, "SigningCertificate").children(ns::kXades, "Cert");
  ZQ_TRY(Xml::one(cert));
  const Nodes cert_digest = cert.children(ns::kXades, "CertDigest");
  ZQ_TRY(Xml::algorithm(cert_digest.children(ns::kDs, "DigestMethod"), kSha256));
  // The digest is over the base64 re-encoded from the DER on one line, not over the text as
  // written, so line breaks in X509Certificate do not change it.
  const std::string certificate_hex = crypto::to_hex(crypto::sha256(crypto::base64_encode(*certificate_der)));
  auto written_cert_digest = Xml::text(cert_digest.children(ns::kDs, "DigestValue"));
  if (!written_cert_digest) return Err(std::move(written_cert_digest).error());
  auto cert_digest_bytes = decode(*written_cert_digest, kLimitCertificateDigest, code::kCertificateDigest);
  if (!cert_digest_bytes) return Err(std::move(cert_digest_bytes).error());
  if (!same_bytes(*cert_digest_bytes, certificate_hex)) {
    return Err(bad(code::kCertificateDigest, "Signing certificate digest differs"));
  }

  // 23: the issuer, compact or in the ", " form.
  const Nodes issuer_serial = cert.children(ns::kXades, "IssuerSerial");
  auto issuer = Xml::text(issuer_serial.children(ns::kDs, "X509IssuerName"));
  if (!issuer) return Err(std::move(issuer).error());
  const std::string issuer_rfc4514 = crypto::rfc4514(certificate->issuer_name());
  // An issuer written as "CN=A,O=B" or as "CN=A, O=B" both match a certificate whose issuer gives
  // "CN=A,O=B".
  if (*issuer != issuer_rfc4514 && *issuer != crypto::comma_space_form(issuer_rfc4514)) {
    return Err(bad(code::kCertificateIssuer, "Certificate issuer name differs"));
  }

  // 24: the serial number, decimal digits of any length.
  auto serial = Xml::text(issuer_serial.children(ns::kDs, "X509SerialNumber"));
  if (!serial) return Err(std::move(serial).error());
  std::optional<std::string> serial_value = serial_digits(*serial);
  // A serial that is not all digits, or whose value differs from the certificate's serial in
  // decimal, fails alike.
  if (!serial_value || *serial_value != crypto::unsigned_decimal(certificate->serial())) {
    return Err(bad(code::kCertificateSerial, "Certificate serial number differs"));
  }

  // 25: the certificate's own signature must be whole bytes (QR tag 9 carries them).
  const crypto::der::BitString certificate_signature = certificate->signature_value();
  // unused_bits counts the padding bits of the last byte; any value but zero means the signature's
  // bit length is not a multiple of eight.
  if (certificate_signature.unused_bits != 0) {
    return Err(bad(code::kCertificate, "Certificate signature is not byte-aligned"));
  }

  // Reached only once every check has passed; the result carries the computed invoice hash, the
  // signature DER, the SubjectPublicKeyInfo DER and the certificate's signature bytes.
  Verified verified;
  verified.invoice_hash = std::move(invoice_hash).value();
  verified.signature = std::move(signature_der).value();
  verified.public_key.assign(spki.begin(), spki.end());
  verified.certificate_signature.assign(certificate_signature.bytes.begin(), certificate_signature.bytes.end());
  return verified;
}

}  // namespace zerqana::validation::integrity
