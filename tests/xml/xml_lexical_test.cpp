// Bounded XML loader: the messages it writes itself, its four bounds at and past their
// edges, refused DTDs, and the shape of the tree (byte ranges, names, resolved text).

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "invoice/xml/lexical.h"
#include "kept_memory.h"
#include "support/xml_samples.h"

namespace zerqana::xml {
namespace {

using Kind = XmlError::Kind;

Result<Document, XmlError> load(std::string_view text, const XmlLimits& limits = XmlLimits::standard()) {
  return lexical::document_with_limits(text, limits);
}

std::string repeat(std::string_view unit, std::size_t n) {
  std::string out;
  out.reserve(unit.size() * n);
  for (std::size_t i = 0; i < n; ++i) out += unit;
  return out;
}

using testing::read_file;
using testing::sample_files;

struct RefusalCase {
  const char* name;
  std::string text;
  Kind kind;
  const char* message;  // nullptr: any message (one from Expat)
};

TEST(XmlLoader, RefusesWithItsOwnMessages) {
  const std::vector<RefusalCase> cases = {
      {"unclosed", "<a><b></b>", Kind::InvalidXml, "unclosed element"},
      {"closing after root", "<a/></a>", Kind::InvalidXml, "unexpected closing tag"},
      {"closing first", "</a>", Kind::InvalidXml, "unexpected closing tag"},
      {"element prefix", "<p:a/>", Kind::InvalidXml, "undeclared element prefix"},
      {"element prefix out of scope", "<a><b xmlns:p='u:p'/><p:c/></a>", Kind::InvalidXml, "undeclared element prefix"},
      {"attribute prefix", "<a p:x='1'/>", Kind::InvalidXml, "undeclared attribute prefix"},
      {"expanded duplicate", "<a xmlns:p='u:1' xmlns:q='u:1' p:x='1' q:x='2'/>", Kind::InvalidXml,
       "duplicate expanded attribute name"},
      {"duplicate before unbound prefix", "<a xmlns:p='u:1' xmlns:q='u:1' p:x='1' q:x='2' z:y='3'/>",
       Kind::InvalidXml, "duplicate expanded attribute name"},
      {"unbound prefix before duplicate", "<a xmlns:p='u:1' xmlns:q='u:1' z:y='3' p:x='1' q:x='2'/>",
       Kind::InvalidXml, "undeclared attribute prefix"},
      // Many attributes on one tag: the repeated name is found however far apart the two are.
      {"expanded duplicate among many", "<a xmlns:p='u:1' xmlns:q='u:1' p:x='1' b='' c='' d='' e='' f='' g='' h='' i='' q:x='2'/>",
       Kind::InvalidXml, "duplicate expanded attribute name"},
      {"expanded duplicate at both ends of eight", "<a xmlns:p='u:1' xmlns:q='u:1' p:x='1' b='' c='' d='' e='' f='' g='' q:x='2'/>",
       Kind::InvalidXml, "duplicate expanded attribute name"},
      {"unbound prefix after many", "<a b='' c='' d='' e='' f='' g='' h='' i='' j='' z:y='3'/>", Kind::InvalidXml,
       "undeclared attribute prefix"},
      {"doctype", "<!DOCTYPE a><a/>", Kind::UnsupportedXml, "DTD declarations"},
      {"doctype empty subset", "<?xml version='1.0'?>\n<!DOCTYPE a []>\n<a/>", Kind::UnsupportedXml,
       "DTD declarations"},
      {"doctype after root", "<a/>\n<!DOCTYPE a>", Kind::UnsupportedXml, "DTD declarations"},
      {"doctype in content", "<a><!DOCTYPE a></a>", Kind::UnsupportedXml, "DTD declarations"},
      {"doctype after text, a comment, CDATA, a processing instruction and a quoted \">\"",
       "<a b='>'>t<!-- < --><![CDATA[<]]><?p <>?><!DOCTYPE a></a>", Kind::UnsupportedXml, "DTD declarations"},
      // A "<" where no markup can open is Expat's fault, whatever follows it.
      {"doctype text in an attribute value", "<r a=\"<!DOCTYPE x>\"/>", Kind::InvalidXml,
       "not well-formed (invalid token) at line 1, column 7"},
      {"doctype text in a nested attribute value", "<r><s a=\"x<!DOCTYPE\"/></r>", Kind::InvalidXml,
       "not well-formed (invalid token) at line 1, column 11"},
      {"doctype text in a broken comment", "<r><!--x--<!DOCTYPE--></r>", Kind::InvalidXml, nullptr},
      {"end tag text in an attribute value", "<r a=\"</r>\"/>", Kind::InvalidXml,
       "not well-formed (invalid token) at line 1, column 7"},
      {"external entity", "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><r>&x;</r>",
       Kind::UnsupportedXml, "DTD declarations"},
      {"entity expansion", "<!DOCTYPE r [<!ENTITY a \"aaaa\"><!ENTITY b \"&a;&a;&a;&a;\">]><r>&b;</r>",
       Kind::UnsupportedXml, "DTD declarations"},
      {"version 1.1", "<?xml version='1.1'?><a/>", Kind::UnsupportedXml, "XML version other than 1.0"},
      {"latin-1", "<?xml version='1.0' encoding='ISO-8859-1'?><a/>", Kind::UnsupportedXml, "input must declare UTF-8"},
      {"utf8 without hyphen", "<?xml version='1.0' encoding='UTF8'?><a/>", Kind::UnsupportedXml,
       "input must declare UTF-8"},
      {"standalone before encoding", "<?xml version='1.0' standalone='yes' encoding='UTF-8'?><a/>", Kind::InvalidXml,
       "XML declaration attributes are out of order"},
      {"repeated version", "<?xml version='1.0' version='1.0'?><a/>", Kind::InvalidXml,
       "XML declaration attributes are out of order"},
      {"standalone upper case", "<?xml version='1.0' standalone='YES'?><a/>", Kind::InvalidXml,
       "invalid XML declaration attribute"},
      {"unknown pseudo-attribute", "<?xml version='1.0' foo='bar'?><a/>", Kind::InvalidXml,
       "invalid XML declaration attribute"},
      {"no version", "<?xml encoding='UTF-8'?><a/>", Kind::InvalidXml,
       "ill-formed document: an XML declaration does not contain `version` attribute"},
      {"xml prefix rebound", "<a xmlns:xml='u:other'/>", Kind::InvalidXml, nullptr},
      {"xmlns prefix declared", "<a xmlns:xmlns='u:other'/>", Kind::InvalidXml, nullptr},
      {"prefix undeclared", "<a xmlns:p=''/>", Kind::InvalidXml, nullptr},
      {"two colons", "<a:b:c xmlns:a='u:a'/>", Kind::InvalidXml, nullptr},
      {"empty element prefix", "<:a/>", Kind::InvalidXml, "invalid qualified element name `:a`"},
      {"empty element local part", "<a: xmlns:a='u:a'/>", Kind::InvalidXml, "invalid qualified element name `a:`"},
      {"attribute with two colons", "<a xmlns:p='u:p' p:b:c='1'/>", Kind::InvalidXml,
       "invalid qualified attribute name `p:b:c`"},
      {"empty attribute prefix", "<a :b='1'/>", Kind::InvalidXml, "invalid qualified attribute name `:b`"},
      // A name may hold "-", ".", digits, U+00B7 and U+0300..U+036F but not open with them;
      // after a colon a new name opens.
      {"attribute local part opening with a hyphen", "<a xmlns:p='u:p' p:-b='1'/>", Kind::InvalidXml,
       "invalid qualified attribute name `p:-b`"},
      {"element local part opening with a digit", "<p:1 xmlns:p='u:p'/>", Kind::InvalidXml,
       "invalid qualified element name `p:1`"},
      {"local part opening with a dot", "<p:.a xmlns:p='u:p'/>", Kind::InvalidXml, nullptr},
      {"local part opening with U+00B7", "<p:\xC2\xB7x xmlns:p='u:p'/>", Kind::InvalidXml, nullptr},
      {"local part opening with U+0301", "<p:\xCC\x81x xmlns:p='u:p'/>", Kind::InvalidXml, nullptr},
      {"local part opening with U+036F", "<p:\xCD\xAFx xmlns:p='u:p'/>", Kind::InvalidXml, nullptr},
      {"declared prefix opening with a dot", "<a xmlns:.p='u:p'/>", Kind::InvalidXml,
       "invalid namespace declaration `xmlns:.p`"},
      {"processing instruction target with a colon", "<a><?p:i data?></a>", Kind::InvalidXml,
       "invalid processing instruction target `p:i`"},
      {"processing instruction target with a colon before the root", "<?xm: ?><a/>", Kind::InvalidXml,
       "invalid processing instruction target `xm:`"},
      {"comment with double hyphen", "<a><!-- x -- y --></a>", Kind::InvalidXml, nullptr},
      {"mismatched end tag", "<a></b>", Kind::InvalidXml, nullptr},
      {"unknown entity", "<a>&nbsp;</a>", Kind::InvalidXml, nullptr},
      {"empty text", "", Kind::InvalidXml, nullptr},
      {"only a comment", "<!-- nothing -->", Kind::InvalidXml, nullptr},
      {"two roots", "<a/><b/>", Kind::InvalidXml, nullptr},
      {"text after root", "<a/>text", Kind::InvalidXml, nullptr},
      {"declaration not first", " <?xml version='1.0'?><a/>", Kind::InvalidXml, nullptr},
      {"invalid UTF-8", "<a>\xC3\x28</a>", Kind::InvalidXml, nullptr},
      // Texts Expat would take for UTF-16 from their first two bytes, which as UTF-8 hold a
      // NUL or a byte UTF-8 never has; "<\0r\0/\0>\0" would otherwise load as <r/>.
      {"UTF-16LE shape", std::string("<\0r\0/\0>\0", 8), Kind::InvalidXml,
       "not well-formed (invalid token) at line 1, column 2"},
      {"UTF-16BE shape", std::string("\0<\0r\0/\0>", 8), Kind::InvalidXml,
       "not well-formed (invalid token) at line 1, column 1"},
      {"UTF-16LE shape growing past the text", std::string("<\0<a:e>\0/></r>", 15), Kind::InvalidXml,
       "not well-formed (invalid token) at line 1, column 2"},
      {"UTF-16 byte order mark", std::string("\xFF\xFE<\0r\0/\0>\0", 10), Kind::InvalidXml,
       "not well-formed (invalid token) at line 1, column 1"},
      {"UTF-16BE byte order mark", std::string("\xFE\xFF\0<\0r\0/\0>", 10), Kind::InvalidXml,
       "not well-formed (invalid token) at line 1, column 1"},
      {"NUL after the opening bytes", std::string("<r>\0</r>", 8), Kind::InvalidXml,
       "not well-formed (invalid token) at line 1, column 4"},
  };
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto result = load(c.text);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().kind(), c.kind) << result.error().to_string();
    if (c.message != nullptr) {
      EXPECT_EQ(result.error().message(), c.message);
    }
    EXPECT_FALSE(result.error().message().empty());
  }
}

