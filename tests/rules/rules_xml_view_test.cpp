// The element view of the business rules: element order, location paths with sibling
// ranks, the three literal forms, text and text pieces, attributes, the retained-byte
// bound and the loader's failures, the path queries; and, over every authority sample,
// agreement with libxml2 (each path selects exactly its element under libxml2's XPath,
// texts and attributes equal libxml2's).

#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xpath.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "invoice/validation/business_rules/xml.h"
#include "invoice/xml/lexical.h"
#include "invoice/xml/nav.h"
#include "support/xml_samples.h"

namespace zerqana::rules {
namespace {

constexpr std::string_view kCac = "urn:oasis:names:specification:ubl:schema:xsd:CommonAggregateComponents-2";
constexpr std::string_view kCbc = "urn:oasis:names:specification:ubl:schema:xsd:CommonBasicComponents-2";

std::vector<ElementIndex> list(std::span<const ElementIndex> indices) {
  return std::vector<ElementIndex>(indices.begin(), indices.end());
}

XmlView view_of(std::string_view text, const EvaluationLimits& limits = EvaluationLimits::standard()) {
  auto view = XmlView::parse(text, limits);
  if (!view) ADD_FAILURE() << view.error().to_string();
  return std::move(view).value();
}

FailureKind failure_of(std::string_view text, const EvaluationLimits& limits = EvaluationLimits::standard()) {
  auto view = XmlView::parse(text, limits);
  if (view) {
    ADD_FAILURE() << "view made";
    return FailureKind::InvalidRegex{};
  }
  return view.error();
}

const std::string kLines =
    R"(<Invoice xmlns="urn:oasis:names:specification:ubl:schema:xsd:Invoice-2")"
    R"( xmlns:cac="urn:oasis:names:specification:ubl:schema:xsd:CommonAggregateComponents-2")"
    R"( xmlns:cbc="urn:oasis:names:specification:ubl:schema:xsd:CommonBasicComponents-2">)"
    R"(<cac:InvoiceLine><cbc:ID>1</cbc:ID></cac:InvoiceLine>)"
    R"(<cac:InvoiceLine><cbc:ID>2</cbc:ID></cac:InvoiceLine>)"
    R"(<cbc:Note>n</cbc:Note>)"
    R"(<cac:InvoiceLine><cbc:ID>3</cbc:ID></cac:InvoiceLine>)"
    R"(</Invoice>)";

constexpr std::string_view kRootPath =
    "/*[local-name()='Invoice' and namespace-uri()='urn:oasis:names:specification:ubl:schema:xsd:Invoice-2'][1]";

TEST(XmlView, ElementsStandInDocumentOrderWithSiblingRanksInTheirPaths) {
  const XmlView view = view_of(kLines);
  ASSERT_EQ(view.size(), 8u);
  const std::string line = "/*[local-name()='InvoiceLine' and namespace-uri()='" + std::string(kCac) + "']";
  const std::string id = "/*[local-name()='ID' and namespace-uri()='" + std::string(kCbc) + "'][1]";
  const std::string root(kRootPath);
  struct Case {
    ElementIndex index;
    std::string_view local_name;
    std::optional<ElementIndex> parent;
    std::string path;
  };
  const Case cases[] = {
      {0, "Invoice", std::nullopt, root},
      {1, "InvoiceLine", 0, root + line + "[1]"},
      {2, "ID", 1, root + line + "[1]" + id},
      {3, "InvoiceLine", 0, root + line + "[2]"},
      {5, "Note", 0, root + "/*[local-name()='Note' and namespace-uri()='" + std::string(kCbc) + "'][1]"},
      {6, "InvoiceLine", 0, root + line + "[3]"},
      {7, "ID", 6, root + line + "[3]" + id},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    EXPECT_EQ(view[c.index].local_name, c.local_name);
    EXPECT_EQ(view[c.index].parent, c.parent);
    EXPECT_EQ(view.location(c.index), c.path);
  }
  EXPECT_EQ(std::vector<ElementIndex>(view[0].children.begin(), view[0].children.end()),
            (std::vector<ElementIndex>{1, 3, 5, 6}));
  EXPECT_EQ(view[0].text, "12n3");
}

TEST(XmlView, PathsQuoteNamespacesInAllThreeLiteralForms) {
  // Element names cannot hold quotes, namespace URIs can.
  struct Case {
    std::string document;
    std::string path;
  };
  const Case cases[] = {
      {"<a/>", "/*[local-name()='a' and namespace-uri()=''][1]"},
      {R"(<a xmlns="urn:it's"/>)", R"(/*[local-name()='a' and namespace-uri()="urn:it's"][1])"},
      {R"(<a xmlns='urn:x&apos;y"z'/>)", R"(/*[local-name()='a' and namespace-uri()=concat('urn:x',"'",'y"z')][1])"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.document);
    EXPECT_EQ(view_of(c.document).location(0), c.path);
  }
}

TEST(XmlView, XPathLiteral) {
  const std::array<std::pair<std::string_view, std::string_view>, 7> cases{{
      {"", "''"},
      {"abc", "'abc'"},
      {"say \"hi\"", "'say \"hi\"'"},
      {"it's", "\"it's\""},
      {"a'b\"c", "concat('a',\"'\",'b\"c')"},
      // Leading, doubled and trailing apostrophes give empty pieces.
      {"'a\"''", "concat('',\"'\",'a\"',\"'\",'',\"'\",'')"},
      {"\"'", "concat('\"',\"'\",'')"},
  }};
  for (const auto& [text, literal] : cases) {
    EXPECT_EQ(xml::xpath_literal(text), literal) << text;
    EXPECT_EQ(xml::xpath_literal_size(text), literal.size()) << text;
  }
}

TEST(XmlView, NormalizeSpaceKnowsOnlyXmlWhiteSpace) {
  const std::array<std::pair<std::string_view, std::string_view>, 6> cases{{
      {"\ta\n\nb ", "a b"},
      {"", ""},
      {" \t\r\n ", ""},
      {"one", "one"},
      {"\xC2\xA0x\xC2\xA0", "\xC2\xA0x\xC2\xA0"},  // no-break spaces stay
      {"a\fb  c", "a\fb c"},                       // so does a form feed
  }};
  for (const auto& [text, normal] : cases) {
    EXPECT_EQ(xml::normalize_space(text), normal) << text;
    // The in-place forms give the same answers without making the normalised text.
    EXPECT_TRUE(xml::normalized_equals(text, normal)) << text;
    EXPECT_EQ(xml::is_blank(text), normal.empty()) << text;
  }
  const struct {
    std::string_view text, other;
  } unequal[] = {
      {"a b", "ab"}, {"a b", "a  b"}, {"a b", " a b"}, {"a b", "a b "}, {"ab", "a"},
      {"a", "ab"},   {"", " "},       {"A", "a"},      {" ", "x"},      {"a\tb", "a\tb"},
  };
  for (const auto& c : unequal) EXPECT_FALSE(xml::normalized_equals(c.text, c.other)) << c.text << '|' << c.other;
}

TEST(XmlView, TextAndTextPieces) {
  struct Case {
    std::string_view document;
    std::string_view text;
    std::vector<std::string_view> pieces;
  };
  const Case cases[] = {
      {"<r>a<c>b</c>c</r>", "abc", {"a", "c"}},
      {"<r>a<!--x-->b</r>", "ab", {"a", "b"}},
      {"<r>a<?pi data?>b</r>", "ab", {"a", "b"}},
      {"<r>a<![CDATA[<b>]]>c</r>", "a<b>c", {"a<b>c"}},
      {"<r> \n\t </r>", " \n\t ", {" \n\t "}},
      {"<r><c>in</c></r>", "in", {}},
      {"<r/>", "", {}},
      {"<r>x&amp;y&#x41;</r>", "x&yA", {"x&yA"}},
      {"<r>a\r\nb</r>", "a\nb", {"a\nb"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.document);
    const XmlView view = view_of(c.document);
    EXPECT_EQ(view[0].text, c.text);
    EXPECT_EQ(std::vector<std::string_view>(view[0].text_pieces.begin(), view[0].text_pieces.end()), c.pieces);
  }
}

TEST(XmlView, AttributesAreFoundByLocalNameOnlyWithoutNamespace) {
  const XmlView view = view_of(
      R"(<a xmlns:x="urn:x" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance")"
      R"( x:currencyID="SAR" xsi:type="t" b="1" c="&lt;2&gt;"/>)");
  EXPECT_EQ(view.attribute(0, "currencyID"), std::nullopt);
  EXPECT_EQ(view.attribute(0, "type"), std::nullopt);
  EXPECT_EQ(view.attribute(0, "b"), "1");
  EXPECT_EQ(view.attribute(0, "c"), "<2>");
  EXPECT_EQ(view.attribute(0, "d"), std::nullopt);
  ASSERT_EQ(view[0].attributes.size(), 4u);  // namespace declarations are not attributes
  bool found = false;
  for (const xml::Attribute& a : view[0].attributes) {
    if (a.local_name == "currencyID") {
      EXPECT_EQ(a.namespace_uri, "urn:x");
      EXPECT_EQ(a.value, "SAR");
      found = true;
    }
  }
  EXPECT_TRUE(found);
}

TEST(XmlView, DocumentRootIsUblInvoiceOrCreditNoteAtIndexZeroOnly) {
  struct Case {
    std::string_view document;
    bool root;
  };
  const Case cases[] = {
      {R"(<Invoice xmlns="urn:oasis:names:specification:ubl:schema:xsd:Invoice-2"><Invoice/></Invoice>)", true},
      {R"(<CreditNote xmlns="urn:oasis:names:specification:ubl:schema:xsd:CreditNote-2"/>)", true},
      {R"(<Invoice xmlns="urn:oasis:names:specification:ubl:schema:xsd:CreditNote-2"/>)", false},
      {R"(<CreditNote xmlns="urn:oasis:names:specification:ubl:schema:xsd:Invoice-2"/>)", false},
      {"<Invoice/>", false},
      {"<Order/>", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.document);
    const XmlView view = view_of(c.document);
    EXPECT_EQ(view.is_document_root(0), c.root);
    for (ElementIndex i = 1; i < view.size(); ++i) EXPECT_FALSE(view.is_document_root(i));
  }
  // The nested Invoice has the root's name but not its index.
  EXPECT_TRUE(view_of(cases[0].document).is(1, kInvoiceNamespace, "Invoice"));
}

TEST(XmlView, NameQueries) {
  const XmlView view = view_of(kLines);
  EXPECT_TRUE(view.is(1, kCac, "InvoiceLine"));
  EXPECT_FALSE(view.is(1, kCbc, "InvoiceLine"));
  EXPECT_FALSE(view.is(1, kCac, "invoiceLine"));
  const auto lines = view.all(kCac, "InvoiceLine");
  EXPECT_EQ(std::vector<ElementIndex>(lines.begin(), lines.end()), (std::vector<ElementIndex>{1, 3, 6}));
  EXPECT_TRUE(view.all(kCbc, "InvoiceLine").empty());
  EXPECT_TRUE(view.all("", "InvoiceLine").empty());
  EXPECT_EQ(list(view.children(0, kCac, "InvoiceLine")), (std::vector<ElementIndex>{1, 3, 6}));
  EXPECT_EQ(list(view.children(0, kCbc, "Note")), (std::vector<ElementIndex>{5}));
  EXPECT_TRUE(view.children(0, kCbc, "ID").empty());
  EXPECT_TRUE(view.children(5, kCbc, "ID").empty());
  // A namespace given by other storage than the library's constant answers the same.
  const std::string cac(kCac), cbc(zerqana::xml::ns::kCbc);
  EXPECT_EQ(list(view.children(0, cac, "InvoiceLine")), (std::vector<ElementIndex>{1, 3, 6}));
  EXPECT_EQ(list(view.all(cbc, "Note")), (std::vector<ElementIndex>{5}));
  // The names are views: the copied local name must outlive the path that holds it.
  const std::string invoice_line("InvoiceLine");
  const QName copied_line_id[] = {{cac, invoice_line}, {cbc, "ID"}};
  EXPECT_EQ(view.path(0, copied_line_id), (std::vector<ElementIndex>{2, 4, 7}));
}

// `count` distinct local names of 16 letters and digits that share one full name hash: the
// hash of a 16-byte name depends on its second word only through rotl(first x factor, 5) ^
// second, so a first word is paired with the second word that gives the first name's value,
// and kept when that word is letters and digits too.
std::vector<std::string> names_of_one_hash(std::size_t count) {
  const auto word_of = [](std::string_view s) {
    std::uint64_t w = 0;
    for (std::size_t i = 0; i < 8; ++i) w |= std::uint64_t{static_cast<unsigned char>(s[i])} << (8 * i);
    return w;
  };
  const auto alnum = [](std::uint64_t w) {
    for (int i = 0; i < 8; ++i) {
      const auto c = static_cast<unsigned char>(w >> (8 * i));
      if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
    }
    return true;
  };
  const auto middle = [](std::uint64_t first) { return std::rotl(first * name_hash::kFactor, 5); };
  const std::string first_name = "nameAAAAzzzzzzzz";
  const std::uint64_t target = middle(word_of(first_name)) ^ word_of(first_name.substr(8));
  std::vector<std::string> names{first_name};
  for (std::uint64_t i = 0; names.size() < count; ++i) {
    std::string first = "name";
    for (std::uint64_t v = i, k = 0; k < 4; ++k, v /= 52) first += "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"[v % 52];
    const std::uint64_t second = target ^ middle(word_of(first));
    if (!alnum(second)) continue;
    std::string name = first;
    for (int k = 0; k < 8; ++k) name += static_cast<char>(second >> (8 * k));
    if (name != first_name) names.push_back(name);
  }
  return names;
}

// Names that share their full hash (or crowd one part of the name table, which a document
// could do as easily: the hash is public) are told apart as any others: each finds its own
// elements, and a name of that hash that the document lacks finds none.
TEST(XmlView, NamesThatShareTheirHashAreToldApart) {
  const std::vector<std::string> names = names_of_one_hash(24);
  std::string doc = R"(<Invoice xmlns="urn:oasis:names:specification:ubl:schema:xsd:Invoice-2" xmlns:x="urn:x">)";
  for (std::size_t i = 0; i + 1 < names.size(); ++i) doc += "<x:" + names[i] + "/><x:" + names[i] + "/>";
  doc += "</Invoice>";
  const XmlView view = view_of(doc);
  const std::uint64_t hash = name_hash::of(name_hash::of_namespace("urn:x"), names[0]);
  for (std::size_t i = 0; i + 1 < names.size(); ++i) {
    SCOPED_TRACE(names[i]);
    EXPECT_EQ(name_hash::of(name_hash::of_namespace("urn:x"), names[i]), hash);
    EXPECT_EQ(list(view.all("urn:x", names[i])), (std::vector<ElementIndex>{1 + 2 * i, 2 + 2 * i}));
  }
  EXPECT_EQ(name_hash::of(name_hash::of_namespace("urn:x"), names.back()), hash);
  EXPECT_TRUE(view.all("urn:x", names.back()).empty());
  EXPECT_TRUE(view.all("urn:y", names[0]).empty());
}

// Every known name, as the rules' constants carry it: placed when compiled.
template <std::size_t... I>
constexpr std::array<QName, sizeof...(I)> known_qnames(std::index_sequence<I...>) {
  return {QName(known_names::kNames[I].namespace_uri, known_names::kNames[I].local_name)...};
}
constexpr auto kKnownQNames = known_qnames(std::make_index_sequence<known_names::kCount>{});
static_assert(kKnownQNames[0].known == 0 && kKnownQNames.back().known == known_names::kCount - 1);
static_assert(QName("urn:n", "a").known == known_names::kNone);

TEST(XmlView, AConstantNameAnswersAsItsTextDoesOverTheAuthoritySamples) {
  // A constant is answered from notes the view takes once per document, the same name as
  // text by its hash: the two must agree for every known name, present or not.
  for (const auto& file : zerqana::xml::testing::sample_files()) {
    SCOPED_TRACE(file.filename().string());
    const XmlView view = view_of(zerqana::xml::testing::read_file(file));
    for (const QName& name : kKnownQNames) {
      SCOPED_TRACE(std::string(name.local_name));
      ASSERT_EQ(list(view.all(name)), list(view.all(name.namespace_uri, name.local_name)));
      for (ElementIndex i = 0; i < view.size(); ++i) {
        ASSERT_EQ(list(view.children(i, name)), list(view.children(i, name.namespace_uri, name.local_name))) << i;
        ASSERT_EQ(view.is(i, name), view.is(i, name.namespace_uri, name.local_name)) << i;
      }
    }
  }
  // A moved-from view has no notes and finds nothing.
  XmlView from = view_of(kLines);
  const XmlView to = std::move(from);
  EXPECT_TRUE(from.all(qname(zerqana::xml::ns::kCac, "InvoiceLine")).empty());  // NOLINT: moved from on purpose
  EXPECT_EQ(list(to.all(qname(zerqana::xml::ns::kCac, "InvoiceLine"))), (std::vector<ElementIndex>{1, 3, 6}));
}

TEST(XmlView, ChildrenOfOneNameAmongOthersInDocumentOrder) {
  // r0 a1 b2 a3 c4 x:a5 a6 (holding b7) a8
  const XmlView view = view_of(
      "<r xmlns='urn:n' xmlns:x='urn:x'><a/><b/><a/><c/><x:a/><a><b/></a><a/></r>");
  const struct {
    ElementIndex parent;
    std::string_view namespace_uri, local_name;
    std::vector<ElementIndex> children;
  } cases[] = {
      {0, "urn:n", "a", {1, 3, 6, 8}}, {0, "urn:n", "b", {2}}, {0, "urn:n", "c", {4}},
      {0, "urn:x", "a", {5}},          {0, "", "a", {}},        {0, "urn:n", "d", {}},
      {6, "urn:n", "b", {7}},          {6, "urn:n", "a", {}},   {1, "urn:n", "a", {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(list(view.children(c.parent, c.namespace_uri, c.local_name)), c.children)
        << c.parent << " " << c.namespace_uri << " " << c.local_name;
  }
}

TEST(XmlView, ViewsMadeOneAfterAnotherOnAThreadKeepTheirOwnContent) {
  // A thread hands the storage of a released view to its next one: views alive together
  // never share it, and a view made after a refused one is whole.
  std::optional<XmlView> first = view_of(kLines);
  const XmlView second = view_of("<r xmlns='urn:n'><a>one</a><b>two</b><a>three</a></r>");
  first.reset();
  EvaluationLimits tight = EvaluationLimits::standard();
  tight.max_retained_bytes = 10;
  EXPECT_EQ(failure_of(kLines, tight), FailureKind(FailureKind::CapacityExceeded{capacity::kXmlRetainedBytes}));
  const XmlView third = view_of(kLines);
  EXPECT_EQ(list(second.children(0, "urn:n", "a")), (std::vector<ElementIndex>{1, 3}));
  EXPECT_EQ(second.element(3).text, "three");
  EXPECT_EQ(second.location(2), "/*[local-name()='r' and namespace-uri()='urn:n'][1]"
                                "/*[local-name()='b' and namespace-uri()='urn:n'][1]");
  const QName line_id[] = {{kCac, "InvoiceLine"}, {kCbc, "ID"}};
  EXPECT_EQ(third.path(0, line_id), (std::vector<ElementIndex>{2, 4, 7}));
  EXPECT_EQ(list(third.children(0, kCac, "InvoiceLine")), (std::vector<ElementIndex>{1, 3, 6}));
  EXPECT_EQ(third.size(), view_of(kLines).size());
}

TEST(XmlView, PathQueries) {
  const XmlView view = view_of(kLines);
  const QName line_id[] = {{kCac, "InvoiceLine"}, {kCbc, "ID"}};
  EXPECT_EQ(view.path(0, line_id), (std::vector<ElementIndex>{2, 4, 7}));
  EXPECT_EQ(view.path(3, std::span(line_id).subspan(1)), (std::vector<ElementIndex>{4}));
  EXPECT_EQ(view.path(5, {}), (std::vector<ElementIndex>{5}));
  EXPECT_TRUE(view.path(1, line_id).empty());
  EXPECT_EQ(view.all_path(std::span(line_id).subspan(1)), (std::vector<ElementIndex>{2, 4, 7}));
  EXPECT_TRUE(view.all_path({}).empty());

  // An answer that branches owns its list, one down a chain views the view: copies,
  // moves and assignments keep their elements either way.
  ElementList branched = view.path(0, line_id);
  ElementList chained = view.path(3, std::span(line_id).subspan(1));
  const ElementList copied = branched;
  ElementList moved = std::move(branched);
  branched = chained;
  chained = moved;
  moved = ElementList();
  EXPECT_EQ(copied, (std::vector<ElementIndex>{2, 4, 7}));
  EXPECT_EQ(chained, (std::vector<ElementIndex>{2, 4, 7}));
  EXPECT_EQ(branched, (std::vector<ElementIndex>{4}));
  EXPECT_TRUE(moved.empty());

  // A name nested inside itself: each element once, in document order.
  const XmlView nested = view_of(
      "<r xmlns='urn:n'><a><b/><a><b/><a/></a><b/></a><c><a><b/></a></c></r>");
  // r0 a1 b2 a3 b4 a5 b6 c7 a8 b9
  const QName a_b[] = {{"urn:n", "a"}, {"urn:n", "b"}};
  const QName a[] = {{"urn:n", "a"}};
  EXPECT_EQ(nested.all_path(a_b), (std::vector<ElementIndex>{2, 4, 6, 9}));
  EXPECT_EQ(nested.all_path(a), (std::vector<ElementIndex>{1, 3, 5, 8}));
  const QName no_namespace[] = {{"", "a"}};
  EXPECT_TRUE(nested.all_path(no_namespace).empty());
}

// Lists the rule run builds: borrowed ones are copied before they are written, short
// ones stay inline and longer ones move to the heap without losing an element, and a
// list may be appended to itself at any size.
TEST(ElementList, BorrowsCopiesAndGrowsWithoutLosingElements) {
  const std::array<ElementIndex, 3> in_view = {7, 3, 5};
  ElementList borrowed{std::span<const ElementIndex>(in_view)};
  EXPECT_EQ(borrowed.data(), in_view.data());
  const ElementList still_borrowed = borrowed;
  const std::span<ElementIndex> items = borrowed.writable();
  std::sort(items.begin(), items.end());
  EXPECT_EQ(borrowed, (std::vector<ElementIndex>{3, 5, 7}));
  EXPECT_EQ(still_borrowed, (std::vector<ElementIndex>{7, 3, 5}));
  EXPECT_EQ(in_view, (std::array<ElementIndex, 3>{7, 3, 5}));

  for (const std::size_t count : {std::size_t{3}, ElementList::kInline, ElementList::kInline + 1, std::size_t{40}}) {
    SCOPED_TRACE(count);
    std::vector<ElementIndex> expected;
    ElementList grown;
    for (ElementIndex i = 0; i < count; ++i) {
      grown.push_back(i * 2);
      expected.push_back(i * 2);
    }
    EXPECT_EQ(grown, expected);
    grown.append(grown);  // itself
    expected.insert(expected.end(), expected.begin(), expected.begin() + static_cast<std::ptrdiff_t>(count));
    EXPECT_EQ(grown, expected);
    const ElementList copied = grown;
    ElementList moved = std::move(grown);
    EXPECT_EQ(copied, expected);
    EXPECT_EQ(moved, expected);
    moved.erase(moved.begin() + 1, moved.begin() + 3);
    expected.erase(expected.begin() + 1, expected.begin() + 3);
    EXPECT_EQ(moved, expected);
  }
}

TEST(XmlView, SingletonText) {
  const XmlView view = view_of(kLines);
  const ElementIndex none[1] = {};
  const ElementIndex one[] = {5};
  const ElementIndex two[] = {2, 4};
  EXPECT_EQ(view.singleton_text(std::span(none).first(0)).value(), std::nullopt);
  EXPECT_EQ(view.singleton_text(one).value(), "n");
  auto multiple = view.singleton_text(two);
  ASSERT_FALSE(multiple.ok());
  EXPECT_EQ(multiple.error(), FailureKind(FailureKind::MultipleValues{}));
}

TEST(XmlView, RetainedBytesAtTheBoundPassAndOneMoreFails) {
  // Counted by hand: every element's namespace, local name, text, pieces, path and its
  // attributes' namespace, local name and value.
  const std::string document = R"(<a xmlns:p="urn:p" p:k="vv" z="1">xy<b>q</b></a>)";
  const std::string a_path = "/*[local-name()='a' and namespace-uri()=''][1]";
  const std::string b_path = a_path + "/*[local-name()='b' and namespace-uri()=''][1]";
  const std::uint64_t a_bytes = 0 + 1 + 3 /* xyq */ + 2 /* xy */ + a_path.size() + (5 + 1 + 2) + (0 + 1 + 1);
  const std::uint64_t b_bytes = 0 + 1 + 1 + 1 + b_path.size();
  EvaluationLimits limits;
  limits.max_retained_bytes = a_bytes + b_bytes;
  const XmlView view = view_of(document, limits);
  EXPECT_EQ(view.retained_bytes(), a_bytes + b_bytes);
  EXPECT_EQ(view.location(1), b_path);
  limits.max_retained_bytes = a_bytes + b_bytes - 1;
  EXPECT_EQ(failure_of(document, limits).to_string(), "evaluation capacity exceeded: XML retained bytes");
}

TEST(XmlView, RetainedBytesBoundTheRepeatedTextOfDeepDocuments) {
  // 100 nested elements around 60,000 bytes of text: each keeps the whole text.
  std::string document;
  for (int i = 0; i < 100; ++i) document += "<e>";
  document += std::string(60'000, 'x');
  for (int i = 0; i < 100; ++i) document += "</e>";
  EvaluationLimits limits;
  limits.max_retained_bytes = 5'000'000;
  EXPECT_EQ(failure_of(document, limits),
            FailureKind(FailureKind::CapacityExceeded{capacity::kXmlRetainedBytes}));
  limits.max_retained_bytes = 7'000'000;
  EXPECT_EQ(view_of(document, limits)[99].text.size(), 60'000u);
}

TEST(XmlView, LoaderFailuresKeepTheirKindAndName) {
  auto with = [](auto change) {
    EvaluationLimits limits;
    change(limits);
    return limits;
  };
  struct Case {
    std::string_view document;
    EvaluationLimits limits;
    std::string text;
  };
  const Case cases[] = {
      {"<a><b><c/></b></a>", with([](EvaluationLimits& l) { l.max_depth = 2; }),
       "evaluation capacity exceeded: XML depth"},
      {"<a><b/><b/></a>", with([](EvaluationLimits& l) { l.max_elements = 2; }),
       "evaluation capacity exceeded: XML nodes"},
      {"<a>0123456789</a>", with([](EvaluationLimits& l) { l.max_bytes = 10; }),
       "evaluation capacity exceeded: XML input bytes"},
      {"<a>x<!--c-->y<b/>z</a>", with([](EvaluationLimits& l) { l.max_dom_nodes = 4; }),
       "evaluation capacity exceeded: XML DOM nodes"},
      {"<!DOCTYPE a><a/>", EvaluationLimits::standard(), ""},
      {"<a>", EvaluationLimits::standard(), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.document);
    const FailureKind failure = failure_of(c.document, c.limits);
    auto loaded = zerqana::xml::lexical::document_with_limits(c.document, c.limits.xml_limits());
    ASSERT_FALSE(loaded.ok());
    if (c.text.empty()) {
      // Same kind and message as the loader's.
      EXPECT_EQ(failure.index(), static_cast<std::size_t>(loaded.error().kind()));
      EXPECT_EQ(failure.to_string(), loaded.error().to_string());
    } else {
      EXPECT_TRUE(failure.is<FailureKind::CapacityExceeded>());
      EXPECT_EQ(failure.to_string(), c.text);
    }
  }
}

TEST(XmlView, MadeFromALoadedTreeEqualsMadeFromText) {
  for (const auto& file : zerqana::xml::testing::sample_files()) {
    SCOPED_TRACE(file.filename().string());
    const std::string text = zerqana::xml::testing::read_file(file);
    auto doc = zerqana::xml::lexical::document_with_limits(text, zerqana::xml::XmlLimits::standard());
    ASSERT_TRUE(doc.ok());
    auto from_tree = XmlView::from_document(*doc, EvaluationLimits::standard());
    ASSERT_TRUE(from_tree.ok());
    const XmlView from_text = view_of(text);
    ASSERT_EQ(from_tree->size(), from_text.size());
    EXPECT_EQ(from_tree->retained_bytes(), from_text.retained_bytes());
    for (ElementIndex i = 0; i < from_text.size(); ++i) {
      ASSERT_EQ(from_tree->location(i), from_text.location(i));
      ASSERT_EQ((*from_tree)[i].text, from_text[i].text);
    }
    // The view outlives the tree and moves without losing its texts.
    const std::string root_path = from_tree->location(0);
    doc = Err(zerqana::xml::XmlError::invalid_xml("released"));
    XmlView moved = std::move(from_tree).value();
    EXPECT_EQ(moved.location(0), root_path);
    EXPECT_TRUE(moved.is_document_root(0));
  }
}

// libxml2 as the reference: element i of the view is the i-th element of libxml2's tree
// in document order.
void collect_elements(xmlNodePtr node, std::vector<xmlNodePtr>& out) {
  for (xmlNodePtr n = node; n != nullptr; n = n->next) {
    if (n->type != XML_ELEMENT_NODE) continue;
    out.push_back(n);
    collect_elements(n->children, out);
  }
}

std::string libxml_text(xmlNodePtr node) {
  xmlChar* content = xmlNodeGetContent(node);
  std::string out = content == nullptr ? std::string() : reinterpret_cast<const char*>(content);
  xmlFree(content);
  return out;
}

std::string_view chars(const xmlChar* s) { return s == nullptr ? std::string_view() : reinterpret_cast<const char*>(s); }

TEST(XmlView, EveryPathSelectsItsElementUnderLibxml2OverTheAuthoritySamples) {
  for (const auto& file : zerqana::xml::testing::sample_files()) {
    SCOPED_TRACE(file.filename().string());
    const std::string text = zerqana::xml::testing::read_file(file);
    const XmlView view = view_of(text);
    xmlDocPtr doc = xmlReadMemory(text.data(), static_cast<int>(text.size()), nullptr, "UTF-8", XML_PARSE_NONET);
    ASSERT_NE(doc, nullptr);
    std::vector<xmlNodePtr> elements;
    collect_elements(xmlDocGetRootElement(doc), elements);
    ASSERT_EQ(elements.size(), view.size());
    EXPECT_TRUE(view.is_document_root(0));
    xmlXPathContextPtr xpath = xmlXPathNewContext(doc);
    for (ElementIndex i = 0; i < view.size(); ++i) {
      const xml::Element& e = view[i];
      const std::string path = view.location(i);
      xmlXPathObjectPtr found = xmlXPathEvalExpression(reinterpret_cast<const xmlChar*>(path.c_str()), xpath);
      ASSERT_NE(found, nullptr) << path;
      ASSERT_NE(found->nodesetval, nullptr) << path;
      ASSERT_EQ(found->nodesetval->nodeNr, 1) << path;
      EXPECT_EQ(found->nodesetval->nodeTab[0], elements[i]) << path;
      xmlXPathFreeObject(found);
      EXPECT_EQ(e.text, libxml_text(elements[i])) << path;
      EXPECT_EQ(e.local_name, chars(elements[i]->name));
      EXPECT_EQ(e.namespace_uri, elements[i]->ns ? chars(elements[i]->ns->href) : std::string_view());
      // The name index finds the element under the name libxml2 gives it.
      const auto same_name =
          view.all(elements[i]->ns ? chars(elements[i]->ns->href) : std::string_view(), chars(elements[i]->name));
      EXPECT_TRUE(std::binary_search(same_name.begin(), same_name.end(), i)) << path;
      std::size_t attributes = 0;
      for (xmlAttrPtr a = elements[i]->properties; a != nullptr; a = a->next, ++attributes) {
        if (a->ns != nullptr) continue;
        xmlChar* value = xmlNodeListGetString(doc, a->children, 1);
        EXPECT_EQ(view.attribute(i, chars(a->name)), chars(value)) << path;
        xmlFree(value);
      }
      EXPECT_EQ(e.attributes.size(), attributes) << path;
    }
    xmlXPathFreeContext(xpath);
    xmlFreeDoc(doc);
  }
}

}  // namespace
}  // namespace zerqana::rules
