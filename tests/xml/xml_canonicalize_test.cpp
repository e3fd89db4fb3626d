// Invoice digest input: for the authority's signed samples it is libxml2's canonical form
// of the document without its signing structures, the canonical form agrees with
// libxml2's Canonical XML 1.1 over a corpus,
// and the signing structures are recognised by namespace and removed as one edit each.

#include <gtest/gtest.h>
#include <libxml/c14n.h>
#include <libxml/parser.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

#include <string>
#include <utility>
#include <vector>

#include "invoice/xml/canonicalize.h"
#include "invoice/xml/edit.h"
#include "invoice/xml/lexical.h"
#include "support/xml_samples.h"

namespace zerqana::xml {
namespace {

using testing::read_file;
using testing::sample_files;

std::string digest_input(std::string_view text) {
  auto result = canonicalize::prepare_invoice_digest_input(text);
  EXPECT_TRUE(result.ok()) << (result.ok() ? "" : result.error());
  return result.ok() ? *result : std::string();
}

std::string digest_error(std::string_view text) {
  auto result = canonicalize::prepare_invoice_digest_input(text);
  EXPECT_FALSE(result.ok());
  return result.ok() ? std::string() : result.error();
}

// Canonical XML 1.1 without comments as libxml2 writes it.
std::string libxml2_c14n11(const std::string& text) {
  xmlDocPtr doc = xmlReadMemory(text.data(), static_cast<int>(text.size()), nullptr, "UTF-8", XML_PARSE_NONET);
  if (doc == nullptr) return "<libxml2 parse failure>";
  xmlChar* out = nullptr;
  const int n = xmlC14NDocDumpMemory(doc, nullptr, XML_C14N_1_1, nullptr, 0, &out);
  std::string result = n < 0 ? "<libxml2 c14n failure>" : std::string(reinterpret_cast<char*>(out), n);
  xmlFree(out);
  xmlFreeDoc(doc);
  return result;
}

// libxml2's Canonical XML 1.1 of the document with the QR document reference, the UBL
// extensions and the signature (children of the root) removed.
std::string libxml2_c14n11_without_signing(const std::string& text) {
  xmlDocPtr doc = xmlReadMemory(text.data(), static_cast<int>(text.size()), nullptr, "UTF-8", XML_PARSE_NONET);
  if (doc == nullptr) return "<libxml2 parse failure>";
  xmlXPathContextPtr context = xmlXPathNewContext(doc);
  xmlXPathRegisterNs(context, BAD_CAST "ext",
                     BAD_CAST "urn:oasis:names:specification:ubl:schema:xsd:CommonExtensionComponents-2");
  xmlXPathRegisterNs(context, BAD_CAST "cac",
                     BAD_CAST "urn:oasis:names:specification:ubl:schema:xsd:CommonAggregateComponents-2");
  xmlXPathRegisterNs(context, BAD_CAST "cbc",
                     BAD_CAST "urn:oasis:names:specification:ubl:schema:xsd:CommonBasicComponents-2");
  xmlXPathObjectPtr found = xmlXPathEvalExpression(
      BAD_CAST "/*/ext:UBLExtensions | /*/cac:Signature | /*/cac:AdditionalDocumentReference[cbc:ID = 'QR']", context);
  std::string result = "<libxml2 xpath failure>";
  if (found != nullptr && found->nodesetval != nullptr && found->nodesetval->nodeNr == 3) {
    for (int i = 0; i < found->nodesetval->nodeNr; ++i) {
      xmlNodePtr node = found->nodesetval->nodeTab[i];
      xmlUnlinkNode(node);
      xmlFreeNode(node);
    }
    xmlChar* out = nullptr;
    const int n = xmlC14NDocDumpMemory(doc, nullptr, XML_C14N_1_1, nullptr, 0, &out);
    result = n < 0 ? "<libxml2 c14n failure>" : std::string(reinterpret_cast<char*>(out), n);
    xmlFree(out);
  }
  xmlXPathFreeObject(found);
  xmlXPathFreeContext(context);
  xmlFreeDoc(doc);
  return result;
}

std::string ours_c14n11(const std::string& text) {
  auto doc = lexical::document_with_limits(text, XmlLimits::standard());
  if (!doc) return "<load failure: " + doc.error().to_string() + ">";
  auto out = canonicalize::canonical_xml11(*doc);
  return out ? *out : "<failure: " + out.error() + ">";
}

// The digest input of each sample is what libxml2 gives: its Canonical XML 1.1 of the
// document with the three signing structures (children of the root) unlinked. Whether the
// hash of that input is the authority's digest is checked once, with the invoice hash.
TEST(InvoiceDigest, SignedSamplesDigestInputIsLibxml2sCanonicalFormWithoutSigning) {
  const auto files = sample_files();
  ASSERT_EQ(files.size(), 25u);
  for (const auto& path : files) {
    SCOPED_TRACE(path.filename().string());
    const std::string text = read_file(path);
    EXPECT_EQ(digest_input(text), libxml2_c14n11_without_signing(text));
  }
}

TEST(InvoiceDigest, SignedSampleDigestsLikeItsUnsignedForm) {
  // Deleting the three signing structures outright (what an unsigned document looks
  // like) gives the same digest input as the signed document.
  const std::string text = read_file(testing::samples_dir() / "Standard/Invoice/Standard_Invoice.xml");
  auto doc = lexical::document_with_limits(text, XmlLimits::standard());
  ASSERT_TRUE(doc.ok());
  std::vector<Edit> deletions;
  for (NodeId id = 0; id < doc->node_count(); ++id) {
    if (doc->is_element(id) && canonicalize::excluded(nav::Element(*doc, id))) {
      deletions.push_back({"", doc->range(id).start, doc->range(id).end});
      id = doc->subtree_end(id) - 1;
    }
  }
  ASSERT_EQ(deletions.size(), 3u);
  auto unsigned_text = edit::apply(text, std::move(deletions));
  ASSERT_TRUE(unsigned_text.ok());
  EXPECT_EQ(unsigned_text->find("UBLExtensions"), std::string::npos);
  EXPECT_EQ(digest_input(*unsigned_text), digest_input(text));
}

TEST(CanonicalXml11, AgreesWithLibxml2) {
  std::vector<std::string> corpus;
  for (const auto& path : sample_files()) corpus.push_back(read_file(path));
  const std::vector<std::string> small = {
      "<r xmlns=\"u:d\" xmlns:b=\"u:b\" xmlns:a=\"u:a\"><a:x b:z=\"1\" a:y=\"2\" c=\"3\"/>"
      "<y xmlns=\"u:d\"/><z xmlns=\"\"><w xmlns=\"u:e\"/><v/></z></r>",
      "<r xmlns:b=\"u:a\" xmlns:a=\"u:b\" a:x=\"1\" b:x=\"2\" x=\"0\" b:a=\"3\" z=\"\" A=\"\"/>",
      "<r a=\"&#xD;&#x9;&#xA; x\" b=\"l1\nl2\tt\r\nu\">t&#xD;\r\n\tx&gt;&lt;&amp;\"'\rz</r>",
      "<?xml version=\"1.0\"?>\n<?pi one?>\n<!-- c -->\n<r><?pi2   x  ?><!--in--><?pi4?></r>\n<!-- c2 -->\n<?pi3?>\n",
      "<!--first--><r/><!--last-->",
      "<r xmlns:a=\"u:a\"><s xmlns:a=\"u:a\"><t xmlns:a=\"u:b\"><a:u/></t></s></r>",
      "<r><e/><f></f> <g>x</g>\n</r>",
      "<r xml:lang=\"en\"><s xml:space=\"preserve\" xmlns:xml=\"http://www.w3.org/XML/1998/namespace\"/></r>",
      "<r a=\"\xC3\xA9\">\xC3\xBC\xE2\x82\xAC\xF0\x9F\x98\x80</r>",
      "<r a='x>\"y'>a>b]]&gt;</r>",
      "<r a=\"&lt;&amp;&gt;&quot;&apos;\"/>",
      "<r><![CDATA[ <&> ]]>&#x20AC;&#169;</r>",
      "<p:r xmlns:p=\"http://example.com/p\" xmlns=\"urn:x:d\"><p:s xmlns=\"urn:x:d\" xmlns:q=\"urn:x:q\"/></p:r>",
      "<r\n  b = '2'\n  a = '1' ></r  >",
  };
  corpus.insert(corpus.end(), small.begin(), small.end());
  for (const std::string& text : corpus) {
    EXPECT_EQ(ours_c14n11(text), libxml2_c14n11(text)) << text.substr(0, 200);
  }
}

TEST(CanonicalXml11, EscapesAtEveryOffsetAgreeWithLibxml2) {
  // Texts and values are scanned several bytes at a time: each character that is written
  // escaped, at every offset of a value longer than two such steps, and next to another.
  const std::vector<std::string> specials = {"&amp;", "&lt;", "&gt;", "&#xD;", "&quot;", "&#9;", "&#10;", "\r\n", "\xC3\xA9"};
  for (const std::string& special : specials) {
    for (std::size_t offset = 0; offset <= 19; ++offset) {
      std::string value(19, 'v');
      value.insert(offset, special);
      if (offset % 5 == 0) value.insert(offset, special);
      const std::string text = "<r a=\"" + value + "\">" + (special == "&quot;" ? "\"" : special) + value + "</r>";
      EXPECT_EQ(ours_c14n11(text), libxml2_c14n11(text)) << text;
    }
  }
}

// Where libxml2's canonical form is known to be wrong, the expected bytes are written out by
// the recommendation's rules: a namespace node is written as an attribute is ("&" as
// "&amp;"); over a whole document no element's parent is left out, so there is no xml:base
// fixup and every attribute is written, an empty xml:base too; only a relative namespace URI
// has no canonical form; a character reference names its character whatever its digits.
TEST(CanonicalXml11, WhereLibxml2IsWrong) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"<r xmlns:p=\"u:a&amp;b\" p:x=\"&amp;\"/>", "<r xmlns:p=\"u:a&amp;b\" p:x=\"&amp;\"></r>"},
      {"<r><s xml:base=\"\"/></r>", "<r><s xml:base=\"\"></s></r>"},
      {"<r xml:base=\"\" xml:lang=\"\"/>", "<r xml:base=\"\" xml:lang=\"\"></r>"},
      {"<r xmlns=\"urn:a]b\"/>", "<r xmlns=\"urn:a]b\"></r>"},
      {"<r xmlns:p=\"u:&#9;&#xA;&#xD;&lt;&quot;>\"/>", "<r xmlns:p=\"u:&#x9;&#xA;&#xD;&lt;&quot;>\"></r>"},
      {"<r a=\"&#x0000000000D;\">&#x0000000000D;&#x00000000000000000041;</r>", "<r a=\"&#xD;\">&#xD;A</r>"},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(ours_c14n11(text), expected) << text;
}