TEST(XmlLoader, AcceptsWhatTheRefusalsBorderOn) {
  const std::vector<std::string> accepted = {
      "<a/>",
      "<?xml version='1.0'?><a/>",
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><a/>",
      "<?xml version='1.0' encoding='utf-8' standalone='no'?><a/>",
      "\xEF\xBB\xBF<?xml version='1.0'?><a/>",
      "<?xml-stylesheet href='s.xsl'?><a/>",
      "<a x='1' xmlns:p='u:1' p:x='2'/>",
      "<p:a xmlns:p='u:p'><p:b/></p:a>",
      "<a xmlns='u:d'><b xmlns=''/></a>",
      "<a xml:lang='en' xmlns:xml='http://www.w3.org/XML/1998/namespace'/>",
      "<a xmlns:p='u:1' xmlns:q='u:2' p:x='1' b='' c='' d='' e='' f='' g='' h='' i='' q:x='2' x=''/>",
      "<a>&amp;&#x41;&#66;</a>",
      // Characters that may not open a name stand inside a prefix or a local part.
      "<a-1.b:c xmlns:a-1.b='u:a' a-1.b:d\xC2\xB7\xCC\x81-2='1'/>",
      "<p:_a xmlns:p='u:p' p:\xC3\xA9\xC2\xB7='1'/>",
      "<p:\xCE\x86 xmlns:p='u:p'/>",
      "<!-- before --><?pi data?><a/><!-- after -->",
  };
  for (const std::string& text : accepted) {
    auto result = load(text);
    EXPECT_TRUE(result.ok()) << text << ": " << (result.ok() ? "" : result.error().to_string());
  }
}

