// The integrity access layer (extraction, bounded decoding, filing outcomes into stage
// reports, the debug form) and the signing post-condition.
#include <gtest/gtest.h>

#include "crypto/base64.h"
#include "integrity_test_support.h"
#include "invoice/integrity/integrity.h"
#include "invoice/validation/report.h"

namespace zerqana::integrity {
namespace {

using namespace testing_support;

// Each element feeds one extraction rule: ds:A appears twice, empty and with a child; ds:B has a
// prefixed and a plain URI and text split by a comment; C holds only an element; D is empty; the
// two references differ by a leading blank in their ID.
constexpr std::string_view kDoc =
    R"(<Invoice xmlns="urn:oasis:names:specification:ubl:schema:xsd:Invoice-2" )"
    R"(xmlns:cac="urn:oasis:names:specification:ubl:schema:xsd:CommonAggregateComponents-2" )"
    R"(xmlns:cbc="urn:oasis:names:specification:ubl:schema:xsd:CommonBasicComponents-2" )"
    R"(xmlns:ds="http://www.w3.org/2000/09/xmldsig#" xmlns:p="urn:p">)"
    R"(<ds:A Algorithm="urn:alg"/><ds:A Algorithm="urn:alg"><x/></ds:A>)"
    R"(<ds:B p:URI="first" URI="second"> text <!-- c -->&amp; more
</ds:B><ds:C><ds:Empty/></ds:C><ds:D/>)"
    R"(<cac:AdditionalDocumentReference><cbc:ID>PIH</cbc:ID><cac:Attachment>)"
    R"(<cbc:EmbeddedDocumentBinaryObject>AAA=</cbc:EmbeddedDocumentBinaryObject></cac:Attachment></cac:AdditionalDocumentReference>)"
    R"(<cac:AdditionalDocumentReference><cbc:ID> PIH</cbc:ID><cac:Attachment>)"
    R"(<cbc:EmbeddedDocumentBinaryObject>BBB=</cbc:EmbeddedDocumentBinaryObject></cac:Attachment></cac:AdditionalDocumentReference>)"
    R"(</Invoice>)";

TEST(IntegrityAccess, Extraction) {
  auto doc = Xml::parse(kDoc);
  ASSERT_TRUE(doc) << doc.error();
  const Nodes a = doc->all("A");
  EXPECT_EQ(a.size(), 2u);
  // Text needs exactly one node, and the message carries the count found: 0 for an empty list, 2
  // for both A elements.
  EXPECT_EQ(Xml::text(Nodes()).error(), bad("INTEGRITY_STRUCTURE", "Expected exactly one XML value; found 0"));
  EXPECT_EQ(Xml::text(a).error(), bad("INTEGRITY_STRUCTURE", "Expected exactly one XML value; found 2"));
  // The comment is dropped and &amp; resolved, while the text around them is joined as it stands,
  // keeping the leading blank and the final line break.
  EXPECT_EQ(*Xml::text(doc->all("B")), " text & more\n");
  // The view form outlives a move, whether it reads the tree in place or holds joined text.
  for (const Nodes& list : {doc->all("A").at(0), doc->all("B"), doc->document_reference("PIH")}) {
    // The Text from text_view is moved out of its Result and must still show the bytes that text
    // copies, for the empty A, the joined B and the PIH attachment.
    auto view = Xml::text_view(list);
    ASSERT_TRUE(view);
    const Text moved = std::move(view).value();
    EXPECT_EQ(moved.view(), *Xml::text(list));
  }
  // C has an element child and no text, which gives a different error from the count check.
  EXPECT_EQ(Xml::text(doc->all("C")).error(), bad("INTEGRITY_STRUCTURE", "Expected a scalar XML value"));
  EXPECT_EQ(*Xml::attribute(doc->all("B"), "URI"), "first");  // first by local name, prefix ignored
  EXPECT_EQ(Xml::attribute(doc->all("D"), "URI").error(), bad("INTEGRITY_STRUCTURE", "Missing URI attribute"));
  // Both A elements carry the same Algorithm, yet only the empty one passes: the child element
  // makes the second unsupported, and D fails for lacking the attribute.
  EXPECT_TRUE(Xml::algorithm(Nodes(a[0]), "urn:alg"));
  EXPECT_EQ(Xml::algorithm(Nodes(a[1]), "urn:alg").error(), bad("SIGNATURE_ALGORITHM", "Unsupported algorithm or parameters"));
  EXPECT_EQ(Xml::algorithm(doc->all("D"), "urn:alg").error(), bad("SIGNATURE_ALGORITHM", "Unsupported algorithm or parameters"));
  // Expect compares the exact text, so B's leading blank and final line break make "text & more" a
  // mismatch.
  EXPECT_EQ(Xml::expect(doc->all("B"), "text & more").error(), bad("SIGNATURE_ALGORITHM", "Unsupported signature metadata"));
  // The URI read is the prefixed "first", so the plain attribute's "second" does not match.
  EXPECT_EQ(Xml::expect_attribute(doc->all("B"), "URI", "second").error(),
            bad("SIGNATURE_ALGORITHM", "Unsupported signature metadata"));
  // The identifier matches byte for byte: " PIH" is not "PIH".
  EXPECT_EQ(*Xml::text(doc->document_reference("PIH")), "AAA=");
  EXPECT_TRUE(doc->signature().empty());

  // Another root: every path is empty.
  auto credit = Xml::parse(R"(<CreditNote xmlns="urn:oasis:names:specification:ubl:schema:xsd:CreditNote-2"/>)");
  EXPECT_TRUE(credit->root().empty());
  EXPECT_EQ(Xml::parse("<a>").error().rfind("invalid XML: ", 0), 0u);
}

TEST(IntegrityAccess, DecodeBounds) {
  const std::string_view code = "SIGNATURE_DIGEST";
  // Thirty-two bytes encode to 44 characters ending in one "=", so this sits exactly on the
  // 32-byte decoded limit.
  const std::string exact = crypto::base64_encode(std::string(32, 'x'));
  EXPECT_EQ(decode(exact, 32, code)->size(), 32u);
  // Thirty-three bytes also encode to 44 characters, inside the text bound, so the refusal comes
  // from the decoded length.
  EXPECT_EQ(decode(crypto::base64_encode(std::string(33, 'x')), 32, code).error(),
            bad(code, "Decoded value exceeds the profile limit"));
  // 64 bytes of text pass the length bound (and fail decoding); 65 bytes are refused first.
  EXPECT_EQ(decode(std::string(64, '!'), 32, code).error(), bad(code, "Invalid base64 value"));
  EXPECT_EQ(decode(std::string(65, 'A'), 32, code).error(), bad(code, "Encoded value exceeds the profile limit"));
  // Space, tab, CR and LF are removed before decoding, leaving "AAAA", which decodes to three zero
  // bytes.
  EXPECT_EQ(*decode(" \tAA\r\nAA \n", 32, code), (std::vector<std::uint8_t>{0, 0, 0}));
  // Form feed and the two UTF-8 bytes of U+00A0 are not removed; "AAA" is not a whole group of
  // four; "AA=A" has data after its padding.
  for (std::string_view bad_text : {"AA\fAA", "AA\u00a0AA", "AAA", "AA=A"}) {
    EXPECT_EQ(decode(bad_text, 32, code).error(), bad(code, "Invalid base64 value")) << bad_text;
  }
}

TEST(IntegrityAccess, BlanksRemovedWherever) {
  // A blank at every offset, in the eight-byte words and in the tail after them.
  const std::string clean = "ABCDEFGHIJKLMNOPQRSTU";
  for (char blank : {' ', '\t', '\n', '\r'}) {
    for (std::size_t at = 0; at <= clean.size(); ++at) {
      std::string text = clean;
      text.insert(at, 1, blank);
      std::string scratch;
      EXPECT_EQ(without_base64_blanks(text, scratch), clean) << at;
    }
  }
  // Bytes next to the blanks are kept: other control bytes, "!", and bytes above 0x7F.
  for (std::string_view kept : {"AB\x1f" "CD", "ABCDEFGH!\x7f\x80\xa0\xff", "\x01\x08\x0b\x0c\x0e\x1f"}) {
    // The first literal is split after \x1f so that C and D are not read as more hex digits of
    // that escape.
    std::string scratch;
    EXPECT_EQ(without_base64_blanks(kept, scratch), kept);
  }
  std::string scratch;
  EXPECT_EQ(without_base64_blanks("\x1f \x80\n!", scratch), "\x1f\x80!");
}

TEST(IntegrityAccess, RecordFilesOneStage) {
  // The stages from initial are indexed here as 3 for Signature, 4 for QR and 5 for the previous
  // invoice hash; 0 to 2 are never recorded and stay NotRun.
  std::vector<ZatcaStageReport> stages = validation::ZatcaValidationReport::initial({}).stages;
  EXPECT_FALSE(record(stages, ZatcaStage::Signature, Result<void, CheckError>()));
  EXPECT_EQ(stages[3].status, ZatcaStageStatus::Completed);
  EXPECT_TRUE(stages[3].findings.empty());

  Result<void, CheckError> violation = Err(bad("QR_TLV", "Truncated QR tag header"));
  // A violation is filed as a finding rather than returned, and the stage still counts as
  // Completed.
  EXPECT_FALSE(record(stages, ZatcaStage::Qr, violation));
  ASSERT_EQ(stages[4].findings.size(), 1u);
  ZatcaFinding expected;
  // The finding takes the violation's code and message, Error severity and the layer of the stage
  // it was filed under.
  expected.finding = {"QR_TLV", "Truncated QR tag header", std::nullopt, FindingSeverity::Error, FindingLayer::Qr};
  EXPECT_EQ(stages[4].findings[0], expected);
  EXPECT_EQ(stages[4].status, ZatcaStageStatus::Completed);

  Result<void, CheckError> pih = Err(bad("PIH_MISMATCH", "m"));
  EXPECT_FALSE(record(stages, ZatcaStage::PreviousInvoiceHash, pih));
  EXPECT_EQ(stages[5].findings[0].finding.layer, FindingLayer::PreviousInvoiceHash);

  Result<void, CheckError> backend = Err(CheckError::Backend{"cannot"});
  // A backend error is not a finding: record returns it as a failure naming the stage and the
  // message, and no finding is added to the stage.
  auto failure = record(stages, ZatcaStage::Signature, backend);
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->stage, ZatcaStage::Signature);
  EXPECT_EQ(failure->message, "cannot");
  EXPECT_TRUE(stages[3].findings.empty());
  for (std::size_t i : {0u, 1u, 2u}) EXPECT_EQ(stages[i].status, ZatcaStageStatus::NotRun);
}