// Attributes are ordered by their namespace URI's text, then by local name, whatever the
// prefixes, however long the URIs and wherever they were declared; libxml2 agrees (it
// refuses the URI that is no ASCII).
TEST(CanonicalXml11, AttributesInUriTextOrder) {
  const std::string u = "urn:" + std::string(200, 'u');
  const std::string many = " b=\"\" c=\"\" d=\"\" e=\"\" f=\"\" g=\"\" h=\"\" i=\"\" j=\"\"";
  const std::vector<std::pair<std::string, std::string>> cases = {
      // Equal local names in two namespaces whose URIs share all but their last byte.
      {"<r xmlns:a=\"" + u + "b\" xmlns:b=\"" + u + "a\" a:x=\"1\" b:x=\"2\"/>",
       "<r xmlns:a=\"" + u + "b\" xmlns:b=\"" + u + "a\" b:x=\"2\" a:x=\"1\"></r>"},
      // One URI opens the other: the shorter first.
      {"<r xmlns:a=\"" + u + "u\" xmlns:b=\"" + u + "\" a:x=\"1\" b:x=\"2\" x=\"0\"/>",
       "<r xmlns:a=\"" + u + "u\" xmlns:b=\"" + u + "\" x=\"0\" b:x=\"2\" a:x=\"1\"></r>"},
      // One URI under two prefixes: by local name alone.
      {"<r xmlns:p=\"" + u + "\" xmlns:q=\"" + u + "\" p:b=\"1\" q:a=\"2\"/>",
       "<r xmlns:p=\"" + u + "\" xmlns:q=\"" + u + "\" q:a=\"2\" p:b=\"1\"></r>"},
      // Declared at two levels, and a prefix rebound below to an earlier URI.
      {"<r xmlns:p=\"u:z\" xmlns:a=\"u:zz\"><s xmlns:q=\"u:z\" xmlns:a=\"u:y\" q:b=\"1\" p:a=\"2\" a:c=\"3\"/>"
       "<t a:c=\"3\" p:c=\"4\"/></r>",
       "<r xmlns:a=\"u:zz\" xmlns:p=\"u:z\"><s xmlns:a=\"u:y\" xmlns:q=\"u:z\" a:c=\"3\" p:a=\"2\" q:b=\"1\"></s>"
       "<t p:c=\"4\" a:c=\"3\"></t></r>"},
      // Bytes compare unsigned: a URI with a non-ASCII byte after an ASCII one.
      {"<r xmlns:e=\"u:\xC3\xA9\" xmlns:z=\"u:z\" e:x=\"1\" z:x=\"2\"/>",
       "<r xmlns:e=\"u:\xC3\xA9\" xmlns:z=\"u:z\" z:x=\"2\" e:x=\"1\"></r>"},
      // More attributes on one tag, and the xml namespace among the others.
      {"<r xmlns:a=\"" + u + "b\" xmlns:b=\"" + u + "a\" xmlns:c=\"http://www.w3.org/XML/1998/namespacf\" a:x=\"1\" "
       "c:x=\"\" xml:lang=\"en\" b:x=\"2\"" + many + "/>",
       "<r xmlns:a=\"" + u + "b\" xmlns:b=\"" + u + "a\" xmlns:c=\"http://www.w3.org/XML/1998/namespacf\"" + many +
           " xml:lang=\"en\" c:x=\"\" b:x=\"2\" a:x=\"1\"></r>"},
  };
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(ours_c14n11(text), expected) << text;
    if (text.find('\xC3') == std::string::npos) {
      EXPECT_EQ(ours_c14n11(text), libxml2_c14n11(text)) << text;
    }
  }
}

