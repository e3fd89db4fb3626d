// Verification of the enveloped XAdES signature against the pinned profile.
//
// The checks run in a fixed order and the first failure is the result: structure and
// metadata first (cheap, from the tree), then the two digests recomputed from the tree,
// then the certificate and the ECDSA signature, then what the signed properties say about
// the certificate. Each group of numbered steps is one function below; `signature` runs
// them in turn.
#include <algorithm>
#include <array>
#include <memory>

#include "crypto/base64.h"
#include "crypto/distinguished_name.h"
#include "crypto/ec_public_key.h"
#include "crypto/ecdsa_signature.h"
#include "crypto/secp256k1.h"
#include "crypto/sha256.h"
#include "crypto/x509.h"
#include "invoice/validation/business_rules/whitespace.h"
#include "invoice/integrity/digests.h"
#include "invoice/integrity/integrity.h"
#include "invoice/xml/profile.h"
#include "invoice/xml/signed_properties.h"
#include "thread_cache.h"

namespace zerqana::integrity {
namespace {

namespace ns = xml::ns;
using xml::Document;
using xml::NodeId;

using xml::profile::kC14n11;
using xml::profile::kEcdsaSha256;
using xml::profile::kExclusionXPaths;
using xml::profile::kInvoiceReferenceId;
using xml::profile::kSha256;
using xml::profile::kSignedPropertiesType;
using xml::profile::kXPathTransform;

struct Binding {
  std::string_view prefix;
  std::string_view uri;
};
struct ExclusionTransform {
  std::string_view xpath;
  std::array<Binding, 2> bindings;
  std::size_t binding_count;
};
constexpr std::array<ExclusionTransform, 3> kExclusionTransforms = {{
    {kExclusionXPaths[0], {{{"ext", ns::kExt}, {}}}, 1},
    {kExclusionXPaths[1], {{{"cac", ns::kCac}, {}}}, 1},
    {kExclusionXPaths[2], {{{"cac", ns::kCac}, {"cbc", ns::kCbc}}}, 2},
}};
constexpr std::size_t kTransformCount = kExclusionTransforms.size() + 1;

bool is_identifier(const xml::AttributeView& a) {
  if (!a.has_namespace) return a.local_name == "Id" || a.local_name == "ID" || a.local_name == "id";
  return a.namespace_uri == xml::kXmlNamespace && a.local_name == "id";
}

// What the checks need from the whole document, gathered in one pass over it.
struct DocumentScan {
  std::size_t signatures = 0;
  NodeId first_signature = xml::kNoNode;
  std::size_t certificates = 0;
  // Every identifier attribute is non-empty and unique.
  bool identifiers_unique = true;
};

DocumentScan scan(const Document& doc) {
  DocumentScan found;
  std::vector<std::string_view> identifiers;
  // Bounds read once: the compiler cannot tell that filing an identifier leaves them alone.
  const NodeId nodes = static_cast<NodeId>(doc.node_count());
  for (NodeId id = 0; id < nodes; ++id) {
    if (!doc.is_element(id)) continue;
    if (xml::nav::is(doc, id, ns::kDs, "Signature")) {
      if (found.signatures++ == 0) found.first_signature = id;
    } else if (xml::nav::is(doc, id, ns::kDs, "X509Certificate")) {
      ++found.certificates;
    }
    const std::size_t attributes = doc.attribute_count(id);
    for (std::size_t i = 0; i < attributes; ++i) {
      const xml::AttributeView a = doc.attribute(id, i);
      if (!is_identifier(a)) continue;
      if (a.value.empty()) found.identifiers_unique = false;
      identifiers.push_back(a.value);
    }
  }
  std::sort(identifiers.begin(), identifiers.end());
  if (std::adjacent_find(identifiers.begin(), identifiers.end()) != identifiers.end()) {
    found.identifiers_unique = false;
  }
  return found;
}

std::size_t element_child_count(const Element& e) {
  const Document& doc = *e.document();
  std::size_t n = 0;
  for (NodeId c = doc.first_child_element(e.id()); c != xml::kNoNode; c = doc.next_sibling_element(c)) ++n;
  return n;
}

// The nearest declaration of the (non-empty) prefix, walking outwards, binds it to `uri`.
bool bound_to(const Element& e, std::string_view prefix, std::string_view uri) {
  const Document& doc = *e.document();
  for (NodeId at = e.id(); at != xml::kNoNode && doc.is_element(at); at = doc.parent(at)) {
    for (std::size_t i = 0; i < doc.namespace_declaration_count(at); ++i) {
      const xml::NamespaceBinding b = doc.namespace_declaration(at, i);
      if (b.prefix == prefix) return b.uri == uri;
    }
  }
  return false;
}

bool same_bytes(std::span<const std::uint8_t> a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), reinterpret_cast<const std::uint8_t*>(b.data()));
}