// A namespace is told apart by its URI's text alone: the same text under two prefixes, or
// declared again lower down, is one namespace; texts that share all but their last byte, or
// of which one opens the other, are two. Each tag is loaded with a few attributes and with
// more than are compared pair by pair.
TEST(XmlLoader, AttributeNamespacesAreTheirUrisText) {
  const std::string u = "urn:" + std::string(300, 'u');
  const std::string padding = " b='' c='' d='' e='' f='' g='' h='' i='' j=''";
  struct Case {
    const char* name;
    std::string tag;            // the attributes of the inner element, ahead of the padding
    std::string declarations;  // on the outer element
    const char* message;       // nullptr: loads
  };
  const std::vector<Case> cases = {
      {"one URI, two prefixes", "xmlns:p='" + u + "' xmlns:q='" + u + "' p:x='1' q:x='2'", "",
       "duplicate expanded attribute name"},
      {"one URI, declared above and here", "xmlns:q='" + u + "' p:x='1' q:x='2'", "xmlns:p='" + u + "'",
       "duplicate expanded attribute name"},
      {"one URI, the same prefix declared again", "xmlns:p='" + u + "' xmlns:q='" + u + "' q:x='1' p:x='2'",
       "xmlns:p='" + u + "'", "duplicate expanded attribute name"},
      {"one URI, both above", "p:x='1' q:x='2'", "xmlns:p='" + u + "' xmlns:q='" + u + "'",
       "duplicate expanded attribute name"},
      {"the prefix rebound to another URI, same text as the other", "xmlns:p='" + u + "' p:x='1' q:x='2'",
       "xmlns:p='" + u + "x' xmlns:q='" + u + "'", "duplicate expanded attribute name"},
      {"the xml URI under its own prefix declared", "xml:lang='en' xmlns:xml='http://www.w3.org/XML/1998/namespace' z=''",
       "", nullptr},
      {"URIs differing in the last byte", "xmlns:p='" + u + "a' xmlns:q='" + u + "b' p:x='1' q:x='2'", "", nullptr},
      {"one URI opening the other", "xmlns:p='" + u + "' xmlns:q='" + u + "u' p:x='1' q:x='2'", "", nullptr},
      {"the prefix rebound to another URI", "xmlns:p='" + u + "x' p:x='1' q:x='2'",
       "xmlns:p='" + u + "' xmlns:q='" + u + "'", nullptr},
      {"one URI, two local names", "xmlns:p='" + u + "' xmlns:q='" + u + "' p:x='1' q:y='2'", "", nullptr},
      {"no namespace beside the default namespace's URI", "xmlns='" + u + "' xmlns:p='" + u + "' x='1' p:x='2'", "",
       nullptr},
  };
  for (const Case& c : cases) {
    for (const std::string& more : {std::string(), padding}) {
      SCOPED_TRACE(std::string(c.name) + (more.empty() ? "" : ", many attributes"));
      const std::string text = "<a " + c.declarations + "><e " + c.tag + more + "/></a>";
      auto result = load(text);
      if (c.message == nullptr) {
        EXPECT_TRUE(result.ok()) << (result.ok() ? "" : result.error().to_string());
      } else {
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error().kind(), Kind::InvalidXml);
        EXPECT_EQ(result.error().message(), c.message);
      }
    }
  }
}

// Each attribute's namespace rank orders it among every attribute of the tree as its URI's
// text does, and is equal exactly where the texts are.
TEST(XmlLoaderTree, NamespaceRanksFollowTheUrisText) {
  const std::string u = "urn:" + std::string(100, 'u');
  std::vector<std::string> texts = {
      "<a xmlns:p='" + u + "b' xmlns:q='" + u + "a' xmlns:r='" + u + "' xmlns:s='u:\xC3\xA9' xmlns:t='u:z' p:x='' "
      "q:x='' r:x='' s:x='' t:x='' x='' xml:lang=''><b xmlns:q='" + u + "b' xmlns:r='" + u + "c' q:y='' r:y='' y=''/>"
      "<c xmlns:p='" + u + "a' p:z='' xml:space='preserve'/></a>",
  };
  for (const auto& path : sample_files()) texts.push_back(read_file(path));
  for (const std::string& text : texts) {
    auto doc = load(text);
    ASSERT_TRUE(doc.ok()) << doc.error().to_string();
    std::vector<AttributeView> all;
    for (NodeId id = 0; id < doc->node_count(); ++id) {
      if (!doc->is_element(id)) continue;
      for (std::size_t i = 0; i < doc->attribute_count(id); ++i) all.push_back(doc->attribute(id, i));
    }
    ASSERT_FALSE(all.empty());
    for (const AttributeView& a : all) {
      EXPECT_EQ(a.namespace_rank == 0, a.namespace_uri.empty()) << a.qualified_name;
      for (const AttributeView& b : all) {
        EXPECT_EQ(a.namespace_rank < b.namespace_rank, a.namespace_uri < b.namespace_uri)
            << a.qualified_name << " " << b.qualified_name;
        EXPECT_EQ(a.namespace_rank == b.namespace_rank, a.namespace_uri == b.namespace_uri)
            << a.qualified_name << " " << b.qualified_name;
      }
    }
  }
}

