// InvoiceSigner construction and certificate output; see invoice_signer.h.
#include "invoice/sign/invoice_signer.h"

#include "debug_text.h"
#include "crypto/distinguished_name.h"
#include "crypto/pem.h"
#include "utf8.h"

namespace zerqana::sign {
namespace {

using invoice::SigningError;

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
  const std::string issuer = crypto::issuer_text(cert.issuer_name());
  if (issuer.find_first_not_of(" \t\r\n") == std::string::npos) {
    return Err(certificate_error(std::string(kEmptyIssuer)));
  }
  if (!is_valid_utf8(issuer) || !is_xml_text(issuer)) return Err(certificate_error(std::string(kIssuerNotXml)));
  return cert;
}

}  // namespace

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
  if (!der) return Err(certificate_error("Pem(" + debug_quoted(der.error().message) + ")"));
  auto cert = crypto::Certificate::from_der(*der);
  if (!cert) return Err(certificate_error(cert.error().debug));
  ZQ_ASSIGN_OR_RETURN(auto checked, usable(std::move(*cert)));
  auto key = crypto::decode_pkcs8_pem(private_key_pem);
  if (!key) return Err(key_error(key.error().debug()));
  return InvoiceSigner(std::move(checked), std::move(*key));
}

Result<std::vector<std::uint8_t>, SigningError> InvoiceSigner::certificate_der() const {
  const auto der = certificate_.der();
  return std::vector<std::uint8_t>(der.begin(), der.end());
}

Result<std::string, SigningError> InvoiceSigner::certificate_pem() const {
  return crypto::pem_encode(crypto::kPemCertificateLabel, certificate_.der());
}

}  // namespace zerqana::sign