// The serial text (XML white space trimmed) as an unsigned decimal without leading zeros,
// or nothing when it is empty or holds anything but ASCII digits.
std::optional<std::string_view> serial_digits(std::string_view text) {
  std::string_view t = rules::trim_xml_whitespace(text);
  if (t.empty() || !std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  std::size_t first = t.find_first_not_of('0');
  return first == std::string_view::npos ? std::string_view("0") : t.substr(first);
}

// `uri` is "#" followed by exactly `id`.
bool is_fragment_reference(std::string_view uri, std::string_view id) {
  return uri.size() == id.size() + 1 && uri.front() == '#' && uri.substr(1) == id;
}

bool is_invoice_reference(const Element& r) { return r.attribute_view("Id") == kInvoiceReferenceId; }

// 1-4: one signature, anchored, unique; unique identifiers; a signature Id. Gives the Id.
Result<std::string_view, CheckError> anchored_signature(const Element& sig, const DocumentScan& document) {
  if (document.signatures != 1 || document.first_signature != sig.id()) {
    return Err(bad(code::kSignatureStructure, "Signature must be unique and anchored in the UBL signature extension"));
  }
  if (!document.identifiers_unique) {
    return Err(bad(code::kDuplicateId, "Signature reference IDs must be nonempty and unique"));
  }
  const std::string_view signature_id = sig.attribute_view("Id").value_or(std::string_view());
  if (signature_id.empty()) return Err(bad(code::kSignatureStructure, "Signature Id is required"));
  return signature_id;
}

// 5-8: SignedInfo with its two methods and exactly two references. Gives the references.
Result<Nodes, CheckError> signed_info_references(const Nodes& anchored) {
  const Nodes signed_info = anchored.children(ns::kDs, "SignedInfo");
  ZQ_TRY(Xml::one(signed_info));
  ZQ_TRY(Xml::algorithm(signed_info.children(ns::kDs, "CanonicalizationMethod"), kC14n11));
  ZQ_TRY(Xml::algorithm(signed_info.children(ns::kDs, "SignatureMethod"), kEcdsaSha256));
  Nodes references = signed_info.children(ns::kDs, "Reference");
  if (references.size() != 2) return Err(bad(code::kReferences, "Exactly two signature references are required"));
  return references;
}

// 9-12: the invoice reference and its pinned transforms. Gives the reference.
Result<Nodes, CheckError> invoice_reference(const Nodes& references) {
  Nodes reference = Nodes(references).filter(is_invoice_reference);
  ZQ_TRY(Xml::one(reference));
  ZQ_TRY(Xml::expect_attribute(reference, "URI", ""));
  ZQ_TRY(Xml::algorithm(reference.children(ns::kDs, "DigestMethod"), kSha256));
  const Nodes transforms = reference.children(ns::kDs, "Transforms").children(ns::kDs, "Transform");
  if (transforms.size() != kTransformCount) {
    return Err(bad(code::kTransforms, "Exactly three exclusion transforms followed by C14N 1.1 are required"));
  }
  for (std::size_t i = 0; i < kExclusionTransforms.size(); ++i) {
    const ExclusionTransform& pinned = kExclusionTransforms[i];
    const Nodes transform(transforms[i]);
    ZQ_TRY(Xml::expect_attribute(transform, "Algorithm", kXPathTransform));
    const Nodes xpath = transform.children(ns::kDs, "XPath");
    ZQ_TRY(Xml::expect(xpath, pinned.xpath));
    if (element_child_count(transforms[i]) != 1) return Err(bad(code::kTransforms, "Unexpected transform parameters"));
    for (std::size_t b = 0; b < pinned.binding_count; ++b) {
      if (!bound_to(xpath[0], pinned.bindings[b].prefix, pinned.bindings[b].uri)) {
        return Err(bad(code::kTransforms, "Transform namespace binding differs from the pinned profile"));
      }
    }
  }
  ZQ_TRY(Xml::algorithm(Nodes(transforms[kExclusionTransforms.size()]), kC14n11));
  return reference;
}

// The SignedProperties element and the reference that covers it.
struct PropertiesReference {
  Element properties;
  Nodes reference;
};

// 13-16: the SignedProperties, its target and its reference. With the signature unique in
// the document, the element found is the document's only signature SignedProperties.
Result<PropertiesReference, CheckError> properties_reference(const Nodes& anchored, const Nodes& references,
                                               std::string_view signature_id) {
  const Nodes qualifying = anchored.children(ns::kDs, "Object").children(ns::kXades, "QualifyingProperties");
  ZQ_ASSIGN_OR_RETURN(const Element properties, Xml::one(qualifying.children(ns::kXades, "SignedProperties")));
  const std::string_view properties_id = properties.attribute_view("Id").value_or(std::string_view());
  if (properties_id.empty()) return Err(bad(code::kReferences, "SignedProperties Id is required"));
  ZQ_ASSIGN_OR_RETURN(const std::string_view target, Xml::attribute_view(qualifying, "Target"));
  if (target != signature_id && !is_fragment_reference(target, signature_id)) {
    return Err(bad(code::kReferences, "QualifyingProperties does not target this signature"));
  }
  const auto other_reference = std::find_if(references.begin(), references.end(),
                                            [](const Element& r) { return !is_invoice_reference(r); });
  if (other_reference == references.end()) return Err(bad(code::kReferences, "SignedProperties reference is missing"));
  const std::optional<std::string_view> uri = other_reference->attribute_view("URI");
  if (!uri || !is_fragment_reference(*uri, properties_id) ||
      other_reference->attribute_view("Type") != kSignedPropertiesType) {
    return Err(bad(code::kReferences, "SignedProperties reference is not bound to the selected subtree"));
  }
  const Nodes others = Nodes(references).filter([](const Element& r) { return !is_invoice_reference(r); });
  ZQ_TRY(Xml::algorithm(others.children(ns::kDs, "DigestMethod"), kSha256));
  if (!others.children(ns::kDs, "Transforms").empty()) {
    return Err(bad(code::kTransforms, "SignedProperties transforms are unsupported by this profile"));
  }
  return PropertiesReference{properties, Nodes(*other_reference)};
}

// The recomputed invoice hash, as text and as bytes.
struct InvoiceHash {
  std::string base64;
  crypto::Sha256Digest bytes;
};

// 17: the invoice digest, recomputed from the tree.
Result<InvoiceHash, CheckError> invoice_digest_matches(const Document& doc, const Nodes& invoice_reference) {
  auto recomputed = invoice_sha256(doc);
  if (!recomputed) return Err(CheckError::Backend{std::move(recomputed).error()});
  ZQ_ASSIGN_OR_RETURN(const Text written, Xml::text_view(invoice_reference.children(ns::kDs, "DigestValue")));
  ZQ_ASSIGN_OR_RETURN(const std::vector<std::uint8_t> written_bytes,
                      decode(written.view(), kLimitInvoiceDigest, code::kDigest));
  if (!std::equal(written_bytes.begin(), written_bytes.end(), recomputed->begin(), recomputed->end())) {
    return Err(bad(code::kDigest, "Invoice digest does not match the original XML"));
  }
  return InvoiceHash{crypto::base64_encode(*recomputed), *recomputed};
}

// 18: the SignedProperties digest: base64 of the lower-case hex of the preimage's SHA-256.
Result<void, CheckError> properties_digest_matches(const Document& doc, const PropertiesReference& properties) {
  auto preimage = xml::canonicalize::properties_preimage(doc, properties.properties.id());
  if (!preimage) return Err(CheckError::Backend{std::move(preimage).error()});
  const std::string properties_hex = crypto::to_hex(crypto::sha256(*preimage));
  ZQ_ASSIGN_OR_RETURN(const Text written, Xml::text_view(properties.reference.children(ns::kDs, "DigestValue")));
  ZQ_ASSIGN_OR_RETURN(const std::vector<std::uint8_t> digest,
                      decode(written.view(), kLimitSignedPropertiesDigest, code::kSignedPropertiesDigest));
  if (!same_bytes(digest, properties_hex)) {
    return Err(bad(code::kSignedPropertiesDigest, "SignedProperties digest does not match its original subtree"));
  }
  return {};
}

// What the checks need of a signing certificate, all of it depending on the certificate
// alone. A run verifies one signer's documents again and again, so each thread keeps the
// last certificate it read and reads a new one only when the base64 text differs.
struct SigningCertificate {
  std::string text;  // the base64 text with its blanks removed
  crypto::Certificate certificate;
  crypto::secp256k1::PublicPoint point;
  std::string digest_hex;  // lower-case hex of the SHA-256 of the one-line base64
  std::string issuer;      // RFC 4514
  std::string issuer_comma_space;
  std::string serial;  // unsigned decimal
};

// 19: exactly one embedded certificate, DER, with a secp256k1 key.
Result<std::shared_ptr<const SigningCertificate>, CheckError> signing_certificate(const Nodes& anchored,
                                                                                  const DocumentScan& document) {
  std::shared_ptr<const SigningCertificate>& last = ThreadCache<std::shared_ptr<const SigningCertificate>>::get();
  if (document.certificates != 1) {
    return Err(bad(code::kCertificate, "Exactly one embedded signing certificate is required"));
  }
  ZQ_ASSIGN_OR_RETURN(const Text certificate_text, Xml::text_view(anchored.children(ns::kDs, "KeyInfo")
                                                                      .children(ns::kDs, "X509Data")
                                                                      .children(ns::kDs, "X509Certificate")));
  const std::string_view text = certificate_text.view();
  std::string scratch;
  const std::string_view compact = without_base64_blanks(text, scratch);
  // A text over the encoded bound is refused however few bytes its blanks hide.
  if (last && last->text == compact && text.size() <= 2 * kLimitCertificate) return last;

  ZQ_ASSIGN_OR_RETURN(const std::vector<std::uint8_t> der, decode(text, kLimitCertificate, code::kCertificate));
  auto certificate = crypto::Certificate::from_der(der);
  if (!certificate) return Err(bad(code::kCertificate, "Invalid DER signing certificate"));
  // The certificate was read as strict DER and keeps its bytes, so its SubjectPublicKeyInfo
  // slice is already the DER re-encoding.
  auto point = crypto::decode_secp256k1_spki(certificate->subject_public_key_info());
  if (!point) return Err(bad(code::kCertificate, "Signing key must be a secp256k1 EC public key"));
  std::string issuer = crypto::rfc4514(certificate->issuer_name());
  std::string issuer_comma_space = crypto::comma_space_form(issuer);
  std::string serial = crypto::unsigned_decimal(certificate->serial());
  last = std::make_shared<const SigningCertificate>(SigningCertificate{
      std::string(compact), std::move(certificate).value(), *point,
      crypto::to_hex(crypto::sha256(crypto::base64_encode(der))), std::move(issuer), std::move(issuer_comma_space),
      std::move(serial)});
  return last;
}

// 20: the ECDSA signature over the SHA-256 of the raw invoice-hash bytes (high s accepted).
// Gives the DER signature as found.
Result<std::vector<std::uint8_t>, CheckError> signature_value(const Nodes& anchored, const SigningCertificate& signer,
                                                              std::span<const std::uint8_t> hash_bytes) {
  ZQ_ASSIGN_OR_RETURN(const Text text, Xml::text_view(anchored.children(ns::kDs, "SignatureValue")));
  ZQ_ASSIGN_OR_RETURN(std::vector<std::uint8_t> der, decode(text.view(), kLimitSignatureValue, code::kValue));
  auto ecdsa = crypto::decode_der_signature(der);
  if (!ecdsa) return Err(bad(code::kValue, "Invalid DER ECDSA signature"));
  if (!crypto::secp256k1::verify_digest(signer.point, crypto::normalize_s(*ecdsa), crypto::sha256(hash_bytes))) {
    return Err(bad(code::kValue, "ECDSA signature does not verify with the embedded certificate"));
  }
  return der;
}

// 21-25: what the signed properties say about the signing time and the certificate.
Result<void, CheckError> signed_signature_properties(const Nodes& anchored, const SigningCertificate& signer) {
  const Nodes signature_properties = anchored.children(ns::kDs, "Object")
                                         .children(ns::kXades, "QualifyingProperties")
                                         .children(ns::kXades, "SignedProperties")
                                         .children(ns::kXades, "SignedSignatureProperties");
  // 21: a signing time, whose value is the post-condition's business.
  ZQ_TRY(Xml::text_view(signature_properties.children(ns::kXades, "SigningTime")));

  // 22: the certificate digest: lower-case hex of the SHA-256 of the one-line base64.
  const Nodes cert =
      signature_properties.children(ns::kXades, "SigningCertificate").children(ns::kXades, "Cert");
  ZQ_TRY(Xml::one(cert));
  const Nodes cert_digest = cert.children(ns::kXades, "CertDigest");
  ZQ_TRY(Xml::algorithm(cert_digest.children(ns::kDs, "DigestMethod"), kSha256));
  ZQ_ASSIGN_OR_RETURN(const Text written_digest, Xml::text_view(cert_digest.children(ns::kDs, "DigestValue")));
  ZQ_ASSIGN_OR_RETURN(const std::vector<std::uint8_t> digest,
                      decode(written_digest.view(), kLimitCertificateDigest, code::kCertificateDigest));
  if (!same_bytes(digest, signer.digest_hex)) {
    return Err(bad(code::kCertificateDigest, "Signing certificate digest differs"));
  }

  // 23: the issuer, compact or in the ", " form.
  const Nodes issuer_serial = cert.children(ns::kXades, "IssuerSerial");
  ZQ_ASSIGN_OR_RETURN(const Text issuer, Xml::text_view(issuer_serial.children(ns::kDs, "X509IssuerName")));
  if (issuer.view() != signer.issuer && issuer.view() != signer.issuer_comma_space) {
    return Err(bad(code::kCertificateIssuer, "Certificate issuer name differs"));
  }

  // 24: the serial number, decimal digits of any length.
  ZQ_ASSIGN_OR_RETURN(const Text serial, Xml::text_view(issuer_serial.children(ns::kDs, "X509SerialNumber")));
  const std::optional<std::string_view> serial_value = serial_digits(serial.view());
  if (!serial_value || *serial_value != signer.serial) {
    return Err(bad(code::kCertificateSerial, "Certificate serial number differs"));
  }

  // 25: the certificate's own signature must be whole bytes (QR tag 9 carries them).
  if (signer.certificate.signature_value().unused_bits != 0) {
    return Err(bad(code::kCertificate, "Certificate signature is not byte-aligned"));
  }
  return {};
}

}  // namespace