TEST(XmlLoader, ErrorTextForms) {
  auto result = load("<a>");
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().to_string(), "invalid XML: unclosed element");
  EXPECT_EQ(result.error().debug_string(), "InvalidXml(\"unclosed element\")");
  EXPECT_EQ(XmlError::limit(kLimitDepth).to_string(), "XML capacity exceeded: XML depth");
  EXPECT_EQ(XmlError::unsupported_xml("DTD declarations").to_string(), "unsupported XML: DTD declarations");
  EXPECT_EQ(XmlError::invalid_xml("a\"b\\c\nd\re\tf").debug_string(), "InvalidXml(\"a\\\"b\\\\c\\nd\\re\\tf\")");
  EXPECT_EQ(XmlError::invalid_xml(std::string("x\0y\x01\xC3\xA9", 6)).debug_string(),
            "InvalidXml(\"x\\0y\\u{1}\xC3\xA9\")");
  EXPECT_EQ(XmlError::limit(kLimitDomNodes).debug_string(), "Limit(\"XML DOM nodes\")");
}

void expect_limit(const Result<Document, XmlError>& result, const char* name) {
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().kind(), Kind::Limit);
  EXPECT_EQ(result.error().message(), name);
}

TEST(XmlLoaderLimits, InputBytes) {
  std::string text = "<a/>";
  text.append(kMaxDocumentBytes - text.size(), ' ');
  ASSERT_EQ(text.size(), 8'388'608u);
  EXPECT_TRUE(load(text).ok());
  text += ' ';
  expect_limit(load(text), kLimitInputBytes);
}

