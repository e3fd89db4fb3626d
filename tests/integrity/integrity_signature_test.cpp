// Signature verification: one row per check over edits of one signed simplified sample,
// each with its exact finding; plus the access layer's extraction and decoding rules.
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "crypto/base64.h"
#include "crypto/ecdsa_signature.h"
#include "crypto/pem.h"
#include "crypto/pkcs8.h"
#include "crypto/secp256k1.h"
#include "crypto/sha256.h"
#include "invoice/integrity/integrity.h"
#include "invoice/xml/lexical.h"
#include "invoice/xml/limits.h"
#include "integrity_test_support.h"

namespace zerqana::integrity {
namespace {

using namespace testing_support;

// Each row pairs an edit of the whole sample text with the exact finding signature() must return
// for the edited document, or with nothing when the edited document must still verify.
struct Row {
  const char* name;
  // Takes the full document text and returns the edited text; the loop below applies it to the
  // pristine sample, so no row sees another row's edit.
  std::function<std::string(std::string)> edit;
  std::optional<CheckError> expected;  // none: the edited document still verifies
};

// Builds an expected finding through bad(), so each row reads as a code and message pair; rows
// compare it by equality with the error signature() returns.
CheckError V(std::string_view code, std::string_view message) { return bad(code, message); }

// Fixture paths are relative to ZQ_FIXTURES_DIR and joined with a single slash.
std::string fixture(const char* relative) { return xml::testing::read_file(std::string(ZQ_FIXTURES_DIR) + "/" + relative); }

// Gives the certificate as base64 of its DER bytes in one unbroken line, the form the sample uses
// inside ds:X509Certificate, so it can replace the embedded certificate text directly.
std::string cert_base64(const char* pem_file) {
  auto der = crypto::pem_decode(fixture(pem_file), "CERTIFICATE");
  EXPECT_TRUE(der);
  return crypto::base64_encode(*der);
}

// The signature value text of the invoice hash under another key.
std::string sign_with(const char* key_file, std::string_view invoice_hash) {
  // Only the key's scalar is used; it signs in place of the certificate's own key.
  auto key = crypto::decode_pkcs8_pem(fixture(key_file));
  EXPECT_TRUE(key);
  // The invoice hash arrives as base64 text and is decoded to its raw bytes; the digest that gets
  // signed is the SHA-256 of those bytes, the same digest the sample's own signature is checked
  // against.
  auto hash = crypto::base64_decode(invoice_hash);
  auto sig = crypto::secp256k1::sign_digest(key->scalar, crypto::sha256(*hash));
  // DER then base64 matches the form of the ds:SignatureValue text, so the result can replace it
  // in the document.
  return crypto::base64_encode(crypto::encode_der_signature(*sig));
}

// The same signature with s replaced by n - s (low becomes high and high low).
std::string flip_s(std::string_view signature_base64) {
  // Goes from text to bytes to the r and s pair; r is copied into `flipped` unchanged, and only s
  // is rewritten.
  auto der = crypto::base64_decode(signature_base64);
  auto sig = crypto::decode_der_signature(*der);
  crypto::EcdsaSignature flipped = *sig;
  // n - s
  int borrow = 0;
  // Subtracts the 32-byte big-endian s from the order, starting at the least significant byte
  // (index 31). For an order byte of 0x10, an s byte of 0x20 and no borrow, d is -16, so 240 is
  // stored and one is borrowed from the next higher byte.
  for (int i = 31; i >= 0; --i) {
    int d = crypto::kSecp256k1Order[i] - sig->s[i] - borrow;
    // For any s below the order, the borrow out of index 0 is zero, so the 32 bytes hold n - s
    // exactly.
    borrow = d < 0;
    flipped.s[i] = static_cast<std::uint8_t>(d + (borrow ? 256 : 0));
  }
  // Guards the helper itself: the flipped value must land on the other side of the half-order, or
  // the low-s rows would test the same form twice.
  EXPECT_NE(crypto::is_high_s(flipped), crypto::is_high_s(*sig));
  // With r untouched and s replaced, the result is another signature over the same digest, under
  // the same key.
  return crypto::base64_encode(crypto::encode_der_signature(flipped));
}

// Each test starts from a fresh copy of the signed simplified sample, read anew in SetUp.
class SignatureMutations : public ::testing::Test {
 protected:
  void SetUp() override { text_ = simplified_sample(); }
  std::string text_;
};

TEST_F(SignatureMutations, OneRowPerCheck) {
  // These values are cut from the sample text so rows can swap them exactly; replace_once fails
  // the test if the text is absent or occurs more than once.
  const std::string invoice_digest = invoice_digest_value(text_);
  const std::string signature_value = value_of(text_, "<ds:SignatureValue>", "</ds:SignatureValue>");
  const std::string certificate = value_of(text_, "<ds:X509Certificate>", "</ds:X509Certificate>");
  // Another secp256k1 certificate, a P-256 one, and a signature made with the other key's private
  // half let rows reach the curve, certificate-digest and signature-value checks one at a time.
  const std::string other_cert = cert_base64("integrity/other-secp256k1-cert.pem");
  const std::string p256_cert = cert_base64("integrity/p256-cert.pem");
  const std::string other_signature = sign_with("integrity/other-secp256k1-key.pem", invoice_digest);
  // The serial is written in decimal inside the signed properties; the serial rows edit that text.
  const std::string serial = "379112742831380471835263969587287663520528387";
  // Captures from and to by value, because the returned edit runs long after this call has
  // returned.
  auto r = [](std::string from, std::string to) {
    return [from, to](std::string t) { return replace_once(t, from, to); };
  };
  // Edits inside the signed properties keep the SignedProperties digest in step.
  auto rp = [](std::string from, std::string to) {
    // Recomputes the SignedProperties digest after the edit, so a change inside the signed
    // properties passes that digest check and reaches the check it targets.
    return [from, to](std::string t) { return fix_properties_digest(replace_once(t, from, to)); };
  };
  // These strings must match the sample byte for byte, attribute order and spacing included, or
  // replace_once reports a failure.
  const std::string sp_ref = R"(<ds:Reference Type="http://www.w3.org/2000/09/xmldsig#SignatureProperties" URI="#xadesSignedProperties">)";
  const std::string inv_ref = R"(<ds:Reference Id="invoiceSignedData" URI="">)";
  const std::string c14n = R"(<ds:CanonicalizationMethod Algorithm="http://www.w3.org/2006/12/xml-c14n11"/>)";
  const std::string xpath1 = "<ds:XPath>not(//ancestor-or-self::ext:UBLExtensions)</ds:XPath>";
  const std::string xpath2 = "<ds:XPath>not(//ancestor-or-self::cac:Signature)</ds:XPath>";
  const std::string last_transform = R"(<ds:Transform Algorithm="http://www.w3.org/2006/12/xml-c14n11"/>)";
  const std::string sig_open = R"(<ds:Signature xmlns:ds="http://www.w3.org/2000/09/xmldsig#" Id="signature">)";
  const std::string sp_open = R"(<xades:SignedProperties Id="xadesSignedProperties">)";

  // Rows are grouped under numbered comments, one group per check. The rows expecting no finding
  // pin down leniencies: a namespaced Id, a '#' before Target, base64 wrapped over lines, an
  // issuer in compact form, a serial with leading zeros, and a low-s signature.
  const std::vector<Row> rows = {
      {"unchanged", [](std::string t) { return t; }, std::nullopt},
      // 1-4
      {"signature outside the extension path", [](std::string t) {
         // Renaming both tags of sac:SignatureInformation leaves the expected extension path
         // empty, so the structural lookup reports zero values.
         return replace_once(replace_once(t, "<sac:SignatureInformation>", "<sac:SignatureInfo>"),
                             "</sac:SignatureInformation>", "</sac:SignatureInfo>");
       },
       V("INTEGRITY_STRUCTURE", "Expected exactly one XML value; found 0")},
      {"second signature elsewhere", r("<cbc:ProfileID>", "<ds:Signature xmlns:ds=\"http://www.w3.org/2000/09/xmldsig#\"/><cbc:ProfileID>"),
       V("SIGNATURE_STRUCTURE", "Signature must be unique and anchored in the UBL signature extension")},
      {"duplicated Id", r("<ds:KeyInfo>", "<ds:KeyInfo Id=\"signature\">"),
       V("SIGNATURE_DUPLICATE_ID", "Signature reference IDs must be nonempty and unique")},
      {"duplicated xml:id", r("<ds:KeyInfo>", "<ds:KeyInfo xml:id=\"xadesSignedProperties\">"),
       V("SIGNATURE_DUPLICATE_ID", "Signature reference IDs must be nonempty and unique")},
      {"empty id", r("<ds:KeyInfo>", "<ds:KeyInfo id=\"\">"),
       V("SIGNATURE_DUPLICATE_ID", "Signature reference IDs must be nonempty and unique")},
      {"namespaced Id is no identifier", r("<ds:KeyInfo>", "<ds:KeyInfo ds:Id=\"signature\">"), std::nullopt},
      {"signature Id missing", r(sig_open, "<ds:Signature xmlns:ds=\"http://www.w3.org/2000/09/xmldsig#\">"),
       V("SIGNATURE_STRUCTURE", "Signature Id is required")},
      // 5-8
      {"two SignedInfo", r("</ds:SignedInfo>", "</ds:SignedInfo><ds:SignedInfo/>"),
       V("INTEGRITY_STRUCTURE", "Expected exactly one XML value; found 2")},
      {"other canonicalization", r(c14n, R"(<ds:CanonicalizationMethod Algorithm="http://www.w3.org/2001/10/xml-exc-c14n#"/>)"),
       V("SIGNATURE_ALGORITHM", "Unsupported algorithm or parameters")},
      {"signature method with parameters",
       r(R"(xmldsig-more#ecdsa-sha256"/>)", R"(xmldsig-more#ecdsa-sha256"><ds:HMACOutputLength>1</ds:HMACOutputLength></ds:SignatureMethod>)"),
       V("SIGNATURE_ALGORITHM", "Unsupported algorithm or parameters")},
      {"third reference", r("</ds:SignedInfo>", "<ds:Reference/></ds:SignedInfo>"),
       V("SIGNATURE_REFERENCES", "Exactly two signature references are required")},
      // 9-12
      {"invoice reference Id changed", r(inv_ref, R"(<ds:Reference Id="invoiceData" URI="">)"),
       V("INTEGRITY_STRUCTURE", "Expected exactly one XML value; found 0")},
      {"invoice reference URI set", r(inv_ref, R"(<ds:Reference Id="invoiceSignedData" URI="#x">)"),
       V("SIGNATURE_ALGORITHM", "Unsupported signature metadata")},
      {"invoice reference URI missing", r(inv_ref, R"(<ds:Reference Id="invoiceSignedData">)"),
       V("INTEGRITY_STRUCTURE", "Missing URI attribute")},
      {"C14N transform removed", r(last_transform, ""),
       V("SIGNATURE_TRANSFORMS", "Exactly three exclusion transforms followed by C14N 1.1 are required")},
      {"XPath with a trailing line break", r(xpath1, "<ds:XPath>not(//ancestor-or-self::ext:UBLExtensions)\n</ds:XPath>"),
       V("SIGNATURE_ALGORITHM", "Unsupported signature metadata")},
      {"transform algorithm changed", r(R"(<ds:Transform Algorithm="http://www.w3.org/TR/1999/REC-xpath-19991116">
                                        <ds:XPath>not(//ancestor-or-self::cac:Signature))",
                                        R"(<ds:Transform Algorithm="http://www.w3.org/2002/06/xmldsig-filter2">
                                        <ds:XPath>not(//ancestor-or-self::cac:Signature))"),
       V("SIGNATURE_ALGORITHM", "Unsupported signature metadata")},
      {"extra transform parameter", r(xpath2, xpath2 + "<ds:Extra/>"),
       V("SIGNATURE_TRANSFORMS", "Unexpected transform parameters")},
      {"XPath rebinds cac", r(xpath2, "<ds:XPath xmlns:cac=\"urn:other\">not(//ancestor-or-self::cac:Signature)</ds:XPath>"),
       V("SIGNATURE_TRANSFORMS", "Transform namespace binding differs from the pinned profile")},
      {"Transforms rebinds cbc for the XPath below", r("<ds:Transforms>", "<ds:Transforms xmlns:cbc=\"urn:other\">"),
       V("SIGNATURE_TRANSFORMS", "Transform namespace binding differs from the pinned profile")},
      {"XPath declares cac again, to the same name", r(xpath2, "<ds:XPath xmlns:cac=\"urn:oasis:names:specification:ubl:schema:xsd:CommonAggregateComponents-2\">not(//ancestor-or-self::cac:Signature)</ds:XPath>"),
       std::nullopt},
      {"fourth transform not C14N 1.1", r(last_transform, R"(<ds:Transform Algorithm="http://www.w3.org/TR/2001/REC-xml-c14n-20010315"/>)"),
       V("SIGNATURE_ALGORITHM", "Unsupported algorithm or parameters")},
      // 13-16
      {"SignedProperties Id missing", r(sp_open, "<xades:SignedProperties>"),
       V("SIGNATURE_REFERENCES", "SignedProperties Id is required")},
      {"target with #", r("Target=\"signature\"", "Target=\"#signature\""), std::nullopt},
      {"target elsewhere", r("Target=\"signature\"", "Target=\"#other\""),
       V("SIGNATURE_REFERENCES", "QualifyingProperties does not target this signature")},
      {"SignedProperties reference without #", r(sp_ref, R"(<ds:Reference Type="http://www.w3.org/2000/09/xmldsig#SignatureProperties" URI="xadesSignedProperties">)"),
       V("SIGNATURE_REFERENCES", "SignedProperties reference is not bound to the selected subtree")},
      {"SignedProperties reference without Type", r(sp_ref, R"(<ds:Reference URI="#xadesSignedProperties">)"),
       V("SIGNATURE_REFERENCES", "SignedProperties reference is not bound to the selected subtree")},
      {"both references named invoiceSignedData", r(sp_ref, R"(<ds:Reference Id="invoiceSignedData" Type="http://www.w3.org/2000/09/xmldsig#SignatureProperties" URI="#xadesSignedProperties">)"),
       V("SIGNATURE_DUPLICATE_ID", "Signature reference IDs must be nonempty and unique")},
      {"references swapped", swap_references, std::nullopt},
      {"SignedProperties reference with transforms", r(sp_ref, sp_ref + "<ds:Transforms/>"),
       V("SIGNATURE_TRANSFORMS", "SignedProperties transforms are unsupported by this profile")},
      {"SignedProperties digest method", r(sp_ref + "\n                                <ds:DigestMethod Algorithm=\"http://www.w3.org/2001/04/xmlenc#sha256\"/>",
                                           sp_ref + "\n                                <ds:DigestMethod Algorithm=\"http://www.w3.org/2001/04/xmlenc#sha512\"/>"),
       V("SIGNATURE_ALGORITHM", "Unsupported algorithm or parameters")},
      // 17
      {"changed digest", r(invoice_digest, crypto::base64_encode(crypto::sha256("other"))),
       V("SIGNATURE_DIGEST", "Invoice digest does not match the original XML")},
      {"changed invoice content", r("<cbc:IssueTime>17:41:08</cbc:IssueTime>", "<cbc:IssueTime>17:41:09</cbc:IssueTime>"),
       V("SIGNATURE_DIGEST", "Invoice digest does not match the original XML")},
      {"digest of 33 bytes", r(invoice_digest, crypto::base64_encode(std::string(33, 'x'))),
       V("SIGNATURE_DIGEST", "Decoded value exceeds the profile limit")},
      {"digest text of 65 bytes", r(invoice_digest, std::string(65, 'A')),
       V("SIGNATURE_DIGEST", "Encoded value exceeds the profile limit")},
      {"digest not base64", r(invoice_digest, "z5F9qsS6oWyDhehD8u8S0DaxV+2CUiUz9Y+UsR61JgQ"),
       V("SIGNATURE_DIGEST", "Invalid base64 value")},
      {"digest split over lines", r(invoice_digest, " " + invoice_digest.substr(0, 20) + "\n\t" + invoice_digest.substr(20) + "\r\n"),
       std::nullopt},
      {"digest with a no-break space", r(invoice_digest, invoice_digest.substr(0, 20) + "\u00a0" + invoice_digest.substr(20)),
       V("SIGNATURE_DIGEST", "Invalid base64 value")},
      // 18
      {"changed signed property", r("<xades:SigningTime>2025-07-22T15:51:28</xades:SigningTime>",
                                    "<xades:SigningTime>2025-07-22T15:51:29</xades:SigningTime>"),
       V("SIGNED_PROPERTIES_DIGEST", "SignedProperties digest does not match its original subtree")},
      {"SignedProperties digest in upper-case hex", uppercase_properties_digest,
       V("SIGNED_PROPERTIES_DIGEST", "SignedProperties digest does not match its original subtree")},
      {"second SignedProperties subtree", r("</ds:Object>", "</ds:Object><ds:Object><xades:QualifyingProperties xmlns:xades=\"http://uri.etsi.org/01903/v1.3.2#\"><xades:SignedProperties Id=\"b\"/></xades:QualifyingProperties></ds:Object>"),
       V("INTEGRITY_STRUCTURE", "Expected exactly one XML value; found 2")},
      // 19
      {"second certificate", r("</ds:X509Data>", "<ds:X509Certificate>" + certificate + "</ds:X509Certificate></ds:X509Data>"),
       V("SIGNATURE_CERTIFICATE", "Exactly one embedded signing certificate is required")},
      {"certificate not DER", r(certificate, crypto::base64_encode(std::string(40, 'c'))),
       V("SIGNATURE_CERTIFICATE", "Invalid DER signing certificate")},
      {"P-256 certificate", r(certificate, p256_cert),
       V("SIGNATURE_CERTIFICATE", "Signing key must be a secp256k1 EC public key")},
      // A certificate read before is known again by its text, blanks aside, but only
      // within the bound on the encoded text.
      {"certificate wrapped over lines", r(certificate, certificate.substr(0, 64) + "\n  " + certificate.substr(64) + "\r\n"),
       std::nullopt},
      {"certificate padded past the encoded bound",
       r(certificate, certificate + std::string(2 * kLimitCertificate + 1 - certificate.size(), ' ')),
       V("SIGNATURE_CERTIFICATE", "Encoded value exceeds the profile limit")},
      {"certificate with a non-blank byte added", r(certificate, certificate + "A"),
       V("SIGNATURE_CERTIFICATE", "Invalid base64 value")},
      // 20
      {"another certificate", r(certificate, other_cert),
       V("SIGNATURE_VALUE", "ECDSA signature does not verify with the embedded certificate")},
      {"signature not DER", r(signature_value, crypto::base64_encode(std::string(70, 's'))),
       V("SIGNATURE_VALUE", "Invalid DER ECDSA signature")},
      {"signature of 81 bytes", r(signature_value, crypto::base64_encode(std::string(81, 's'))),
       V("SIGNATURE_VALUE", "Decoded value exceeds the profile limit")},
      {"signature text of 161 bytes", r(signature_value, std::string(161, 'A')),
       V("SIGNATURE_VALUE", "Encoded value exceeds the profile limit")},
      {"low-s form of the (high-s) sample signature", r(signature_value, flip_s(signature_value)), std::nullopt},
      // 21-24: edits of the signed properties with their digest kept in step
      {"signing time missing", rp("<xades:SigningTime>2025-07-22T15:51:28</xades:SigningTime>", ""),
       V("INTEGRITY_STRUCTURE", "Expected exactly one XML value; found 0")},
      {"another certificate, signature by its key", [&](std::string t) {
         // Swaps the certificate and the signature together, so the signature verifies under the
         // new key. The plain replacement leaves the certificate digest held in the signed
         // properties untouched; that digest no longer matches, while the SignedProperties digest
         // still does.
         return replace_once(replace_once(t, certificate, other_cert), signature_value, other_signature);
       },
       V("SIGNATURE_CERTIFICATE_DIGEST", "Signing certificate digest differs")},
      {"certificate digest algorithm", rp("<ds:DigestMethod Algorithm=\"http://www.w3.org/2001/04/xmlenc#sha256\"/>\n                                                    <ds:DigestValue>ZDMw",
                                          "<ds:DigestMethod Algorithm=\"http://www.w3.org/2001/04/xmlenc#sha384\"/>\n                                                    <ds:DigestValue>ZDMw"),
       V("SIGNATURE_ALGORITHM", "Unsupported algorithm or parameters")},
      {"issuer changed", rp("CN=PRZEINVOICESCA4-CA, DC=extgazt", "CN=PRZEINVOICESCA5-CA, DC=extgazt"),
       V("SIGNATURE_CERTIFICATE_ISSUER", "Certificate issuer name differs")},
      {"issuer in compact form", rp("CN=PRZEINVOICESCA4-CA, DC=extgazt, DC=gov, DC=local", "CN=PRZEINVOICESCA4-CA,DC=extgazt,DC=gov,DC=local"),
       std::nullopt},
      {"issuer with a trailing blank", rp("DC=gov, DC=local<", "DC=gov, DC=local <"),
       V("SIGNATURE_CERTIFICATE_ISSUER", "Certificate issuer name differs")},
      {"serial changed", rp(serial, "379112742831380471835263969587287663520528388"),
       V("SIGNATURE_CERTIFICATE_SERIAL", "Certificate serial number differs")},
      {"serial with zeros and line breaks", rp(serial, "\n  000" + serial + "\n"), std::nullopt},
      {"serial with a sign", rp(serial, "+" + serial),
       V("SIGNATURE_CERTIFICATE_SERIAL", "Certificate serial number differs")},
      {"serial in hexadecimal", rp(serial, "11000038 03c5f74023b3fc5c5f00010000 3803"),
       V("SIGNATURE_CERTIFICATE_SERIAL", "Certificate serial number differs")},
      // 25
      {"certificate signature not byte-aligned", unaligned_certificate_signature,
       V("SIGNATURE_CERTIFICATE", "Certificate signature is not byte-aligned")},
  };

  // SCOPED_TRACE tags every failure with the row name, so one failing row is identifiable among
  // dozens.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string edited = row.edit(text_);
    // Parsing must succeed for every row, so each edit keeps the XML well formed; all expected
    // failures come from signature(), not from the parser.
    auto doc = Xml::parse(edited);
    ASSERT_TRUE(doc) << doc.error();
    auto verified = signature(*doc);
    // A row with no expected finding must verify; on failure, the debug form of the finding is
    // printed.
    if (!row.expected) {
      EXPECT_TRUE(verified) << verified.error().debug();
    } else {
      // ASSERT_FALSE ends the test at the first row that verifies when it should not; EXPECT_EQ
      // compares the whole finding, code and message.
      ASSERT_FALSE(verified);
      EXPECT_EQ(verified.error(), *row.expected) << verified.error().debug();
    }
  }
}

TEST_F(SignatureMutations, VerifiedFacts) {
  auto doc = Xml::parse(text_);
  auto verified = signature(*doc);
  ASSERT_TRUE(verified);
  // The returned invoice hash equals the DigestValue text of the invoice reference, in its base64
  // form.
  EXPECT_EQ(verified->invoice_hash, invoice_digest_value(text_));
  const std::string signature_value = value_of(text_, "<ds:SignatureValue>", "</ds:SignatureValue>");
  // The signature is handed back as decoded bytes; re-encoding them gives back the sample's
  // ds:SignatureValue text exactly.
  EXPECT_EQ(crypto::base64_encode(verified->signature), signature_value);
  EXPECT_EQ(verified->public_key.size(), 88u);
  // The certificate's own signature is also handed back, and is non-empty for the sample
  // certificate.
  EXPECT_FALSE(verified->certificate_signature.empty());

  // The sample's own signature has a high s; it verifies, as does its low-s form, and each
  // is handed back as found.
  EXPECT_TRUE(crypto::is_high_s(*crypto::decode_der_signature(verified->signature)));
  // Substituting the low-s form leaves everything else alone, since the signature value is not
  // covered by either digest.
  const std::string flipped = flip_s(signature_value);
  const std::string edited = replace_once(text_, signature_value, flipped);
  auto doc2 = Xml::parse(edited);
  auto verified2 = signature(*doc2);
  ASSERT_TRUE(verified2);
  // The low-s form is returned as given, not normalised back to the high-s one the sample carried.
  EXPECT_EQ(crypto::base64_encode(verified2->signature), flipped);
}

// A tree the caller loaded once is borrowed, not copied: the checks read it in place and
// find what they find on a tree of their own; a moved owned Xml still reads its tree.
TEST_F(SignatureMutations, BorrowedTreeChecksLikeAnOwnedOne) {
  // The tree is built directly by the lexical layer with standard limits, outside any Xml, so the
  // borrowed view has an owner separate from it.
  auto tree = xml::lexical::document_with_limits(text_, xml::XmlLimits::standard());
  ASSERT_TRUE(tree);
  // Borrowing keeps the caller's tree: the address check shows document() points at *tree and not
  // at a copy.
  const Xml borrowed = Xml::borrow(*tree);
  EXPECT_EQ(&borrowed.document(), &*tree);
  auto owned = Xml::parse(text_);
  ASSERT_TRUE(owned);
  // Moving the value out of the expected result and then checking it shows the owned tree survives
  // the move.
  const Xml moved = std::move(owned).value();
  auto from_borrowed = signature(borrowed);
  auto from_owned = signature(moved);
  ASSERT_TRUE(from_borrowed);
  ASSERT_TRUE(from_owned);
  // Borrowed and owned inputs must give equal verified facts, and the borrowed one must also pass
  // the QR check.
  EXPECT_EQ(*from_borrowed, *from_owned);
  EXPECT_TRUE(qr_for_profile(borrowed, *from_borrowed, QrProfile::Validation));

  // A one-second change to IssueTime lies inside the invoice digest, so the borrowed path must
  // refuse it with the digest finding, just as an owned tree would.
  const std::string edited = replace_once(text_, "<cbc:IssueTime>17:41:08</cbc:IssueTime>",
                                          "<cbc:IssueTime>17:41:09</cbc:IssueTime>");
  auto edited_tree = xml::lexical::document_with_limits(edited, xml::XmlLimits::standard());
  ASSERT_TRUE(edited_tree);
  // The temporary borrow lives until the end of the full expression, which covers the whole
  // signature() call.
  auto refused = signature(Xml::borrow(*edited_tree));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), bad(code::kDigest, "Invoice digest does not match the original XML"));
}

// An input that cannot be canonicalised stops verification with a backend error, not a profile
// finding.
TEST(SignatureBackend, DigestInputFailureEndsTheCheck) {
  // A relative namespace URI is loaded but cannot be canonicalised: the check cannot run.
  std::string text = replace_once(simplified_sample(), "<cbc:ProfileID>", "<x:y xmlns:x=\"rel/ative\"/><cbc:ProfileID>");
  // The parser accepts the relative namespace URI; the failure comes only when the digest input is
  // canonicalised.
  auto doc = Xml::parse(text);
  ASSERT_TRUE(doc);
  auto verified = signature(*doc);
  ASSERT_FALSE(verified);
  // The backend detail must be present, and its message names the canonicalization rule that
  // failed.
  ASSERT_NE(verified.error().backend(), nullptr);
  EXPECT_EQ(verified.error().backend()->message, "canonicalization rejects relative namespace URIs");
}

}  // namespace
}  // namespace zerqana::integrity
