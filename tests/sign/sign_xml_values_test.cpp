// The signature values taken over XML: the invoice hash of an invoice text and the
// signed-properties text with its hash, against the authority's signed samples.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "error/error.h"
#include "invoice/sign/signature_values.h"
#include "invoice/xml/lexical.h"
#include "support/xml_samples.h"

namespace zerqana::sign {
namespace {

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

// The one place where each sample's invoice hash is checked against the digest the
// authority wrote into it; other tests take that digest as given. Every entry point of the
// hash answers the same.
TEST(SignXmlValues, SamplesInvoiceAndSignedPropertiesHashes) {
  const auto files = xml::testing::sample_files();
  ASSERT_EQ(files.size(), 25u);
  for (const auto& path : files) {
    SCOPED_TRACE(path.filename().string());
    const std::string text = xml::testing::read_file(path);
    const xml::testing::SampleValues v = xml::testing::sample_values(text);
    ASSERT_EQ(v.invoice_digest.size(), 44u);

    auto hash = invoice_hash_base64_from_xml(text);
    ASSERT_TRUE(hash.ok()) << hash.error().to_string();
    EXPECT_EQ(*hash, v.invoice_digest);
    EXPECT_EQ(invoice_hash_base64_from_xml_str(text).value(), v.invoice_digest);
    auto doc = xml::lexical::document_with_limits(text, xml::XmlLimits::standard());
    ASSERT_TRUE(doc.ok());
    EXPECT_EQ(invoice_hash_base64_from_document(*doc).value(), v.invoice_digest);

    // The authority's signer hashed the same seventeen lines, from a template indented
    // twice as deep as this library's.
    const std::string props = signed_properties_xml(v.signing_time, v.cert_digest, v.issuer, v.serial);
    EXPECT_EQ(signed_properties_hash_base64(double_indentation(props)), v.properties_digest);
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
  // Values in each slot.
  const std::string text = signed_properties_xml("t", "h&", "CN=a\\, b", "0");
  EXPECT_NE(text.find(">h&amp;</ds:DigestValue>"), std::string::npos);
  EXPECT_NE(text.find(">CN=a\\, b</ds:X509IssuerName>"), std::string::npos);
  EXPECT_NE(text.find(">0</ds:X509SerialNumber>"), std::string::npos);
  EXPECT_EQ(text.back(), '>');
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 16);
}

// The hash of the text exactly as given: base64 of its lower-case hex SHA-256 (values from
// `printf 't' | sha256sum | cut -c1-64 | tr -d '\n' | base64 -w0`).
TEST(SignXmlValues, SignedPropertiesHashIsOfTheTextAsGiven) {
  EXPECT_EQ(signed_properties_hash_base64("t"),
            "ZTNiOThhNGRhMzFhMTI3ZDRiZGU2ZTQzMDMzZjY2YmEyNzRjYWIwZWI3ZWIxYzcwZWM0MTQwMmJmNjI3M2RkOA==");
  EXPECT_EQ(signed_properties_hash_base64("t\n"), "ZmU4ZWRlZWI5OGNjNmQzYjkzY2YyZDU3MDAwMjU0Yjg0YmQ5ZWJhMzRiNGRmN2NlNGI4N2RiOGI5MzdiNzcwMw==");
}

TEST(SignXmlValues, InvoiceHashFailures) {
  struct Case {
    const char* what;
    std::string xml;
    std::string message;
  };
  const Case cases[] = {
      {"not XML", "<Invoice", "invalid XML: unclosed token at line 1, column 1"},
      {"document type declaration", "<!DOCTYPE Invoice><Invoice/>", "unsupported XML: DTD declarations"},
      {"relative namespace", R"(<Invoice xmlns="relative/uri"/>)", "canonicalization rejects relative namespace URIs"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto r = invoice_hash_base64_from_xml(c.xml);
    ASSERT_FALSE(r.ok());
    const auto* x = r.error().get_if<SigningError::Xml>();
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->diagnostic.message, c.message);
    EXPECT_FALSE(x->diagnostic.file || x->diagnostic.line || x->diagnostic.column || x->diagnostic.severity);
    const Error e(r.error());
    EXPECT_EQ(e.to_string(), "XML signing error: " + c.message);
    EXPECT_EQ(e.kind(), 4u);
    auto from_str = invoice_hash_base64_from_xml_str(c.xml);
    ASSERT_FALSE(from_str.ok());
    ASSERT_NE(from_str.error().get_if<SigningError::Xml>(), nullptr);
    EXPECT_EQ(from_str.error().get_if<SigningError::Xml>()->diagnostic.message, c.message);
  }
}

}  // namespace
}  // namespace zerqana::sign
