// The signing structures filled at known offsets, against the fragments renderer that finds
// the slots in a parsed template and checks its output by loading it: both must give the
// same bytes for every value, awkward characters included.
#include <gtest/gtest.h>

#include <string>

#include "invoice/sign/signature_template.h"
#include "invoice/sign/signature_values.h"
#include "invoice/xml/fragments.h"
#include "support/reference_render.h"

namespace zerqana::sign {
namespace {

struct Case {
  const char* name;
  SignedPropertiesValues properties;
  std::string_view invoice_digest;
  std::string_view signature;
  std::string_view properties_digest;
  std::string_view certificate;
  std::string_view qr;
};

TEST(SignatureTemplate, SameBytesAsTheParsingRenderer) {
  const Case cases[] = {
      {"base64 values",
       {"2024-01-15T10:30:00", "ZDU3ZWQ0ZjU=", "CN=TSZEINVOICE-SubCA-1, DC=extgazt, DC=gov, DC=local", "379112742831380471835263969587287663520528387"},
       "q7Qs3Yl0Gj6vWkk8Qa1zGJ9kQ6eXQ2c5CQmA3ydyL0s=",
       "MEUCIQC0nV7n3rjR0Q0W1Gz2n6dI4k0b1eJbXSDvv8S2zS1m8gIgYVQk=",
       "YjA2ZDc1YTE0MmQ5NGI4YzY4NjQ1ZjA3OGE2NWM5ZDE=",
       "MIID3jCCA4SgAwIBAgITEQAAOAPF90Ajs/xcXwABAAA4AzAKBggqhkjOPQQDAjBi",
       "AQVTaG9wAg8zOTk5OTk5OTk5MDAwMDM="},
      {"markup characters in every value",
       {"<t>&", "a&b", "CN=A&B <Sales>, O=\"Q\" 'x'", "1>0"},
       "&", "<", ">", "&amp;", "</cbc:EmbeddedDocumentBinaryObject>"},
      {"line ends in the issuer",
       {"2024-01-15T10:30:00", "h", "CN=first\r\nO=second\rOU=third\n\r\n", "7"},
       "i", "s", "p", "c", "q"},
      {"non-ASCII text",
       {"2024-01-15T10:30:00", "h", "CN=شركة, O=Ünïcode \xF0\x9F\x98\x80", "0"},
       "i", "s", "p", "c", "cXI="},
      {"empty values", {"", "", "", ""}, "", "", "", "", ""},
  };
  xml::fragments::SigningFragments filled;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string properties_text =
        signed_properties_xml(c.properties.signing_time, c.properties.cert_hash, c.properties.issuer,
                              c.properties.serial);
    auto rendered = xml::fragments::render(properties_text, c.invoice_digest, c.signature, c.properties_digest,
                                           c.certificate, c.qr);
    ASSERT_TRUE(rendered) << rendered.error();

    // The same output object each time: what a previous case left must not show.
    fill_templates(TemplateValues{c.properties, c.invoice_digest, c.signature, c.properties_digest, c.certificate,
                                  c.qr},
                   filled);
    EXPECT_EQ(filled.extension, rendered->extension);
    EXPECT_EQ(filled.qr_reference, rendered->qr_reference);
    EXPECT_EQ(filled.signature, rendered->signature);
  }
}

// The appended signed-properties text declares its namespaces exactly when asked to, and is
// otherwise the hashed text byte for byte.
TEST(SignatureTemplate, PropertiesTextWithoutInheritedDeclarations) {
  const SignedPropertiesValues values{"2024-01-15T10:30:00", "aGFzaA==", "CN=CA\r\n1", "42"};
  std::string own = "kept:";
  append_signed_properties(own, values, Declarations::Own);
  EXPECT_EQ(own, "kept:" + signed_properties_xml(values.signing_time, values.cert_hash, values.issuer, values.serial));

  std::string inherited;
  append_signed_properties(inherited, values, Declarations::Inherited);
  std::string expected = own.substr(5);
  for (std::string_view declaration : {std::string_view(R"( xmlns:xades="http://uri.etsi.org/01903/v1.3.2#")"),
                                       std::string_view(R"( xmlns:ds="http://www.w3.org/2000/09/xmldsig#")")}) {
    for (std::size_t at = expected.find(declaration); at != std::string::npos; at = expected.find(declaration)) {
      expected.erase(at, declaration.size());
    }
  }
  EXPECT_EQ(inherited, expected);
  EXPECT_EQ(inherited.find("xmlns"), std::string::npos);
  EXPECT_NE(inherited.find("<ds:X509IssuerName>CN=CA\n1</ds:X509IssuerName>"), std::string::npos);
}

}  // namespace
}  // namespace zerqana::sign