TEST(IntegrityAccess, DebugForm) {
  EXPECT_EQ(bad("SIGNING_POSTCONDITION", "final certificate differs").debug(),
            R"(Violation("SIGNING_POSTCONDITION", "final certificate differs"))");
  EXPECT_EQ(CheckError(CheckError::Backend{"a \"q\" \\ b\n\x01"}).debug(), R"(Backend("a \"q\" \\ b\n\u{1}"))");
}

// The sample, as if the signer had just produced it: the values it meant to place are the
// ones the document carries.
struct Signed {
  std::string text = simplified_sample();
  std::string invoice_hash = invoice_digest_value(text);
  std::string signature = value_of(text, "<ds:SignatureValue>", "</ds:SignatureValue>");
  std::string signing_time = value_of(text, "<xades:SigningTime>", "</xades:SigningTime>");
  std::vector<std::uint8_t> certificate =
      *crypto::base64_decode(value_of(text, "<ds:X509Certificate>", "</ds:X509Certificate>"));
  std::string qr = qr_text(text);

  Result<void, std::string> check() const {
    return signing_postcondition(text, {invoice_hash, signature, signing_time}, certificate, qr);
  }
};

TEST(SigningPostcondition, Table) {
  EXPECT_TRUE(Signed().check());
  {
    // The certificate text stands for the signer's bytes however it is wrapped.
    Signed wrapped;
    const std::string certificate = value_of(wrapped.text, "<ds:X509Certificate>", "</ds:X509Certificate>");
    wrapped.text = replace_once(wrapped.text, certificate,
                                certificate.substr(0, 64) + "\n " + certificate.substr(64) + "\r\n");
    EXPECT_TRUE(wrapped.check());
  }
  const std::string prefix = "signing postcondition: ";
  struct Case {
    const char* name;
    std::function<void(Signed&)> change;
    std::string expected;
  };
  // Each case changes one intended value or the text; editing IssueTime changes signed content, so
  // the digest check fails before any comparison, and a line break makes the intended signature
  // invalid rather than merely different.
  const std::vector<Case> cases = {
      {"unloadable text", [](Signed& s) { s.text += "<"; }, "invalid XML: "},
      {"signature fails", [](Signed& s) { s.text = replace_once(s.text, "17:41:08</cbc:IssueTime>", "17:41:09</cbc:IssueTime>"); },
       prefix + R"(Violation("SIGNATURE_DIGEST", "Invoice digest does not match the original XML"))"},
      {"other invoice hash", [](Signed& s) { s.invoice_hash = crypto::base64_encode(std::string(32, 'h')); },
       prefix + R"(Violation("SIGNING_POSTCONDITION", "final invoice digest or signature differs"))"},
      {"intended signature with a line break", [](Signed& s) { s.signature.insert(20, "\n"); },
       prefix + R"(Violation("SIGNING_POSTCONDITION", "invalid intended signature"))"},
      {"other intended signature", [](Signed& s) { s.signature = crypto::base64_encode(std::string(70, 's')); },
       prefix + R"(Violation("SIGNING_POSTCONDITION", "final invoice digest or signature differs"))"},
      {"other certificate", [](Signed& s) { s.certificate.back() ^= 1; },
       prefix + R"(Violation("SIGNING_POSTCONDITION", "final certificate differs"))"},
      {"certificate one byte short", [](Signed& s) { s.certificate.pop_back(); },
       prefix + R"(Violation("SIGNING_POSTCONDITION", "final certificate differs"))"},
      {"certificate one byte long", [](Signed& s) { s.certificate.push_back(0); },
       prefix + R"(Violation("SIGNING_POSTCONDITION", "final certificate differs"))"},
      {"signing time with a trailing blank", [](Signed& s) { s.signing_time += " "; },
       prefix + R"(Violation("SIGNING_POSTCONDITION", "final signing time or QR differs"))"},
      {"QR with a trailing line break", [](Signed& s) { s.qr += "\n"; },
       prefix + R"(Violation("SIGNING_POSTCONDITION", "final signing time or QR differs"))"},
      {"QR check under the signing profile", [](Signed& s) {
         // Dropping the last four base64 characters removes one whole group and shortens the
         // payload; refreshing qr keeps intended and final QR equal, so only the QR check can
         // fail.
         s.text = with_qr_text(s.text, s.qr.substr(0, s.qr.size() - 4));
         s.qr = qr_text(s.text);
       },
       prefix + R"(Violation("QR_TLV", "Invalid QR tag order, number, or length"))"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Signed s;
    c.change(s);
    auto outcome = s.check();
    ASSERT_FALSE(outcome);
    // The parser's message after "invalid XML: " is not fixed, so that case checks only the
    // prefix.
    if (c.expected == "invalid XML: ") {
      EXPECT_EQ(outcome.error().rfind(c.expected, 0), 0u) << outcome.error();
    } else {
      EXPECT_EQ(outcome.error(), c.expected);
    }
  }
}

}  // namespace
}  // namespace zerqana::integrity