TEST(CanonicalXml11, DropsDeclarationAndComments) {
  EXPECT_EQ(ours_c14n11("<?xml version='1.0' encoding='UTF-8'?>\n<!--x--><a b='1'><!--y-->t<c/></a>"),
            "<a b=\"1\">t<c></c></a>");
}

constexpr const char* kUbl =
    "xmlns=\"urn:oasis:names:specification:ubl:schema:xsd:Invoice-2\" "
    "xmlns:cac=\"urn:oasis:names:specification:ubl:schema:xsd:CommonAggregateComponents-2\" "
    "xmlns:cbc=\"urn:oasis:names:specification:ubl:schema:xsd:CommonBasicComponents-2\" "
    "xmlns:ext=\"urn:oasis:names:specification:ubl:schema:xsd:CommonExtensionComponents-2\"";

std::string invoice(const std::string& body) { return std::string("<Invoice ") + kUbl + ">" + body + "</Invoice>"; }

TEST(InvoiceDigest, RemovesOutermostSigningStructuresOnly) {
  const std::string profile = "<cbc:ProfileID>reporting:1.0</cbc:ProfileID>";
  const std::string expected = digest_input(invoice("\n  " + profile));
  // The structure vanishes; the whitespace before it stays.
  EXPECT_EQ(digest_input(invoice("\n  <ext:UBLExtensions><ext:UBLExtension/></ext:UBLExtensions>" + profile)),
            expected);
  EXPECT_EQ(digest_input(invoice("\n  <cac:Signature><cbc:ID>x</cbc:ID></cac:Signature>" + profile)), expected);
  // A cac:Signature inside ext:UBLExtensions goes with its container.
  EXPECT_EQ(digest_input(invoice("\n  <ext:UBLExtensions><cac:Signature/></ext:UBLExtensions>" + profile)), expected);
  // Another prefix bound to the extension namespace is still recognised.
  EXPECT_EQ(digest_input(invoice(
                "\n  <e:UBLExtensions xmlns:e=\"urn:oasis:names:specification:ubl:schema:xsd:CommonExtensionComponents-2\"/>" +
                profile)),
            expected);
  // The same local name in another namespace stays.
  const std::string kept = invoice("\n  <cac:UBLExtensions/>" + profile);
  EXPECT_NE(digest_input(kept).find("cac:UBLExtensions"), std::string::npos);
  // Structures found at any depth.
  EXPECT_EQ(digest_input(invoice("\n  <cac:X>" + std::string("<cac:Signature/>") + "</cac:X>")),
            digest_input(invoice("\n  <cac:X></cac:X>")));
}

