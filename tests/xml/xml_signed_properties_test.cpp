// Signed-properties canonical form: the rules of the library's own serialisation, its
// failure messages, and the authority's signed samples hashed the way the signer hashes.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "crypto/base64.h"
#include "crypto/sha256.h"
#include "invoice/xml/lexical.h"
#include "invoice/xml/nav.h"
#include "invoice/xml/signed_properties.h"
#include "support/xml_samples.h"

namespace zerqana::xml {
namespace {

using testing::read_file;
using testing::sample_files;

constexpr std::string_view kDsUri = "http://www.w3.org/2000/09/xmldsig#";
constexpr std::string_view kXadesUri = "http://uri.etsi.org/01903/v1.3.2#";

// The signed-properties digest: base64 of the lower-case hex SHA-256.
std::string properties_digest(std::string_view text) {
  const crypto::Sha256Digest digest = crypto::sha256(text);
  // The base64 covers the 64 hex characters of the 32-byte digest, not the raw bytes, so the
  // result is always 88 characters long.
  return crypto::base64_encode(crypto::to_hex(digest));
}

// Wraps `inner` so that it is a signature SignedProperties of a document, with the
// declarations that signed documents make on ancestors.
std::string signed_document(std::string_view inner, std::string_view extra_root_declarations = "") {
  // The default namespace goes on the root, so unprefixed elements inside SignedProperties inherit
  // it. Their canonical form must then write it on the first unprefixed element. The
  // SignedProperties element itself sits under the ds and xades declarations of its ancestors.
  std::string doc = "<Invoice xmlns=\"urn:oasis:names:specification:ubl:schema:xsd:Invoice-2\"";
  // The extra text is inserted inside the root start tag as written, so it must start with a
  // space, as in the " xmlns:p=\"urn:p\"" passed by the tree test.
  doc += extra_root_declarations;
  doc += "><ds:Signature xmlns:ds=\"";
  doc += kDsUri;
  doc += "\"><ds:Object><xades:QualifyingProperties xmlns:xades=\"";
  doc += kXadesUri;
  doc += "\">";
  doc += inner;
  doc += "</xades:QualifyingProperties></ds:Object></ds:Signature></Invoice>";
  return doc;
}

// Starts from the library's initial scope and then assigns each pair in order. A later pair with
// the same prefix replaces an earlier one, and an empty prefix sets the default namespace.
canonicalize::NamespaceMap scope(std::initializer_list<std::pair<const char*, const char*>> extra) {
  canonicalize::NamespaceMap map = canonicalize::initial_scope();
  for (const auto& [prefix, uri] : extra) map[prefix] = uri;
  return map;
}

// Folds success and failure into one string, so a single EXPECT_EQ checks either the canonical
// text or the exact error message.
std::string standalone_or_error(std::string_view fragment, const canonicalize::NamespaceMap& declared) {
  auto r = canonicalize::standalone(fragment, declared);
  return r ? *r : "error: " + r.error();
}

// One canonicalisation rule: `what` labels a failing check, `fragment` is the input and `expected`
// is its standalone canonical form.
struct RuleCase {
  const char* what;
  const char* fragment;
  const char* expected;
};
// The Rules test checks these cases against `expected` under a default of urn:d. The tree test
// reuses only the fragments, so each fragment must also be well formed and fully declared inside a
// signed document.
const RuleCase kRuleCases[] = {
      {"prefix declared on the first element that uses it, before its attributes",
       R"(<p:a x="1"><p:b/></p:a>)", R"(<p:a xmlns:p="urn:p" x="1"><p:b/></p:a>)"},
      {"start and end tag with nothing between and no own declarations: self-closed",
       R"(<p:a><p:b y="2"></p:b></p:a>)", R"(<p:a xmlns:p="urn:p"><p:b y="2"/></p:a>)"},
      {"start and end tag with nothing between: the prefix declared in front of the attributes, then self-closed",
       R"(<a><p:b y="2"></p:b></a>)", R"(<a xmlns="urn:d"><p:b xmlns:p="urn:p" y="2"/></a>)"},
      {"the prefix is declared again on each sibling once its declaration ended",
       R"(<a><p:b/><p:c>t</p:c></a>)", R"(<a xmlns="urn:d"><p:b xmlns:p="urn:p"/><p:c xmlns:p="urn:p">t</p:c></a>)"},
      {"an empty element declaring its own prefix keeps a separate end tag; its empty child is self-closed",
       R"(<q:a xmlns:q="urn:q"><q:b></q:b></q:a>)", R"(<q:a xmlns:q="urn:q"><q:b/></q:a>)"},
      {"own declaration on an element with start and end tag and nothing between",
       R"(<q:a xmlns:q="urn:q"></q:a>)", R"(<q:a xmlns:q="urn:q"></q:a>)"},
      {"own declaration on an empty-element tag",
       R"(<q:a xmlns:q="urn:q"/>)", R"(<q:a xmlns:q="urn:q"></q:a>)"},
      {"own declaration already rendered: nothing written, still the expanded form",
       R"(<p:a><p:b xmlns:p="urn:p"/></p:a>)", R"(<p:a xmlns:p="urn:p"><p:b></p:b></p:a>)"},
      {"inherited default namespace written once on the first unprefixed element; unused prefix never",
       R"(<a><b/></a>)", R"(<a xmlns="urn:d"><b/></a>)"},
      {"attributes keep their source order",
       R"(<a b="1" a="2"/>)", R"(<a xmlns="urn:d" b="1" a="2"/>)"},
      {"attribute namespace declared directly in front of its attribute",
       R"(<a x="1" p:y="2" z="3"/>)", R"(<a xmlns="urn:d" x="1" xmlns:p="urn:p" p:y="2" z="3"/>)"},
      {"xml prefix is never declared",
       R"(<a xml:lang="ar"/>)", R"(<a xmlns="urn:d" xml:lang="ar"/>)"},
      {"character reference for LF gives a real line feed; a raw line feed a space",
       "<a v=\"1&#10;2\" w=\"3\n4\"/>", "<a xmlns=\"urn:d\" v=\"1\n2\" w=\"3 4\"/>"},
      {"tab, CR LF and lone CR in attribute values become spaces",
       "<a v=\"1\t2\r\n3\r4\"/>", "<a xmlns=\"urn:d\" v=\"1 2 3 4\"/>"},
      {"escaping in attributes and text",
       R"(<a v="&lt;&amp;&gt;&quot;'">&lt;&amp;&gt;"'</a>)",
       R"(<a xmlns="urn:d" v="&lt;&amp;&gt;&quot;'">&lt;&amp;&gt;"'</a>)"},
      {"line ends in text normalised; a character reference for CR stays",
       "<a>1\r\n2\r3&#13;4</a>", "<a xmlns=\"urn:d\">1\n2\n3\r4</a>"},
      {"comment kept with line ends normalised",
       "<a><!-- x\r\ny --></a>", "<a xmlns=\"urn:d\"><!-- x\ny --></a>"},
      {"CDATA section kept as a section, its content unescaped",
       "<a><![CDATA[<&>\r\n]]></a>", "<a xmlns=\"urn:d\"><![CDATA[<&>\n]]></a>"},
      {"processing instruction kept as written",
       "<a><?pi   some data?></a>", "<a xmlns=\"urn:d\"><?pi   some data?></a>"},
      {"a comment between start and end tag keeps the end tag",
       "<a><b><!--c--></b></a>", "<a xmlns=\"urn:d\"><b><!--c--></b></a>"},
      {"undeclaring the default namespace",
       R"(<a><b xmlns=""><c/></b></a>)", R"(<a xmlns="urn:d"><b xmlns=""><c/></b></a>)"},
      {"a rendered prefix declared again with its URI, then used by elements and attributes below and beside",
       R"(<p:a><p:b xmlns:p="urn:p"><p:c p:x="1"/><p:c p:x="2"/></p:b><p:c p:y="3"/></p:a>)",
       R"(<p:a xmlns:p="urn:p"><p:b><p:c p:x="1"/><p:c p:x="2"/></p:b><p:c p:y="3"/></p:a>)"},
      {"a rendered URI declared under a second prefix",
       R"(<p:a><q:b xmlns:q="urn:p" q:x="1"><p:c q:y="2"/></q:b></p:a>)",
       R"(<p:a xmlns:p="urn:p"><q:b xmlns:q="urn:p" q:x="1"><p:c q:y="2"/></q:b></p:a>)"},
      {"a prefix bound to another URI and back to the rendered one",
       R"(<p:a><b xmlns:p="urn:q"><p:c xmlns:p="urn:p" p:x="1"/></b><p:d/></p:a>)",
       R"(<p:a xmlns:p="urn:p"><b xmlns="urn:d" xmlns:p="urn:q"><p:c xmlns:p="urn:p" p:x="1"></p:c></b><p:d/></p:a>)"},
};

TEST(SignedPropertiesForm, Rules) {
  // The "unused" prefix is in scope but used by no fragment, so its absence from every expected
  // output shows that only prefixes actually used are written.
  const auto declared = scope({{"", "urn:d"}, {"p", "urn:p"}, {"unused", "urn:u"}});
  for (const RuleCase& c : kRuleCases) {
    EXPECT_EQ(standalone_or_error(c.fragment, declared), c.expected) << c.what;
  }
}

TEST(SignedPropertiesForm, Failures) {
  struct Case {
    const char* fragment;
    std::string expected;
  };
  // The named constants are the library's own messages. The plain strings are the parser's texts
  // passed through. In the UTF-8 cases the index counts bytes: "<a>" is three bytes, so the lone
  // \xC3 starts at index 3. In the last case the two-byte é ends at index 5, where the truncated
  // three-byte sequence begins.
  const Case cases[] = {
      {"<u:a/>", std::string(canonicalize::kUndeclaredElementNamespace)},
      {"<a u:x=\"1\"/>", std::string(canonicalize::kUndeclaredAttributeNamespace)},
      {"<?xml version=\"1.0\"?><a/>", std::string(canonicalize::kUnexpectedDocumentEvent)},
      {"<!DOCTYPE a><a/>", std::string(canonicalize::kUnexpectedDocumentEvent)},
      {"<a>&unknown;</a>", "undefined entity"},
      {"<a>&#0;</a>", "reference to invalid character number"},
      {"<a></b>", "mismatched tag"},
      {"<a x=\"1\" x=\"2\"/>", "duplicate attribute"},
      {"<a x=1/>", "not well-formed (invalid token)"},
      {"<a>\xC3</a>", "invalid UTF-8 sequence from index 3"},
      {"<a>\xC3\xA9\xE2\x82</a>", "invalid UTF-8 sequence from index 5"},
  };
  // The initial scope binds only the empty prefix and xml, so any other prefix in these fragments
  // is undeclared.
  const auto declared = canonicalize::initial_scope();
  for (const Case& c : cases) {
    EXPECT_EQ(standalone_or_error(c.fragment, declared), "error: " + c.expected) << c.fragment;
  }
}

TEST(SignedPropertiesForm, OutputBound) {
  // A long inherited URI declared again on each of many siblings: small input, output past 64 MiB.
  const std::string uri(1 << 16, 'u');
  std::string fragment = "<a>";
  // Each self-closed sibling is outside the previous one's declaration, so each repeats xmlns:p
  // with the 65536-character URI. That gives 1100 × 65536 = 72,089,600 bytes, past the 67,108,864
  // of 64 MiB, from an input of about 6.6 KB.
  for (int i = 0; i < 1100; ++i) fragment += "<p:b/>";
  fragment += "</a>";
  auto declared = canonicalize::initial_scope();
  declared["p"] = uri;
  EXPECT_EQ(standalone_or_error(fragment, declared), "error: " + std::string(canonicalize::kOutputTooLong));
}

TEST(SignedPropertiesForm, MapsAndLineEnds) {
  canonicalize::NamespaceMap map = canonicalize::initial_scope();
  // The initial scope holds exactly the empty default (bound to "") and the fixed xml namespace.
  EXPECT_EQ(map.size(), 2u);
  EXPECT_EQ(map.at(""), "");
  EXPECT_EQ(map.at("xml"), "http://www.w3.org/XML/1998/namespace");
  const canonicalize::NamespaceMap before = map;
  canonicalize::UndoList undo;
  // Each `set` records the value it overwrites, including that "p" was absent. After two sets of
  // "p" and one of "", `restore` must remove "p" and return "" to its initial binding for the map
  // to equal `before`.
  canonicalize::set(map, undo, "p", "urn:1");
  canonicalize::set(map, undo, "p", "urn:2");
  canonicalize::set(map, undo, "", "urn:d");
  EXPECT_EQ(map.at("p"), "urn:2");
  canonicalize::restore(map, undo);
  EXPECT_EQ(map, before);

  // CR LF and a lone CR each become LF, and an existing LF stays. So "\n\r\r\n" becomes three line
  // feeds: LF, then the lone CR, then the CR LF pair.
  EXPECT_EQ(canonicalize::normalize_eols("a\r\nb\rc\n\r\r\nd"), "a\nb\nc\n\n\nd");
}

// The xades and ds prefixes are declared on ancestors outside SignedProperties. The preimage must
// write each one on its first use inside the subtree. The root's default namespace is left out
// because no element inside uses it unprefixed.
TEST(SignedPropertiesPreimage, FindsTheSignatureElementWithInheritedNamespaces) {
  const std::string inner =
      R"(<xades:SignedProperties Id="xadesSignedProperties"><ds:DigestMethod Algorithm="x"/></xades:SignedProperties>)";
  auto r = canonicalize::properties_preimage(signed_document(inner));
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(*r, "<xades:SignedProperties xmlns:xades=\"http://uri.etsi.org/01903/v1.3.2#\" "
                "Id=\"xadesSignedProperties\"><ds:DigestMethod xmlns:ds=\"http://www.w3.org/2000/09/xmldsig#\" "
                "Algorithm=\"x\"/></xades:SignedProperties>");
}

// A signed document's SignedProperties is written from the loaded tree; the tree keeps all
// the stream reports but CDATA boundaries, so the two must agree on every rule, the CDATA
// case included (that subtree is streamed).
TEST(SignedPropertiesPreimage, TreeAgreesWithTheStreamOnEveryRule) {
  // Mirrors what `signed_document` puts in scope around SignedProperties, plus the p prefix that
  // the tree test's document declares on its root.
  const auto declared = scope({{"", "urn:oasis:names:specification:ubl:schema:xsd:Invoice-2"},
                               {"ds", "http://www.w3.org/2000/09/xmldsig#"},
                               {"xades", "http://uri.etsi.org/01903/v1.3.2#"},
                               {"p", "urn:p"}});
  for (const RuleCase& c : kRuleCases) {
    const std::string inner = "<xades:SignedProperties Id=\"x\">" + std::string(c.fragment) + "</xades:SignedProperties>";
    const std::string streamed = standalone_or_error(inner, declared);
    // The streamed form is the reference, so a fragment that fails standalone would leave nothing
    // to compare against.
    ASSERT_EQ(streamed.find("error"), std::string::npos) << c.what << ": " << streamed;
    // `properties_preimage` finds SignedProperties in the loaded document. It must reproduce the
    // streamed text byte for byte.
    auto preimage = canonicalize::properties_preimage(signed_document(inner, " xmlns:p=\"urn:p\""));
    ASSERT_TRUE(preimage) << c.what << ": " << preimage.error();
    EXPECT_EQ(*preimage, streamed) << c.what;
  }
}

TEST(SignedPropertiesPreimage, Failures) {
  const std::string one = "<xades:SignedProperties/>";
  struct Case {
    std::string document;
    std::string expected;
  };
  // A SignedProperties one level too deep is not found at all, so the lookup follows the fixed
  // path rather than searching the whole tree.
  const Case cases[] = {
      {signed_document(""), std::string(canonicalize::kMissingSignedProperties)},
      {signed_document(one + one), std::string(canonicalize::kMultipleSignedProperties)},
      // One level deeper than ds:Signature/ds:Object/xades:QualifyingProperties.
      {signed_document("<xades:Extra>" + one + "</xades:Extra>"), std::string(canonicalize::kMissingSignedProperties)},
      {"<Invoice", "invalid XML: "},
  };
  for (const Case& c : cases) {
    auto r = canonicalize::properties_preimage(c.document);
    ASSERT_FALSE(r) << c.document;
    // Only the prefix is compared, because "invalid XML: " is followed by the parser's own detail.
    EXPECT_EQ(r.error().substr(0, c.expected.size()), c.expected) << c.document;
  }
}

// The signed samples: the canonical form of each sample's SignedProperties, hashed as the
// signer hashes, against the digest of the sample's reference to "#xadesSignedProperties".
TEST(SignedPropertiesPreimage, AuthoritySamples) {
  const auto files = sample_files();
  // Pins the sample count, so a missing or extra sample fails the test instead of silently
  // changing what is covered.
  ASSERT_EQ(files.size(), 25u);
  std::size_t matching = 0;
  std::vector<std::string> differing;
  for (const auto& path : files) {
    SCOPED_TRACE(path.filename().string());
    const std::string text = read_file(path);
    auto preimage = canonicalize::properties_preimage(text);
    ASSERT_TRUE(preimage) << preimage.error();

    // The document is parsed a second time, separately from `properties_preimage`. This copy is
    // only used to read the digest the sample itself records.
    auto doc = lexical::document_with_limits(text, XmlLimits::standard());
    ASSERT_TRUE(doc);
    const nav::Element root = nav::Element::invoice(*doc);
    // Of the SignedInfo references, only the one whose URI points at "#xadesSignedProperties"
    // carries the signed-properties digest.
    const nav::Element reference =
        nav::signature(root).child(ns::kDs, "SignedInfo").children(ns::kDs, "Reference").first_that(
            [](const nav::Element& r) { return r.attribute("URI") == "#xadesSignedProperties"; });
    const auto expected = nav::content(reference.child(ns::kDs, "DigestValue"));
    ASSERT_TRUE(expected);
    // The preimage is hashed exactly as the signer does, through `properties_digest`, and compared
    // with the recorded DigestValue text.
    if (properties_digest(*preimage) == *expected) {
      ++matching;
    } else {
      // Mismatches are collected rather than asserted, so one run names every differing sample.
      differing.push_back(path.filename().string());
    }
  }
  std::string list;
  for (const auto& name : differing) list += " " + name;
  EXPECT_EQ(matching, files.size()) << "differing:" << list;
}

}  // namespace
}  // namespace zerqana::xml
