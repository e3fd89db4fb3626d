// The schema stage over real and hand-made documents.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <malloc.h>
#include <unistd.h>

#include "invoice/validation/schema_adapter.h"
#include "invoice/validation/schema_stage.h"
#include "invoice/xml/lexical.h"
#include "kept_memory.h"
#include "schema/schema_documents.h"

namespace zerqana::validation {
namespace {

using namespace test_documents;

namespace fs = std::filesystem;

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

std::vector<fs::path> authority_samples() {
  std::vector<fs::path> out;
  for (const auto& entry : fs::recursive_directory_iterator(fs::path(ZQ_FIXTURES_DIR) / "samples")) {
    if (entry.is_regular_file() && entry.path().extension() == ".xml") out.push_back(entry.path());
  }
  std::sort(out.begin(), out.end());
  return out;
}

std::vector<std::string> messages(const XmlValidationError& e) {
  std::vector<std::string> out;
  if (const auto* v = e.get_if<XmlValidationError::SchemaValidation>()) {
    for (const Diagnostic& d : v->errors) out.push_back(d.message);
  }
  return out;
}

TEST(SchemaStage, EveryAuthoritySampleIsSchemaValid) {
  std::vector<fs::path> samples = authority_samples();
  ASSERT_EQ(samples.size(), 25u);
  for (const fs::path& path : samples) {
    auto result = validate_xml_invoice_from_str(read_file(path));
    EXPECT_TRUE(result.ok()) << path << ": " << (result.ok() ? "" : result.error().debug_string());
  }
}

constexpr std::string_view kPayable =
    "{urn:oasis:names:specification:ubl:schema:xsd:CommonBasicComponents-2}PayableAmount: "
    "invalid xs:decimal lexical value";

TEST(SchemaStage, SmallInvoiceIsValid) {
  auto result = validate_xml_invoice_from_str(invoice());
  EXPECT_TRUE(result.ok()) << result.error().debug_string();
}

TEST(DecimalGuard, AcceptedLexicalForms) {
  for (std::string_view content : {"100.00", "  100.00  ", "\n\t100.00\r\n", "1.", ".5", "-.5", "+0",
                                   "007", "-0.000"}) {
    auto result = validate_xml_invoice_from_str(invoice(payable(content)));
    EXPECT_TRUE(result.ok()) << "[" << content << "] " << result.error().debug_string();
  }
}

TEST(DecimalGuard, RejectedLexicalFormsGiveOneDiagnosticEach) {
  for (std::string_view content : {"", "   ", ".", "+", "-", "1e3", "1,5", "1.2.3", "++1", "1 000",
                                   "\xD9\xA1\xD9\xA0\xD9\xA0", "0x10", "1. 5", "&#160;1"}) {
    auto result = validate_xml_invoice_from_str(invoice(payable(content)));
    ASSERT_FALSE(result.ok()) << "[" << content << "]";
    EXPECT_EQ(messages(result.error()), std::vector<std::string>{std::string(kPayable)})
        << "[" << content << "] " << result.error().debug_string();
  }
  // An empty-element tag reaches the guard too.
  auto empty = validate_xml_invoice_from_str(invoice(R"(<cbc:PayableAmount currencyID="SAR"/>)"));
  ASSERT_FALSE(empty.ok());
  EXPECT_EQ(messages(empty.error()), std::vector<std::string>{std::string(kPayable)});
}

TEST(DecimalGuard, TextSplitByReferencesAndCdataIsCheckedWhole) {
  EXPECT_TRUE(validate_xml_invoice_from_str(invoice(payable("1&#48;0.<![CDATA[5]]>0"))).ok());
  auto bad = validate_xml_invoice_from_str(invoice(payable("10<![CDATA[ ]]>0")));
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(messages(bad.error()), std::vector<std::string>{std::string(kPayable)});
}

bool has_message(const XmlValidationError& e, std::string_view text) {
  for (const std::string& m : messages(e)) {
    if (m == text) return true;
  }
  return false;
}

TEST(DecimalGuard, XsiNilTrueSkipsTheCheck) {
  // UBL declares no element nillable, so the validator objects to any xsi:nil; what
  // matters here is whether the guard looked at the content.
  struct Case {
    std::string_view attribute;
    bool checked;
  };
  for (const Case& c : {Case{R"( xsi:nil="true")", false}, Case{R"( xsi:nil="1")", false},
                        Case{R"( xsi:nil="false")", true}, Case{R"( xsi:nil=" true")", true},
                        Case{R"( xsi:nil="0")", true}}) {
    for (bool empty : {false, true}) {
      std::string element = empty ? R"(<cbc:PayableAmount currencyID="SAR")" + std::string(c.attribute) + "/>"
                                  : payable("abc", c.attribute);
      auto result = validate_xml_invoice_from_str(invoice(element));
      ASSERT_FALSE(result.ok()) << c.attribute;
      EXPECT_EQ(has_message(result.error(), kPayable), c.checked)
          << c.attribute << " empty=" << empty << " " << result.error().debug_string();
    }
  }
}

TEST(DecimalGuard, XsiTypeMustDeriveFromTheDeclaredType) {
  // cbc:Note is a text; naming an amount type on it is caught by the guard as well as the
  // validator, and the content is then checked as a decimal.
  auto result = validate_xml_invoice_from_str(
      invoice(payable("1.00"), R"(<cbc:Note xsi:type="cbc:PayableAmountType">x</cbc:Note>)"));
  ASSERT_FALSE(result.ok());
  std::vector<std::string> got = messages(result.error());
  ASSERT_GE(got.size(), 3u);
  EXPECT_EQ(got[got.size() - 2], "xsi:type is not derived from the original declared type");
  EXPECT_EQ(got.back(),
            "{urn:oasis:names:specification:ubl:schema:xsd:CommonBasicComponents-2}Note: "
            "invalid xs:decimal lexical value");

  // An xsi:type naming the declared amount type itself is fine.
  auto same = validate_xml_invoice_from_str(invoice(payable("1.00", R"( xsi:type="cbc:PayableAmountType")")));
  EXPECT_TRUE(same.ok()) << same.error().debug_string();
}

// The prefix of an xsi:type resolves against the bindings in scope where it is written:
// a binding made on an element ends with it, and the one it shadowed applies again.
TEST(DecimalGuard, XsiTypePrefixesFollowTheScopes) {
  constexpr std::string_view kCbc = "urn:oasis:names:specification:ubl:schema:xsd:CommonBasicComponents-2";
  const std::string extension = std::string(R"(<x:A xmlns:x="urn:x" xmlns:k=")") + std::string(kCbc) +
                                R"("><x:B xmlns:k="urn:y" xmlns:j=")" + std::string(kCbc) +
                                R"("><x:E xsi:type="j:PayableAmountType">1.0.0</x:E></x:B>)"
                                R"(<x:C xsi:type="k:PayableAmountType">1.0.0</x:C></x:A>)";
  auto result = validate_xml_invoice_from_str(invoice(payable("1.00"), "", extension));
  ASSERT_FALSE(result.ok());
  EXPECT_TRUE(has_message(result.error(), "{urn:x}E: invalid xs:decimal lexical value")) << result.error().debug_string();
  EXPECT_TRUE(has_message(result.error(), "{urn:x}C: invalid xs:decimal lexical value")) << result.error().debug_string();
}

TEST(SchemaStage, ViolationsCarryThePositionOfTheValidator) {
  auto result = validate_xml_invoice_from_str(invoice(payable("1.00"), "<cbc:Bogus/>"));
  ASSERT_FALSE(result.ok());
  const auto* v = result.error().get_if<XmlValidationError::SchemaValidation>();
  ASSERT_NE(v, nullptr) << result.error().debug_string();
  ASSERT_FALSE(v->errors.empty());
  EXPECT_TRUE(v->errors[0].line.has_value());
  EXPECT_EQ(v->errors[0].severity, DiagnosticSeverity::Error);
  for (const Diagnostic& d : v->errors) EXPECT_NE(d.message, kNoValidRoot);
}

TEST(SchemaStage, OtherRootsAreRefused) {
  for (std::string_view doc : {
           R"(<CreditNote xmlns="urn:oasis:names:specification:ubl:schema:xsd:CreditNote-2"/>)",
           R"(<Invoice/>)",
           R"(<x:Invoice xmlns:x="urn:example"/>)",
       }) {
    auto result = validate_xml_invoice_from_str(doc);
    ASSERT_FALSE(result.ok()) << doc;
    ASSERT_NE(result.error().get_if<XmlValidationError::SchemaValidation>(), nullptr) << doc;
    EXPECT_FALSE(messages(result.error()).empty());
  }
}

TEST(SchemaStage, UnreadableTextIsAnXmlParseError) {
  struct Case {
    std::string_view text;
    std::string_view message;
  };
  for (const Case& c : {Case{"<Invoice>", "invalid XML: "},
                        Case{"", "invalid XML: "},
                        Case{"<!DOCTYPE x><x/>", "unsupported XML: "}}) {
    auto result = validate_xml_invoice_from_str(c.text);
    ASSERT_FALSE(result.ok());
    const auto* parse = result.error().get_if<XmlValidationError::XmlParse>();
    ASSERT_NE(parse, nullptr) << result.error().debug_string();
    EXPECT_TRUE(parse->message.starts_with(c.message)) << parse->message;
    auto report = validate_xml_invoice_report_from_str(c.text);
    ASSERT_FALSE(report.ok());
    EXPECT_EQ(report.error(), result.error());
  }
  auto big = validate_xml_invoice_from_str(std::string(8'388'609, ' '));
  ASSERT_FALSE(big.ok());
  EXPECT_EQ(big.error(), XmlValidationError(XmlValidationError::XmlParse{"XML capacity exceeded: XML input bytes"}));
}

// Xerces stops at some attributes of a well-formed text as at a syntax error (schema-instance
// attributes, a prefixed and an unprefixed attribute of one name); the loader reads such a
// text, so the stage reports a finding (the last: Xerces reads no further), not an
// unreadable text, whichever reads first. An element prefixed "xmlns", which Xerces lets pass, is
// refused by the loader in either order.
TEST(SchemaStage, WellFormedTextIsNeverUnreadable) {
  struct Case {
    std::string text;
    std::string_view message;
    bool readable;
  };
  std::string odd_hint = invoice();
  odd_hint.insert(odd_hint.find("xmlns:xsi"), R"(xsi:schemaLocation="urn:x" )");
  const Case cases[] = {
      {invoice(payable("1.00", R"( xsi:type="nope:AmountType")")),
       "[xsd] prefix 'nope' can not be resolved to namespace URI at :", true},
      {odd_hint, "[xsd] schemaLocation does not contain namespace-location pairs at :", true},
      {invoice(payable("1.00", R"( xmlns:c="urn:oasis:names:specification:ubl:schema:xsd:CommonBasicComponents-2" c:currencyID="SAR")")),
       "[xsd] attribute", true},
      {invoice(payable("1.00"), "", "<xmlns:data/>"), "invalid XML: undeclared element prefix", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    auto streamed = validate_xml_invoice_from_str(c.text);
    ASSERT_FALSE(streamed.ok());
    EXPECT_EQ(streamed.error(), validate_xml_invoice_loaded_first(c.text).error());
    if (c.readable) {
      const auto* invalid = streamed.error().get_if<XmlValidationError::SchemaValidation>();
      ASSERT_NE(invalid, nullptr) << streamed.error().debug_string();
      ASSERT_FALSE(invalid->errors.empty());
      EXPECT_TRUE(invalid->errors.back().message.starts_with(c.message)) << invalid->errors.back().message;
    } else {
      EXPECT_EQ(streamed.error(), XmlValidationError(XmlValidationError::XmlParse{std::string(c.message)}));
    }
    // The parser that stopped part-way is not used again.
    EXPECT_TRUE(validate_xml_invoice_from_str(invoice()).ok());
  }
}

TEST(SchemaStage, SchemaLocationHintsAreNeverFetched) {
  ASSERT_TRUE(validate_xml_invoice_from_str(invoice()).ok());  // compile first
  const std::size_t before = resolver_requests().size();
  std::string doc = invoice();
  std::string hints =
      R"( xsi:schemaLocation="urn:oasis:names:specification:ubl:schema:xsd:Invoice-2 /etc/passwd urn:x http://127.0.0.1:9/x.xsd")"
      R"( xsi:noNamespaceSchemaLocation="file:///etc/hostname")";
  doc.insert(doc.find("xmlns:xsi"), hints + " ");
  auto result = validate_xml_invoice_from_str(doc);
  EXPECT_TRUE(result.ok()) << result.error().debug_string();
  std::vector<std::string> requests = resolver_requests();
  EXPECT_EQ(requests.size(), before);
  for (const std::string& location : requests) {
    EXPECT_TRUE(location.starts_with("/zerqana-ubl/")) << location;
  }
}

TEST(SchemaStage, OneCompilePerProcess) {
  ASSERT_TRUE(validate_xml_invoice_from_str(invoice()).ok());
  const std::uint64_t compiles = compile_count();
  const std::uint64_t validators = validator_count();
  ASSERT_TRUE(validate_xml_invoice_from_str(invoice()).ok());
  EXPECT_EQ(validator_count(), validators);
  // Two threads at once, each with a validator of its own over the one set; the guard
  // still works on both.
  auto work = [] {
    EXPECT_TRUE(validate_xml_invoice_from_str(invoice()).ok());
    EXPECT_FALSE(validate_xml_invoice_from_str(invoice(payable("1e3"))).ok());
  };
  std::thread first(work);
  std::thread second(work);
  first.join();
  second.join();
  EXPECT_EQ(compile_count(), compiles);
  EXPECT_EQ(validator_count(), validators + 2);
  std::thread idle([] {});
  idle.join();
  EXPECT_EQ(validator_count(), validators + 2);
}

// A parser whose buffers grew for one long text is not kept for the thread's next
// document: the thread holds what an ordinary invoice needs, not what its longest one did.
TEST(SchemaStage, ParserThatGrewForALongTextIsNotKept) {
  std::thread fresh([] {
    ASSERT_TRUE(validate_xml_invoice_from_str(invoice()).ok());
    const std::uint64_t validators = validator_count();
    ASSERT_TRUE(validate_xml_invoice_from_str(invoice()).ok());
    EXPECT_EQ(validator_count(), validators);
    const std::string note = "<cbc:Note>" + std::string(1024 * 1024, 'x') + "</cbc:Note>";
    auto long_note = validate_xml_invoice_from_str(invoice(payable("100.00"), note));
    EXPECT_TRUE(long_note.ok()) << long_note.error().debug_string();
    EXPECT_EQ(validator_count(), validators);  // the kept parser ran it
    ASSERT_TRUE(validate_xml_invoice_from_str(invoice()).ok());
    EXPECT_EQ(validator_count(), validators + 1);  // and a fresh one the next
    ASSERT_TRUE(validate_xml_invoice_from_str(invoice()).ok());
    EXPECT_EQ(validator_count(), validators + 1);
  });
  fresh.join();
}

TEST(SchemaStage, CompileResolvesOnlyTableEntries) {
  std::thread fresh([] {
    auto adapter = shared_adapter();
    ASSERT_TRUE(adapter.ok()) << adapter.error();
    const auto& keys = (*adapter)->decimal_type_keys();
    const char* names[] = {"AmountType", "MeasureType", "NumericType", "QuantityType"};
    for (std::size_t i = 0; i < keys.size(); ++i) {
      EXPECT_EQ(keys[i].namespace_uri, kCctsNamespace);
      EXPECT_EQ(keys[i].local_name, names[i]);
    }
    std::vector<std::string> requests = resolver_requests();
    ASSERT_FALSE(requests.empty());
    for (const std::string& location : requests) {
      EXPECT_TRUE(location.starts_with("/zerqana-ubl/")) << location;
    }
  });
  fresh.join();
}

// Xerces-C's own tables of element declarations have 109 chains whatever they hold; the
// compiled set's large ones are re-filed with room for every declaration, and each key and
// id still finds its declaration (every authority sample validating shows the same).
TEST(SchemaStage, LargeDeclarationTablesAreRefiled) {
  auto adapter = shared_adapter();
  ASSERT_TRUE(adapter.ok()) << adapter.error();
  std::size_t large = 0;
  std::size_t total = 0;
  for (const Adapter::DeclarationTable& table : (*adapter)->declaration_tables()) {
    SCOPED_TRACE(table.namespace_name);
    EXPECT_TRUE(table.consistent);
    total += table.declarations;
    if (table.declarations < 128) continue;
    ++large;
    EXPECT_GT(table.chains, 2 * table.declarations);
  }
  EXPECT_GE(large, 2u);  // UBL's basic and aggregate components at least
  EXPECT_GT(total, 1500u);
  EXPECT_TRUE(validate_xml_invoice_from_str(invoice()).ok());
}

TEST(SchemaStage, UndeclaredExtensionContentIsLaxlyAccepted) {
  auto result = validate_xml_invoice_from_str(
      invoice(payable("1.00"), "", R"(<x:foo xmlns:x="urn:x"><x:bar/></x:foo>)"));
  EXPECT_TRUE(result.ok()) << result.error().debug_string();
}

// Xerces does not check what lies under a foreign element it skips, but it took in the
// xsi:nil of the elements there and applied it to the next element it checked (cbc:ID after
// the extensions): "xsi:nil specified for non-nillable element". And it knows only "true"
// and "false" of xsi:nil's xs:boolean forms.
TEST(SchemaStage, SkippedContentKeepsItsNil) {
  for (std::string_view value : {"false", "true", "1", " 0 "}) {
    for (bool nested : {true, false}) {
      const std::string nil = R"(xsi:nil=")" + std::string(value) + R"(")";
      const std::string extension = nested ? R"(<f:data xmlns:f="urn:f"><f:note )" + nil + ">x</f:note></f:data>"
                                           : R"(<f:data xmlns:f="urn:f" )" + nil + "/>";
      const std::string text = invoice(payable("1.00"), "", extension);
      auto streamed = validate_xml_invoice_from_str(text);
      EXPECT_TRUE(streamed.ok()) << extension << ": " << streamed.error().debug_string();
      auto loaded = validate_xml_invoice_loaded_first(text);
      EXPECT_TRUE(loaded.ok()) << extension << ": " << loaded.error().debug_string();
    }
  }
  // What XML Schema checks stays refused: xsi:nil on a UBL element (none is nillable), and a
  // foreign element met again with an xsi:type its text does not fit (Xerces skips it; its
  // type falls on the next element it checks, as before).
  const std::string checked[] = {
      invoice(payable("1.00"), R"(<cbc:Note xsi:nil="false">x</cbc:Note>)"),
      invoice(payable("1.00"), R"(<cbc:Note xsi:nil="1">x</cbc:Note>)"),
      invoice(payable("1.00"), "",
              R"(<f:data xmlns:f="urn:f" xmlns:xs="http://www.w3.org/2001/XMLSchema"><f:x/><f:x xsi:type="xs:int">abc</f:x></f:data>)"),
  };
  for (const std::string& text : checked) {
    auto result = validate_xml_invoice_from_str(text);
    ASSERT_FALSE(result.ok());
    EXPECT_NE(result.error().get_if<XmlValidationError::SchemaValidation>(), nullptr) << result.error().debug_string();
  }
}

// The validator files a stand-in declaration for each undeclared element name in a table
// that never grows, so that a document of very many distinct names (the lax extension
// content admits them) would cost time quadratic in their number: a run stops past the
// bound with a capacity error, in either order of loading and validating.
// The error of a text validated in both orders: streamed first and loaded first.
void expect_error_both_ways(const std::string& text, const XmlValidationError& expected) {
  auto streamed = validate_xml_invoice_from_str(text);
  ASSERT_FALSE(streamed.ok());
  EXPECT_EQ(streamed.error(), expected) << streamed.error().debug_string();
  auto loaded = validate_xml_invoice_loaded_first(text);
  ASSERT_FALSE(loaded.ok());
  EXPECT_EQ(loaded.error(), expected) << loaded.error().debug_string();
}

TEST(SchemaStage, DistinctUndeclaredNamesAreBounded) {
  // One foreign element holding others: `names` distinct names in all.
  auto foreign = [](std::size_t names, bool own_namespaces) {
    std::string out = R"(<x:w xmlns:x="urn:x">)";
    for (std::size_t i = 1; i < names; ++i) {
      const std::string n = std::to_string(i);
      out += own_namespaces ? "<p" + n + ":e xmlns:p" + n + "=\"urn:x" + n + "\"/>" : "<x:e" + n + "/>";
    }
    return out + "</x:w>";
  };
  const std::string at_bound = invoice(payable("1.00"), "", foreign(kMaxUndeclaredNames, false));
  auto streamed = validate_xml_invoice_from_str(at_bound);
  EXPECT_TRUE(streamed.ok()) << streamed.error().debug_string();
  auto loaded = validate_xml_invoice_loaded_first(at_bound);
  EXPECT_TRUE(loaded.ok()) << loaded.error().debug_string();
  // Names met again cost nothing new.
  std::string repeated = R"(<x:w xmlns:x="urn:x">)";
  for (int i = 0; i < 20'000; ++i) repeated += "<x:e" + std::to_string(i % 100) + "/>";
  repeated += "</x:w>";
  EXPECT_TRUE(validate_xml_invoice_from_str(invoice(payable("1.00"), "", repeated)).ok());

  const XmlValidationError capacity(XmlValidationError::XmlParse{std::string(kUndeclaredNamesExceeded)});
  EXPECT_EQ(kUndeclaredNamesExceeded, "XML capacity exceeded: element names without declaration");
  for (const std::string& content :
       {foreign(kMaxUndeclaredNames + 1, false), foreign(50'000, false), foreign(50'000, true)}) {
    expect_error_both_ways(invoice(payable("1.00"), "", content), capacity);
  }
  // A text the loader refuses gets the loader's error, as in the defined order, even when
  // the validator would meet the bound first.
  std::string deep = foreign(kMaxUndeclaredNames + 1, false);
  std::string nested;
  for (int i = 0; i < 130; ++i) nested += "<x:d>";
  for (int i = 0; i < 130; ++i) nested += "</x:d>";
  deep.insert(deep.size() - std::string_view("</x:w>").size(), nested);
  auto refused = validate_xml_invoice_from_str(invoice(payable("1.00"), "", deep));
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), XmlValidationError(XmlValidationError::XmlParse{"XML capacity exceeded: XML depth"}));
}

// Every schema error is a diagnostic of its own, so that a text of a few megabytes could
// make a gigabyte of them: a run keeps kMaxSchemaErrors at most (the validator's and the
// decimal guard's together) and ends with a capacity error past them, in either order of
// loading and validating.
// The validator hashes an element's namespace name at every element: one long name used
// by many elements (or their attributes) is bounded in all, not per element.
TEST(SchemaStage, NamespaceNamesAreBounded) {
  EXPECT_EQ(kNamespaceNamesExceeded, "XML capacity exceeded: namespace names");
  const XmlValidationError capacity(XmlValidationError::XmlParse{std::string(kNamespaceNamesExceeded)});
  // `uses` foreign elements in a namespace of `length` characters, or plain foreign
  // elements each with one attribute in it.
  auto foreign = [](std::size_t length, std::size_t uses, bool on_attributes) {
    const std::string uri = "urn:" + std::string(length - 4, 'n');
    std::string out = on_attributes ? R"(<x:w xmlns:x="urn:x" xmlns:p=")" + uri + R"(">)" : R"(<w xmlns=")" + uri + R"(">)";
    for (std::size_t i = 0; i < uses; ++i) out += on_attributes ? R"(<x:e p:a="1"/>)" : "<e/>";
    return out + (on_attributes ? "</x:w>" : "</w>");
  };
  // 1,001 uses of 60,000 characters pass; of 70,000, they cross the bound.
  for (const bool on_attributes : {false, true}) {
    const std::string within = invoice(payable("1.00"), "", foreign(60'000, 1'000, on_attributes));
    EXPECT_TRUE(validate_xml_invoice_from_str(within).ok()) << on_attributes;
    expect_error_both_ways(invoice(payable("1.00"), "", foreign(70'000, 1'000, on_attributes)), capacity);
  }
}

TEST(SchemaStage, SchemaErrorsAreBounded) {
  // `attributes` notes with an undeclared attribute (one validator error each) and, when
  // `decimals` is not zero, as many bad amounts in the extension (one guard diagnostic
  // each, and one validator error for the extension content as a whole).
  auto text = [](std::size_t attributes, std::size_t decimals) {
    std::string notes;
    for (std::size_t i = 0; i < attributes; ++i) notes += "<cbc:Note x=\"1\">n</cbc:Note>";
    std::string amounts;
    for (std::size_t i = 0; i < decimals; ++i) {
      amounts += "<cbc:Amount xmlns:cbc=\"urn:oasis:names:specification:ubl:schema:xsd:CommonBasicComponents-2\" "
                 "xsi:type=\"cbc:AmountType\" currencyID=\"SAR\">x</cbc:Amount>";
    }
    return invoice(payable("1.00"), notes, amounts);
  };
  struct Case {
    std::size_t attributes;
    std::size_t decimals;
  };
  for (const Case c : {Case{kMaxSchemaErrors, 0}, Case{kMaxSchemaErrors - 4, 3}, Case{0, kMaxSchemaErrors - 1}}) {
    const std::string doc = text(c.attributes, c.decimals);
    for (const auto& result : {validate_xml_invoice_from_str(doc), validate_xml_invoice_loaded_first(doc)}) {
      ASSERT_FALSE(result.ok());
      const auto* invalid = result.error().get_if<XmlValidationError::SchemaValidation>();
      ASSERT_NE(invalid, nullptr) << result.error().debug_string().substr(0, 500);
      EXPECT_EQ(invalid->errors.size(), kMaxSchemaErrors);
    }
  }
  const XmlValidationError capacity(XmlValidationError::XmlParse{std::string(kSchemaErrorsExceeded)});
  EXPECT_EQ(kSchemaErrorsExceeded, "XML capacity exceeded: schema errors");
  for (const Case c : {Case{kMaxSchemaErrors + 1, 0}, Case{kMaxSchemaErrors - 3, 3}, Case{0, kMaxSchemaErrors},
                       Case{50'000, 0}}) {
    const std::string doc = text(c.attributes, c.decimals);
    for (const auto& result : {validate_xml_invoice_from_str(doc), validate_xml_invoice_loaded_first(doc)}) {
      ASSERT_FALSE(result.ok());
      EXPECT_EQ(result.error(), capacity) << result.error().debug_string();
    }
  }
  // The thread's validator takes the next document as a fresh one would.
  EXPECT_TRUE(validate_xml_invoice_from_str(invoice()).ok());
}

// The results of the three entry points for one text (the last one only when the loader
// accepts the text).
std::vector<Result<void, XmlValidationError>> all_entry_points(const std::string& text) {
  std::vector<Result<void, XmlValidationError>> out;
  out.push_back(validate_xml_invoice_from_str(text));
  out.push_back(validate_xml_invoice_loaded_first(text));
  auto tree = xml::lexical::document_with_limits(text, xml::XmlLimits::standard());
  if (tree) out.push_back(validate_xml_invoice_from_loaded(text, *tree));
  return out;
}

// The three entry points all refuse a text the loader accepts, with `expected`.
void expect_refused_by_all(const std::string& text, const XmlValidationError& expected) {
  const auto runs = all_entry_points(text);
  ASSERT_EQ(runs.size(), 3u);
  for (const auto& run : runs) {
    ASSERT_FALSE(run.ok());
    EXPECT_EQ(run.error(), expected) << run.error().debug_string();
  }
}

// The validator finds the namespace of each prefixed name by searching every declaration
// in force, so a text past the bound on declarations in scope is refused before it reads
// it, by all three entry points; declarations that go out of scope do not count.
TEST(SchemaStage, NamespaceDeclarationsInScopeAreBounded) {
  // The invoice's document element declares five namespaces and the foreign element one
  // more; `own` further declarations on the foreign element and `children` elements in it,
  // each with an attribute of the last declared prefix.
  constexpr std::size_t kInvoiceDeclarations = 6;
  auto foreign = [](std::size_t own, std::size_t children) {
    std::string out = R"(<x:w xmlns:x="urn:x")";
    for (std::size_t i = 0; i < own; ++i) out += " xmlns:p" + std::to_string(i) + "=\"urn:p" + std::to_string(i) + "\"";
    out += ">";
    const std::string last = own == 0 ? "x" : "p" + std::to_string(own - 1);
    for (std::size_t i = 0; i < children; ++i) out += "<x:e " + last + ":a=\"1\"/>";
    return out + "</x:w>";
  };
  // `levels` nested foreign elements, each declaring the same `per_level` prefixes again.
  auto nested = [](std::size_t levels, std::size_t per_level) {
    std::string out;
    for (std::size_t i = 0; i < levels; ++i) {
      out += "<x:d xmlns:x=\"urn:x\"";
      for (std::size_t j = 1; j < per_level; ++j) out += " xmlns:q" + std::to_string(j) + "=\"urn:q\"";
      out += ">";
    }
    for (std::size_t i = 0; i < levels; ++i) out += "</x:d>";
    return out;
  };

  const std::string at_bound = invoice(payable("1.00"), "", foreign(kMaxNamespacesInScope - kInvoiceDeclarations, 100));
  ASSERT_EQ(xml::lexical::document_with_limits(at_bound, xml::XmlLimits::standard())->most_declarations_in_scope(),
            kMaxNamespacesInScope);
  for (const auto& run : all_entry_points(at_bound)) EXPECT_TRUE(run.ok()) << run.error().debug_string();
  // Many declarations in the text, few in force at once (siblings each declaring one).
  std::string siblings = R"(<x:w xmlns:x="urn:x">)";
  for (int i = 0; i < 2'000; ++i) siblings += R"(<p:e xmlns:p="urn:p" p:a="1"/>)";
  siblings += "</x:w>";
  for (const auto& run : all_entry_points(invoice(payable("1.00"), "", siblings))) {
    EXPECT_TRUE(run.ok()) << run.error().debug_string();
  }

  const XmlValidationError capacity(XmlValidationError::XmlParse{std::string(kNamespacesInScopeExceeded)});
  EXPECT_EQ(kNamespacesInScopeExceeded, "XML capacity exceeded: namespace declarations in scope");
  const std::string past[] = {
      invoice(payable("1.00"), "", foreign(kMaxNamespacesInScope - kInvoiceDeclarations + 1, 1)),
      // Declarations and prefixed names on one start tag.
      invoice(payable("1.00"), "", foreign(20'000, 20'000)),
      // Declared again at each level: every declaration in force counts.
      invoice(payable("1.00"), "", nested(100, 3)),
  };
  for (const std::string& text : past) expect_refused_by_all(text, capacity);
  // A text the loader refuses gets the loader's error.
  auto refused = validate_xml_invoice_from_str(invoice(payable("1.00"), "", nested(130, 3)));
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), XmlValidationError(XmlValidationError::XmlParse{"XML capacity exceeded: XML depth"}));
}

// The validator keeps each attribute of a start tag in a form of its own until the tag is
// done, so a text with more attributes on one element than the bound is refused before
// it reads it, by all three entry points. Signs in quoted values or comments do not count.
TEST(SchemaStage, AttributesOnOneElementAreBounded) {
  // A foreign element holding one element with `count` attributes of the value `value`.
  auto foreign = [](std::size_t count, std::string_view value) {
    std::string out = R"(<x:w xmlns:x="urn:x"><x:e)";
    for (std::size_t i = 0; i < count; ++i) out += " a" + std::to_string(i) + "=\"" + std::string(value) + "\"";
    return out + "/></x:w>";
  };
  const std::string many_signs(1'000, '=');
  const std::string accepted[] = {
      invoice(payable("1.00"), "", foreign(kMaxAttributesOnElement, "1")),
      invoice(payable("1.00"), "", foreign(3, many_signs)),
      invoice(payable("1.00"), "<!--" + many_signs + "-->", foreign(3, "'")),
  };
  for (const std::string& text : accepted) {
    for (const auto& run : all_entry_points(text)) EXPECT_TRUE(run.ok()) << run.error().debug_string();
  }

  const XmlValidationError capacity(XmlValidationError::XmlParse{std::string(kAttributesExceeded)});
  EXPECT_EQ(kAttributesExceeded, "XML capacity exceeded: attributes on one element");
  const std::string refused[] = {
      invoice(payable("1.00"), "", foreign(kMaxAttributesOnElement + 1, "1")),
      // A ">" in a value does not end the tag.
      invoice(payable("1.00"), "", foreign(kMaxAttributesOnElement + 1, ">")),
      invoice(payable("1.00"), "", foreign(50'000, "1")),
  };
  for (const std::string& text : refused) expect_refused_by_all(text, capacity);
  // A value full of signs whose quote is not closed within its tag: no attribute follows
  // it, and the text is the loader's to refuse, in either order.
  std::string open_value = foreign(kMaxAttributesOnElement - 1, "1");
  open_value.insert(open_value.find("/></x:w>"), " z=\"" + many_signs);
  const std::string unclosed = invoice(payable("1.00"), "", open_value);
  auto streamed_open = validate_xml_invoice_from_str(unclosed);
  ASSERT_FALSE(streamed_open.ok());
  EXPECT_NE(streamed_open.error(), capacity);
  auto loaded_open = validate_xml_invoice_loaded_first(unclosed);
  ASSERT_FALSE(loaded_open.ok());
  EXPECT_EQ(streamed_open.error(), loaded_open.error());
  // A text the loader refuses gets the loader's error.
  std::string repeated = foreign(kMaxAttributesOnElement + 1, "1");
  repeated.insert(repeated.find(" a1="), " a0=\"2\"");
  auto refused_by_loader = validate_xml_invoice_from_str(invoice(payable("1.00"), "", repeated));
  ASSERT_FALSE(refused_by_loader.ok());
  EXPECT_NE(refused_by_loader.error(), capacity) << refused_by_loader.error().debug_string();
}

// The validator keeps a stand-in for every undeclared element it meets and, meeting the
// element again, marks it invalid without an error; a document must not inherit that
// from the ones validated before it.
TEST(SchemaStage, ResultDoesNotDependOnEarlierDocuments) {
  const std::string lax = invoice(payable("1.00"), "", R"(<x:once xmlns:x="urn:x"><x:inner/></x:once>)");
  const std::string typed =
      invoice(payable("1.00"), "", R"(<x:amt xmlns:x="urn:x" xsi:type="cbc:NoteType">abc</x:amt>)");
  for (int round = 0; round < 3; ++round) {
    EXPECT_TRUE(validate_xml_invoice_from_str(lax).ok()) << round;
    EXPECT_TRUE(validate_xml_invoice_from_str(typed).ok()) << round;
  }
}

// For each run the set's grammars are lent to the thread's parser, whose own table deletes
// what it holds when it is emptied or freed: however a run ends (read to the end, valid or
// not; unreadable part-way; stopped at the bound; parser replaced afterwards), the set
// stays whole for the runs after it, on the same thread and on others.
TEST(SchemaStage, RunsEndingAnyWayLeaveTheSetWhole) {
  std::vector<std::string> samples;
  for (const fs::path& path : authority_samples()) samples.push_back(read_file(path));
  ASSERT_FALSE(samples.empty());
  std::string notes;
  for (std::size_t i = 0; i <= kMaxSchemaErrors; ++i) notes += "<cbc:Note x=\"1\">n</cbc:Note>";
  struct Ending {
    std::string text;
    bool parse_error;  // else a schema validation error
  };
  const std::vector<Ending> endings = {
      {samples.front().substr(0, samples.front().size() / 2), true},
      {invoice(payable("1.00"), "<cbc:Note x=\"1\">n</cbc:Note>"), false},
      {invoice(payable("1.00"), notes), true},
      {invoice(payable("1.00"), "<cbc:Undeclared>n</cbc:Undeclared>"), false},
      {"<Invoice xmlns=\"urn:oasis:names:specification:ubl:schema:xsd:Invoice-2\"><x/>", true},
  };
  auto rounds = [&] {
    for (int round = 0; round < 2; ++round) {
      for (const Ending& e : endings) {
        auto result = validate_xml_invoice_from_str(e.text);
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error().get_if<XmlValidationError::XmlParse>() != nullptr, e.parse_error)
            << result.error().debug_string().substr(0, 300);
        for (const std::string& sample : samples) ASSERT_TRUE(validate_xml_invoice_from_str(sample).ok());
      }
    }
  };
  rounds();
  std::thread other(rounds);
  other.join();
  rounds();
}

// Foreign content in an extension is assessed laxly: a name met again, nested or side by
// side, and attributes on undeclared elements leave the document valid (the validator marks
// them invalid without reporting anything, which must not make the document element
// invalid). The same content where the schema allows none is still an error.
TEST(SchemaStage, LaxContentMetAgainStaysValid) {
  for (const char* content : {
           R"(<x:r xmlns:x="urn:x"><x:r><x:e/></x:r></x:r>)",
           R"(<x:r xmlns:x="urn:x"><x:e>a</x:e><x:e>b</x:e></x:r>)",
           R"(<x:r xmlns:x="urn:x" a="1"><x:e b="2">t</x:e></x:r>)",
           R"(<x:r xmlns:x="urn:x"><x:e x:c="3"/><x:e/><x:e>t<x:e/></x:e></x:r>)",
       }) {
    const std::string doc = invoice(payable("1.00"), "", content);
    for (const auto& result : {validate_xml_invoice_from_str(doc), validate_xml_invoice_loaded_first(doc)}) {
      EXPECT_TRUE(result.ok()) << content << "\n" << result.error().debug_string();
    }
  }
  const std::string misplaced = invoice(payable("1.00"), R"(<x:e xmlns:x="urn:x">a</x:e>)",
                                        R"(<x:r xmlns:x="urn:x"><x:e>a</x:e><x:e>b</x:e></x:r>)");
  for (const auto& result : {validate_xml_invoice_from_str(misplaced), validate_xml_invoice_loaded_first(misplaced)}) {
    ASSERT_FALSE(result.ok());
    const auto* invalid = result.error().get_if<XmlValidationError::SchemaValidation>();
    ASSERT_NE(invalid, nullptr) << result.error().debug_string();
    EXPECT_NE(messages(result.error()), std::vector<std::string>{"document has no valid UBL root"});
  }
}

std::size_t resident_bytes() {
  std::ifstream statm("/proc/self/statm");
  std::size_t size = 0, resident = 0;
  statm >> size >> resident;
  return resident * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

// Another thread that validates reads the process's compiled set through a parser of its
// own: no compile, and a small part of the compiled set's memory.
TEST(SchemaStage, AnotherValidatingThreadCompilesNothing) {
  std::vector<std::string> docs;
  for (const fs::path& path : authority_samples()) docs.push_back(read_file(path));
  for (const std::string& doc : docs) ASSERT_TRUE(validate_xml_invoice_from_str(doc).ok());
  const std::uint64_t compiles = compile_count();
  const std::uint64_t validators = validator_count();
  [[maybe_unused]] const std::size_t before = resident_bytes();
  std::size_t during = 0;
  std::thread other([&] {
    for (const std::string& doc : docs) EXPECT_TRUE(validate_xml_invoice_from_str(doc).ok());
    during = resident_bytes();
  });
  other.join();
  EXPECT_EQ(compile_count(), compiles);
  EXPECT_EQ(validator_count(), validators + 1);
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
  // A compiled set takes over 20 MB; a thread's parser a few hundred kilobytes.
  EXPECT_LT(during - std::min(during, before), std::size_t{2} << 20);
#endif
}

std::size_t heap_in_use() {
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
}

// The heap a new thread holds after validating `doc`, once it has validated a small invoice
// first (its validator made), measured while the thread still lives, beyond the working
// buffers it keeps within its bound for later calls (kept_memory.h), which are counted apart.
struct Held {
  std::size_t heap = 0;
  std::size_t kept_buffers = 0;
};
Held held_after(const std::string& doc) {
  Held held;
  std::thread([&] {
    ASSERT_TRUE(validate_xml_invoice_from_str(invoice()).ok());
    const std::size_t before = heap_in_use();
    const std::size_t kept_before = KeptBudget::held();
    auto result = validate_xml_invoice_from_str(doc);
    ASSERT_TRUE(result.ok()) << result.error().debug_string();
    const std::size_t after = heap_in_use();
    held.kept_buffers = KeptBudget::held();
    const std::size_t kept = held.kept_buffers - std::min(held.kept_buffers, kept_before);
    held.heap = after - std::min(after, before + kept);
  }).join();
  return held;
}

// What a thread's validator keeps after one document while it idles stays within about 5 MB,
// whatever the document (xml.h), beside the working buffers the thread keeps within its own
// bound. Before: 11 MB after a party nested 120 deep (cac:AgentParty is a
// party) whose levels each bind one 40,000-character namespace name again (the handler kept
// its binding text); 8.3 MB after notes that each declare a prefix of their own (the parser
// keeps every prefix in small blocks that cost the heap several times their size, and its
// memory counted them by size).
TEST(SchemaStage, IdleThreadKeepsLittleAfterOneDocument) {
  const std::string ns = " xmlns:p=\"urn:" + std::string(40'000, 'u') + "\"";
  std::string party = "<cac:AccountingSupplierParty><cac:Party" + ns + ">";
  for (int i = 0; i < 120; ++i) party += "<cac:AgentParty" + ns + ">";
  for (int i = 0; i < 120; ++i) party += "</cac:AgentParty>";
  party += "</cac:Party></cac:AccountingSupplierParty>";
  std::string deep = invoice();
  deep.replace(deep.find("<cac:AccountingSupplierParty/>"), std::string_view("<cac:AccountingSupplierParty/>").size(), party);
  std::string notes;
  for (int i = 0; i < 36'000; ++i) notes += "<cbc:Note xmlns:q" + std::to_string(i) + "=\"urn:x\">n</cbc:Note>";
  const std::pair<const char*, std::string> cases[] = {
      {"deep bindings of a long name", deep},
      {"a prefix declared by each of 36,000 notes", invoice(payable("100.00"), notes)},
  };
  for (const auto& [name, doc] : cases) {
    SCOPED_TRACE(name);
    [[maybe_unused]] const Held held = held_after(doc);
    EXPECT_LE(held.kept_buffers, kMaxKeptBytesPerThread);
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    EXPECT_LT(held.heap, std::size_t{5} << 20);
#endif
  }
}

// The validator keeps every namespace name a document declares outside the schemas, for as
// long as the compiled set lives, in a pool all threads share. Once such names amount to
// tens of megabytes the set is compiled anew, so that documents of ever new namespaces
// cannot grow the process without bound; names met again do not count again, and
// validation gives the same results on the new set, also on a thread that was validating
// with the old one meanwhile.
TEST(SchemaStage, ForeignNamespaceNamesDoNotAccumulate) {
  auto adapter = shared_adapter();
  ASSERT_TRUE(adapter.ok());
  std::vector<std::string> samples;
  for (const fs::path& path : authority_samples()) samples.push_back(read_file(path));
  const std::string lax = invoice(payable("1.00"), "", R"(<x:w xmlns:x="urn:x"><x:e/></x:w>)");
  const std::string invalid = invoice(payable("abc"));
  auto check_results = [&] {
    for (const std::string& doc : samples) EXPECT_TRUE(validate_xml_invoice_from_str(doc).ok());
    EXPECT_TRUE(validate_xml_invoice_from_str(lax).ok());
    auto refused = validate_xml_invoice_from_str(invalid);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(messages(refused.error()), std::vector<std::string>{std::string(kPayable)});
  };

  const std::uint64_t first = (*adapter)->generation_id();
  const std::uint64_t compiles = compile_count();
  const std::vector<std::string> requested = resolver_requests();
  const std::string repeated_tail(4'000, 'r');
  const std::string repeated = invoice(payable("1.00"), "",
                                       R"(<x:w xmlns:x="urn:x"><x:e xmlns:p="urn:)" + repeated_tail + R"("/></x:w>)");
  for (int i = 0; i < 3'000; ++i) ASSERT_TRUE(validate_xml_invoice_from_str(repeated).ok());
  check_results();
  EXPECT_EQ((*adapter)->generation_id(), first);
  EXPECT_EQ(compile_count(), compiles);

  int next = 0;
  auto fresh_names = [&] { return fresh_names_invoice(next); };
  std::atomic<bool> done{false};
  std::thread other([&] {
    while (!done.load()) check_results();
  });
  int documents = 0;
  while ((*adapter)->generation_id() == first && documents < 10) {
    EXPECT_TRUE(validate_xml_invoice_from_str(fresh_names()).ok());
    ++documents;
  }
  done = true;
  other.join();
  EXPECT_NE((*adapter)->generation_id(), first);
  EXPECT_EQ(compile_count(), compiles + 1);
  EXPECT_GE(documents, 2);
  check_results();
  // The new compile asked for the same schemas; the record of them did not grow.
  EXPECT_EQ(resolver_requests(), requested);
}

// Threads that validated with a set and then wait do not keep it alive once it has been
// replaced: the replacing thread frees their validators, and each makes a new one over the
// new set when it validates again.
TEST(SchemaStage, ReplacedSetIsFreedWhileOtherThreadsIdle) {
  auto adapter = shared_adapter();
  ASSERT_TRUE(adapter.ok());
  ASSERT_TRUE(validate_xml_invoice_from_str(invoice()).ok());
  ASSERT_EQ(live_set_count(), 1u);
  constexpr int kIdle = 3;
  std::atomic<int> validated{0};
  std::atomic<bool> go_on{false};
  std::vector<std::thread> idle;
  for (int t = 0; t < kIdle; ++t) {
    idle.emplace_back([&] {
      EXPECT_TRUE(validate_xml_invoice_from_str(invoice()).ok());
      ++validated;
      while (!go_on.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      EXPECT_TRUE(validate_xml_invoice_from_str(invoice()).ok());
      EXPECT_FALSE(validate_xml_invoice_from_str(invoice(payable("abc"))).ok());
    });
  }
  while (validated.load() < kIdle) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  const std::uint64_t first = (*adapter)->generation_id();
  int next = 1'000'000;
  for (int documents = 0; (*adapter)->generation_id() == first && documents < 10; ++documents) {
    EXPECT_TRUE(validate_xml_invoice_from_str(fresh_names_invoice(next)).ok());
  }
  ASSERT_NE((*adapter)->generation_id(), first);
  EXPECT_EQ(live_set_count(), 1u);
  go_on = true;
  for (std::thread& t : idle) t.join();
  EXPECT_EQ(live_set_count(), 1u);
}

// A thread's parser keeps every namespace prefix declared in the documents it reads; it is
// replaced by a new one before those could take more than a few megabytes, while everyday
// invoices keep one parser for thousands of documents.
TEST(SchemaStage, ParsersDoNotKeepPrefixesWithoutBound) {
  std::vector<std::string> samples;
  for (const fs::path& path : authority_samples()) samples.push_back(read_file(path));
  std::thread([&] {
    const std::uint64_t validators = validator_count();
    for (int round = 0; round < 40; ++round) {
      for (const std::string& doc : samples) ASSERT_TRUE(validate_xml_invoice_from_str(doc).ok());
    }
    EXPECT_EQ(validator_count(), validators + 1);  // 1,000 documents, one parser
  }).join();

  std::thread([&] {
    const std::uint64_t validators = validator_count();
    int next = 0;
    for (int doc = 0; doc < 60; ++doc) {
      // Eight notes of 250 declarations each (with the document element's, as many as may
      // be in force at once).
      std::string notes;
      for (int note = 0; note < 8; ++note) {
        notes += "<cbc:Note";
        for (int i = 0; i < 250; ++i) notes += " xmlns:q" + std::to_string(next++) + "=\"urn:q\"";
        notes += ">n</cbc:Note>";
      }
      const std::string text = invoice(payable("1.00"), notes);
      ASSERT_TRUE(validate_xml_invoice_from_str(text).ok());
    }
    // 120,000 distinct prefixes of about six characters: a new parser every 20,000 or so,
    // once what it holds passes 4 MiB (every prefix costs the heap about 200 bytes).
    EXPECT_GE(validator_count(), validators + 5);
    EXPECT_LE(validator_count(), validators + 8);
  }).join();
}

TEST(SchemaStage, NoDiagnosticButNoValidRoot) {
  ValidationOutcome quiet;
  quiet.root_valid = false;
  auto result = verdict_of(std::move(quiet));
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(messages(result.error()), std::vector<std::string>{"document has no valid UBL root"});

  ValidationOutcome noisy;
  noisy.root_valid = false;
  noisy.guard_diagnostics = {"g"};
  noisy.validator_errors = {SchemaIssue{"xsd", "v", "", 3, 4}};
  auto both = verdict_of(std::move(noisy));
  ASSERT_FALSE(both.ok());
  EXPECT_EQ(messages(both.error()), (std::vector<std::string>{"[xsd] v at :3:4", "g"}));

  ValidationOutcome valid;
  valid.root_valid = true;
  EXPECT_TRUE(verdict_of(std::move(valid)).ok());
}

TEST(SchemaStageReport, ValidDocumentHasNoFindings) {
  auto report = validate_xml_invoice_report_from_str(invoice());
  ASSERT_TRUE(report.ok());
  EXPECT_EQ(report->layers, std::vector<FindingLayer>{FindingLayer::Xsd});
  EXPECT_TRUE(report->findings.empty());
}

TEST(SchemaStageReport, DiagnosticsBecomeXsdFindings) {
  auto report = validate_xml_invoice_report_from_str(invoice(payable("1e3"), "<cbc:Bogus/>"));
  ASSERT_TRUE(report.ok());
  ASSERT_GE(report->findings.size(), 2u);
  const ValidationFinding& schema = report->findings[0];
  EXPECT_TRUE(schema.message.starts_with("[xsd] ")) << schema.message;
  EXPECT_EQ(schema.code, "XSD_INVALID");
  EXPECT_EQ(schema.severity, FindingSeverity::Error);
  EXPECT_EQ(schema.layer, FindingLayer::Xsd);
  ASSERT_TRUE(schema.location.has_value());
  EXPECT_TRUE(std::holds_alternative<ValidationLocation::Xml>(schema.location->value));
  const ValidationFinding& guard = report->findings.back();
  EXPECT_EQ(guard.message, kPayable);
  EXPECT_FALSE(guard.location.has_value());  // the guard's diagnostics carry no line
  EXPECT_EQ(guard.severity, FindingSeverity::Error);
}

}  // namespace
}  // namespace zerqana::validation