TEST(InvoiceDigest, QrReferenceIsRecognisedByExactId) {
  auto reference = [](const std::string& ids) {
    return "<cac:AdditionalDocumentReference>" + ids + "</cac:AdditionalDocumentReference>";
  };
  auto kept = [&](const std::string& ids) {
    return digest_input(invoice(reference(ids))).find("AdditionalDocumentReference") != std::string::npos;
  };
  EXPECT_TRUE(kept("<cbc:ID>ICV</cbc:ID>"));
  EXPECT_TRUE(kept("<cbc:ID>PIH</cbc:ID>"));
  EXPECT_TRUE(kept("<cbc:ID>QR </cbc:ID>"));
  EXPECT_TRUE(kept("<ID>QR</ID>"));
  EXPECT_FALSE(kept("<cbc:ID>QR</cbc:ID>"));
  EXPECT_FALSE(kept("<cbc:ID>ICV</cbc:ID><cbc:ID>QR</cbc:ID>"));
  EXPECT_FALSE(kept("<cbc:ID>Q<!-- split -->R</cbc:ID>"));
}

TEST(InvoiceDigest, Failures) {
  // The document element itself is a signing structure: nothing is left to load.
  const std::string root_only =
      "<ext:UBLExtensions xmlns:ext=\"urn:oasis:names:specification:ubl:schema:xsd:CommonExtensionComponents-2\"/>";
  EXPECT_EQ(digest_error(root_only).rfind("invalid XML: ", 0), 0u);
  EXPECT_EQ(digest_error("<a>"), "invalid XML: unclosed element");
  EXPECT_EQ(digest_error("<!DOCTYPE a><a/>"), "unsupported XML: DTD declarations");
  EXPECT_EQ(digest_error("<a xmlns:p='relative'/>"), canonicalize::kRelativeNamespace);
  EXPECT_EQ(digest_error("<a xmlns='1urn:x'/>"), canonicalize::kRelativeNamespace);
  EXPECT_EQ(digest_error("<a xmlns='u_rn:x'/>"), canonicalize::kRelativeNamespace);
  EXPECT_EQ(digest_input("<a xmlns='urn:x'><b xmlns=''/></a>"), "<a xmlns=\"urn:x\"><b xmlns=\"\"></b></a>");
  // Only what is written is refused: a relative URI inside a signing structure goes with it.
  EXPECT_EQ(digest_error(invoice("<cac:X><cbc:ID xmlns:r='relative'/></cac:X>")), canonicalize::kRelativeNamespace);
  EXPECT_EQ(digest_input(invoice("<cac:X><ext:UBLExtensions><cbc:ID xmlns:r='relative'/></ext:UBLExtensions></cac:X>")),
            digest_input(invoice("<cac:X></cac:X>")));
  EXPECT_EQ(digest_input("<a xmlns:p='a+b-c.d:x'/>"), "<a xmlns:p=\"a+b-c.d:x\"></a>");
}

}  // namespace
}  // namespace zerqana::xml
