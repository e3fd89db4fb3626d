// The signature values taken over XML: the invoice hash of an invoice text and the
// signed-properties text with its hash, against the authority's signed samples.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "error/error.h"
#include "invoice/sign/signature_values.h"
#include "invoice/xml/canonicalize.h"
#include "invoice/xml/lexical.h"
#include "invoice/xml/nav.h"
#include "support/xml_samples.h"

namespace zerqana::sign {
namespace {

namespace nav = xml::nav;
namespace ns = xml::ns;

struct SampleValues {
  std::string invoice_digest, properties_digest, signing_time, cert_digest, issuer, serial;
};

SampleValues read_values(const std::string& text) {
  auto doc = xml::lexical::document_with_limits(text, xml::XmlLimits::standard());
  const nav::Element root = nav::Element::invoice(doc.value());
  const nav::Element signature = nav::signature(root);
  SampleValues v;
  for (nav::Element ref : signature.child(ns::kDs, "SignedInfo").children(ns::kDs, "Reference")) {
    const std::string digest = *nav::content(ref.child(ns::kDs, "DigestValue"));
    if (ref.attribute("Id") == "invoiceSignedData") v.invoice_digest = digest;
    if (ref.attribute("URI") == "#xadesSignedProperties") v.properties_digest = digest;
  }
  const nav::Element props = nav::signed_properties(root).child(ns::kXades, "SignedSignatureProperties");
  const nav::Element cert = props.child(ns::kXades, "SigningCertificate").child(ns::kXades, "Cert");
  v.signing_time = *nav::content(props.child(ns::kXades, "SigningTime"));
  v.cert_digest = *nav::content(cert.child(ns::kXades, "CertDigest").child(ns::kDs, "DigestValue"));
  v.issuer = *nav::content(cert.child(ns::kXades, "IssuerSerial").child(ns::kDs, "X509IssuerName"));
  v.serial = *nav::content(cert.child(ns::kXades, "IssuerSerial").child(ns::kDs, "X509SerialNumber"));
  return v;
}

// Every line's leading spaces doubled.
std::string double_indentation(const std::string& text) {
  std::string out;
  bool line_start = true;
  for (char c : text) {
    if (line_start && c == ' ') out += ' ';
    line_start = (line_start && c == ' ') || c == '\n';
    out += c;
  }
  return out;
}

TEST(SignXmlValues, SamplesInvoiceAndSignedPropertiesHashes) {
  const auto files = xml::testing::sample_files();
  ASSERT_EQ(files.size(), 25u);
  for (const auto& path : files) {
    SCOPED_TRACE(path.filename().string());
    const std::string text = xml::testing::read_file(path);
    const SampleValues v = read_values(text);

    auto hash = invoice_hash_base64_from_xml(text);
    ASSERT_TRUE(hash.ok()) << hash.error().to_string();
    EXPECT_EQ(*hash, v.invoice_digest);
    EXPECT_EQ(hash->size(), 44u);
    EXPECT_EQ(hash->back(), '=');
    EXPECT_EQ(invoice_hash_base64_from_xml_str(text).value(), *hash);

    // The authority's signer hashed the same seventeen lines, from a template indented
    // twice as deep as this library's.
    const std::string props = signed_properties_xml(v.signing_time, v.cert_digest, v.issuer, v.serial);
    EXPECT_EQ(signed_properties_hash_base64(double_indentation(props)), v.properties_digest);
    const std::string props_hash = signed_properties_hash_base64(props);
    EXPECT_EQ(props_hash.size(), 88u);
    EXPECT_EQ(props_hash.substr(86), "==");
  }
}

TEST(SignXmlValues, SignedPropertiesTextIsFixedByteForByte) {
  const std::string text = signed_properties_xml("2024-01-31T10:20:30", "CERTHASH", "CN=Issuing CA 1, DC=test", "42");
  const std::string expected =
      "<xades:SignedProperties xmlns:xades=\"http://uri.etsi.org/01903/v1.3.2#\" Id=\"xadesSignedProperties\">\n"
      "                  <xades:SignedSignatureProperties>\n"
      "                    <xades:SigningTime>2024-01-31T10:20:30</xades:SigningTime>\n"
      "                    <xades:SigningCertificate>\n"
      "                      <xades:Cert>\n"
      "                        <xades:CertDigest>\n"
      "                          <ds:DigestMethod xmlns:ds=\"http://www.w3.org/2000/09/xmldsig#\" "
      "Algorithm=\"http://www.w3.org/2001/04/xmlenc#sha256\"/>\n"
      "                          <ds:DigestValue xmlns:ds=\"http://www.w3.org/2000/09/xmldsig#\">CERTHASH</ds:DigestValue>\n"
      "                        </xades:CertDigest>\n"
      "                        <xades:IssuerSerial>\n"
      "                          <ds:X509IssuerName xmlns:ds=\"http://www.w3.org/2000/09/xmldsig#\">CN=Issuing CA 1, "
      "DC=test</ds:X509IssuerName>\n"
      "                          <ds:X509SerialNumber xmlns:ds=\"http://www.w3.org/2000/09/xmldsig#\">42</ds:X509SerialNumber>\n"
      "                        </xades:IssuerSerial>\n"
      "                      </xades:Cert>\n"
      "                    </xades:SigningCertificate>\n"
      "                  </xades:SignedSignatureProperties>\n"
      "                </xades:SignedProperties>";
  EXPECT_EQ(text, expected);
}

TEST(SignXmlValues, SignedPropertiesValuesAreEscapedAndLineEndsFolded) {
  struct Case {
    const char* what;
    std::string time;
    std::string written;
  };
  const Case cases[] = {
      {"ampersand", "a&b", "a&amp;b"},
      {"angle brackets", "<x>", "&lt;x&gt;"},
      {"quotes and tabs stay", "\"'\t", "\"'\t"},
      {"CRLF folds to LF", "a\r\nb", "a\nb"},
      {"lone CR stays", "a\rb", "a\rb"},
      {"CR before CRLF", "a\r\r\nb", "a\r\nb"},
      {"escaped before folding", "&\r\n", "&amp;\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string text = signed_properties_xml(c.time, "h", "i", "s");
    EXPECT_NE(text.find("<xades:SigningTime>" + c.written + "</xades:SigningTime>"), std::string::npos) << text;
  }
  // Values in each slot, and the hash over the text exactly as written.
  const std::string text = signed_properties_xml("t", "h&", "CN=a\\, b", "0");
  EXPECT_NE(text.find(">h&amp;</ds:DigestValue>"), std::string::npos);
  EXPECT_NE(text.find(">CN=a\\, b</ds:X509IssuerName>"), std::string::npos);
  EXPECT_NE(text.find(">0</ds:X509SerialNumber>"), std::string::npos);
  EXPECT_EQ(text.back(), '>');
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 16);
  EXPECT_EQ(signed_properties_hash_base64(text), hex_hash_to_base64(crypto::sha256(text)));
  EXPECT_NE(signed_properties_hash_base64(text), signed_properties_hash_base64(text + "\n"));
}

TEST(SignXmlValues, InvoiceHashFailures) {
  struct Case {
    const char* what;
    std::string xml;
  };
  const Case cases[] = {
      {"not XML", "<Invoice"},
      {"document type declaration", "<!DOCTYPE Invoice><Invoice/>"},
      {"relative namespace", R"(<Invoice xmlns="relative/uri"/>)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto r = invoice_hash_base64_from_xml(c.xml);
    ASSERT_FALSE(r.ok());
    const auto* x = r.error().get_if<SigningError::Xml>();
    ASSERT_NE(x, nullptr);
    const std::string expected = xml::canonicalize::prepare_invoice_digest_input(c.xml).error();
    EXPECT_EQ(x->diagnostic.message, expected);
    EXPECT_FALSE(x->diagnostic.file || x->diagnostic.line || x->diagnostic.column || x->diagnostic.severity);
    const Error e(r.error());
    EXPECT_EQ(e.to_string(), "XML signing error: " + expected);
    EXPECT_EQ(e.kind(), 4u);
    EXPECT_EQ(invoice_hash_base64_from_xml_str(c.xml).error(), r.error());
  }
}

}  // namespace
}  // namespace zerqana::sign
