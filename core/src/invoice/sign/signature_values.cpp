// Signature values that need no XML; see signature_values.h.
#include "invoice/sign/signature_values.h"

#include "crypto/base64.h"
#include "crypto/distinguished_name.h"
#include "crypto/ecdsa_signature.h"
#include "invoice/integrity/digests.h"
#include "invoice/xml/fragments.h"
#include "invoice/xml/profile.h"

namespace zerqana::sign {
namespace {

SigningError signing(std::string message) { return SigningError(SigningError::Signing{std::move(message)}); }

SigningError invalid_input(std::string message) {
  return SigningError(SigningError::InvalidInput{Diagnostic{std::move(message), {}, {}, {}, {}}});
}

// The signed-properties text, line by line: the indentation, the text before the value and
// the text after it. Its root replaces an element that stands sixteen spaces deep in the
// signature template, hence the closing line's indentation.
enum PropertiesValue { kSigningTime, kCertHash, kIssuer, kSerial, kNoValue };
struct PropertiesLine {
  std::size_t indent;
  std::string_view open;
  PropertiesValue value;
  std::string_view close;
};
constexpr PropertiesLine kPropertiesLines[] = {
    {0, R"(<xades:SignedProperties xmlns:xades="http://uri.etsi.org/01903/v1.3.2#" Id="xadesSignedProperties">)",
     kNoValue, ""},
    {18, "<xades:SignedSignatureProperties>", kNoValue, ""},
    {20, "<xades:SigningTime>", kSigningTime, "</xades:SigningTime>"},
    {20, "<xades:SigningCertificate>", kNoValue, ""},
    {22, "<xades:Cert>", kNoValue, ""},
    {24, "<xades:CertDigest>", kNoValue, ""},
    {26,
     R"(<ds:DigestMethod xmlns:ds="http://www.w3.org/2000/09/xmldsig#" Algorithm="http://www.w3.org/2001/04/xmlenc#sha256"/>)",
     kNoValue, ""},
    {26, R"(<ds:DigestValue xmlns:ds="http://www.w3.org/2000/09/xmldsig#">)", kCertHash, "</ds:DigestValue>"},
    {24, "</xades:CertDigest>", kNoValue, ""},
    {24, "<xades:IssuerSerial>", kNoValue, ""},
    {26, R"(<ds:X509IssuerName xmlns:ds="http://www.w3.org/2000/09/xmldsig#">)", kIssuer, "</ds:X509IssuerName>"},
    {26, R"(<ds:X509SerialNumber xmlns:ds="http://www.w3.org/2000/09/xmldsig#">)", kSerial,
     "</ds:X509SerialNumber>"},
    {24, "</xades:IssuerSerial>", kNoValue, ""},
    {22, "</xades:Cert>", kNoValue, ""},
    {20, "</xades:SigningCertificate>", kNoValue, ""},
    {18, "</xades:SignedSignatureProperties>", kNoValue, ""},
    {16, "</xades:SignedProperties>", kNoValue, ""},
};
static_assert(std::size(kPropertiesLines) == 17);
static_assert(xml::profile::spells(kPropertiesLines[0].open, xml::profile::kSignedPropertiesId, '"', '"'));
static_assert(xml::profile::spells(kPropertiesLines[6].open, xml::profile::kSha256, '"', '"'));

// Appends `value` escaped for element content with every CRLF pair turned into LF (a lone
// CR stays). The lines around the values hold no CR, so this equals converting the whole text.
void append_value(std::string& out, std::string_view value) {
  for (std::size_t crlf = value.find("\r\n"); crlf != std::string_view::npos; crlf = value.find("\r\n")) {
    xml::fragments::append_text(out, value.substr(0, crlf));
    value.remove_prefix(crlf + 1);
  }
  xml::fragments::append_text(out, value);
}

// The declarations a start tag of the signed-properties text carries; inside the signature
// extension the extension's start tag makes them instead.
constexpr std::string_view kXadesDeclaration = R"( xmlns:xades="http://uri.etsi.org/01903/v1.3.2#")";
constexpr std::string_view kDsDeclaration = R"( xmlns:ds="http://www.w3.org/2000/09/xmldsig#")";

// The root declares xades and each of the four ds: elements ds.
constexpr bool declarations_where_expected() {
  std::size_t xades = 0;
  std::size_t ds = 0;
  for (const PropertiesLine& line : kPropertiesLines) {
    xades += line.open.find(kXadesDeclaration) != std::string_view::npos ? 1 : 0;
    ds += line.open.find(kDsDeclaration) != std::string_view::npos ? 1 : 0;
  }
  return xades == 1 && kPropertiesLines[0].open.find(kXadesDeclaration) != std::string_view::npos && ds == 4;
}
static_assert(declarations_where_expected());

// `open` without the declaration it carries, if any.
void append_undeclared(std::string& out, std::string_view open) {
  for (std::string_view declaration : {kXadesDeclaration, kDsDeclaration}) {
    const std::size_t at = open.find(declaration);
    if (at == std::string_view::npos) continue;
    out += open.substr(0, at);
    out += open.substr(at + declaration.size());
    return;
  }
  out += open;
}

}  // namespace

namespace {

Result<std::string, SigningError> as_signing(Result<std::string, std::string> hash) {
  if (!hash) return Err(SigningError(SigningError::Xml{Diagnostic{std::move(hash).error(), {}, {}, {}, {}}}));
  return std::move(hash).value();
}

}  // namespace

Result<std::string, SigningError> invoice_hash_base64_from_xml(std::string_view invoice_xml) {
  return as_signing(integrity::invoice_digest(invoice_xml));
}

Result<std::string, SigningError> invoice_hash_base64_from_document(const xml::Document& doc) {
  return as_signing(integrity::invoice_digest(doc));
}

Result<std::string, SigningError> invoice_hash_base64_from_xml_str(std::string_view invoice_xml) {
  return invoice_hash_base64_from_xml(invoice_xml);
}

Result<std::string, SigningError> sign_hash(const crypto::secp256k1::SecretScalar& key,
                                            std::string_view invoice_hash_base64) {
  auto raw = crypto::base64_decode(invoice_hash_base64);
  if (!raw) {
    return Err(signing("Failed to decode base64 hash: " + std::string(crypto::to_string(raw.error()))));
  }
  const crypto::Sha256Digest digest = crypto::sha256(*raw);
  auto sig = crypto::secp256k1::sign_digest(key, digest);
  if (!sig) return Err(signing("Failed to sign invoice hash: SigningFailed { reason: \"zero r or s\" }"));
  return crypto::base64_encode(crypto::encode_der_signature(*sig));
}

std::string hex_hash_to_base64(const crypto::Sha256Digest& digest) {
  return crypto::base64_encode(crypto::to_hex(digest));
}

Result<std::string, SigningError> certificate_hash_base64(const crypto::Certificate& cert) {
  // The certificate keeps its checked DER bytes, so encoding cannot fail here; the error arm
  // of the result stays for callers that hold other certificate forms.
  const std::string text = crypto::base64_encode(cert.der());
  return hex_hash_to_base64(crypto::sha256(text));
}

Result<std::string, SigningError> certificate_signature_base64(const crypto::Certificate& cert) {
  const auto sig = cert.signature_value();
  if (sig.unused_bits != 0) return Err(invalid_input("certificate signature is not byte-aligned"));
  return crypto::base64_encode(sig.bytes);
}

std::pair<std::string, std::string> issuer_and_serial(const crypto::Certificate& cert) {
  return {crypto::issuer_text(cert.issuer_name()), crypto::unsigned_decimal(cert.serial())};
}

void append_signed_properties(std::string& out, const SignedPropertiesValues& values, Declarations declarations) {
  const std::string_view texts[] = {values.signing_time, values.cert_hash, values.issuer, values.serial};
  bool first = true;
  for (const PropertiesLine& line : kPropertiesLines) {
    if (!first) out += '\n';
    first = false;
    out.append(line.indent, ' ');
    if (declarations == Declarations::Own) {
      out += line.open;
    } else {
      append_undeclared(out, line.open);
    }
    if (line.value != kNoValue) append_value(out, texts[line.value]);
    out += line.close;
  }
}

std::string signed_properties_xml(std::string_view signing_time, std::string_view cert_hash,
                                  std::string_view issuer, std::string_view serial) {
  std::string out;
  append_signed_properties(out, SignedPropertiesValues{signing_time, cert_hash, issuer, serial}, Declarations::Own);
  return out;
}

std::string signed_properties_hash_base64(std::string_view signed_properties_text) {
  return hex_hash_to_base64(crypto::sha256(signed_properties_text));
}

}  // namespace zerqana::sign