TEST(XmlLoaderLimits, Elements) {
  const std::string exact = "<r>" + repeat("<e/>", 99'999) + "</r>";
  EXPECT_TRUE(load(exact).ok());
  expect_limit(load("<r>" + repeat("<e/>", 100'000) + "</r>"), kLimitElements);
  expect_limit(load("<r>" + repeat("<e/>", 99'999) + "<e></e></r>"), kLimitElements);
}

TEST(XmlLoaderLimits, Depth) {
  const std::string deep = repeat("<e>", 128) + repeat("</e>", 128);
  EXPECT_TRUE(load(deep).ok());
  expect_limit(load(repeat("<e>", 129) + repeat("</e>", 129)), kLimitDepth);
  expect_limit(load(repeat("<e>", 128) + "<e/>" + repeat("</e>", 128)), kLimitDepth);
  XmlLimits generous;
  generous.max_depth = 1000;
  expect_limit(load(repeat("<e>", 129) + repeat("</e>", 129), generous), kLimitDepth);
  XmlLimits shallow;
  shallow.max_depth = 2;
  EXPECT_TRUE(load("<a><b/></a>", shallow).ok());
  expect_limit(load("<a><b><c/></b></a>", shallow), kLimitDepth);
}

TEST(XmlLoaderLimits, ElementsCountedBeforeDepth) {
  XmlLimits limits;
  limits.max_elements = 2;
  limits.max_depth = 2;
  expect_limit(load("<a><b><c/></b></a>", limits), kLimitElements);
}

TEST(XmlLoaderLimits, DomNodes) {
  // Root, then 99,999 units of four nodes (element, text, comment, text), then three
  // more: 400,000 nodes besides the document node, 100,000 elements.
  const std::string body = repeat("<e/>x<!---->y", 99'999) + "<!---->a<!---->";
  auto exact = load("<r>" + body + "</r>");
  ASSERT_TRUE(exact.ok()) << exact.error().to_string();
  EXPECT_EQ(exact->node_count(), 400'001u);
  expect_limit(load("<r>" + body + "b</r>"), kLimitDomNodes);
}

TEST(XmlLoaderLimits, LaterFaultOfTheTextWinsOverTheNodeBound) {
  XmlLimits limits;
  limits.max_dom_nodes = 3;
  limits.max_depth = 3;
  const std::string nodes = "<r>a<!---->b<!---->c";
  expect_limit(load(nodes + "</r>", limits), kLimitDomNodes);
  expect_limit(load(nodes + "<e><f><g/></f></e></r>", limits), kLimitDepth);
  auto prefix = load(nodes + "<p:e/></r>", limits);
  ASSERT_FALSE(prefix.ok());
  EXPECT_EQ(prefix.error().message(), "undeclared element prefix");
  expect_limit(load(nodes + "&bad;</r>", limits), kLimitDomNodes);
}

TEST(XmlLoaderTree, EveryElementRangeSpansItsTags) {
  std::vector<std::string> corpus;
  for (const auto& path : sample_files()) corpus.push_back(read_file(path));
  ASSERT_EQ(corpus.size(), 25u);
  corpus.push_back("<a><b/><c x='>'>t<![CDATA[<>]]></c><d\n/><e></e ></a>");
  corpus.push_back("\xEF\xBB\xBF<?xml version='1.0'?>\r\n<p:r xmlns:p='u:p'>\r\n<p:s a='1'\t/>\r\n</p:r>");
  for (const std::string& text : corpus) {
    auto doc = load(text);
    ASSERT_TRUE(doc.ok()) << doc.error().to_string();
    std::size_t elements = 0;
    for (NodeId id = 0; id < doc->node_count(); ++id) {
      if (!doc->is_element(id)) continue;
      ++elements;
      const std::string_view source = doc->source_text(id);
      ASSERT_GE(source.size(), 3u);
      EXPECT_EQ(source.front(), '<');
      EXPECT_EQ(source.back(), '>');
      EXPECT_EQ(source.substr(1, doc->qualified_name(id).size()), doc->qualified_name(id));
      const bool self_closing = source.substr(source.size() - 2) == "/>" &&
                                source.find('>') == source.size() - 1;
      if (!self_closing) {
        const std::string close = "</" + std::string(doc->qualified_name(id));
        EXPECT_EQ(source.rfind(close), source.rfind("</")) << source;
      }
      // Children lie inside their parent.
      const ByteRange r = doc->range(id);
      for (NodeId c = doc->first_child(id); c != kNoNode; c = doc->next_sibling(c)) {
        EXPECT_GE(doc->range(c).start, r.start);
        EXPECT_LE(doc->range(c).end, r.end);
      }
    }
    EXPECT_EQ(elements, doc->element_count());
  }
}

// A text node spans its source bytes exactly: references and CDATA sections as written, up
// to the markup that ends it.
TEST(XmlLoaderTree, EveryTextRangeSpansItsSourceBytes) {
  struct Case {
    const char* text;
    std::vector<std::string> texts;  // each text node's source bytes, in document order
  };
  const std::vector<Case> cases = {
      {"<r>a&amp;b&#x20AC;<![CDATA[x]]>c<!--k-->d\r\ne<?p q?>f</r>", {"a&amp;b&#x20AC;<![CDATA[x]]>c", "d\r\ne", "f"}},
      {"<r><![CDATA[<&>]]></r>", {"<![CDATA[<&>]]>"}},
      {"<r>x<![CDATA[]]></r>", {"x<![CDATA[]]>"}},
      {"<r>\n  <s>t</s>\n  <u/>\r\n</r  >", {"\n  ", "t", "\n  ", "\r\n"}},
      {"<r>\n\n\n</r>", {"\n\n\n"}},
      // Text that follows each kind of markup, an empty CDATA section among them.
      {"<r><![CDATA[]]>x<a/>y<!---->z<?p?>&lt;<b></b>&#xD;</r>", {"x", "y", "z", "&lt;", "&#xD;"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto doc = load(c.text);
    ASSERT_TRUE(doc.ok()) << doc.error().to_string();
    std::vector<std::string> texts;
    for (NodeId id = 0; id < doc->node_count(); ++id) {
      if (doc->kind(id) == NodeKind::Text) texts.emplace_back(doc->source_text(id));
    }
    EXPECT_EQ(texts, c.texts);
  }
}

TEST(XmlLoaderTree, NamesTextAndNamespaces) {
  const std::string text =
      "<?xml version='1.0'?>\n<!--c0--><?p0 d0?>"
      "<r xmlns='u:d' xmlns:p='u:p' p:a='1' b='x&#x9;y&#10;z\tw'>"
      "one&amp;<![CDATA[<two>]]>three<!--c1-->four<?p1  d1?>"
      "<p:s xmlns:p='u:q' xmlns=''><t/></p:s></r>";
  auto loaded = load(text);
  ASSERT_TRUE(loaded.ok()) << loaded.error().to_string();
  const Document& doc = *loaded;
  // document, comment, PI, r, text, comment, text, PI, s, t
  ASSERT_EQ(doc.node_count(), 10u);
  EXPECT_EQ(doc.kind(1), NodeKind::Comment);
  EXPECT_EQ(doc.text(1), "c0");
  EXPECT_EQ(doc.kind(2), NodeKind::ProcessingInstruction);
  EXPECT_EQ(doc.pi_target(2), "p0");
  EXPECT_EQ(doc.pi_data(2), "d0");
  const NodeId r = doc.document_element();
  ASSERT_EQ(r, 3u);
  EXPECT_EQ(doc.local_name(r), "r");
  EXPECT_TRUE(doc.has_namespace(r));
  EXPECT_EQ(doc.namespace_uri(r), "u:d");
  ASSERT_EQ(doc.attribute_count(r), 2u);  // namespace declarations are not attributes
  EXPECT_EQ(doc.attribute(r, 0).namespace_uri, "u:p");
  EXPECT_EQ(doc.attribute(r, 0).local_name, "a");
  EXPECT_FALSE(doc.attribute(r, 1).has_namespace);
  EXPECT_EQ(doc.attribute(r, 1).value, "x\ty\nz w");
  EXPECT_EQ(doc.namespace_declaration_count(r), 2u);
  EXPECT_EQ(doc.kind(4), NodeKind::Text);
  EXPECT_EQ(doc.text(4), "one&<two>three");
  EXPECT_EQ(doc.text(6), "four");
  EXPECT_EQ(doc.pi_data(7), "d1");
  const NodeId s = 8;
  EXPECT_EQ(doc.namespace_uri(s), "u:q");
  EXPECT_EQ(doc.subtree_end(s), 10u);
  EXPECT_EQ(doc.subtree_end(r), 10u);
  const NodeId t = 9;
  EXPECT_FALSE(doc.has_namespace(t));  // xmlns='' undeclared the default namespace
  const auto scope = doc.in_scope_namespaces(t);
  ASSERT_EQ(scope.size(), 2u);
  EXPECT_EQ(scope[0].prefix, "p");
  EXPECT_EQ(scope[0].uri, "u:q");
  EXPECT_EQ(scope[1].prefix, "xml");
  EXPECT_EQ(doc.in_scope_namespaces(r).size(), 3u);
  EXPECT_EQ(doc.source_text(t), "<t/>");

  // The xml prefix declared outright is listed once; a redeclared prefix shows its nearest URI.
  auto declared = load("<r xmlns:xml='http://www.w3.org/XML/1998/namespace' xmlns:b='u:b' xmlns='u:d'>"
                       "<a xmlns:b='u:c' xmlns:c='u:e'/></r>");
  ASSERT_TRUE(declared.ok()) << declared.error().to_string();
  std::string listed;
  for (const NamespaceBinding& b : declared->in_scope_namespaces(declared->first_child_element(declared->document_element()))) {
    listed += std::string(b.prefix) + "=" + std::string(b.uri) + " ";
  }
  EXPECT_EQ(listed, "=u:d b=u:c c=u:e xml=http://www.w3.org/XML/1998/namespace ");
}

// What a load gives, as one comparable text: the error, or every node's kind, range, names,
// namespaces and text.
std::string shape(const Document& doc) {
  std::string out;
  for (NodeId id = 0; id < doc.node_count(); ++id) {
    const ByteRange r = doc.range(id);
    out += std::to_string(static_cast<int>(doc.kind(id))) + " " + std::to_string(r.start) + "-" +
           std::to_string(r.end) + " " + std::to_string(doc.subtree_end(id)) + " ";
    if (doc.is_element(id)) {
      out += std::string(doc.namespace_uri(id)) + "|" + std::string(doc.qualified_name(id));
      for (std::size_t i = 0; i < doc.attribute_count(id); ++i) {
        const AttributeView a = doc.attribute(id, i);
        out += " " + std::string(a.namespace_uri) + "|" + std::string(a.qualified_name) + "=" + std::string(a.value);
      }
      for (std::size_t i = 0; i < doc.namespace_declaration_count(id); ++i) {
        out += " ns " + std::string(doc.namespace_declaration(id, i).prefix) + "=" +
               std::string(doc.namespace_declaration(id, i).uri);
      }
    } else if (doc.kind(id) == NodeKind::ProcessingInstruction) {
      out += std::string(doc.pi_target(id)) + "?" + std::string(doc.pi_data(id));
    } else if (id != Document::kDocumentNode) {
      out += std::string(doc.text(id));
    }
    out += "\n";
  }
  return out;
}

std::string outcome(const Result<Document, XmlError>& result) {
  return result ? shape(*result) : "error: " + result.error().to_string();
}

// Texts that leave the loader in every state it can stop in: mid-tag with scopes open, on
// a DTD, on an Expat fault, at each bound, and with more prefixes than the scope's table
// first holds (it grows, and a very large one is given back). Others make the parser's own
// memory churn: more distinct names than the thread keeps freed blocks for, and names that
// outgrow the parser's first buffers.
std::vector<std::pair<std::string, XmlLimits>> stateful_corpus() {
  std::string many_names = "<r>";
  for (int i = 0; i < 3000; ++i) many_names += "<n" + std::to_string(i) + " a" + std::to_string(i) + "='v'/>";
  many_names += "</r>";
  std::string long_names = "<r>";
  for (int i = 1; i <= 6; ++i) long_names += "<" + std::string(std::size_t{1} << (i + 3), 'a') + " " + std::string(std::size_t{1} << (i + 3), 'b') + "='x'>";
  for (int i = 6; i >= 1; --i) long_names += "</" + std::string(std::size_t{1} << (i + 3), 'a') + ">";
  long_names += "</r>";
  std::string many_prefixes = "<r>";
  for (int i = 0; i < 700; ++i) many_prefixes += "<p" + std::to_string(i) + ":e xmlns:p" + std::to_string(i) + "='u:" + std::to_string(i) + "'>";
  for (int i = 699; i >= 0; --i) many_prefixes += "</p" + std::to_string(i) + ":e>";
  many_prefixes += "</r>";
  std::string nested_redeclared = "<r xmlns:p='u:1' xmlns='u:d'>";
  for (int i = 0; i < 40; ++i) nested_redeclared += "<p:e xmlns:p='u:" + std::to_string(i % 3) + "' xmlns='' a='1'>t";
  for (int i = 0; i < 40; ++i) nested_redeclared += "</p:e>";
  nested_redeclared += "<p:f/></r>";
  XmlLimits few_nodes;
  few_nodes.max_dom_nodes = 5;
  XmlLimits shallow;
  shallow.max_depth = 3;
  const XmlLimits standard = XmlLimits::standard();
  return {
      {many_prefixes, standard},
      {"<p7:e/>", standard},  // bound in the text before, never here
      {"<r xmlns:p='u:p'><a><b><p:c q:x='1'/></b></a></r>", standard},
      {"<r xmlns:q='u:q'><p:c/></r>", standard},
      {nested_redeclared, standard},
      {"<r xmlns:p='u:p'><a><b><!DOCTYPE x></b></a></r>", standard},
      {"<r xmlns:p='u:p'><a><b>&unknown;</b></a></r>", standard},
      {"<r xmlns:p='u:p'><a>x<b>y</a></r>", standard},
      {"<r>1<a/>2<b/>3<c/>4<!--5--><?p 6?></r>", few_nodes},
      {"<r><a><b><c/></b></a></r>", shallow},
      {"<p:r xmlns:p='u:p'><p:a>t</p:a></p:r>", standard},
      {"<r xmlns:p='u:1' xmlns:q='u:1' p:x='1' b='' c='' d='' e='' f='' g='' h='' i='' q:x='2'/>", standard},
      {"<?xml version='1.0'?>\n<r a='&#x9;' b='&lt;'><![CDATA[x]]>y<s/></r>\n<!--c-->", standard},
      {many_prefixes, standard},
      // Past the length after which the parser and working memory are not kept.
      {"<r xmlns:p='u:p'><a>" + std::string(300'000, 'x') + "<p:b/><q:c/></a></r>", standard},
      {"<r xmlns:p='u:p'>" + std::string(300'000, ' ') + "<p:b a='1'/></r>", standard},
      {"<p:b/>", standard},
      {many_names, standard},
      {long_names, standard},
      {many_names, standard},
  };
}

TEST(XmlLoaderKeptState, EachLoadIsAFreshLoad) {
  // Each thread keeps its parser and working memory between loads; whatever the loads
  // before did, one on a thread that has loaded nothing must give the same.
  const auto corpus = stateful_corpus();
  std::vector<std::string> alone(corpus.size());
  for (std::size_t i = 0; i < corpus.size(); ++i) {
    std::thread([&] { alone[i] = outcome(load(corpus[i].first, corpus[i].second)); }).join();
  }
  for (int round = 0; round < 2; ++round) {
    for (std::size_t i = 0; i < corpus.size(); ++i) {
      EXPECT_EQ(outcome(load(corpus[i].first, corpus[i].second)), alone[i]) << i;
    }
  }
  EXPECT_EQ(alone[1], "error: invalid XML: undeclared element prefix");
}

TEST(XmlLoaderKeptState, ThreadsLoadingAtOnceSeeOnlyTheirOwn) {
  const auto corpus = stateful_corpus();
  std::vector<std::string> expected;
  for (const auto& [text, limits] : corpus) expected.push_back(outcome(load(text, limits)));
  constexpr std::size_t kThreads = 4;
  std::vector<std::size_t> mismatches(kThreads, 0);
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (std::size_t round = 0; round < 3; ++round) {
        for (std::size_t k = 0; k < corpus.size(); ++k) {
          const std::size_t i = (k + t * 3) % corpus.size();  // each thread in its own order
          lexical::ScratchTree scratch;
          auto loaded = scratch.load(corpus[i].first, corpus[i].second);
          const std::string got = loaded ? shape(scratch.tree()) : "error: " + loaded.error().to_string();
          if (got != expected[i]) ++mismatches[t];
        }
      }
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(mismatches, std::vector<std::size_t>(kThreads, 0));
}

TEST(ScratchTree, LoadsAsAFreshLoadAndNestsAndEmptiesOnFailure) {
  const auto corpus = stateful_corpus();
  for (const auto& [text, limits] : corpus) {
    lexical::ScratchTree scratch;
    auto loaded = scratch.load(text, limits);
    const auto fresh = load(text, limits);
    if (loaded) {
      EXPECT_EQ(shape(scratch.tree()), outcome(fresh));
      EXPECT_EQ(scratch.tree().source(), text);
    } else {
      EXPECT_EQ("error: " + loaded.error().to_string(), outcome(fresh));
      EXPECT_EQ(scratch.tree().node_count(), 0u);
      EXPECT_EQ(scratch.tree().document_element(), kNoNode);
    }
  }
  lexical::ScratchTree outer;
  ASSERT_TRUE(outer.load("<outer xmlns:p='u:p'><p:x/></outer>", XmlLimits::standard()));
  {
    lexical::ScratchTree inner;
    ASSERT_TRUE(inner.load("<inner/>", XmlLimits::standard()));
    EXPECT_EQ(inner.tree().qualified_name(inner.tree().document_element()), "inner");
  }
  EXPECT_EQ(outer.tree().namespace_uri(outer.tree().first_child_element(outer.tree().document_element())), "u:p");
}

// A tree is kept for the thread's next load while the thread's kept memory stays within its
// bound, however large the document (a thousand-line invoice's tree is megabytes); one that
// does not fit beside what the thread keeps already is freed when its use ends.
TEST(ScratchTree, KeepsTreesWithinTheThreadsBound) {
  std::string large = "<a>";
  for (int i = 0; i < 20000; ++i) large += "<b>text</b>\n";
  large += "</a>";
  std::thread([&] {
    std::size_t large_bytes = 0;
    {
      lexical::ScratchTree scratch;
      ASSERT_TRUE(scratch.load(large, XmlLimits::standard()));
      large_bytes = scratch.tree().held_bytes();
      ASSERT_GT(large_bytes, std::size_t{1} << 20);
    }
    const std::size_t held = KeptBudget::held();
    EXPECT_GE(held, large_bytes);
    {
      lexical::ScratchTree next;
      EXPECT_EQ(next.tree().held_bytes(), large_bytes);
      EXPECT_EQ(next.tree().node_count(), 0u);
      EXPECT_EQ(KeptBudget::held(), held - large_bytes);
      // Other buffers of the thread take all but a megabyte of the bound meanwhile.
      ASSERT_TRUE(KeptBudget::admit(kMaxKeptBytesPerThread - KeptBudget::held() - (std::size_t{1} << 20)));
      ASSERT_TRUE(next.load(large, XmlLimits::standard()));
    }
    EXPECT_EQ(KeptBudget::held(), kMaxKeptBytesPerThread - (std::size_t{1} << 20));
    lexical::ScratchTree after;
    EXPECT_LT(after.tree().held_bytes(), std::size_t{1} << 10);
    ASSERT_TRUE(after.load("<a><b/></a>", XmlLimits::standard()));
    KeptBudget::release(kMaxKeptBytesPerThread - held - (std::size_t{1} << 20) + large_bytes);
  }).join();
}

// A long text's arrays are sized from its markup, once: a "<" inside a comment, a CDATA
// section or a processing instruction makes no node, so a text of them holds about its own
// size (it held over ten times that when every "<" counted an element).
TEST(XmlLoaderTree, ArraysOfALongTextAreSizedFromItsMarkup) {
  const std::string many(200'000, '<');
  for (const std::string& text : {"<a><!--" + many + "--></a>", "<a><![CDATA[" + many + "]]></a>",
                                  "<a><?p " + many + "?></a>"}) {
    SCOPED_TRACE(text.substr(0, 12));
    auto doc = load(text);
    ASSERT_TRUE(doc.ok());
    EXPECT_EQ(doc->node_count(), 3u);
    EXPECT_LT(doc->held_bytes(), 2 * text.size());
  }
}

// What a well-formed text of `bytes` bytes holds at most: an element for every 4 bytes
// ("<a/>"), an attribute for every 5 (` a=""`), and two nodes for every 5, text and empty
// elements in turn ("x<a/>"), beside the document node and the document element.
lexical::ArrayCapacities most_a_well_formed_text_holds(std::size_t bytes) {
  return {2 * bytes / 5 + 2, bytes / 4, bytes / 5};
}

// Fills `unit` between `head` and `tail` to `bytes` bytes at least.
std::string filled(std::string_view head, std::string_view unit, std::string_view tail, std::size_t bytes) {
  return std::string(head) + repeat(unit, (bytes - head.size() - tail.size() + unit.size() - 1) / unit.size()) +
         std::string(tail);
}

// A long text of many "<" takes no more room up front than a well-formed text of its length
// could fill, nor than the load's bounds let it: one where they open nothing (in text, in an
// attribute value) or sit inside a comment, CDATA section or processing instruction takes
// what the markup around them makes; one of tags with no room for text between them takes
// what the length allows. Up to about 1 MB the length is the tighter cap, then the node bound.
TEST(XmlLoaderTree, FirstCapacitiesStayWithinWhatATextOfTheLengthHolds) {
  struct Shape {
    const char* name;
    std::string_view head, unit, tail;
    bool units_count;  // whether each unit counts as markup
  };
  const Shape shapes[] = {
      {"only <", "", "<", "", false},
      {"< in text", "<r>", "<", "</r>", false},
      {"< in an attribute value", "<r a='", "<", "'/>", false},
      {"<> in text", "<r>", "<>", "</r>", false},
      {"< in a comment", "<r><!--", "<", "--></r>", false},
      {"< in an unclosed comment", "<r><!--", "<", "", false},
      {"< in a CDATA section", "<r><![CDATA[", "<", "]]></r>", false},
      {"< in a processing instruction", "<r><?p ", "<", "?></r>", false},
      {"< in an unclosed processing instruction", "<r><?p ", "<", "", false},
      {"empty elements", "<r>", "<a/>", "</r>", true},
      {"processing instructions without a target", "<r>", "<?\?>", "</r>", true},
      {"start tags", "<r>", "<a>", "</r>", true},
  };
  const XmlLimits limits = XmlLimits::standard();
  for (const std::size_t bytes : {lexical::kCountedMarkupBytes, std::size_t{512} << 10, std::size_t{1} << 20}) {
    for (const Shape& shape : shapes) {
      const std::string text = filled(shape.head, shape.unit, shape.tail, bytes);
      SCOPED_TRACE(std::string(shape.name) + " in " + std::to_string(text.size()) + " bytes");
      const lexical::ArrayCapacities first = lexical::first_capacities(text, limits);
      const lexical::ArrayCapacities most = most_a_well_formed_text_holds(text.size());
      EXPECT_LE(first.nodes, std::min<std::size_t>(most.nodes, limits.max_dom_nodes + 1));
      EXPECT_LE(first.elements, std::min<std::size_t>(most.elements, limits.max_elements + 1));
      EXPECT_LE(first.attributes, std::min<std::size_t>(most.attributes, limits.max_elements + 1));
      if (!shape.units_count) {
        EXPECT_LE(first.nodes, 8u);
      }
    }
  }
}

// The other side of the cap: the densest well-formed texts, and a long invoice, load into
// arrays that never outgrow their first capacities, so that none of them is copied while the
// tree grows.
TEST(XmlLoaderTree, DenseTextsFitTheirFirstCapacities) {
  const std::string invoice = read_file(testing::samples_dir() / "Simplified/Invoice/Simplified_Invoice.xml");
  const std::size_t line_start = invoice.find("<cac:InvoiceLine>");
  const std::size_t line_end = invoice.find("</cac:InvoiceLine>") + std::string_view("</cac:InvoiceLine>").size();
  ASSERT_NE(line_start, std::string::npos);
  const std::string_view line = std::string_view(invoice).substr(line_start, line_end - line_start);
  const std::size_t bytes = lexical::kCountedMarkupBytes;
  const std::string texts[] = {
      filled("<r>", "x<a/>", "x</r>", bytes),
      filled("<r>", "<a/>", "</r>", bytes),
      filled("<r>", "x<?a?>", "x</r>", bytes),
      filled("<r>", "x<a b='' c=''/>", "x</r>", bytes),
      filled("<?a?><r>", "<a><!----></a>", "</r><!---->", bytes),
      filled(std::string_view(invoice).substr(0, line_start), line, std::string_view(invoice).substr(line_start),
             bytes),
  };
  for (const std::string& text : texts) {
    SCOPED_TRACE(text.substr(0, 24));
    auto doc = load(text);
    ASSERT_TRUE(doc.ok()) << doc.error().to_string();
    const lexical::ArrayCapacities first = lexical::first_capacities(text, XmlLimits::standard());
    EXPECT_GE(first.nodes, doc->node_count());
    EXPECT_GE(first.elements, doc->element_count());
  }
}

TEST(XmlLoaderTree, LineEndsAreNormalised) {
  auto doc = load("<a b='1\r\n2'>x\r\ny\rz</a>");
  ASSERT_TRUE(doc.ok());
  EXPECT_EQ(doc->text(2), "x\ny\nz");
  EXPECT_EQ(doc->attribute(1, 0).value, "1 2");
}

}  // namespace
}  // namespace zerqana::xml
