// Signature values and the invoice signer, against the authority's signed samples, an
// independent RFC 6979 implementation and the openssl command line tool.
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <unistd.h>

#include "crypto/base64.h"
#include "crypto/ec_public_key.h"
#include "crypto/ecdsa_signature.h"
#include "crypto/pem.h"
#include "crypto/pkcs8.h"
#include "crypto/secp256k1.h"
#include "support/crypto_test_util.h"
#include "invoice/sign/invoice_signer.h"
#include "invoice/sign/signature_values.h"
#include "support/xml_samples.h"

namespace zerqana::sign {
namespace {

namespace fs = std::filesystem;
using crypto::testing::from_hex;
using crypto::testing::read_fixture;
using invoice::SigningError;

using xml::testing::sample_values;
using SampleSignature = xml::testing::SampleValues;

crypto::Certificate authority_certificate() {
  auto der = crypto::pem_decode(read_fixture("certs/cert.pem"), crypto::kPemCertificateLabel);
  return std::move(*crypto::Certificate::from_der(*der));
}

std::string signing_message(const SigningError& e) {
  if (auto s = e.get_if<SigningError::Signing>()) return s->message;
  if (auto s = e.get_if<SigningError::InvalidInput>()) return s->diagnostic.message;
  return "(other variant)";
}

TEST(SignatureValues, AuthorityCertificateMatchesItsSamples) {
  const crypto::Certificate cert = authority_certificate();
  const SampleSignature sample = sample_values(read_fixture("samples/Simplified/Invoice/Simplified_Invoice.xml"));
  auto hash = certificate_hash_base64(cert);
  ASSERT_TRUE(hash.ok());
  EXPECT_EQ(*hash, sample.cert_digest);
  EXPECT_EQ(hash->size(), 88u);
  const auto [issuer, serial] = issuer_and_serial(cert);
  EXPECT_EQ(issuer, sample.issuer);
  EXPECT_EQ(issuer, "CN=PRZEINVOICESCA4-CA, DC=extgazt, DC=gov, DC=local");
  EXPECT_EQ(serial, sample.serial);
  EXPECT_EQ(serial, "379112742831380471835263969587287663520528387");
  auto cert_sig = certificate_signature_base64(cert);
  ASSERT_TRUE(cert_sig.ok());
  EXPECT_EQ(*cert_sig, "MEUCIQCxP4nIZp1lwlClG3Gt8nIvKKsGi7xXR1Y0K73iPbqgGwIgPYQuDPI4DAQAz0s5ndrojyQOoCkdyxNN1O+Xqmwv61w=");
}

TEST(SignatureValues, EverySampleSignatureVerifies) {
  const auto files = xml::testing::sample_files();
  ASSERT_EQ(files.size(), 25u);
  const crypto::Certificate authority = authority_certificate();
  for (const auto& f : files) {
    SCOPED_TRACE(f.filename().string());
    const SampleSignature s = sample_values(crypto::testing::read_file(f.string()));
    auto cert_der = crypto::base64_decode(s.certificate);
    ASSERT_TRUE(cert_der.ok());
    auto cert = crypto::Certificate::from_der(*cert_der);
    ASSERT_TRUE(cert.ok());
    EXPECT_TRUE(std::ranges::equal(cert->der(), authority.der()));
    auto q = crypto::decode_secp256k1_spki(cert->subject_public_key_info());
    ASSERT_TRUE(q.ok());
    auto hash = crypto::base64_decode(s.invoice_digest);
    ASSERT_TRUE(hash.ok());
    ASSERT_EQ(hash->size(), 32u);
    auto sig_der = crypto::base64_decode(s.signature_value);
    ASSERT_TRUE(sig_der.ok());
    auto sig = crypto::decode_der_signature(*sig_der);
    ASSERT_TRUE(sig.ok()) << sig.error().message;
    EXPECT_TRUE(crypto::secp256k1::verify_digest(*q, *sig, crypto::sha256(*hash)));
    // The value signed is the SHA-256 of the raw hash bytes, not the hash itself.
    crypto::Sha256Digest raw{};
    std::copy(hash->begin(), hash->end(), raw.begin());
    EXPECT_FALSE(crypto::secp256k1::verify_digest(*q, *sig, raw));
  }
}

TEST(SignHash, MatchesIndependentVectors) {
  std::istringstream in(read_fixture("crypto/rfc6979_secp256k1_sha256.tsv"));
  std::string line;
  int checked = 0;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> f;
    std::stringstream ls(line);
    for (std::string part; std::getline(ls, part, '\t');) f.push_back(part);
    if (f.size() == 4) f.insert(f.begin() + 1, "");  // empty message field
    if (f[1] == "-") continue;                        // raw-digest vectors have no message
    auto key = crypto::secp256k1::SecretScalar::from_bytes(from_hex(f[0]));
    auto sig = sign_hash(*key, f[1]);
    ASSERT_TRUE(sig.ok());
    EXPECT_EQ(crypto::to_hex(*crypto::base64_decode(*sig)), f[4]);
    ++checked;
  }
  EXPECT_GE(checked, 50);
}

TEST(SignHash, DeterministicLowSAndAnyLength) {
  auto key = crypto::decode_pkcs8_pem(read_fixture("certs/key.pem"));
  ASSERT_TRUE(key.ok());
  for (const char* hash : {"z5F9qsS6oWyDhehD8u8S0DaxV+2CUiUz9Y+UsR61JgQ=", "", "AA==", "AAAA"}) {
    auto a = sign_hash(key->scalar, hash);
    auto b = sign_hash(key->scalar, hash);
    ASSERT_TRUE(a.ok()) << hash;
    EXPECT_EQ(*a, *b);
    auto sig = crypto::decode_der_signature(*crypto::base64_decode(*a));
    ASSERT_TRUE(sig.ok());
    EXPECT_FALSE(crypto::is_high_s(*sig));
    EXPECT_TRUE(crypto::secp256k1::verify_digest(key->point, *sig, crypto::sha256(*crypto::base64_decode(hash))));
  }
}

TEST(SignHash, RefusesNonStrictBase64) {
  auto key = crypto::decode_pkcs8_pem(read_fixture("certs/key.pem"));
  const std::pair<const char*, const char*> cases[] = {
      {"z5F9qsS6oWyDhehD8u8S0DaxV+2CUiUz9Y+UsR61JgQ", "Failed to decode base64 hash: InvalidLength"},
      {"z5F9qsS6oWyDhehD8u8S0DaxV+2CUiUz9Y+UsR61JgQ=\n", "Failed to decode base64 hash: InvalidLength"},
      {"z5F9qsS6oWyDhehD\n8u8S0DaxV+2CUiUz9Y+UsR61Jg=", "Failed to decode base64 hash: InvalidEncoding"},
      {"z5F9qsS6oWyDhehD8u8S0DaxV+2CUiUz9Y+UsR61Jg*=", "Failed to decode base64 hash: InvalidEncoding"},
  };
  for (auto [text, message] : cases) {
    auto r = sign_hash(key->scalar, text);
    ASSERT_FALSE(r.ok());
    ASSERT_NE(r.error().get_if<SigningError::Signing>(), nullptr);
    EXPECT_EQ(signing_message(r.error()), message);
    EXPECT_EQ(r.error().to_string(), std::string("Signing error: ") + message);
  }
}

// Runs a shell command; returns its exit status.
int run(const std::string& cmd) { return std::system((cmd + " >/dev/null 2>&1").c_str()); }

void write_file(const fs::path& p, std::span<const std::uint8_t> bytes) {
  FILE* f = std::fopen(p.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

TEST(SignHash, VerifiesWithOpensslCommandLine) {
  if (run("openssl version") != 0) GTEST_SKIP() << "openssl command line tool not available";
  const fs::path dir = fs::temp_directory_path() / ("zq_crypto_sign_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  auto key = crypto::decode_pkcs8_pem(read_fixture("certs/key.pem"));
  const std::string pub_pem = crypto::pem_encode("PUBLIC KEY", crypto::encode_secp256k1_spki(key->point));
  write_file(dir / "pub.pem", std::span(reinterpret_cast<const std::uint8_t*>(pub_pem.data()), pub_pem.size()));
  for (const char* hash : {"z5F9qsS6oWyDhehD8u8S0DaxV+2CUiUz9Y+UsR61JgQ=", "", "c2FtcGxl"}) {
    auto sig = sign_hash(key->scalar, hash);
    ASSERT_TRUE(sig.ok());
    write_file(dir / "msg.bin", *crypto::base64_decode(hash));
    write_file(dir / "sig.der", *crypto::base64_decode(*sig));
    const std::string verify = "openssl dgst -sha256 -verify '" + (dir / "pub.pem").string() + "' -signature '" +
                               (dir / "sig.der").string() + "' '" + (dir / "msg.bin").string() + "'";
    EXPECT_EQ(run(verify), 0) << hash;
    // A changed message must not verify.
    const std::uint8_t other[] = {1, 2, 3};
    write_file(dir / "msg.bin", other);
    EXPECT_NE(run(verify), 0);
  }
  fs::remove_all(dir);
}

std::vector<std::uint8_t> fixture_der(const std::string& rel, std::string_view label) {
  auto der = crypto::pem_decode(read_fixture(rel), label);
  if (!der) throw std::runtime_error(der.error().message);
  return *der;
}

TEST(InvoiceSigner, LoadsFromDerAndPem) {
  const auto cert = fixture_der("certs/cert.pem", crypto::kPemCertificateLabel);
  const auto key = fixture_der("certs/key.pem", crypto::kPemPrivateKeyLabel);
  auto from_der = InvoiceSigner::from_der(cert, key);
  ASSERT_TRUE(from_der.ok()) << from_der.error().to_string();
  EXPECT_EQ(*from_der->certificate_der(), cert);
  EXPECT_EQ(*from_der->certificate_pem(), read_fixture("certs/cert.pem"));

  std::string crlf;
  for (char c : read_fixture("certs/cert.pem")) {
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  auto from_pem = InvoiceSigner::from_pem(crlf, read_fixture("certs/key.pem"));
  ASSERT_TRUE(from_pem.ok()) << from_pem.error().to_string();
  EXPECT_EQ(*from_pem->certificate_pem(), read_fixture("certs/cert.pem"));  // LF line ends
  EXPECT_EQ(from_pem->public_point(), *crypto::decode_secp256k1_spki(from_pem->certificate().subject_public_key_info()));
}

TEST(InvoiceSigner, LoadErrors) {
  const auto cert = fixture_der("certs/cert.pem", crypto::kPemCertificateLabel);
  const auto key = fixture_der("certs/key.pem", crypto::kPemPrivateKeyLabel);
  auto cert_plus = cert;
  cert_plus.push_back(0);
  const std::vector<std::uint8_t> garbage = {0xDE, 0xAD, 0xBE, 0xEF};
  const std::string n = std::to_string(cert.size());
  // The issuer's first domain component (an IA5String) in the constructed form only BER has.
  auto cert_ber_string = cert;
  const std::uint8_t domain_component[] = {0x06, 0x0a, 0x09, 0x92, 0x26, 0x89, 0x93, 0xf2, 0x2c, 0x64, 0x01, 0x19, 0x16};
  const auto at = std::search(cert_ber_string.begin(), cert_ber_string.end(), std::begin(domain_component), std::end(domain_component));
  ASSERT_NE(at, cert_ber_string.end());
  const auto string_offset = static_cast<std::size_t>(at - cert_ber_string.begin()) + sizeof domain_component - 1;
  cert_ber_string[string_offset] = 0x36;
  struct Case {
    const char* name;
    std::vector<std::uint8_t> cert, key;
    std::string message;
  };
  const Case der_cases[] = {
      {"empty certificate", {}, key, "Certificate parse error: Der(DerError { kind: Truncated, offset: 0 })"},
      {"certificate plus one byte", cert_plus, key,
       "Certificate parse error: Der(DerError { kind: TrailingData, offset: " + n + " })"},
      {"garbage on both sides", garbage, garbage,
       "Certificate parse error: Der(DerError { kind: UnexpectedTag, offset: 0, expected: 0x30, found: 0xde })"},
      {"garbage key", cert, garbage,
       "Private key parse error: Pkcs8Error(\"malformed key: unexpected tag at offset 0\")"},
      {"empty key", cert, {}, "Private key parse error: Pkcs8Error(\"empty key input\")"},
      {"issuer string in constructed form", cert_ber_string, key,
       "Certificate parse error: Der(DerError { kind: ConstructedString, offset: " + std::to_string(string_offset) + " })"},
      {"key given as certificate", key, key,
       "Certificate parse error: Der(DerError { kind: UnexpectedTag, offset: 3, expected: 0x30, found: 0x02 })"},
  };
  for (const auto& c : der_cases) {
    auto r = InvoiceSigner::from_der(c.cert, c.key);
    ASSERT_FALSE(r.ok()) << c.name;
    ASSERT_NE(r.error().get_if<SigningError::InvalidInput>(), nullptr) << c.name;
    EXPECT_EQ(signing_message(r.error()), c.message) << c.name;
  }

  const std::string cert_pem = read_fixture("certs/cert.pem");
  const std::string key_pem = read_fixture("certs/key.pem");
  const std::tuple<const char*, std::string, std::string, std::string> pem_cases[] = {
      {"key in EC PRIVATE KEY block", cert_pem, read_fixture("certs/key-sec1.pem"),
       "Private key parse error: Pkcs8Error(\"unexpected PEM label \\\"EC PRIVATE KEY\\\", expected \\\"PRIVATE KEY\\\"\")"},
      {"P-256 key", cert_pem, read_fixture("certs/p256-key.pem"),
       "Private key parse error: Pkcs8Error(\"key is not on the secp256k1 curve\")"},
      {"certificate given as key", cert_pem, cert_pem,
       "Private key parse error: Pkcs8Error(\"unexpected PEM label \\\"CERTIFICATE\\\", expected \\\"PRIVATE KEY\\\"\")"},
      {"key given as certificate", key_pem, key_pem,
       "Certificate parse error: Pem(\"unexpected PEM label \\\"PRIVATE KEY\\\", expected \\\"CERTIFICATE\\\"\")"},
      {"bare base64 certificate", cert_pem.substr(28, cert_pem.size() - 54), key_pem,
       "Certificate parse error: Pem(\"missing PEM BEGIN line\")"},
      {"encrypted key", cert_pem, "-----BEGIN ENCRYPTED PRIVATE KEY-----\nAAAA\n-----END ENCRYPTED PRIVATE KEY-----\n",
       "Private key parse error: Pkcs8Error(\"unexpected PEM label \\\"ENCRYPTED PRIVATE KEY\\\", expected \\\"PRIVATE KEY\\\"\")"},
  };
  for (const auto& [name, c, k, message] : pem_cases) {
    auto r = InvoiceSigner::from_pem(c, k);
    ASSERT_FALSE(r.ok()) << name;
    EXPECT_EQ(signing_message(r.error()), message) << name;
    EXPECT_EQ(r.error().to_string(), "invalid signing input: " + message) << name;
  }
}

// A self-signed certificate for the fixture key whose issuer is `issuer`, made by OpenSSL.
std::vector<std::uint8_t> certificate_with_issuer(X509_NAME* issuer) {
  const std::string key_pem = read_fixture("certs/key.pem");
  BIO* bio = BIO_new_mem_buf(key_pem.data(), static_cast<int>(key_pem.size()));
  EVP_PKEY* key = PEM_read_bio_PrivateKey(bio, nullptr, nullptr, nullptr);
  BIO_free(bio);
  X509* cert = X509_new();
  X509_set_version(cert, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert), 7);
  X509_gmtime_adj(X509_getm_notBefore(cert), 0);
  X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
  X509_set_pubkey(cert, key);
  X509_set_issuer_name(cert, issuer);
  X509_NAME* subject = X509_NAME_new();
  X509_NAME_add_entry_by_txt(subject, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>("device"), -1, -1, 0);
  X509_set_subject_name(cert, subject);
  X509_sign(cert, key, EVP_sha256());
  unsigned char* der = nullptr;
  const int len = i2d_X509(cert, &der);
  std::vector<std::uint8_t> out(der, der + (len > 0 ? len : 0));
  OPENSSL_free(der);
  X509_NAME_free(subject);
  X509_free(cert);
  EVP_PKEY_free(key);
  X509_NAME_free(issuer);
  return out;
}

X509_NAME* name_with_common_name(const char* utf8) {
  X509_NAME* name = X509_NAME_new();
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(utf8), -1, -1, 0);
  return name;
}

// An issuer that cannot stand in a signed document is refused when the signer is made,
// not deep inside the first signing.
TEST(InvoiceSigner, RefusesIssuersThatCannotBeSigned) {
  const auto key = fixture_der("certs/key.pem", crypto::kPemPrivateKeyLabel);
  const std::pair<X509_NAME*, std::string> cases[] = {
      {X509_NAME_new(), "Certificate parse error: issuer name is empty"},
      {name_with_common_name("Test \xEF\xBF\xBE CA"),
       "Certificate parse error: issuer name holds a character that XML does not allow"},
  };
  for (const auto& [issuer, message] : cases) {
    const auto cert = certificate_with_issuer(issuer);
    ASSERT_FALSE(cert.empty());
    auto r = InvoiceSigner::from_der(cert, key);
    ASSERT_FALSE(r.ok()) << message;
    EXPECT_EQ(signing_message(r.error()), message);
  }
  // An ordinary issuer of the same making loads (the cases fail for their issuer only), and
  // so does one with a control character, which the issuer text writes escaped ("\01").
  EXPECT_TRUE(InvoiceSigner::from_der(certificate_with_issuer(name_with_common_name("Test CA")), key).ok());
  auto control = InvoiceSigner::from_der(certificate_with_issuer(name_with_common_name("Test \x01 CA")), key);
  ASSERT_TRUE(control.ok());
  EXPECT_EQ(issuer_and_serial(control->certificate()).first, "CN=Test \\01 CA");
}

TEST(InvoiceSigner, MismatchedKeyStillLoads) {
  const auto cert = fixture_der("certs/cert.pem", crypto::kPemCertificateLabel);
  auto other = crypto::secp256k1::SecretScalar::from_bytes(from_hex(std::string(63, '0') + "3"));
  const crypto::SecureBytes key = crypto::encode_pkcs8(crypto::ec_private_key(*other));
  auto r = InvoiceSigner::from_der(cert, key);
  ASSERT_TRUE(r.ok());
  EXPECT_NE(r->public_point(), *crypto::decode_secp256k1_spki(r->certificate().subject_public_key_info()));
}

TEST(SignatureValues, CertificateSignatureMustBeByteAligned) {
  auto der = fixture_der("certs/cert.pem", crypto::kPemCertificateLabel);
  // The signature BIT STRING closes the certificate: 03 48 <unused> <71 bytes>.
  ASSERT_EQ(der[der.size() - 74], 0x03);
  der[der.size() - 72] = 2;  // the last octet, 0x5c, has its two low bits clear
  auto cert = crypto::Certificate::from_der(der);
  ASSERT_TRUE(cert.ok()) << cert.error().debug;
  auto r = certificate_signature_base64(*cert);
  ASSERT_FALSE(r.ok());
  ASSERT_NE(r.error().get_if<SigningError::InvalidInput>(), nullptr);
  EXPECT_EQ(r.error().to_string(), "invalid signing input: certificate signature is not byte-aligned");
}

TEST(SignatureValues, HexHashToBase64) {
  const std::string h = hex_hash_to_base64(crypto::sha256(std::string_view("")));
  EXPECT_EQ(h.size(), 88u);
  EXPECT_EQ(h.substr(86), "==");
  EXPECT_EQ(*crypto::base64_decode(h),
            crypto::testing::bytes_of("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"));
}

}  // namespace
}  // namespace zerqana::sign
