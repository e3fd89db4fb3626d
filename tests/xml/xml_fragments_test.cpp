// Signing structures: rendering from the templates, classification of existing
// structures, and insertion by byte edits into unsigned and signed invoices.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "invoice/xml/canonicalize.h"
#include "invoice/xml/edit.h"
#include "invoice/xml/fragments.h"
#include "invoice/xml/lexical.h"
#include "invoice/xml/signed_properties.h"
#include "invoice/xml/templates.h"
#include "support/xml_samples.h"
#include "support/reference_render.h"

namespace zerqana::xml {
namespace {

using testing::read_file;
using testing::sample_files;
namespace msg = fragments::msg;

// These are the two namespace URIs that properties_text declares. The render tests count how many
// times each is declared.
constexpr std::string_view kDs = "http://www.w3.org/2000/09/xmldsig#";
constexpr std::string_view kXades = "http://uri.etsi.org/01903/v1.3.2#";

// A signed-properties text in the signer's fixed layout.
std::string properties_text(std::string_view time, std::string_view issuer = "CN=Test CA, DC=test") {
  // The ds declaration is repeated on each of the four ds elements. Render needs exactly four ds
  // declarations and one xades declaration; the failure tests remove one or add one.
  const std::string ds = " xmlns:ds=\"" + std::string(kDs) + "\"";
  // The first line has no indent and later lines have 16 to 26 spaces. The rendered text is
  // compared byte for byte, so this layout is part of what is tested.
  const std::vector<std::string> lines = {
      "<xades:SignedProperties xmlns:xades=\"" + std::string(kXades) + "\" Id=\"xadesSignedProperties\">",
      std::string(18, ' ') + "<xades:SignedSignatureProperties>",
      std::string(20, ' ') + "<xades:SigningTime>" + std::string(time) + "</xades:SigningTime>",
      std::string(20, ' ') + "<xades:SigningCertificate>",
      std::string(22, ' ') + "<xades:Cert>",
      std::string(24, ' ') + "<xades:CertDigest>",
      std::string(26, ' ') + "<ds:DigestMethod" + ds + " Algorithm=\"http://www.w3.org/2001/04/xmlenc#sha256\"/>",
      std::string(26, ' ') + "<ds:DigestValue" + ds + ">Y2VydA==</ds:DigestValue>",
      std::string(24, ' ') + "</xades:CertDigest>",
      std::string(24, ' ') + "<xades:IssuerSerial>",
      std::string(26, ' ') + "<ds:X509IssuerName" + ds + ">" + std::string(issuer) + "</ds:X509IssuerName>",
      std::string(26, ' ') + "<ds:X509SerialNumber" + ds + ">255</ds:X509SerialNumber>",
      std::string(24, ' ') + "</xades:IssuerSerial>",
      std::string(22, ' ') + "</xades:Cert>",
      std::string(20, ' ') + "</xades:SigningCertificate>",
      std::string(18, ' ') + "</xades:SignedSignatureProperties>",
      std::string(16, ' ') + "</xades:SignedProperties>",
  };
  std::string text;
  // Lines are joined with newlines, with none after the last line.
  for (const auto& line : lines) text += (text.empty() ? "" : "\n") + line;
  return text;
}

// These are default values for each slot; each test overrides only the fields it needs.
struct Values {
  std::string properties = properties_text("2025-01-31T09:15:00");
  std::string invoice_digest = "aW52b2ljZQ==";
  std::string signature = "c2lnbmF0dXJl";
  std::string properties_digest = "cHJvcHM=";
  std::string certificate = "Y2VydGlmaWNhdGU=";
  std::string qr = "cXI=";
};

fragments::SigningFragments rendered(const Values& v = Values()) {
  // The arguments are passed in the order of the Values fields: properties, invoice digest,
  // signature, properties digest, certificate and QR.
  auto r = fragments::render(v.properties, v.invoice_digest, v.signature, v.properties_digest, v.certificate, v.qr);
  EXPECT_TRUE(r) << r.error();
  // On failure, empty fragments are returned so the calling test can continue and fail on the
  // content instead.
  return r ? *r : fragments::SigningFragments();
}

std::string render_error(const Values& v) {
  auto r = fragments::render(v.properties, v.invoice_digest, v.signature, v.properties_digest, v.certificate, v.qr);
  // "rendered" marks success, so a caller comparing it against an error prefix sees a mismatch.
  return r ? "rendered" : r.error();
}

std::string replace_all(std::string text, std::string_view from, std::string_view to) {
  // The search resumes after the inserted text, so a replacement that contains from is not matched
  // again.
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

std::string replace_first(std::string text, std::string_view from, std::string_view to) {
  const std::size_t at = text.find(from);
  // A missing target is recorded as a test failure, and the text is returned unchanged.
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

std::size_t occurrences(std::string_view text, std::string_view what) {
  std::size_t n = 0;
  // The search steps one byte at a time, so overlapping matches count: "aa" occurs twice in "aaa".
  for (std::size_t at = text.find(what); at != std::string_view::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// When no fragments are given, defaults are rendered fresh for each call.
Result<std::string, std::string> splice(std::string_view text, const fragments::SigningFragments& f = rendered()) {
  return fragments::apply_signature_fragments(text, f);
}

std::string apply_or_error(std::string_view text) {
  auto r = splice(text);
  // The "error: " prefix keeps a failure from ever equalling an expected document.
  return r ? *r : "error: " + r.error();
}

// ---------------------------------------------------------------- templates, render

TEST(SigningTemplates, SizesAndShape) {
  // The byte lengths of the three templates are pinned so that any change to a template shows up
  // here.
  EXPECT_EQ(fragments::kExtensionTemplate.size(), 4003u);
  EXPECT_EQ(fragments::kQrReferenceTemplate.size(), 396u);
  EXPECT_EQ(fragments::kSignatureTemplate.size(), 374u);
  for (std::string_view t : {fragments::kExtensionTemplate, fragments::kQrReferenceTemplate,
                             fragments::kSignatureTemplate}) {
    // No template may contain a carriage return or a tab.
    EXPECT_EQ(t.find('\r'), std::string_view::npos);
    EXPECT_EQ(t.find('\t'), std::string_view::npos);
    // Each template ends with exactly one newline. The rendered fragments drop it, as
    // RenderFillsEverySlot shows.
    EXPECT_EQ(t.back(), '\n');
    EXPECT_NE(t[t.size() - 2], '\n');
    // Every template must be a well-formed document on its own.
    EXPECT_TRUE(lexical::document_with_limits(t, XmlLimits::standard()));
  }
  // The extension template spans 73 lines.
  EXPECT_EQ(occurrences(fragments::kExtensionTemplate, "\n"), 73u);
}

// The rendered extension, built independently by text replacement on the template.
std::string expected_extension(const Values& v) {
  // The expected extension is built without render: the inner element is cut from the template and
  // filled by text replacement.
  const std::string_view tpl = fragments::kExtensionTemplate;
  // Only the inner ext:UBLExtension is kept, because the container is not part of the rendered
  // extension.
  const std::size_t begin = tpl.find("<ext:UBLExtension>");
  const std::size_t end = tpl.find("</ext:UBLExtension>") + std::string_view("</ext:UBLExtension>").size();
  std::string text(tpl.substr(begin, end - begin));
  // The rendered element carries all seven namespace declarations itself, since it is cut out from
  // the declarations its container would give.
  text = replace_first(text, "<ext:UBLExtension>",
                       "<ext:UBLExtension"
                       " xmlns:ext=\"urn:oasis:names:specification:ubl:schema:xsd:CommonExtensionComponents-2\""
                       " xmlns:cbc=\"urn:oasis:names:specification:ubl:schema:xsd:CommonBasicComponents-2\""
                       " xmlns:sig=\"urn:oasis:names:specification:ubl:schema:xsd:CommonSignatureComponents-2\""
                       " xmlns:sac=\"urn:oasis:names:specification:ubl:schema:xsd:SignatureAggregateComponents-2\""
                       " xmlns:sbc=\"urn:oasis:names:specification:ubl:schema:xsd:SignatureBasicComponents-2\""
                       " xmlns:ds=\"http://www.w3.org/2000/09/xmldsig#\""
                       " xmlns:xades=\"http://uri.etsi.org/01903/v1.3.2#\">");
  // The template has two empty DigestValue slots. The first replace_first fills the first slot
  // with the invoice digest, which leaves the second slot for the properties digest.
  const std::string empty_digest = "<ds:DigestValue></ds:DigestValue>";
  // fragments::text escapes the value the same way rendering does.
  text = replace_first(text, empty_digest, "<ds:DigestValue>" + fragments::text(v.invoice_digest) + "</ds:DigestValue>");
  text = replace_first(text, empty_digest,
                       "<ds:DigestValue>" + fragments::text(v.properties_digest) + "</ds:DigestValue>");
  text = replace_first(text, "<ds:SignatureValue></ds:SignatureValue>",
                       "<ds:SignatureValue>" + fragments::text(v.signature) + "</ds:SignatureValue>");
  text = replace_first(text, "<ds:X509Certificate></ds:X509Certificate>",
                       "<ds:X509Certificate>" + fragments::text(v.certificate) + "</ds:X509Certificate>");
  // The template's whole SignedProperties element is swapped for the given properties text.
  const std::size_t props_begin = text.find("<xades:SignedProperties ");
  const std::string props_close = "</xades:SignedProperties>";
  const std::size_t props_end = text.find(props_close) + props_close.size();
  // The given text loses its own xades and ds declarations, because the enclosing element declares
  // them.
  std::string inner = replace_all(v.properties, " xmlns:xades=\"" + std::string(kXades) + "\"", "");
  inner = replace_all(inner, " xmlns:ds=\"" + std::string(kDs) + "\"", "");
  text.replace(props_begin, props_end - props_begin, inner);
  return text;
}

TEST(SigningTemplates, RenderFillsEverySlot) {
  Values v;
  // The signature contains &, < and >, which must appear escaped below.
  v.signature = "a&b<c>d\"e'f";  // quotes pass through unescaped
  v.certificate = "MII&<>";
  const fragments::SigningFragments f = rendered(v);
  // The whole rendered extension must match the reconstruction built above.
  EXPECT_EQ(f.extension, expected_extension(v));
  EXPECT_NE(f.extension.find("<ds:SignatureValue>a&amp;b&lt;c&gt;d\"e'f</ds:SignatureValue>"), std::string::npos);
  EXPECT_NE(f.extension.find("<ds:X509Certificate>MII&amp;&lt;&gt;</ds:X509Certificate>"), std::string::npos);

  std::string signature(fragments::kSignatureTemplate);
  // The signature template has no slots, so the fragment is the template minus its trailing
  // newline.
  signature.pop_back();
  EXPECT_EQ(f.signature, signature);

  std::string qr(fragments::kQrReferenceTemplate);
  qr.pop_back();
  // The QR value is placed between the tags of the empty binary-object element.
  EXPECT_EQ(f.qr_reference, replace_first(qr, "mimeCode=\"text/plain\"><", "mimeCode=\"text/plain\">cXI=<"));
}

TEST(SigningTemplates, QrValue) {
  const struct {
    const char* value;
    const char* element;
  } cases[] = {
      {"", "<cbc:EmbeddedDocumentBinaryObject mimeCode=\"text/plain\"></cbc:EmbeddedDocumentBinaryObject>"},
      {"AQ<&>\"=", "<cbc:EmbeddedDocumentBinaryObject mimeCode=\"text/plain\">AQ&lt;&amp;&gt;\"=</cbc:EmbeddedDocumentBinaryObject>"},
  };
  for (const auto& c : cases) {
    Values v;
    // An empty value leaves the element empty. Otherwise markup is escaped, while quotes and =
    // pass through.
    v.qr = c.value;
    EXPECT_NE(rendered(v).qr_reference.find(c.element), std::string::npos) << c.value;
  }
}

TEST(SigningTemplates, RenderFailures) {
  // These declaration texts are used to add or remove one declaration from otherwise good
  // properties.
  const std::string xades_decl = " xmlns:xades=\"" + std::string(kXades) + "\"";
  const std::string ds_decl = " xmlns:ds=\"" + std::string(kDs) + "\"";
  const std::string good = Values().properties;
  const struct {
    const char* what;
    std::string properties;
    std::string expected;
  } cases[] = {
      {"three ds declarations", replace_first(good, ds_decl, ""), std::string(msg::kPlaceholderCount)},
      {"two xades declarations",
       replace_first(good, "<xades:SignedSignatureProperties>", "<xades:SignedSignatureProperties" + xades_decl + ">"),
       std::string(msg::kPlaceholderCount)},
      {"five ds declarations",
       replace_first(good, "<xades:Cert>", "<xades:Cert" + ds_decl + ">"), std::string(msg::kPlaceholderCount)},
      {"not well-formed", replace_first(good, "</xades:SignedProperties>", ""), "invalid XML: "},
      {"a ds:Signature smuggled in",
       replace_first(good, "<xades:SignedSignatureProperties>", "<xades:SignedSignatureProperties><ds:Signature/>"),
       std::string(msg::kForeignXmlSignature)},
  };
  // Only the start of each error is compared, because the invalid-XML message carries further
  // detail.
  for (const auto& c : cases) {
    Values v;
    v.properties = c.properties;
    const std::string error = render_error(v);
    EXPECT_EQ(error.substr(0, c.expected.size()), c.expected) << c.what << ": " << error;
  }
}

TEST(SigningTemplates, ReplaceExactlyAndText) {
  // replace_exactly needs exactly the given number of matches; any other count fails with
  // kPlaceholderCount.
  EXPECT_EQ(*fragments::replace_exactly("a-b-c", "-", "+", 2), "a+b+c");
  // Matches do not overlap: "aaaa" holds two "aa", which are replaced from the left.
  EXPECT_EQ(*fragments::replace_exactly("aaaa", "aa", "b", 2), "bb");  // non-overlapping
  EXPECT_EQ(fragments::replace_exactly("a-b-c", "-", "+", 1).error(), msg::kPlaceholderCount);
  EXPECT_EQ(fragments::replace_exactly("abc", "-", "+", 1).error(), msg::kPlaceholderCount);
  // Expecting zero matches and finding none returns the text unchanged.
  EXPECT_EQ(*fragments::replace_exactly("abc", "-", "+", 0), "abc");
  // Only &, < and > are escaped. An existing entity is escaped again, so "&amp;" becomes
  // "&amp;amp;".
  EXPECT_EQ(fragments::text("&<>\"'\t\r\n&amp;"), "&amp;&lt;&gt;\"'\t\r\n&amp;amp;");
}

// ---------------------------------------------------------------- insertion

constexpr std::string_view kRootStart =
    "<Invoice xmlns=\"urn:oasis:names:specification:ubl:schema:xsd:Invoice-2\" "
    "xmlns:cac=\"urn:oasis:names:specification:ubl:schema:xsd:CommonAggregateComponents-2\" "
    "xmlns:cbc=\"urn:oasis:names:specification:ubl:schema:xsd:CommonBasicComponents-2\" "
    "xmlns:ext=\"urn:oasis:names:specification:ubl:schema:xsd:CommonExtensionComponents-2\">";

// An unsigned invoice shaped like the writer's output: {} marks where nothing is yet.
std::string unsigned_invoice() {
  // Extensions are expected to go before ProfileID, and the QR reference and signature after the
  // PIH reference.
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + std::string(kRootStart) +
         "\n"
         "  <cbc:ProfileID>reporting:1.0</cbc:ProfileID>\n"
         "  <cbc:ID>SME00010</cbc:ID>\n"
         "  <cac:AdditionalDocumentReference>\n"
         "    <cbc:ID>ICV</cbc:ID>\n"
         "    <cbc:UUID>10</cbc:UUID>\n"
         "  </cac:AdditionalDocumentReference>\n"
         "  <cac:AdditionalDocumentReference>\n"
         "    <cbc:ID>PIH</cbc:ID>\n"
         "  </cac:AdditionalDocumentReference>\n"
         "  <cac:AccountingSupplierParty/>\n"
         "  <cac:TaxTotal/>\n"
         "  <cac:InvoiceLine/>\n"
         "</Invoice>\n";
}

// This wraps a rendered extension in a container carrying its own ext declaration, which is what
// is inserted when a document has no container.
std::string container(const fragments::SigningFragments& f) {
  return "<ext:UBLExtensions xmlns:ext=\"urn:oasis:names:specification:ubl:schema:xsd:CommonExtensionComponents-2\">" +
         f.extension + "</ext:UBLExtensions>";
}

TEST(SigningInsertion, UnsignedInvoiceGolden) {
  const fragments::SigningFragments f = rendered();
  // The container goes immediately before ProfileID, after the existing indentation. The QR
  // reference and signature go directly in front of AccountingSupplierParty. No whitespace is
  // added around any of them.
  const std::string expected =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + std::string(kRootStart) + "\n  " + container(f) +
      "<cbc:ProfileID>reporting:1.0</cbc:ProfileID>\n"
      "  <cbc:ID>SME00010</cbc:ID>\n"
      "  <cac:AdditionalDocumentReference>\n"
      "    <cbc:ID>ICV</cbc:ID>\n"
      "    <cbc:UUID>10</cbc:UUID>\n"
      "  </cac:AdditionalDocumentReference>\n"
      "  <cac:AdditionalDocumentReference>\n"
      "    <cbc:ID>PIH</cbc:ID>\n"
      "  </cac:AdditionalDocumentReference>\n"
      "  " + f.qr_reference + f.signature + "<cac:AccountingSupplierParty/>\n"
      "  <cac:TaxTotal/>\n"
      "  <cac:InvoiceLine/>\n"
      "</Invoice>\n";
  EXPECT_EQ(apply_or_error(unsigned_invoice()), expected);
}

TEST(SigningInsertion, ResigningReplacesInPlace) {
  // The document is signed once with the defaults, then signed again over the result with other
  // values.
  const std::string first = *splice(unsigned_invoice());
  Values other;
  other.signature = "b3RoZXI=";
  other.qr = "bmV3";
  other.properties = properties_text("2026-02-01T10:00:00");
  const fragments::SigningFragments f2 = rendered(other);
  auto second = splice(first, f2);
  ASSERT_TRUE(second) << second.error();
  // The same document as signing the unsigned text with the new values: nothing duplicated.
  EXPECT_EQ(*second, *splice(unsigned_invoice(), f2));
  // Each structure appears once after re-signing: the old structures were replaced, not added to.
  EXPECT_EQ(occurrences(*second, "<ext:UBLExtensions"), 1u);
  EXPECT_EQ(occurrences(*second, "<ext:UBLExtension "), 1u);
  EXPECT_EQ(occurrences(*second, "<cac:Signature"), 1u);
  EXPECT_EQ(occurrences(*second, "<cbc:ID>QR</cbc:ID>"), 1u);
  // The signed-properties digest preimage read back is the text the signer hashed.
  EXPECT_EQ(*canonicalize::properties_preimage(*second), other.properties);
}

TEST(SigningInsertion, Placement) {
  const fragments::SigningFragments f = rendered();
  const std::string ext = container(f);
  const std::string qr = f.qr_reference;
  const std::string sig = f.signature;
  const std::string root(kRootStart);
  // This extension has another ExtensionURI, and the splice must keep it in front of the owned
  // one.
  const std::string foreign =
      "<ext:UBLExtension><ext:ExtensionURI>urn:other</ext:ExtensionURI><ext:ExtensionContent/></ext:UBLExtension>";
  const struct {
    const char* what;
    std::string body;
    std::string expected;
  } cases[] = {
      {"project reference (rank 109) between QR and signature",
       "<cbc:ID>1</cbc:ID><cac:ProjectReference/><cac:TaxTotal/>",
       ext + "<cbc:ID>1</cbc:ID>" + qr + "<cac:ProjectReference/>" + sig + "<cac:TaxTotal/>"},
      {"nothing follows: behind the last child that may precede",
       "<cbc:ID>1</cbc:ID>\n", ext + "<cbc:ID>1</cbc:ID>" + qr + sig + "\n"},
      {"no ranked child: before the root's closing tag", "<x:other xmlns:x=\"urn:x\"/> ",
       "<x:other xmlns:x=\"urn:x\"/> " + ext + qr + sig},
      {"unranked children are skipped", "<cbc:ID>1</cbc:ID><cbc:Unknown/><cac:TaxTotal/>",
       ext + "<cbc:ID>1</cbc:ID><cbc:Unknown/>" + qr + sig + "<cac:TaxTotal/>"},
      {"foreign extension kept, owned one added after it",
       "<ext:UBLExtensions>" + foreign + "</ext:UBLExtensions><cbc:ID>1</cbc:ID>",
       "<ext:UBLExtensions>" + foreign + f.extension + "</ext:UBLExtensions><cbc:ID>1</cbc:ID>" + qr + sig},
      {"self-closing extensions container expanded with the document's prefix",
       "<e:UBLExtensions xmlns:e=\"urn:oasis:names:specification:ubl:schema:xsd:CommonExtensionComponents-2\" />"
       "<cbc:ID>1</cbc:ID>",
       "<e:UBLExtensions xmlns:e=\"urn:oasis:names:specification:ubl:schema:xsd:CommonExtensionComponents-2\" >" +
           f.extension + "</e:UBLExtensions><cbc:ID>1</cbc:ID>" + qr + sig},
      {"QR ID with a blank is not the QR reference",
       "<cac:AdditionalDocumentReference><cbc:ID> QR</cbc:ID></cac:AdditionalDocumentReference>",
       ext + "<cac:AdditionalDocumentReference><cbc:ID> QR</cbc:ID></cac:AdditionalDocumentReference>" + qr + sig},
      {"existing owned signature: the new QR goes in front of its replacement",
       "<cac:Signature><cbc:ID>urn:oasis:names:specification:ubl:signature:Invoice</cbc:ID>"
       "<cbc:SignatureMethod>urn:oasis:names:specification:ubl:dsig:enveloped:xades</cbc:SignatureMethod>"
       "</cac:Signature><cac:TaxTotal/>",
       ext + qr + sig + "<cac:TaxTotal/>"},
      {"existing QR reference replaced, signature inserted behind it",
       "<cac:AdditionalDocumentReference><cbc:ID>QR</cbc:ID><cac:Attachment/></cac:AdditionalDocumentReference>",
       ext + qr + sig},
  };
  for (const auto& c : cases) {
    // Each body sits between the root start tag and a closing tag. The expected texts reuse the
    // same fragments, so only positions are under test.
    EXPECT_EQ(apply_or_error(root + c.body + "</Invoice>"), root + c.expected + "</Invoice>") << c.what;
  }
}

TEST(SigningInsertion, Failures) {
  const std::string root(kRootStart);
  // Cases that change one detail of an otherwise complete signing start from this once-signed
  // default document.
  const std::string signed_text = *splice(unsigned_invoice());
  // This ds:Signature declares its own namespace, so it is recognised wherever it is placed.
  const std::string ds_signature = "<ds:Signature xmlns:ds=\"http://www.w3.org/2000/09/xmldsig#\"/>";
  const std::string cac_signature_open = "<cac:Signature";
  const struct {
    const char* what;
    std::string document;
    std::string expected;
  } cases[] = {
      {"not loadable", "<Invoice", "invalid XML: "},
      {"other root", "<Foo xmlns=\"urn:oasis:names:specification:ubl:schema:xsd:Invoice-2\"/>",
       std::string(msg::kNotInvoice)},
      {"self-closing root without ranked children",
       "<Invoice xmlns=\"urn:oasis:names:specification:ubl:schema:xsd:Invoice-2\"/>", std::string(msg::kSelfClosing)},
      {"out of schema order", root + "<cac:InvoiceLine/><cac:TaxTotal/></Invoice>", std::string(msg::kOutOfOrder)},
      {"out of order while every structure exists and would only be replaced",
       replace_first(signed_text, "<cac:TaxTotal/>\n  <cac:InvoiceLine/>", "<cac:InvoiceLine/>\n  <cac:TaxTotal/>"),
       std::string(msg::kOutOfOrder)},
      {"two extensions containers", root + "<ext:UBLExtensions/><ext:UBLExtensions/></Invoice>",
       std::string(msg::kAmbiguous)},
      {"two QR references",
       root + "<cac:AdditionalDocumentReference><cbc:ID>QR</cbc:ID><cac:Attachment/></cac:AdditionalDocumentReference>"
              "<cac:AdditionalDocumentReference><cbc:ID>QR</cbc:ID><cac:Attachment/></cac:AdditionalDocumentReference>"
              "</Invoice>",
       std::string(msg::kAmbiguous)},
      {"QR reference without attachment",
       root + "<cac:AdditionalDocumentReference><cbc:ID>QR</cbc:ID></cac:AdditionalDocumentReference></Invoice>",
       std::string(msg::kBadQrReference)},
      {"QR reference with a second ID",
       replace_first(signed_text, "<cbc:ID>QR</cbc:ID>", "<cbc:ID>QR</cbc:ID><cbc:ID>X</cbc:ID>"),
       std::string(msg::kBadQrReference)},
      {"two cac:Signature", replace_first(signed_text, cac_signature_open, "<cac:Signature/><cac:Signature"),
       std::string(msg::kAmbiguous)},
      {"cac:Signature without ID", root + "<cac:Signature/></Invoice>", std::string(msg::kMissingSignatureId)},
      {"cac:Signature with two IDs",
       replace_first(signed_text, "<cbc:SignatureMethod>", "<cbc:ID>x</cbc:ID><cbc:SignatureMethod>"),
       std::string(msg::kAmbiguous)},
      {"cac:Signature without method",
       root + "<cac:Signature><cbc:ID>urn:oasis:names:specification:ubl:signature:Invoice</cbc:ID></cac:Signature>"
              "</Invoice>",
       std::string(msg::kMissingSignatureMethod)},
      {"foreign cac:Signature",
       root + "<cac:Signature><cbc:ID>urn:other</cbc:ID><cbc:SignatureMethod>urn:oasis:names:specification:ubl:"
              "dsig:enveloped:xades</cbc:SignatureMethod></cac:Signature></Invoice>",
       std::string(msg::kForeignUblSignature)},
      {"foreign ds:Signature in the body", root + "<cbc:Note>" + ds_signature + "</cbc:Note></Invoice>",
       std::string(msg::kForeignXmlSignature)},
      {"foreign ds:Signature inside a foreign extension",
       root + "<ext:UBLExtensions><ext:UBLExtension><ext:ExtensionURI>urn:other</ext:ExtensionURI>"
              "<ext:ExtensionContent>" + ds_signature + "</ext:ExtensionContent></ext:UBLExtension>"
              "</ext:UBLExtensions></Invoice>",
       std::string(msg::kForeignXmlSignature)},
      {"foreign ds:Signature beside an owned one",
       replace_first(signed_text, "<cbc:ID>SME00010</cbc:ID>", "<cbc:ID>SME00010" + ds_signature + "</cbc:ID>"),
       std::string(msg::kForeignXmlSignature)},
      {"two owned extensions",
       replace_first(signed_text, "</ext:UBLExtensions>", rendered().extension + "</ext:UBLExtensions>"),
       std::string(msg::kAmbiguous)},
      {"owned extension without ds:Signature",
       root + "<ext:UBLExtensions><ext:UBLExtension><ext:ExtensionURI>urn:oasis:names:specification:ubl:dsig:"
              "enveloped:xades</ext:ExtensionURI></ext:UBLExtension></ext:UBLExtensions></Invoice>",
       std::string(msg::kExtensionIncomplete)},
      {"a second ds:KeyInfo", replace_first(signed_text, "<ds:KeyInfo>", "<ds:KeyInfo><ds:KeyInfo/>"),
       std::string(msg::kBadCounts)},
      {"target of the qualifying properties", replace_all(signed_text, "Target=\"signature\"", "Target=\"other\""),
       std::string(msg::kBadReferences)},
      {"signed properties id", replace_all(signed_text, "Id=\"xadesSignedProperties\"", "Id=\"x\""),
       std::string(msg::kBadReferences)},
      {"invoice reference URI", replace_all(signed_text, "URI=\"\"", "URI=\"#x\""),
       std::string(msg::kBadReferences)},
      {"ds:Signature id", replace_all(signed_text, "<ds:Signature Id=\"signature\"", "<ds:Signature Id=\"sig\""),
       std::string(msg::kBadExtension)},
      {"signature information ID", replace_all(signed_text, "ubl:signature:1<", "ubl:signature:2<"),
       std::string(msg::kBadExtension)},
      {"second ExtensionURI",
       replace_first(signed_text, "<ext:ExtensionContent>",
                     "<ext:ExtensionURI>urn:x</ext:ExtensionURI><ext:ExtensionContent>"),
       std::string(msg::kBadExtension)},
  };
  // Every case must fail, and only the fixed start of each message is compared.
  for (const auto& c : cases) {
    auto r = splice(c.document);
    ASSERT_FALSE(r) << c.what;
    EXPECT_EQ(r.error().substr(0, c.expected.size()), c.expected) << c.what << ": " << r.error();
  }
}

TEST(SigningInsertion, QualifyingTargetWithHash) {
  const std::string signed_text = *splice(unsigned_invoice());
  // A Target of "#signature" is accepted as well as "signature".
  EXPECT_TRUE(splice(replace_all(signed_text, "Target=\"signature\"", "Target=\"#signature\"")));
}

// ---------------------------------------------------------------- authority samples

// The sample with its three signing structures cut out by byte edits.
std::string without_signing_structures(const std::string& text) {
  // This loads the text, locates the three owned structures, and deletes each structure's byte
  // range.
  auto doc = lexical::document_with_limits(text, XmlLimits::standard());
  EXPECT_TRUE(doc);
  auto found = fragments::owned(*doc);
  EXPECT_TRUE(found) << found.error();
  std::vector<Edit> edits;
  // The three deletions can be given in any order, because edit::apply accepts edits out of order.
  for (const nav::Element& e : {found->extensions, found->qr_reference, found->signature}) {
    EXPECT_TRUE(e.present());
    const ByteRange r = doc->range(e.id());
    edits.push_back(Edit{"", r.start, r.end});
  }
  return *edit::apply(text, std::move(edits));
}

TEST(SigningInsertion, AuthoritySamples) {
  const auto files = sample_files();
  // The sample corpus must hold exactly 25 files.
  ASSERT_EQ(files.size(), 25u);
  Values v;
  const fragments::SigningFragments f = rendered(v);
  for (const auto& path : files) {
    SCOPED_TRACE(path.filename().string());
    const std::string sample = read_file(path);
    // Each sample with its structures removed serves as an unsigned invoice.
    const std::string unsigned_text = without_signing_structures(sample);

    // The same fragments are used to sign every sample.
    auto signed_text = splice(unsigned_text, f);
    ASSERT_TRUE(signed_text) << signed_text.error();
    // Cutting the structures out again gives the unsigned text back, byte for byte.
    EXPECT_EQ(without_signing_structures(*signed_text), unsigned_text);
    // Signing leaves the invoice digest input alone.
    EXPECT_EQ(*canonicalize::prepare_invoice_digest_input(*signed_text),
              *canonicalize::prepare_invoice_digest_input(sample));
    // The properties preimage read back is exactly the properties text that was rendered.
    EXPECT_EQ(*canonicalize::properties_preimage(*signed_text), v.properties);

    // The authority's own structures are of the owned shape and are replaced in place.
    auto resigned = splice(sample, f);
    ASSERT_TRUE(resigned) << resigned.error();
    // Removing the structures again yields the same unsigned text, so nothing else moved.
    EXPECT_EQ(without_signing_structures(*resigned), unsigned_text);
    EXPECT_EQ(occurrences(*resigned, "<ext:UBLExtensions"), 1u);
    EXPECT_EQ(occurrences(*resigned, "<cac:Signature"), 1u);
    // Signing once more with the same fragments changes nothing.
    EXPECT_EQ(*splice(*resigned, f), *resigned);
  }
}

}  // namespace
}  // namespace zerqana::xml
