// Tree navigation: matching by namespace and local name, the absent element, the
// signature paths and the document references.

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "invoice/xml/lexical.h"
#include "invoice/xml/nav.h"

namespace zerqana::xml {
namespace {

using nav::Element;
using nav::Nodes;

// Parses with the standard limits. On a parse error it records a non-fatal failure with the error
// text and returns a default Document, so the test keeps running and reports its own expectations.
Document load(const std::string& text) {
  auto doc = lexical::document_with_limits(text, XmlLimits::standard());
  EXPECT_TRUE(doc.ok()) << (doc.ok() ? "" : doc.error().to_string());
  return doc.ok() ? std::move(*doc) : Document();
}

// Binds every prefix the test bodies use (cac, cbc, ext, sig, sac, ds, xades). Placed on the root,
// these bindings let each fragment below use its prefixes without declaring them again.
const std::string kNs =
    " xmlns:cac='urn:oasis:names:specification:ubl:schema:xsd:CommonAggregateComponents-2'"
    " xmlns:cbc='urn:oasis:names:specification:ubl:schema:xsd:CommonBasicComponents-2'"
    " xmlns:ext='urn:oasis:names:specification:ubl:schema:xsd:CommonExtensionComponents-2'"
    " xmlns:sig='urn:oasis:names:specification:ubl:schema:xsd:CommonSignatureComponents-2'"
    " xmlns:sac='urn:oasis:names:specification:ubl:schema:xsd:SignatureAggregateComponents-2'"
    " xmlns:ds='http://www.w3.org/2000/09/xmldsig#' xmlns:xades='http://uri.etsi.org/01903/v1.3.2#'";

// Puts the body under an Invoice root in the default invoice namespace, so any unprefixed element
// in the body is in that namespace too.
std::string invoice(const std::string& body) {
  return "<Invoice xmlns='urn:oasis:names:specification:ubl:schema:xsd:Invoice-2'" + kNs + ">" + body + "</Invoice>";
}

// Builds one extension holding a signature whose Id is the given id and a SignedProperties Id of
// "sp-" plus id. For id "two" the Ids are "two" and "sp-two", which shows which extension
// navigation picked.
std::string extension(const std::string& uri, const std::string& id) {
  return "<ext:UBLExtension><ext:ExtensionURI>" + uri +
         "</ext:ExtensionURI><ext:ExtensionContent><sig:UBLDocumentSignatures><sac:SignatureInformation>"
         "<ds:Signature Id='" + id + "'><ds:Object><xades:QualifyingProperties><xades:SignedProperties Id='sp-" +
         id + "'/></xades:QualifyingProperties></ds:Object></ds:Signature>"
         "</sac:SignatureInformation></sig:UBLDocumentSignatures></ext:ExtensionContent></ext:UBLExtension>";
}

// The root is recognised by its namespace URI and local name, not by prefix. A default namespace
// and an inv prefix both pass. A different local name, no namespace or another URI each fail.
TEST(Navigation, InvoiceRoot) {
  const char* kInvoiceNs = "urn:oasis:names:specification:ubl:schema:xsd:Invoice-2";
  EXPECT_TRUE(Element::invoice(load(std::string("<Invoice xmlns='") + kInvoiceNs + "'/>")));
  EXPECT_TRUE(Element::invoice(load(std::string("<inv:Invoice xmlns:inv='") + kInvoiceNs + "'/>")));
  EXPECT_FALSE(Element::invoice(load(std::string("<CreditNote xmlns='") + kInvoiceNs + "'/>")));
  EXPECT_FALSE(Element::invoice(load("<Invoice/>")));
  EXPECT_FALSE(Element::invoice(load("<Invoice xmlns='urn:other'/>")));
}

// A default Element is absent. Every accessor and free function gives empty, false or nullopt for
// it, so chained lookups need no check at each step.
TEST(Navigation, AbsentElementPropagates) {
  const Element absent;
  EXPECT_FALSE(absent.child(ns::kCbc, "ID"));
  EXPECT_EQ(absent.children(ns::kCbc, "ID").count(), 0u);
  EXPECT_FALSE(absent.attribute("Id").has_value());
  EXPECT_FALSE(nav::content(absent).has_value());
  EXPECT_FALSE(nav::signature(absent));
  EXPECT_FALSE(nav::document_reference(absent, "QR"));
  EXPECT_TRUE(nav::collect_elements(absent, ns::kCbc, "ID").empty());
  EXPECT_FALSE(nav::is(absent, ns::kCbc, "ID"));
}

TEST(Navigation, ChildrenMatchNamespaceAndLocalName) {
  // There are four ID elements. The unprefixed one is in the invoice default namespace and cac:ID
  // is in another, so neither matches cbc. The c:ID matches because its prefix binds the same URI
  // as cbc.
  const Document doc = load(invoice(
      "<ID>no namespace</ID><cac:ID>other namespace</cac:ID><cbc:ID a='1' x:a='2' xmlns:x='urn:x'>first</cbc:ID>"
      "<c:ID xmlns:c='urn:oasis:names:specification:ubl:schema:xsd:CommonBasicComponents-2'>second</c:ID>"));
  const Element root = Element::invoice(doc);
  ASSERT_TRUE(root);
  // child gives the first match in document order, which is the third ID here.
  const Element first = root.child(ns::kCbc, "ID");
  EXPECT_EQ(nav::content(first), "first");
  EXPECT_EQ(first.attribute("a"), "1");  // first in source order, whatever its namespace
  // x is a namespace prefix, not an attribute name, so this lookup finds nothing.
  EXPECT_FALSE(first.attribute("x").has_value());
  EXPECT_FALSE(first.attribute("xmlns").has_value());  // declarations are not attributes
  std::vector<std::string> texts;
  // children yields every match in order, including the c-prefixed one, so the texts are "first"
  // then "second".
  for (Element e : root.children(ns::kCbc, "ID")) texts.push_back(*nav::content(e));
  EXPECT_EQ(texts, (std::vector<std::string>{"first", "second"}));
  // Both predicates pick the same element (the second has no unprefixed a), and the two results
  // compare equal as the same node.
  EXPECT_EQ(root.children(ns::kCbc, "ID").first_that([](const Element& e) { return nav::content(e) == "second"; }),
            root.children(ns::kCbc, "ID").first_that([](const Element& e) { return !e.attribute("a"); }));
  EXPECT_TRUE(nav::is(first, ns::kCbc, "ID"));
  EXPECT_FALSE(nav::is(first, ns::kCac, "ID"));
}

TEST(Navigation, ContentJoinsTextAtAnyDepth) {
  // Comments and processing instructions add no text. CDATA is taken literally, entity and
  // character references are decoded, and whitespace between children is kept.
  const Document doc = load(invoice(
      "<cbc:ID>Q<!-- c -->R</cbc:ID><cac:A>\n  <cbc:B>x<![CDATA[&y]]></cbc:B>\n  <?pi z?><cbc:C>&amp;&#x41;</cbc:C>\n</cac:A>"
      "<cbc:E/>"));
  const Element root = Element::invoice(doc);
  EXPECT_EQ(nav::content(root.child(ns::kCbc, "ID")), "QR");
  // Text from A's own whitespace and from its descendants B and C is joined in order: "\n  " +
  // "x&y" + "\n  " + "&A" + "\n".
  EXPECT_EQ(nav::content(root.child(ns::kCac, "A")), "\n  x&y\n  &A\n");
  // A present element with no text gives an empty string, where an absent one gives nullopt.
  EXPECT_EQ(nav::content(root.child(ns::kCbc, "E")), "");

  // The view form gives the same text; one text node is read in place, several are joined.
  for (const Element e : {root.child(ns::kCbc, "ID"), root.child(ns::kCac, "A"), root.child(ns::kCbc, "E"),
                          root.child(ns::kCac, "A").child(ns::kCbc, "C"), Element()}) {
    // Each element gets a fresh scratch buffer, because content_view may write joined text into
    // it.
    std::string scratch;
    EXPECT_EQ(nav::content_view(e, scratch), nav::content(e).value_or(""));
  }
  std::string scratch;
  // C's decoded references come back as a single text node. The view points into it, so the
  // scratch buffer stays empty.
  EXPECT_EQ(nav::content_view(root.child(ns::kCac, "A").child(ns::kCbc, "C"), scratch), "&A");
  EXPECT_TRUE(scratch.empty());
}

// The signature is taken from the extension whose ExtensionURI equals the enveloped XAdES URI. The
// first extension has another URI and is skipped.
TEST(Navigation, EnvelopedSignature) {
  const std::string xades = std::string(nav::kEnvelopedXadesUri);
  const Document second = load(invoice("<ext:UBLExtensions>" + extension("urn:other", "one") +
                                       extension(xades, "two") + "</ext:UBLExtensions>"));
  const Element root = Element::invoice(second);
  EXPECT_EQ(nav::signature(root).attribute("Id"), "two");
  EXPECT_EQ(nav::signed_properties(root).attribute("Id"), "sp-two");

  // A trailing newline makes the URI differ. The comparison does no trimming, so neither the
  // signature nor the signed properties are found.
  const Document trailing = load(invoice("<ext:UBLExtensions>" + extension(xades + "\n", "one") + "</ext:UBLExtensions>"));
  EXPECT_FALSE(nav::signature(Element::invoice(trailing)));
  EXPECT_FALSE(nav::signed_properties(Element::invoice(trailing)));

  // An extension with no URI child is passed over, and the search goes on to the next one.
  const Document no_uri = load(invoice("<ext:UBLExtensions><ext:UBLExtension/>" + extension(xades, "ok") +
                                       "</ext:UBLExtensions>"));
  EXPECT_EQ(nav::signature(Element::invoice(no_uri)).attribute("Id"), "ok");
}

// The first AdditionalDocumentReference with any cbc:ID whose text equals the key exactly wins.
TEST(Navigation, DocumentReference) {
  const Document doc = load(invoice(
      "<cac:AdditionalDocumentReference n='1'><cbc:ID> QR</cbc:ID></cac:AdditionalDocumentReference>"
      "<cac:AdditionalDocumentReference n='2'><cbc:ID>ICV</cbc:ID><cbc:ID>QR</cbc:ID></cac:AdditionalDocumentReference>"
      "<cac:AdditionalDocumentReference n='3'><cbc:ID>QR</cbc:ID></cac:AdditionalDocumentReference>"));
  const Element root = Element::invoice(doc);
  // " QR" in n=1 does not equal "QR", so n=2 matches through its second ID before n=3 is reached.
  EXPECT_EQ(nav::document_reference(root, "QR").attribute("n"), "2");
  EXPECT_EQ(nav::document_reference(root, "ICV").attribute("n"), "2");
  EXPECT_EQ(nav::document_reference(root, " QR").attribute("n"), "1");
  EXPECT_FALSE(nav::document_reference(root, "PIH"));
}

TEST(Navigation, NodeLists) {
  const Document doc = load(invoice(
      "<cac:L><cbc:V>1</cbc:V><cbc:V>2</cbc:V></cac:L><cac:L><cbc:V>3</cbc:V></cac:L><cac:L/>"));
  const Element root = Element::invoice(doc);
  // All three L elements are collected, including the empty one.
  const Nodes lines = nav::collect_elements(root, ns::kCac, "L");
  ASSERT_EQ(lines.size(), 3u);
  // children over a list joins the matches of each member in list order: 1 and 2 from the first L,
  // then 3.
  const Nodes values = lines.children(ns::kCbc, "V");
  ASSERT_EQ(values.size(), 3u);
  EXPECT_EQ(nav::content(values[2]), "3");
  // at returns a one-element list for an index in range and an empty list past the end (index 3 of
  // 3).
  EXPECT_EQ(nav::content(Nodes(values).at(1)[0]), "2");
  EXPECT_TRUE(Nodes(values).at(3).empty());
  // filter keeps the elements the predicate accepts, in order, leaving "1" and "3".
  const Nodes odd = Nodes(values).filter([](const Element& e) { return nav::content(e) != "2"; });
  ASSERT_EQ(odd.size(), 2u);
  EXPECT_EQ(nav::content(odd[1]), "3");
  EXPECT_TRUE(Nodes().children(ns::kCbc, "V").empty());
  EXPECT_EQ(Nodes(root).size(), 1u);
  // An absent element is not stored, so the list stays empty.
  EXPECT_TRUE(Nodes(Element()).empty());

  // A list longer than the few it holds in place keeps every element, in order, when copied.
  const Document many = load(invoice("<cbc:V>0</cbc:V><cbc:V>1</cbc:V><cbc:V>2</cbc:V><cbc:V>3</cbc:V>"
                                     "<cbc:V>4</cbc:V><cbc:V>5</cbc:V>"));
  // Copying a list of six elements must keep all six in order.
  const Nodes six = Nodes(Nodes(Element::invoice(many)).children(ns::kCbc, "V"));
  ASSERT_EQ(six.size(), 6u);
  for (std::size_t i = 0; i < six.size(); ++i) EXPECT_EQ(nav::content(six[i]), std::to_string(i));
  EXPECT_EQ(nav::content(Nodes(six).at(5)[0]), "5");
  EXPECT_EQ(Nodes(six).filter([](const Element& e) { return nav::content(e) != "0"; }).size(), 5u);
  // Moved from, long or short, a list is empty and takes new elements.
  for (const Nodes& original : {six, values}) {
    Nodes from = original;
    Nodes to = std::move(from);
    EXPECT_TRUE(from.empty());  // NOLINT(bugprone-use-after-move): a moved-from list is empty
    // A moved-from list still accepts push_back.
    from.push_back(root);
    ASSERT_EQ(from.size(), 1u);
    EXPECT_EQ(from[0], root);
    // Move assignment hands back the original elements and leaves the source empty.
    from = std::move(to);
    EXPECT_TRUE(to.empty());  // NOLINT(bugprone-use-after-move)
    ASSERT_EQ(from.size(), original.size());
    for (std::size_t i = 0; i < from.size(); ++i) EXPECT_EQ(from[i], original[i]);
  }
  // Several names in one walk give what one walk per name gives, over every parent in turn.
  const std::array<nav::Name, 4> names = {{{ns::kCbc, "V"}, {ns::kCac, "V"}, {ns::kCbc, "W"}, {ns::kCac, "L"}}};
  const Document mixed = load(invoice("<cac:L><cbc:V>1</cbc:V><cbc:W>a</cbc:W><cac:V>x</cac:V><cbc:V>2</cbc:V></cac:L>"
                                      "<cac:L><cbc:V>3</cbc:V><V>no namespace</V></cac:L>"));
  const Nodes parents = nav::collect_elements(Element::invoice(mixed), ns::kCac, "L");
  // Gives one list per name, in the order of names. Each must equal a separate children walk over
  // every parent.
  const std::array<Nodes, 4> found = nav::children_named(parents, names);
  for (std::size_t n = 0; n < names.size(); ++n) {
    const Nodes expected = parents.children(names[n].namespace_uri, names[n].local_name);
    ASSERT_EQ(found[n].size(), expected.size()) << n;
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(found[n][i], expected[i]);
  }
  // Matches for cbc:V are 1 and 2 from the first L and 3 from the second. The unprefixed V is in
  // the invoice namespace and does not match.
  EXPECT_EQ(found[0].size(), 3u);
  EXPECT_EQ(nav::content(found[0][2]), "3");
  EXPECT_TRUE(found[3].empty());
}

}  // namespace
}  // namespace zerqana::xml