Result<Verified, CheckError> signature(const Xml& xml) {
  const Document& doc = xml.document();
  const Nodes anchored = xml.signature();
  ZQ_ASSIGN_OR_RETURN(const Element signature_element, Xml::one(anchored));
  const DocumentScan document = scan(doc);
  ZQ_ASSIGN_OR_RETURN(const std::string_view signature_id, anchored_signature(signature_element, document));
  ZQ_ASSIGN_OR_RETURN(const Nodes references, signed_info_references(anchored));
  ZQ_ASSIGN_OR_RETURN(const Nodes invoice, invoice_reference(references));
  ZQ_ASSIGN_OR_RETURN(const PropertiesReference properties, properties_reference(anchored, references, signature_id));
  ZQ_ASSIGN_OR_RETURN(InvoiceHash hash, invoice_digest_matches(doc, invoice));
  ZQ_TRY(properties_digest_matches(doc, properties));
  ZQ_ASSIGN_OR_RETURN(const std::shared_ptr<const SigningCertificate> signer_facts,
                      signing_certificate(anchored, document));
  const SigningCertificate& signer = *signer_facts;
  ZQ_ASSIGN_OR_RETURN(std::vector<std::uint8_t> signature_der, signature_value(anchored, signer, hash.bytes));
  ZQ_TRY(signed_signature_properties(anchored, signer));

  const crypto::der::Bytes spki = signer.certificate.subject_public_key_info();
  const crypto::der::BitString certificate_signature = signer.certificate.signature_value();
  Verified verified;
  verified.invoice_hash = std::move(hash.base64);
  verified.signature = std::move(signature_der);
  verified.public_key.assign(spki.begin(), spki.end());
  verified.certificate_signature.assign(certificate_signature.bytes.begin(), certificate_signature.bytes.end());
  return verified;
}

}  // namespace zerqana::integrity
