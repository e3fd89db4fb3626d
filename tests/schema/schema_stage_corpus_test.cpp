// The schema stage's results over a fixed corpus, compared byte for byte with results
// stored in fixtures/schema_stage/expected_results.txt.
//
// The corpus is the authority samples and a table of mutations of them: decimal-guard
// contents, xsi:nil and xsi:type in every position the guard treats differently, schema
// violations, undeclared content in the lax extension points, and texts the bounded loader
// refuses (syntax, encodings, declarations, namespaces, limits). The stored results were
// written by the stage as it stood before the validator was shared between threads and
// the loader's gate was made lazy; they pin every diagnostic (message, file, line, column,
// severity) and every failure kind so that any change of observable result shows here.
//
// Each result is a document's own: the stage must give the same whatever the thread
// validated before, so the results are written with every case on a thread of its own
// and checked with all cases on one thread. To write the file anew (only when a change
// of result is intended and reviewed), run the test with ZQ_SCHEMA_RESULTS_WRITE=<path>.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <stdexcept>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "invoice/validation/schema_stage.h"
#include "invoice/xml/lexical.h"
#include "support/xml_samples.h"

namespace zerqana::validation {
namespace {

namespace fs = std::filesystem;
using xml::testing::read_file;

// Only read by read_expected. The write mode writes wherever ZQ_SCHEMA_RESULTS_WRITE points, so a
// newly written file takes effect only once it sits at this path.
const fs::path kExpected = fs::path(ZQ_FIXTURES_DIR) / "schema_stage" / "expected_results.txt";

// Reads the whole file named relative to the samples directory. Every mutation below starts from
// text read here, so a sample changed on disk changes many stored results at once.
std::string sample(const char* relative) { return read_file(xml::testing::samples_dir() / relative); }

// Replaces the first occurrence of `from` (which must be present).
std::string replace_first(std::string text, std::string_view from, std::string_view to) {
  // Throws instead of returning the text unchanged. A lost anchor would otherwise give a case
  // identical to its base sample, and the stored file would quietly pin the base's result under
  // the mutation's name.
  std::size_t at = text.find(from);
  if (at == std::string::npos) throw std::runtime_error("mutation anchor missing: " + std::string(from));
  text.replace(at, from.size(), to);
  return text;
}

// Like replace_first, at least one occurrence must be present, so a case named for a mutation
// never carries the untouched text.
std::string replace_all(std::string text, std::string_view from, std::string_view to) {
  std::size_t at = text.find(from);
  if (at == std::string::npos) throw std::runtime_error("mutation anchor missing: " + std::string(from));
  // The search resumes after the inserted text, not after the match. For "\n" to "\r\n", a match
  // at 10 becomes "\r\n" at 10..11 and the next search starts at 12, so the new "\n" is never
  // matched again and the loop ends.
  for (; at != std::string::npos; at = text.find(from, at + to.size())) text.replace(at, from.size(), to);
  return text;
}

// Must match the root start tag in the standard sample byte for byte. with_xsi and the
// schema-location case insert their attributes right after it, before the root's other namespace
// declarations.
constexpr std::string_view kRootOpen =
    R"(<Invoice xmlns="urn:oasis:names:specification:ubl:schema:xsd:Invoice-2")";
// The leading space lets it be appended directly after kRootOpen as a separate attribute.
constexpr std::string_view kXsiDecl = R"( xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance")";
// The amount most cases rewrite. replace_first changes only its first occurrence in the sample, so
// other amounts keep their valid content unless a case names them.
constexpr std::string_view kPayable = R"(<cbc:PayableAmount currencyID="SAR">4.60</cbc:PayableAmount>)";
// Inserting after this tag, or replacing up to its close tag, puts content in the lax extension
// point without touching anything else.
constexpr std::string_view kExtensionOpen = "<ext:ExtensionContent>";
// Anchor for schema errors and for content placed early in the root, before the issue date.
constexpr std::string_view kIssueDate = "<cbc:IssueDate>2022-09-07</cbc:IssueDate>";
// Anchor for cases that put xsi attributes on an element that is not a decimal amount.
constexpr std::string_view kProfile = "<cbc:ProfileID>reporting:1.0</cbc:ProfileID>";

// Cases keep their insertion order, which is also the line order of a written results file. Names
// must be unique: the first test refuses duplicates before anything else runs.
struct Corpus {
  std::vector<std::pair<std::string, std::string>> cases;  // name, text
  // Moves name and text into the vector; the large limit texts are not copied again here.
  void add(std::string name, std::string text) { cases.emplace_back(std::move(name), std::move(text)); }
};

// The standard invoice sample with the xsi namespace declared on its root.
std::string with_xsi(std::string doc) {
  // Binds the xsi prefix on the root so xsi:nil and xsi:type in later mutations resolve. Cases
  // that must leave xsi undeclared use the sample as read.
  return replace_first(std::move(doc), kRootOpen, std::string(kRootOpen) + std::string(kXsiDecl));
}

// Extra attributes go after currencyID and must bring their own leading space. For example,
// ("abc", " xsi:nil=\"true\"") gives <cbc:PayableAmount currencyID="SAR"
// xsi:nil="true">abc</cbc:PayableAmount>.
std::string payable_with(std::string_view content, std::string_view attributes = "") {
  return R"(<cbc:PayableAmount currencyID="SAR")" + std::string(attributes) + ">" + std::string(content) +
         "</cbc:PayableAmount>";
}

// Content placed at the start of ext:ExtensionContent (before the signature element).
std::string in_extension(const std::string& doc, std::string_view content) {
  // Keeps the existing signature and puts the new content before it. Only the first
  // ExtensionContent in the document is touched.
  return replace_first(doc, kExtensionOpen, std::string(kExtensionOpen) + std::string(content));
}

// Content that replaces the signature element in ext:ExtensionContent.
std::string extension_only(const std::string& doc, std::string_view content) {
  // Uses the first open tag and the first close tag, so the whole content of the first extension
  // is replaced, signature included.
  std::size_t open = doc.find(kExtensionOpen);
  std::size_t close = doc.find("</ext:ExtensionContent>");
  if (open == std::string::npos || close == std::string::npos) throw std::runtime_error("no extension content");
  std::string out = doc;
  // The replaced length is the span between the end of the open tag and the start of the close
  // tag. For an open tag at 100 and a close at 500, 500 - 100 - 22 = 378 bytes go.
  out.replace(open + kExtensionOpen.size(), close - open - kExtensionOpen.size(), content);
  return out;
}

std::string repeat(std::string_view piece, std::size_t times) {
  std::string out;
  // Reserving the final size keeps the limit cases, up to hundreds of thousands of pieces, from
  // reallocating as they grow.
  out.reserve(piece.size() * times);
  for (std::size_t i = 0; i < times; ++i) out += piece;
  return out;
}

// Every sample file becomes a case under its own name. Cases are also derived from the samples
// below, so a sample's own result is pinned alongside its mutations.
void add_samples(Corpus& c) {
  for (const fs::path& p : xml::testing::sample_files()) {
    // The relative path in generic form uses '/' whatever the platform, so case names in the
    // stored file stay the same everywhere.
    c.add("sample/" + fs::relative(p, xml::testing::samples_dir()).generic_string(), read_file(p));
  }
}

// Each content below replaces the PayableAmount content. The cases cover texts that read as
// decimals or not, and texts split by CDATA, references or comments, so the stored results pin how
// each split is joined before the check.
void add_decimal_guard(Corpus& c, const std::string& s) {
  const std::pair<const char*, const char*> contents[] = {
      {"empty", ""},          {"spaces", "   "},       {"point", "."},         {"plus", "+"},
      {"minus", "-"},         {"exponent", "1e3"},     {"comma", "1,5"},       {"two_points", "1.2.3"},
      {"double_sign", "++1"}, {"inner_space", "1 000"}, {"hex", "0x10"},       {"nbsp", "&#160;1"},
      {"arabic_digits", "\xD9\xA1\xD9\xA0"},           {"trailing_point", "1."}, {"leading_point", ".5"},
      {"negative_fraction", "-.5"},                    {"plus_zero", "+0"},     {"leading_zeros", "007"},
      {"padded", "  4.60  "}, {"newlines", "\n\t4.60\r\n"}, {"cdata_split", "4<![CDATA[.]]>60"},
      {"reference_split", "4&#46;60"},                 {"cdata_space", "4<![CDATA[ ]]>60"},
      {"comment_split", "4.<!-- c -->60"},             {"word", "abc"},
  };
  for (const auto& [name, content] : contents) {
    // The case name is the table's name behind "guard/payable_". The table names must stay
    // distinct, or the duplicate check in the first test fails.
    c.add(std::string("guard/payable_") + name, replace_first(s, kPayable, payable_with(content)));
  }
  // A self-closing element has no content node at all, unlike the "empty" entry above, which has
  // an open and a close tag.
  c.add("guard/payable_empty_tag", replace_first(s, kPayable, R"(<cbc:PayableAmount currencyID="SAR"/>)"));
  c.add("guard/percent", replace_first(s, "<cbc:Percent>15</cbc:Percent>", "<cbc:Percent>15%</cbc:Percent>"));
  c.add("guard/quantity", replace_first(s, ">2.000000</cbc:InvoicedQuantity>", ">2,0</cbc:InvoicedQuantity>"));
  // Every "4.00" amount in the sample gets a comma at once, so the stored result pins the
  // diagnostics for many guard failures in one document.
  c.add("guard/many_amounts", replace_all(s, ">4.00<", ">4,00<"));
  // A guard failure and a schema error in the same document pin which of the two is reported, or
  // whether both are.
  c.add("guard/with_schema_error",
        replace_first(replace_first(s, kPayable, payable_with("1e3")), kIssueDate,
                      std::string(kIssueDate) + "<cbc:Bogus/>"));
}

// Nil values with and without surrounding space, in upper case and as references. Each value gets
// a case with bad content and a case with an empty element.
void add_xsi_nil(Corpus& c, const std::string& s) {
  const std::string x = with_xsi(s);
  const std::pair<const char*, const char*> values[] = {
      {"true", "true"}, {"one", "1"},           {"space_true", " true"}, {"true_space", "true "},
      {"false", "false"}, {"zero", "0"},        {"tab_true", "&#9;true"}, {"upper", "TRUE"},
      {"newline_one", "\n1"},
  };
  for (const auto& [name, value] : values) {
    std::string attr = std::string(" xsi:nil=\"") + value + "\"";
    // Content "abc" would fail the decimal check. Whether xsi:nil spares it depends on how the
    // value is read, and the stored result pins that reading.
    c.add(std::string("nil/payable_") + name, replace_first(x, kPayable, payable_with("abc", attr)));
    c.add(std::string("nil/payable_empty_") + name,
          replace_first(x, kPayable, R"(<cbc:PayableAmount currencyID="SAR")" + attr + "/>"));
  }
  c.add("nil/valid_content_true", replace_first(x, kPayable, payable_with("4.60", R"( xsi:nil="true")")));
  // Uses the sample without the root xsi declaration. The instance namespace is bound to i on the
  // element itself, so only a prefix-independent reading of nil applies.
  c.add("nil/other_prefix",
        replace_first(s, kPayable,
                      payable_with("abc", R"( xmlns:i="http://www.w3.org/2001/XMLSchema-instance" i:nil="true")")));
  // Nil on a text element, where no decimal check applies.
  c.add("nil/not_decimal", replace_first(x, kProfile, R"(<cbc:ProfileID xsi:nil="true">reporting:1.0</cbc:ProfileID>)"));
  // The payable amount carries " 1" and the prepaid amount carries "true", each with bad content,
  // so both paths of the nil reading show in one result.
  c.add("nil/two_elements",
        replace_first(replace_first(x, kPayable, payable_with("abc", R"( xsi:nil=" 1")")),
                      R"(<cbc:PrepaidAmount currencyID="SAR">0.00</cbc:PrepaidAmount>)",
                      R"(<cbc:PrepaidAmount currencyID="SAR" xsi:nil="true">x</cbc:PrepaidAmount>)"));
  // An undeclared element in the lax extension claims an amount type and nil. The result pins
  // whether xsi:type pulls it into the decimal check.
  c.add("nil/lax_typed",
        in_extension(x, R"(<x:Amt xmlns:x="urn:x" xsi:type="cbc:PayableAmountType" xsi:nil="true">abc</x:Amt>)"));
  c.add("nil/lax_typed_space",
        in_extension(x, R"(<x:Amt xmlns:x="urn:x" xsi:type="cbc:PayableAmountType" xsi:nil=" true">abc</x:Amt>)"));
}

void add_xsi_type(Corpus& c, const std::string& s) {
  const std::string x = with_xsi(s);
  const std::pair<const char*, const char*> on_payable[] = {
      {"same", "cbc:PayableAmountType"},
      {"sibling_amount", "cbc:TaxAmountType"},
      {"text_type", "cbc:NoteType"},
      {"unknown", "cbc:NoSuchType"},
      {"unbound_prefix", "nope:AmountType"},
      {"padded", "  cbc:PayableAmountType "},
      {"two_colons", "cbc:Payable:AmountType"},
      {"unprefixed", "PayableAmountType"},
  };
  // Each type value is tried with valid and with bad content. The suffix comes from the content's
  // first character: "abc" gives "_bad" and "4.60" gives "_good".
  for (const auto& [name, value] : on_payable) {
    for (const char* content : {"4.60", "abc"}) {
      c.add(std::string("type/payable_") + name + (content[0] == 'a' ? "_bad" : "_good"),
            replace_first(x, kPayable, payable_with(content, std::string(" xsi:type=\"") + value + "\"")));
    }
  }
  // The next cases name amount-like or general types from other namespaces, each bound on the
  // element itself, all with bad content.
  c.add("type/payable_udt",
        replace_first(x, kPayable,
                      payable_with("abc", R"( xmlns:udt="urn:oasis:names:specification:ubl:schema:xsd:UnqualifiedDataTypes-2" xsi:type="udt:AmountType")")));
  c.add("type/payable_ccts_default_namespace",
        replace_first(x, kPayable,
                      payable_with("abc", R"( xmlns:c="urn:un:unece:uncefact:data:specification:CoreComponentTypeSchemaModule:2" xsi:type="c:AmountType")")));
  c.add("type/payable_xsd_decimal",
        replace_first(x, kPayable,
                      payable_with("abc", R"( xmlns:xsd="http://www.w3.org/2001/XMLSchema" xsi:type="xsd:decimal")")));
  c.add("type/payable_xsd_anytype",
        replace_first(x, kPayable,
                      payable_with("abc", R"( xmlns:xsd="http://www.w3.org/2001/XMLSchema" xsi:type="xsd:anyType")")));
  // A text element typed as an amount: "x" gives "_bad" and "1.00" gives "_good", by the first
  // character.
  for (const char* content : {"x", "1.00"}) {
    c.add(std::string("type/profile_as_amount_") + (content[0] == 'x' ? "bad" : "good"),
          replace_first(x, kProfile,
                        std::string(R"(<cbc:ProfileID xsi:type="cbc:PayableAmountType">)") + content + "</cbc:ProfileID>"));
  }
  // An amount type claimed inside the lax extension, first beside the signature and then as the
  // extension's only content.
  c.add("type/lax_undeclared_amount",
        in_extension(x, R"(<x:Amt xmlns:x="urn:x" xsi:type="cbc:PayableAmountType">abc</x:Amt>)"));
  c.add("type/lax_undeclared_amount_only",
        extension_only(x, R"(<x:Amt xmlns:x="urn:x" xsi:type="cbc:PayableAmountType">abc</x:Amt>)"));
  c.add("type/lax_undeclared_text_type",
        extension_only(x, R"(<x:Amt xmlns:x="urn:x" xsi:type="cbc:NoteType">abc</x:Amt>)"));
  // The prefix k is bound on the parent, not on the element carrying xsi:type. The type name must
  // still resolve through inherited scope.
  c.add("type/binding_on_parent",
        extension_only(x, R"(<x:A xmlns:x="urn:x" xmlns:k="urn:oasis:names:specification:ubl:schema:xsd:CommonBasicComponents-2"><x:B xsi:type="k:PayableAmountType">1.0.0</x:B></x:A>)"));
  // The inner declaration rebinds k to another namespace, so the same QName names a different type
  // than in the case before.
  c.add("type/binding_shadowed",
        extension_only(x, R"(<x:A xmlns:x="urn:x" xmlns:k="urn:oasis:names:specification:ubl:schema:xsd:CommonBasicComponents-2"><x:B xmlns:k="urn:y" xsi:type="k:PayableAmountType">1.0.0</x:B></x:A>)"));
}

// Schema violations on an otherwise readable document, each expected to produce a validator
// diagnostic rather than a loader refusal.
void add_schema_errors(Corpus& c, const std::string& s) {
  c.add("schema/unknown_element", replace_first(s, kIssueDate, std::string(kIssueDate) + "<cbc:Bogus/>"));
  c.add("schema/missing_issue_date", replace_first(s, kIssueDate, ""));
  c.add("schema/bad_date", replace_first(s, kIssueDate, "<cbc:IssueDate>2022-13-45</cbc:IssueDate>"));
  c.add("schema/unknown_attribute", replace_first(s, kPayable, R"(<cbc:PayableAmount currencyIDX="SAR">4.60</cbc:PayableAmount>)"));
  c.add("schema/missing_attribute", replace_first(s, kPayable, "<cbc:PayableAmount>4.60</cbc:PayableAmount>"));
  c.add("schema/text_in_element_content",
        replace_first(s, "<cac:LegalMonetaryTotal>", "<cac:LegalMonetaryTotal>junk"));
  c.add("schema/wrong_namespace",
        replace_first(s, kPayable, R"(<cac:PayableAmount currencyID="SAR">4.60</cac:PayableAmount>)"));
  c.add("schema/unqualified", replace_first(s, kIssueDate, R"(<IssueDate xmlns="">2022-09-07</IssueDate>)"));
  c.add("schema/duplicate_issue_date", replace_first(s, kIssueDate, std::string(kIssueDate) + std::string(kIssueDate)));
  // The next four are whole documents, not mutations: empty or foreign roots, and roots without
  // namespace.
  c.add("schema/empty_invoice", R"(<Invoice xmlns="urn:oasis:names:specification:ubl:schema:xsd:Invoice-2"/>)");
  c.add("schema/no_namespace_root", "<Invoice/>");
  c.add("schema/credit_note_root", R"(<CreditNote xmlns="urn:oasis:names:specification:ubl:schema:xsd:CreditNote-2"/>)");
  c.add("schema/foreign_root", R"(<x:Invoice xmlns:x="urn:example"><x:a/></x:Invoice>)");
  // Three faults in one document: a bad amount, a missing issue date and a percent in exponent
  // form. The result pins their order and which are reported.
  c.add("schema/errors_and_guard",
        replace_first(replace_first(replace_first(s, kPayable, payable_with("x")), kIssueDate, ""),
                      "<cbc:Percent>15</cbc:Percent>", "<cbc:Percent>1e3</cbc:Percent>"));
  // Both kinds of schema location hint, naming local files. The stored result pins what the stage
  // does with hints, whatever those files hold.
  c.add("schema/schema_location_hints",
        replace_first(with_xsi(s), kRootOpen,
                      std::string(kRootOpen) +
                          R"( xsi:schemaLocation="urn:oasis:names:specification:ubl:schema:xsd:Invoice-2 /etc/passwd" xsi:noNamespaceSchemaLocation="file:///etc/hostname")"));
}

// Content for the lax extension point, declared and undeclared, with attributes, repeats, bare
// text and nothing at all.
void add_lax_content(Corpus& c, const std::string& s) {
  const std::pair<const char*, const char*> contents[] = {
      {"undeclared", R"(<x:foo xmlns:x="urn:x"><x:bar/></x:foo>)"},
      {"undeclared_attribute", R"(<x:foo xmlns:x="urn:x" a="1"/>)"},
      {"undeclared_repeated", R"(<x:foo xmlns:x="urn:x"><x:bar/><x:bar/></x:foo>)"},
      {"undeclared_repeated_attributes", R"(<x:foo xmlns:x="urn:x"><x:bar a="1"/><x:bar b="2"/></x:foo>)"},
      {"undeclared_holding_amount",
       R"(<x:foo xmlns:x="urn:x"><cbc:PayableAmount currencyID="SAR">abc</cbc:PayableAmount></x:foo>)"},
      {"undeclared_holding_good_amount",
       R"(<x:foo xmlns:x="urn:x"><cbc:PayableAmount currencyID="SAR">1.00</cbc:PayableAmount></x:foo>)"},
      {"declared_amount", R"(<cbc:PayableAmount currencyID="SAR">abc</cbc:PayableAmount>)"},
      {"unprefixed_undeclared", R"(<foo xmlns="urn:x" b="2"><bar/></foo>)"},
      {"text_only", "just text"},
      {"empty", ""},
  };
  // Each entry replaces the whole extension content, signature included.
  for (const auto& [name, content] : contents) c.add(std::string("lax/") + name, extension_only(s, content));
  c.add("lax/beside_signature", in_extension(s, R"(<x:foo xmlns:x="urn:x"/>)"));
  // Foreign content nested inside the signature's own structure, not directly in the extension.
  c.add("lax/signature_object",
        replace_first(s, "</ds:Signature>", R"(<ds:Object><y:z xmlns:y="urn:y" q="1"><y:z/></y:z></ds:Object></ds:Signature>)"));
}

void add_unreadable(Corpus& c, const std::string& s) {
  // The document from the root start tag on, without the XML declaration, used where a case must
  // start elsewhere.
  const std::string body = s.substr(s.find("<Invoice"));
  c.add("read/empty", "");
  c.add("read/spaces", "   ");
  c.add("read/declaration_only", R"(<?xml version="1.0" encoding="UTF-8"?>)");
  c.add("read/unclosed_root", "<Invoice>");
  // Cut mid-document, so the text ends inside the tree.
  c.add("read/truncated_half", s.substr(0, s.size() / 2));
  // Only the last two bytes are dropped, so the text ends just short of the root's close.
  c.add("read/truncated_last_byte", s.substr(0, s.size() - 2));
  // Document type declarations, with and without an internal subset and after an XML declaration.
  c.add("read/doctype", "<!DOCTYPE Invoice>" + body);
  c.add("read/doctype_entity", R"(<!DOCTYPE Invoice [<!ENTITY e "x">]>)" + body);
  c.add("read/doctype_after_declaration", replace_first(s, "?>", "?><!DOCTYPE Invoice>"));
  // Declaration variants: versions, encoding names, standalone, attribute order, quoting, spacing,
  // missing version and unknown pseudo-attributes.
  c.add("read/version_1_1", replace_first(s, R"(version="1.0")", R"(version="1.1")"));
  c.add("read/version_2", replace_first(s, R"(version="1.0")", R"(version="2.0")"));
  c.add("read/latin1", replace_first(s, R"(encoding="UTF-8")", R"(encoding="ISO-8859-1")"));
  c.add("read/utf16_declared", replace_first(s, R"(encoding="UTF-8")", R"(encoding="UTF-16")"));
  c.add("read/lowercase_utf8", replace_first(s, R"(encoding="UTF-8")", R"(encoding="utf-8")"));
  c.add("read/standalone", replace_first(s, R"(encoding="UTF-8")", R"(encoding="UTF-8" standalone="yes")"));
  c.add("read/standalone_bad", replace_first(s, R"(encoding="UTF-8")", R"(encoding="UTF-8" standalone="maybe")"));
  c.add("read/declaration_out_of_order",
        replace_first(s, R"(version="1.0" encoding="UTF-8")", R"(encoding="UTF-8" version="1.0")"));
  c.add("read/declaration_single_quotes", replace_first(s, R"(version="1.0" encoding="UTF-8")", "version='1.0' encoding='UTF-8'"));
  c.add("read/declaration_spaces", replace_first(s, R"(version="1.0" encoding="UTF-8"?>)", "version = \"1.0\"\n encoding=\"UTF-8\" ?>"));
  c.add("read/declaration_no_version", replace_first(s, R"(version="1.0" )", ""));
  c.add("read/declaration_unknown_pseudo", replace_first(s, R"(encoding="UTF-8")", R"(encoding="UTF-8" foo="bar")"));
  // Starts with the root and no declaration, then variants with whitespace or byte order marks in
  // front.
  c.add("read/no_declaration", body);
  c.add("read/leading_space_no_declaration", "  \n" + body);
  c.add("read/leading_space_before_declaration", " " + s);
  c.add("read/utf8_bom", "\xEF\xBB\xBF" + s);
  c.add("read/utf8_bom_no_declaration", "\xEF\xBB\xBF" + body);
  c.add("read/utf16_bom", "\xFF\xFE" + s);
  c.add("read/utf16_be_bom", "\xFE\xFF" + s);
  // Processing instructions in and before the root, including targets that differ from "xml" only
  // in case.
  c.add("read/stylesheet_pi", replace_first(s, "?>", "?><?xml-stylesheet href=\"a.xsl\"?>"));
  c.add("read/pi_in_root", replace_first(s, kIssueDate, "<?keep going?>" + std::string(kIssueDate)));
  c.add("read/pi_target_xml_upper", replace_first(s, kIssueDate, "<?XML x?>" + std::string(kIssueDate)));
  c.add("read/pi_target_xml_mixed", replace_first(s, kIssueDate, "<?xMl x?>" + std::string(kIssueDate)));
  // A second XML declaration inside the root.
  c.add("read/second_declaration", replace_first(s, kIssueDate, R"(<?xml version="1.0"?>)" + std::string(kIssueDate)));
  // Comments in and before the root, and one containing a double dash.
  c.add("read/comment_in_root", replace_first(s, kIssueDate, "<!-- note -->" + std::string(kIssueDate)));
  c.add("read/comment_before_root", replace_first(s, "?>", "?><!-- note -->"));
  c.add("read/comment_double_dash", replace_first(s, kIssueDate, "<!-- a -- b -->" + std::string(kIssueDate)));
  // Namespace faults: undeclared prefixes, duplicate attributes by name and by expanded name,
  // undeclaring, and rebinding the reserved prefixes and namespaces.
  c.add("read/undeclared_element_prefix", replace_first(s, kIssueDate, "<zz:Foo/>" + std::string(kIssueDate)));
  c.add("read/undeclared_attribute_prefix",
        replace_first(s, kPayable, R"(<cbc:PayableAmount currencyID="SAR" zz:a="1">4.60</cbc:PayableAmount>)"));
  c.add("read/duplicate_attribute",
        replace_first(s, kPayable, R"(<cbc:PayableAmount currencyID="SAR" currencyID="SAR">4.60</cbc:PayableAmount>)"));
  c.add("read/duplicate_expanded_attribute",
        extension_only(s, R"(<x:foo xmlns:x="urn:x" xmlns:a="urn:q" xmlns:b="urn:q" a:k="1" b:k="2"/>)"));
  c.add("read/duplicate_expanded_attribute_declared",
        replace_first(s, kPayable, R"(<cbc:PayableAmount xmlns:a="urn:q" xmlns:b="urn:q" a:k="1" b:k="2" currencyID="SAR">4.60</cbc:PayableAmount>)"));
  c.add("read/undeclare_prefix", extension_only(s, R"(<x:foo xmlns:x="urn:x"><x:bar xmlns:x=""/></x:foo>)"));
  c.add("read/undeclare_default", extension_only(s, R"(<foo xmlns="urn:x"><bar xmlns=""/></foo>)"));
  c.add("read/xml_prefix_rebound", extension_only(s, R"(<x:foo xmlns:x="urn:x" xmlns:xml="urn:other"/>)"));
  c.add("read/xml_prefix_bound_right",
        extension_only(s, R"(<x:foo xmlns:x="urn:x" xmlns:xml="http://www.w3.org/XML/1998/namespace"/>)"));
  c.add("read/xmlns_prefix_declared", extension_only(s, R"(<x:foo xmlns:x="urn:x" xmlns:xmlns="urn:x"/>)"));
  c.add("read/bound_to_xml_namespace",
        extension_only(s, R"(<x:foo xmlns:x="http://www.w3.org/XML/1998/namespace"/>)"));
  c.add("read/bound_to_xmlns_namespace", extension_only(s, R"(<x:foo xmlns:x="http://www.w3.org/2000/xmlns/"/>)"));
  c.add("read/element_two_colons", extension_only(s, R"(<x:a:b xmlns:x="urn:x"/>)"));
  c.add("read/element_leading_colon", extension_only(s, R"(<:a xmlns:x="urn:x"/>)"));
  c.add("read/attribute_leading_colon", extension_only(s, R"(<x:a xmlns:x="urn:x" :b="1"/>)"));
  c.add("read/attribute_trailing_colon", extension_only(s, R"(<x:a xmlns:x="urn:x" x:="1"/>)"));
  c.add("read/xml_lang_attribute", extension_only(s, R"(<x:a xmlns:x="urn:x" xml:lang="ar"/>)"));
  // Malformed names with colons, and the xml:lang attribute, are above.
  c.add("read/xmlns_colon_empty", extension_only(s, R"(<x:a xmlns:x="urn:x" xmlns:="urn:y"/>)"));
  // Bytes that are not UTF-8, or UTF-8 of what XML does not allow, in the amount's content.
  const std::pair<const char*, std::string> bytes[] = {
      {"overlong_nul", std::string("\xC0\x80", 2)}, {"overlong_del", "\xC1\xBF"},
      {"surrogate", "\xED\xA0\x80"},                {"above_max", "\xF4\x90\x80\x80"},
      {"ff", "\xFF"},                               {"lone_continuation", "\x80"},
      {"five_byte", "\xF8\x88\x80\x80\x80"},        {"truncated_pair", "\xD8"},
      {"control", "\x01"},                          {"nul", std::string("\0", 1)},
      {"fffe", "\xEF\xBF\xBE"},                     {"ffff", "\xEF\xBF\xBF"},
      {"del", "\x7F"},                              {"c1_control", "\xC2\x85"},
      {"line_separator", "\xE2\x80\xA8"},           {"astral", "\xF0\x9F\x98\x80"},
      {"private_use", "\xEE\x80\x80"},              {"bom_inside", "\xEF\xBB\xBF"},
  };
  // Each byte string goes into the amount content between "4" and ".60", and into currencyID
  // between "S" and "R". The same bytes are tried in text and in attributes.
  for (const auto& [name, b] : bytes) {
    c.add(std::string("read/bytes_") + name, replace_first(s, kPayable, payable_with("4" + b + ".60")));
    c.add(std::string("read/bytes_in_attribute_") + name,
          replace_first(s, kPayable, replace_first(std::string(kPayable), "\"SAR\"", "\"S" + b + "R\"")));
  }
  // Bytes appended after the root's close.
  c.add("read/bytes_truncated_at_end", s + "\xE0\xA0");
  c.add("read/bytes_after_root", s + "\xD8\xA7");
  // Character and entity references in the amount content, between "4" and ".60" as in the byte
  // cases.
  const std::pair<const char*, const char*> refs[] = {
      {"nul", "&#0;"},     {"control", "&#1;"},     {"fffe", "&#xFFFE;"},  {"surrogate", "&#xD800;"},
      {"above_max", "&#x110000;"}, {"tab", "&#9;"}, {"del", "&#127;"},    {"huge", "&#99999999999;"},
      {"undefined_entity", "&foo;"}, {"amp", "&amp;"}, {"bare_amp", "& "},  {"lt", "&lt;"},
  };
  for (const auto& [name, ref] : refs) {
    c.add(std::string("read/ref_") + name, replace_first(s, kPayable, payable_with(std::string("4") + ref + ".60")));
  }
  // Markup characters where they are not allowed: "]]>" in text, "<" in an attribute, an unquoted
  // value, and a mismatched end tag.
  c.add("read/cdata_end_in_text", replace_first(s, kPayable, payable_with("4]]>60")));
  c.add("read/lt_in_attribute", replace_first(s, kPayable, R"(<cbc:PayableAmount currencyID="S<R">4.60</cbc:PayableAmount>)"));
  c.add("read/unquoted_attribute", replace_first(s, kPayable, R"(<cbc:PayableAmount currencyID=SAR>4.60</cbc:PayableAmount>)"));
  c.add("read/mismatched_end", replace_first(s, "</cbc:PayableAmount>", "</cbc:PrepaidAmount>"));
  // Content after the root element: text, a second root, a comment, a processing instruction and
  // plain whitespace.
  c.add("read/junk_after_root", s + "x");
  c.add("read/second_root", s + "<Invoice/>");
  c.add("read/comment_after_root", s + "<!-- end -->\n");
  c.add("read/pi_after_root", s + "<?end?>\n");
  c.add("read/space_after_root", s + "\n\n  \t");
  // Line ends turned into CR LF, then into lone CR, across the whole document.
  c.add("read/cr_line_ends", replace_all(s, "\n", "\r\n"));
  c.add("read/cr_only_line_ends", replace_all(s, "\n", "\r"));
  // Names outside ASCII; some are name characters for one edition of XML 1.0 only.
  const std::pair<const char*, const char*> names[] = {
      {"arabic", "\xD9\x81"},             {"middle_dot_inside", "a\xC2\xB7" "b"},
      {"superscript_zero", "\xE2\x81\xB0"}, {"ideographic_space", "\xE3\x80\x80"},
      {"combining_start", "\xCC\x80" "a"},  {"greek", "\xCE\xB1"},
      {"thai_sara_am", "\xE0\xB8\xB3"},     {"astral_letter", "\xF0\x90\x80\x80"},
      {"digit_start", "1a"},                {"hyphen_start", "-a"},
  };
  // Each name is tried three ways, all in the extension: as an element's local name, as an
  // attribute name, and as a prefix declared for itself.
  for (const auto& [name, n] : names) {
    c.add(std::string("read/element_name_") + name, extension_only(s, "<x:" + std::string(n) + " xmlns:x=\"urn:x\"/>"));
    c.add(std::string("read/attribute_name_") + name,
          extension_only(s, "<x:a xmlns:x=\"urn:x\" " + std::string(n) + "=\"1\"/>"));
    c.add(std::string("read/prefix_name_") + name,
          extension_only(s, "<" + std::string(n) + ":a xmlns:" + std::string(n) + "=\"urn:x\"/>"));
  }
}

void add_limits(Corpus& c, const std::string& s) {
  // ext:ExtensionContent sits at depth 4.
  c.add("limit/depth_128_total",
        extension_only(s, repeat("<x:d xmlns:x=\"urn:x\">", 124) + repeat("</x:d>", 124)));
  // With ExtensionContent at depth 4, 124 nested x:d reach depth 128 and 125 reach depth 129, the
  // two sides the case names mark.
  c.add("limit/depth_129_total",
        extension_only(s, repeat("<x:d xmlns:x=\"urn:x\">", 125) + repeat("</x:d>", 125)));
  // Far past that depth, closed and then unclosed. The unclosed one pins whether depth or syntax
  // is reported.
  c.add("limit/depth_500", extension_only(s, repeat("<x:d xmlns:x=\"urn:x\">", 500) + repeat("</x:d>", 500)));
  c.add("limit/depth_500_unclosed", extension_only(s, repeat("<x:d xmlns:x=\"urn:x\">", 500)));
  // The sample has a few hundred elements; these add enough to cross 100,000 in total or not.
  c.add("limit/elements_under", extension_only(s, "<x:r xmlns:x=\"urn:x\">" + repeat("<x:e/>", 99'000) + "</x:r>"));
  c.add("limit/elements_over", extension_only(s, "<x:r xmlns:x=\"urn:x\">" + repeat("<x:e/>", 100'001) + "</x:r>"));
  // A stray "<" after the root on top of the element count pins which failure wins when both are
  // present.
  c.add("limit/elements_over_then_syntax",
        extension_only(s, "<x:r xmlns:x=\"urn:x\">" + repeat("<x:e/>", 100'001) + "</x:r>") + "<");
  // Nodes past the bound with elements under theirs: comments and text runs count too.
  c.add("limit/nodes_over",
        extension_only(s, "<x:r xmlns:x=\"urn:x\">" + repeat("<x:e/><!----><!----><!---->t", 90'000) + "</x:r>"));
  // 70,000 pieces add 350,000 nodes and 70,000 elements.
  c.add("limit/nodes_under",
        extension_only(s, "<x:r xmlns:x=\"urn:x\">" + repeat("<x:e/><!----><!----><!---->t", 70'000) + "</x:r>"));
  // The node-count text with a stray "x" after the root.
  c.add("limit/nodes_over_then_syntax",
        extension_only(s, "<x:r xmlns:x=\"urn:x\">" + repeat("<x:e/><!----><!----><!---->t", 90'000) + "</x:r>") + "x");
  // Each piece is a one-character text run closed by an empty comment, so 410,000 text runs and
  // 410,000 comments.
  c.add("limit/text_runs_over", extension_only(s, "<x:r xmlns:x=\"urn:x\">" + repeat("t<!---->", 410'000) + "</x:r>"));
  // 8,388,608 is 8 × 1024 × 1024. Padding the sample with spaces after the root makes the text
  // exactly one byte over, then exactly at, that size.
  c.add("limit/bytes_over", s + std::string(8'388'609 - s.size(), ' '));
  c.add("limit/bytes_at_bound", s + std::string(8'388'608 - s.size(), ' '));
  // The same size made only of spaces, so a size refusal and a missing root are both possible
  // answers.
  c.add("limit/bytes_over_spaces", std::string(8'388'609, ' '));
  // Roughly a megabyte of ordinary elements, attributes and references: large, but within every
  // count above.
  c.add("limit/large_valid_content",
        extension_only(s, "<x:r xmlns:x=\"urn:x\">" + repeat("<x:e a=\"1\">text &amp; more</x:e>\n", 20'000) + "</x:r>"));
}

// Case order is fixed by the order of these calls, which is also the order of a written file.
Corpus corpus() {
  Corpus c;
  add_samples(c);
  // The standard invoice is the base of all mutations, so every anchor above must appear in it.
  const std::string s = sample("Standard/Invoice/Standard_Invoice.xml");
  add_decimal_guard(c, s);
  add_xsi_nil(c, s);
  add_xsi_type(c, s);
  add_schema_errors(c, s);
  add_lax_content(c, s);
  add_unreadable(c, s);
  add_limits(c, s);
  const std::string simplified = sample("Simplified/Invoice/Simplified_Invoice.xml");
  // The only mutation of the simplified sample: a doubled decimal point in its payable amount.
  c.add("simplified/guard_payable", replace_first(simplified, ">231.15</cbc:PayableAmount>", ">231..15</cbc:PayableAmount>"));
  return c;
}

std::string result_line(std::string_view text) {
  Result<void, XmlValidationError> result = validate_xml_invoice_from_str(text);
  // The single form that is written, stored and compared: "ok", or the error's debug string.
  return result ? std::string("ok") : result.error().debug_string();
}

// name TAB result, one case a line; results hold no line breaks (the debug form escapes them).
std::map<std::string, std::string> read_expected() {
  // Splits each line at its first tab, so a result may itself contain tabs.
  std::map<std::string, std::string> out;
  std::istringstream in(read_file(kExpected));
  std::string line;
  while (std::getline(in, line)) {
    std::size_t tab = line.find('\t');
    // Lines without a tab are skipped. On a repeated name, emplace keeps the first line.
    if (tab == std::string::npos) continue;
    out.emplace(line.substr(0, tab), line.substr(tab + 1));
  }
  return out;
}

TEST(SchemaStageCorpus, ResultsMatchTheStoredOnes) {
  Corpus c = corpus();
  std::set<std::string> names;
  // Names must be unique: both the stored map and the size check below rely on one line per name.
  for (const auto& [name, text] : c.cases) ASSERT_TRUE(names.insert(name).second) << "duplicate case " << name;

  if (const char* path = std::getenv("ZQ_SCHEMA_RESULTS_WRITE")) {
    std::ofstream out(path, std::ios::binary);
    for (const auto& [name, text] : c.cases) {
      std::string line;
      // A fresh thread per case keeps anything a thread keeps from earlier runs out of the written
      // result.
      std::thread fresh([&, &text = text] { line = result_line(text); });
      fresh.join();
      // A line break in a result would split its line and corrupt the tab-per-line format that
      // read_expected parses.
      ASSERT_EQ(line.find('\n'), std::string::npos) << name;
      out << name << '\t' << line << '\n';
    }
    // The check below reads kExpected, not the file just written, so it is skipped rather than
    // compared against older results.
    GTEST_SKIP() << "wrote " << path;
  }

  std::map<std::string, std::string> expected = read_expected();
  // Equal sizes together with every corpus name being found below mean the stored file holds no
  // stale names either.
  ASSERT_EQ(expected.size(), c.cases.size()) << "the stored file and the corpus disagree on the cases";
  for (const auto& [name, text] : c.cases) {
    auto it = expected.find(name);
    ASSERT_NE(it, expected.end()) << "no stored result for " << name;
    // EXPECT rather than ASSERT, so one run lists every case whose result moved.
    EXPECT_EQ(result_line(text), it->second) << name;
  }
}

// Independently of the stored results: a text the bounded loader refuses is refused with
// the loader's own message, whatever the validator would have said about it.
TEST(SchemaStageCorpus, TextsTheLoaderRefusesGiveItsMessage) {
  std::size_t refused = 0;
  for (const auto& [name, text] : corpus().cases) {
    // Loads with the standard limits, the same ones the stage's loader applies, to decide which
    // texts are refused.
    auto loaded = xml::lexical::document_with_limits(text, xml::XmlLimits::standard());
    if (loaded) continue;
    ++refused;
    Result<void, XmlValidationError> result = validate_xml_invoice_from_str(text);
    ASSERT_FALSE(result.ok()) << name;
    // The error must be exactly a parse error carrying the loader's message string, not a
    // validator diagnostic about the same text.
    EXPECT_EQ(result.error(), XmlValidationError(XmlValidationError::XmlParse{loaded.error().to_string()})) << name;
  }
  // Keeps the check meaningful: if changes to the corpus left few texts refused, the loop above
  // would prove little.
  EXPECT_GT(refused, 100u);
}

// A run that has loaded the text already (the staged pipeline) hands the tree over and gets
// the stored result, the same as a run from the text alone, without a second load.
TEST(SchemaStageCorpus, TheLoadedFormGivesTheStoredResults) {
  const std::map<std::string, std::string> expected = read_expected();
  std::size_t compared = 0;
  for (const auto& [name, text] : corpus().cases) {
    auto loaded = xml::lexical::document_with_limits(text, xml::XmlLimits::standard());
    // Without a tree there is nothing to hand over; the previous test covers these texts.
    if (!loaded) continue;  // the loader's refusal is the result: there is no tree to hand over
    ++compared;
    // The same stored line must come from the tree as from the text alone.
    Result<void, XmlValidationError> result = validate_xml_invoice_from_loaded(text, *loaded);
    EXPECT_EQ(result ? std::string("ok") : result.error().debug_string(), expected.at(name)) << name;
  }
  // A floor on the number of texts that load, so the comparison covers the corpus broadly.
  EXPECT_GT(compared, 150u);
}

// Threads validating at once share the compiled set: each still gets every document's
// own result, whatever the others are doing.
TEST(SchemaStageCorpus, ThreadsAtOnceGetTheStoredResults) {
  std::vector<std::pair<std::string, std::string>> cases;
  for (auto& entry : corpus().cases) {
    // The limit texts are dropped, so each thread walks the rest of the corpus many times faster.
    if (!entry.first.starts_with("limit/")) cases.push_back(std::move(entry));  // the large texts add only time
  }
  const std::map<std::string, std::string> expected = read_expected();
  constexpr std::size_t kThreads = 8;
  // One list per thread, so threads record mismatches without sharing a container.
  std::vector<std::vector<std::string>> mismatches(kThreads);
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      // Each thread walks the cases from another starting point.
      for (std::size_t k = 0; k < cases.size(); ++k) {
        // Thread t starts at t × n / 8 and wraps. With 400 cases, thread 3 starts at case 150 and
        // ends at case 149, so threads meet different documents at the same moment.
        const auto& [name, text] = cases[(k + t * cases.size() / kThreads) % cases.size()];
        // The expected map is only read here, by all threads at once.
        if (result_line(text) != expected.at(name)) mismatches[t].push_back(name);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  // Comparing with an empty vector makes a failure print the mismatching case names.
  for (std::size_t t = 0; t < kThreads; ++t) EXPECT_EQ(mismatches[t], std::vector<std::string>{}) << "thread " << t;
}

// Random damage to the samples: whatever the text, streaming it first and loading it
// only when the run asks for that gives what loading it first gives.
TEST(SchemaStageCorpus, StreamingFirstAgreesWithLoadingFirstOnDamagedSamples) {
  // Three bases of different kinds. The last one declares xsi, so the xsi snippets can resolve.
  const std::vector<std::string> bases = {sample("Standard/Invoice/Standard_Invoice.xml"),
                                          sample("Simplified/Credit/Simplified_Credit_Note.xml"),
                                          with_xsi(sample("Standard/Debit/Standard_Debit_Note.xml"))};
  // Single bytes and short byte strings used to replace one byte of the text.
  const std::vector<std::string> bytes = {"<", ">", "&", "\"", "'", ":", "/", "?", "!", "=", "-", "]", ";", " ",
                                          "x", std::string("\0", 1), "\x80", "\xC3", "\xFF", "\xED\xA0\x80",
                                          "\xEF\xBF\xBE", "\xC3\xA9", "\xF0\x9F\x98\x80", "\r", "\t"};
  // Snippets inserted whole: markup, references, namespace and xsi attributes, a document type,
  // and amount contents.
  const std::vector<std::string> snippets = {
      "<!--x-->", "<!-- a -- b -->", "<?p x?>", "<?xml version=\"1.0\"?>", "<![CDATA[a]]>", "]]>", "&amp;",
      "&#1;", "&#x20;", "&#xFFFE;", "&foo;", "<x:a xmlns:x='urn:x'/>", "<x:a xmlns:x='urn:x'><x:a/></x:a>",
      "<a/>", "</a>", "<cbc:Note>n</cbc:Note>", " xmlns:p=''", " xmlns:xml='urn:y'", " a:b='1'", " b='1' b='2'",
      " xmlns:q='urn:q' xmlns:r='urn:q' q:k='1' r:k='2'", " xsi:nil='true'", " xsi:nil=' 1'",
      " xsi:type='cbc:PayableAmountType'", " xsi:type='cbc:NoteType'", "<!DOCTYPE a>", "\xEF\xBB\xBF",
      "<\xD9\x81/>", "<x:\xE2\x81\xB0 xmlns:x='urn:x'/>", "1e3", "abc"};
  // A fixed seed, so a failing round repeats on the same standard library.
  std::mt19937 random(20240611);
  // A uniform index in [0, n - 1]; n must be positive.
  auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random); };
  std::size_t differing_kinds = 0;
  for (int round = 0; round < 1500; ++round) {
    std::string text = bases[pick(bases.size())];
    // Each round makes one to three edits to one base.
    for (int edits = 1 + static_cast<int>(pick(3)); edits > 0; --edits) {
      const std::size_t at = pick(text.size());
      switch (pick(4)) {
        // One byte becomes a byte string, which may be longer.
        case 0: text.replace(at, 1, bytes[pick(bytes.size())]); break;
        case 1: text.insert(at, snippets[pick(snippets.size())]); break;
        // Erases one to eight bytes; erase stops at the end of the text.
        case 2: text.erase(at, 1 + pick(8)); break;
        default: {
          // Near a tag, where damage tells most.
          const std::size_t lt = text.find('<', at);
          // Inserts one to four bytes past the next '<' after the chosen position, inside or right
          // next to a tag name.
          if (lt != std::string::npos) text.insert(lt + 1 + pick(4), snippets[pick(snippets.size())]);
        }
      }
    }
    const std::string fast = result_line(text);
    // The reference path loads the whole text before anything else; the streaming result above
    // must equal it.
    Result<void, XmlValidationError> loaded_first = validate_xml_invoice_loaded_first(text);
    const std::string reference = loaded_first ? std::string("ok") : loaded_first.error().debug_string();
    // The damaged text is printed with the round number so a failure can be reproduced.
    ASSERT_EQ(fast, reference) << "round " << round << ":\n" << text;
    // When the text loads, handing over the tree must give the same answer as both paths above.
    if (auto tree = xml::lexical::document_with_limits(text, xml::XmlLimits::standard())) {
      Result<void, XmlValidationError> from_tree = validate_xml_invoice_from_loaded(text, *tree);
      ASSERT_EQ(from_tree ? std::string("ok") : from_tree.error().debug_string(), reference)
          << "round " << round << ", from the loaded tree:\n" << text;
    }
    // Counts rounds where the reference refuses the text.
    if (!loaded_first) ++differing_kinds;
  }
  // Most rounds must fail, so the agreement above is tested on failures and not only on texts that
  // still pass.
  EXPECT_GT(differing_kinds, 1000u);  // the damage mostly shows
}

}  // namespace
}  // namespace zerqana::validation
