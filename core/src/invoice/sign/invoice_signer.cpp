// InvoiceSigner construction and certificate output; see invoice_signer.h.
#include "invoice/sign/invoice_signer.h"

#include "debug_text.h"
#include "crypto/base64.h"
#include "crypto/distinguished_name.h"
#include "crypto/ec_public_key.h"
#include "crypto/pem.h"
#include "invoice/sign/signature_values.h"
#include "invoice/sign/signing_procedure.h"
#include "utf8.h"

namespace zerqana::sign {
namespace {

using invoice::SigningError;

// The four trailing braces leave the Diagnostic's other fields empty; only the message is filled.
SigningError invalid_input(std::string message) {
  return SigningError(SigningError::InvalidInput{Diagnostic{std::move(message), {}, {}, {}, {}}});
}

SigningError certificate_error(const std::string& debug) {
  return invalid_input("Certificate parse error: " + debug);
}

SigningError key_error(const std::string& debug) { return invalid_input("Private key parse error: " + debug); }

constexpr std::string_view kEmptyIssuer = "issuer name is empty";
constexpr std::string_view kIssuerNotXml = "issuer name holds a character that XML does not allow";

// The issuer name goes into every signed document (ds:X509IssuerName), so a certificate whose
// issuer cannot stand there, or is empty, would make every signing fail late and obscurely.
Result<crypto::Certificate, SigningError> usable(crypto::Certificate cert) {
  // Blank means only space, tab, CR or LF. An issuer of " \t" is refused as empty, while other
  // Unicode white space passes this test.
  const std::string issuer = crypto::issuer_text(cert.issuer_name());
  if (issuer.find_first_not_of(" \t\r\n") == std::string::npos) {
    return Err(certificate_error(std::string(kEmptyIssuer)));
  }
  // UTF-8 validity is tested first, so is_xml_text is applied only to text that decodes.
  if (!is_valid_utf8(issuer) || !is_xml_text(issuer)) return Err(certificate_error(std::string(kIssuerNotXml)));
  return cert;
}

// This gives nullopt when the certificate's key decodes and equals the private key's point.
// Otherwise it returns the decoder's text or kKeyMismatch. The result is stored, not raised, so
// construction still succeeds.
std::optional<std::string> key_mismatch(std::span<const std::uint8_t> spki,
                                        const crypto::secp256k1::PublicPoint& point) {
  auto certified = crypto::decode_secp256k1_spki(spki);
  if (!certified) return certified.error().to_string();
  if (!(*certified == point)) return std::string(msg::kKeyMismatch);
  return std::nullopt;
}

// Every derived certificate value is computed once here, so later calls read values_ instead of
// encoding again.
CertificateValues values_of(const crypto::Certificate& cert, const crypto::secp256k1::PublicPoint& point) {
  const auto der = cert.der();
  const auto spki = cert.subject_public_key_info();
  const auto signature = cert.signature_value().bytes;
  auto [issuer, serial] = issuer_and_serial(cert);
  return CertificateValues{
      .der = std::vector<std::uint8_t>(der.begin(), der.end()),
      .base64 = crypto::base64_encode(der),
      .hash = certificate_hash_base64(cert).value(),
      .issuer = std::move(issuer),
      .serial = std::move(serial),
      .public_key = std::vector<std::uint8_t>(spki.begin(), spki.end()),
      .public_key_base64 = crypto::base64_encode(spki),
      .signature = std::vector<std::uint8_t>(signature.begin(), signature.end()),
      .signature_base64 = certificate_signature_base64(cert),
      .key_mismatch = key_mismatch(spki, point),
  };
}

}  // namespace

// values_ is built from the members certificate_ and key_, not from the parameters. This works
// only if both are declared before values_, since members initialise in declaration order.
InvoiceSigner::InvoiceSigner(crypto::Certificate c, crypto::EcPrivateKey k)
    : certificate_(std::move(c)), key_(std::move(k)), values_(values_of(certificate_, key_.point)) {}

// The certificate is parsed and its issuer checked before the key is parsed, so when both inputs
// are bad the certificate error is the one reported.
Result<InvoiceSigner, SigningError> InvoiceSigner::from_der(std::span<const std::uint8_t> certificate_der,
                                                            std::span<const std::uint8_t> private_key_der) {
  auto cert = crypto::Certificate::from_der(certificate_der);
  if (!cert) return Err(certificate_error(cert.error().debug));
  ZQ_ASSIGN_OR_RETURN(auto checked, usable(std::move(*cert)));
  auto key = crypto::decode_pkcs8(private_key_der);
  if (!key) return Err(key_error(key.error().debug()));
  return InvoiceSigner(std::move(checked), std::move(*key));
}

Result<InvoiceSigner, SigningError> InvoiceSigner::from_pem(std::string_view certificate_pem,
                                                            std::string_view private_key_pem) {
  auto der = crypto::pem_decode(certificate_pem, crypto::kPemCertificateLabel);
  // The PEM decoder's message is quoted and wrapped as Pem(...) before the "Certificate parse
  // error: " prefix is added.
  if (!der) return Err(certificate_error("Pem(" + debug_quoted(der.error().message) + ")"));
  auto cert = crypto::Certificate::from_der(*der);
  if (!cert) return Err(certificate_error(cert.error().debug));
  ZQ_ASSIGN_OR_RETURN(auto checked, usable(std::move(*cert)));
  auto key = crypto::decode_pkcs8_pem(private_key_pem);
  if (!key) return Err(key_error(key.error().debug()));
  return InvoiceSigner(std::move(checked), std::move(*key));
}

// This returns a copy of the bytes cached at construction and has no failing path.
Result<std::vector<std::uint8_t>, SigningError> InvoiceSigner::certificate_der() const { return values_.der; }

// The PEM text is encoded again from the certificate on every call rather than cached.
Result<std::string, SigningError> InvoiceSigner::certificate_pem() const {
  return crypto::pem_encode(crypto::kPemCertificateLabel, certificate_.der());
}

}  // namespace zerqana::sign
