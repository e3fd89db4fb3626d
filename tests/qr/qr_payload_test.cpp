// The QR payload: values read from the authority's signed samples against the QR codes
// embedded in them, the TLV limits at their edges, the reading messages, and the two TLV
// readers.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "crypto/base64.h"
#include "crypto/x509.h"
#include "error/error.h"
#include "invoice/builder.h"
#include "invoice/qr/qr_payload.h"
#include "invoice/qr/tlv.h"
#include "invoice/sign/signature_values.h"
#include "invoice/xml/lexical.h"
#include "invoice/xml/nav.h"
#include "support/xml_samples.h"

namespace zerqana::qr {
namespace {

namespace nav = xml::nav;
namespace ns = xml::ns;
using Fields = std::vector<std::pair<std::uint8_t, std::vector<std::uint8_t>>>;

// Copies the characters of a string view into a byte vector, so expected TLV values can be
// compared with decoded ones; `text` below turns bytes back into a string for readable failure
// output.
std::vector<std::uint8_t> bytes(std::string_view s) { return {s.begin(), s.end()}; }
std::string text(Bytes b) { return {b.begin(), b.end()}; }

// Fields of a TLV byte string in the order they stand (the test's own reading).
Fields fields_of(Bytes tlv) {
  Fields out;
  // Each field is one tag byte, one length byte and that many value bytes. For example, 01 04 'S'
  // 'h' 'o' 'p' gives the field (1, "Shop") and moves `at` forward by 6. The loop stops once fewer
  // than two bytes remain, so a lone trailing byte yields no field.
  for (std::size_t at = 0; at + 2 <= tlv.size();) {
    const std::size_t n = tlv[at + 1];
    out.emplace_back(tlv[at], std::vector<std::uint8_t>(tlv.begin() + at + 2, tlv.begin() + at + 2 + n));
    at += 2 + n;
  }
  return out;
}

// Decodes the base64 text first, because both the embedded QR codes and `encode()` results are
// base64 text, not raw TLV.
Fields fields_of_text(const std::string& base64) { return fields_of(crypto::base64_decode(base64).value()); }

// Returns the first value with this tag, or an empty vector when the tag is absent. An absent
// field and an empty one therefore compare equal, so comparing tag 9 of two standard samples
// passes when both lack it.
std::vector<std::uint8_t> field(const Fields& f, std::uint8_t tag) {
  for (const auto& [t, v] : f) {
    if (t == tag) return v;
  }
  return {};
}

// Tells an absent tag from a present but empty one, which `field` cannot do.
bool has(const Fields& f, std::uint8_t tag) {
  for (const auto& [t, v] : f) {
    if (t == tag) return true;
  }
  return false;
}

// Only the five values read from any invoice are set; the four signing parts stay empty. The
// defaults match both the `Doc` fixture and the `builder` record below, so whole payloads can be
// compared with `==`.
QrPayload five(std::string name = "Shop", std::string vat = "300000000000003") {
  return QrPayload{std::move(name), std::move(vat), "2024-01-31T10:20:30", "115.00", "15.00", {}, {}, {}, {}};
}

// For a non-XML error, returns a marker text that never equals an expected message, so the failing
// expectation still prints what was actually returned.
std::string message_of(const QrCodeError& e) {
  if (auto x = e.get_if<QrCodeError::Xml>()) return x->message;
  return "(not an XML error: " + e.to_string() + ")";
}

// ---- The authority's samples ---------------------------------------------------------------

struct Sample {
  // Raw element texts of a sample, taken as written, so the test compares the library against the
  // document's own text.
  std::string embedded_qr, signature_value, payable_amount, tax_inclusive_amount;
  crypto::Certificate certificate;
};

// Reads the sample through plain navigation, separately from `QrPayload::from_xml`. Each `*` and
// `.value()` assumes the sample has the element.
Sample read_sample(const std::string& doc_text) {
  auto doc = xml::lexical::document_with_limits(doc_text, xml::XmlLimits::standard());
  const nav::Element root = nav::Element::invoice(doc.value());
  const nav::Element signature = nav::signature(root);
  const std::string cert_text = *nav::content(
      signature.child(ns::kDs, "KeyInfo").child(ns::kDs, "X509Data").child(ns::kDs, "X509Certificate"));
  const auto totals = root.child(ns::kCac, "LegalMonetaryTotal");
  return Sample{
      *nav::content(nav::document_reference(root, "QR")
                        .child(ns::kCac, "Attachment")
                        .child(ns::kCbc, "EmbeddedDocumentBinaryObject")),
      *nav::content(signature.child(ns::kDs, "SignatureValue")),
      *nav::content(totals.child(ns::kCbc, "PayableAmount")),
      *nav::content(totals.child(ns::kCbc, "TaxInclusiveAmount")),
      crypto::Certificate::from_der(crypto::base64_decode(cert_text).value()).value(),
  };
}

TEST(QrSamples, ValuesReadFromEachSampleReproduceItsQrCode) {
  const auto files = xml::testing::sample_files();
  // The sample set is fixed at 25 files. A changed set fails here, before any per-file check runs
  // and before the final count of 21 is checked.
  ASSERT_EQ(files.size(), 25u);
  std::size_t whole_text_equal = 0;
  for (const auto& path : files) {
    // Prefixes every failure below with the sample's file name.
    SCOPED_TRACE(path.filename().string());
    const std::string doc = xml::testing::read_file(path);
    const Sample sample = read_sample(doc);
    const Fields embedded = fields_of_text(sample.embedded_qr);

    auto payload = QrPayload::from_xml(doc);
    ASSERT_TRUE(payload.ok()) << payload.error().to_string();
    auto plain = payload->encode();
    ASSERT_TRUE(plain.ok());
    const Fields read = fields_of_text(*plain);
    // Without signing parts, the reader's payload encodes exactly tags 1 to 5.
    ASSERT_EQ(read.size(), 5u);
    // Tag 4 is left out of this loop because it is checked separately against the sample's
    // TaxInclusiveAmount.
    for (std::uint8_t t : {tag::kSellerName, tag::kSellerVat, tag::kTimestamp, tag::kTotalVat}) {
      EXPECT_EQ(field(read, t), field(embedded, t)) << "tag " << int(t);
    }
    // The samples carry PayableAmount in tag 4; the signer writes TaxInclusiveAmount.
    EXPECT_EQ(text(field(read, tag::kTotalWithVat)), sample.tax_inclusive_amount);
    // When the sample's PayableAmount equals its TaxInclusiveAmount, tag 4 from the reader can be
    // compared byte for byte with the embedded one.
    const bool totals_agree = sample.payable_amount == sample.tax_inclusive_amount;
    if (totals_agree) EXPECT_EQ(field(read, tag::kTotalWithVat), field(embedded, tag::kTotalWithVat));

    // Tags 6 to 9 from values recomputed from the sample: the invoice hash from its digest
    // input, the public key and the certificate signature from its certificate; the
    // signature value is the document's own (the authority's signer does not sign
    // deterministically with a low s, so its value cannot be reproduced here).
    auto hash = sign::invoice_hash_base64_from_xml(doc);
    ASSERT_TRUE(hash.ok());
    // The public key goes in as base64 of the certificate's SubjectPublicKeyInfo; the encoder
    // writes the decoded bytes into tag 8.
    const std::string public_key = crypto::base64_encode(sample.certificate.subject_public_key_info());
    auto certificate_signature = sign::certificate_signature_base64(sample.certificate);
    ASSERT_TRUE(certificate_signature.ok());
    // Only the simplified samples carry tag 9; the standard ones end after tag 8.
    const bool with_tag_9 = has(embedded, tag::kCertificateSignature);
    // `with_signing_parts` consumes the payload, so `payload` is not used again after this call.
    QrPayload as_signed = std::move(*payload).with_signing_parts(
        *hash, sample.signature_value, public_key,
        with_tag_9 ? std::optional<std::string>(*certificate_signature) : std::nullopt);
    // For samples whose two totals differ, tag 4 is overwritten with PayableAmount. Only then can
    // the whole encoded text match the embedded one.
    if (!totals_agree) as_signed.total_with_vat = sample.payable_amount;
    auto encoded = as_signed.encode();
    ASSERT_TRUE(encoded.ok());
    const Fields full = fields_of_text(*encoded);
    // Tag 6 holds the base64 hash text itself, not the hash bytes it decodes to.
    EXPECT_EQ(text(field(full, tag::kInvoiceHash)), *hash);
    EXPECT_EQ(field(full, tag::kInvoiceHash), field(embedded, tag::kInvoiceHash));
    EXPECT_EQ(field(full, tag::kSignature), field(embedded, tag::kSignature));
    EXPECT_EQ(field(full, tag::kPublicKey), field(embedded, tag::kPublicKey));
    EXPECT_EQ(field(full, tag::kCertificateSignature), field(embedded, tag::kCertificateSignature));
    EXPECT_EQ(*encoded, sample.embedded_qr);
    // A `bool` adds 0 or 1. A sample counts only when its text matched without the tag 4 override.
    // If every whole text matches, the expected 21 means four samples needed that override.
    whole_text_equal += *encoded == sample.embedded_qr && totals_agree;

    // The verifier's reader takes exactly the payloads with all nine tags.
    const auto raw = crypto::base64_decode(sample.embedded_qr).value();
    // `decode_tlv` is the verifier's strict reader: it accepts only payloads carrying tags 1
    // through 9.
    auto strict = decode_tlv(raw);
    if (with_tag_9) {
      ASSERT_TRUE(strict.ok());
      // The strict reader's result is indexed by tag minus one, so index 0 holds tag 1.
      EXPECT_EQ(text((*strict)[tag::kSellerName - 1]), text(field(embedded, tag::kSellerName)));
    } else {
      ASSERT_FALSE(strict.ok());
      EXPECT_EQ(strict.error(), TlvFault::MissingTags);
    }
  }
  EXPECT_EQ(whole_text_equal, 21u);
}

// ---- Encoding -----------------------------------------------------------------------------

TEST(QrEncode, FieldLengthsAtTheLimit) {
  struct Case {
    const char* what;
    std::string seller_name;
    std::optional<std::size_t> refused_length;  // none: accepted
  };
  std::string arabic_128;
  // 128 copies of a two-byte letter make 256 bytes, one more than a length byte can hold.
  for (int i = 0; i < 128; ++i) arabic_128 += "\xD8\xB9";  // U+0639, two bytes
  // The limit is counted in bytes, not characters. 128 two-byte letters (256 bytes) are refused,
  // while `substr(2)` drops one letter, leaving 254 bytes, which are accepted.
  const Case cases[] = {
      {"255 bytes", std::string(255, 'a'), std::nullopt},
      {"256 bytes", std::string(256, 'a'), 256},
      {"300 bytes", std::string(300, 'a'), 300},
      {"128 two-byte letters", arabic_128, 256},
      {"127 two-byte letters", arabic_128.substr(2), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto r = five(c.seller_name).encode();
    if (!c.refused_length) {
      ASSERT_TRUE(r.ok());
      const auto raw = crypto::base64_decode(*r).value();
      // The first byte is tag 1 and the second is the value's length; 255 still fits in that one
      // byte.
      EXPECT_EQ(raw[0], 1);
      EXPECT_EQ(raw[1], c.seller_name.size());
      continue;
    }
    ASSERT_FALSE(r.ok());
    // The error carries the tag and the value's full byte length, not the limit.
    EXPECT_EQ(r.error(), QrCodeError(QrCodeError::ValueTooLong{1, *c.refused_length}));
  }
}

TEST(QrEncode, FirstTooLongFieldInTagOrderIsReported) {
  // Tag 2 is 256 bytes and tag 5 is 400. The error names tag 2, the first too-long field in tag
  // order, not the longest one.
  QrPayload p = five("Shop", std::string(256, '3'));
  p.total_vat = std::string(400, '1');
  auto r = p.encode();
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), QrCodeError(QrCodeError::ValueTooLong{2, 256}));
  p = five();
  // The hash is written to tag 6 as text, so a 256-character hash is refused even though it is
  // text rather than bytes.
  p.invoice_hash = std::string(256, 'A');
  EXPECT_EQ(p.encode().error(), QrCodeError(QrCodeError::ValueTooLong{6, 256}));
}

TEST(QrEncode, EncodedLengthAtTheLimit) {
  // Base64 lengths are multiples of four: 525 bytes give exactly 700 characters, 526 bytes
  // the next possible length, 704.
  const std::vector<std::uint8_t> big(255, 0x41);
  // Each field costs two header bytes: 257 + 257 + 11 = 525 bytes, and 525 / 3 × 4 = 700
  // characters. With ten bytes the total is 526 bytes, which rounds up to 176 base64 groups, 704
  // characters.
  const std::vector<std::uint8_t> nine(9, 0x41), ten(10, 0x41);
  TlvBuilder exact;
  ASSERT_TRUE(exact.push_bytes(1, big).ok());
  ASSERT_TRUE(exact.push_bytes(2, big).ok());
  ASSERT_TRUE(exact.push_bytes(3, nine).ok());
  ASSERT_EQ(exact.bytes().size(), 525u);
  // `finish` consumes the builder, base64-encodes the bytes and refuses a text longer than 700
  // characters.
  auto text700 = std::move(exact).finish();
  ASSERT_TRUE(text700.ok());
  EXPECT_EQ(text700->size(), 700u);

  TlvBuilder over;
  ASSERT_TRUE(over.push_bytes(1, big).ok());
  ASSERT_TRUE(over.push_bytes(2, big).ok());
  ASSERT_TRUE(over.push_bytes(3, ten).ok());
  auto text704 = std::move(over).finish();
  ASSERT_FALSE(text704.ok());
  EXPECT_EQ(text704.error(), QrCodeError(QrCodeError::EncodedTooLong{704}));
  // Wrapped in the general `Error`, this encoding failure reports kind 1, the same kind as the
  // missing-value and too-long-field errors in the table below.
  const Error e(text704.error());
  EXPECT_EQ(e.to_string(), "QR code payload exceeds 700 characters once base64 encoded (len=704)");
  EXPECT_EQ(e.details_json(), R"({"length":704,"limit":700,"type":"qr_encoded_too_long"})");
  EXPECT_EQ(e.kind(), 1u);

  // The same limit through the payload: the whole text is checked after every field.
  QrPayload p = five(std::string(200, 'n'), std::string(200, 'v'));
  p.invoice_hash = std::string(200, 'h');
  EXPECT_TRUE(p.encode().error().get_if<QrCodeError::EncodedTooLong>() != nullptr);
}

TEST(QrEncode, SigningPartsAndTheirBytes) {
  const std::string hash44 = "Tyx2a/tVW7OuZFRNTnfWUpwP/WU89OlOSoS4M3JDMCo=";
  // Four raw bytes given as base64; tag 8 must hold these four bytes, not their base64 text.
  const std::string pk = crypto::base64_encode(std::string_view("\x30\x56\x30\x10", 4));
  struct Case {
    const char* what;
    std::optional<std::string> certificate_signature;
    std::optional<std::vector<std::uint8_t>> tag9;  // none: no tag 9 field
  };
  // An empty `tag9` vector means a field 09 00. Certificate signatures that are empty, not base64
  // or lack padding all become that empty field. One that decodes to more than 255 bytes drops tag
  // 9 altogether, and encoding still succeeds.
  const Case cases[] = {
      {"absent", std::nullopt, std::nullopt},
      {"not base64", std::string("not base64!"), std::vector<std::uint8_t>{}},
      {"empty", std::string(), std::vector<std::uint8_t>{}},
      {"missing padding", std::string("AAE"), std::vector<std::uint8_t>{}},
      {"255 bytes", crypto::base64_encode(std::string(255, 'x')), bytes(std::string(255, 'x'))},
      {"256 bytes", crypto::base64_encode(std::string(256, 'x')), std::nullopt},
      {"300 bytes", crypto::base64_encode(std::string(300, 'x')), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The signature text "MEUCIQ==" is written to tag 7 as text, unlike the public key and the
    // certificate signature, which are written as decoded bytes.
    auto r = five().with_signing_parts(hash44, "MEUCIQ==", pk, c.certificate_signature).encode();
    ASSERT_TRUE(r.ok()) << r.error().to_string();
    const Fields f = fields_of_text(*r);
    ASSERT_EQ(f.size(), c.tag9 ? 9u : 8u);
    // Fields appear numbered 1, 2, 3 … with no gap, whichever tag 9 case applies.
    for (std::size_t i = 0; i < f.size(); ++i) EXPECT_EQ(f[i].first, i + 1);
    EXPECT_EQ(text(field(f, tag::kInvoiceHash)), hash44);  // the text itself, 44 bytes
    EXPECT_EQ(text(field(f, tag::kSignature)), "MEUCIQ==");
    EXPECT_EQ(field(f, tag::kPublicKey), bytes(std::string_view("\x30\x56\x30\x10", 4)));
    if (c.tag9) EXPECT_EQ(field(f, tag::kCertificateSignature), *c.tag9);
  }
  // An empty or undecodable certificate signature is the two bytes 09 00 at the end.
  auto r = five().with_signing_parts(hash44, "MEUCIQ==", pk, std::string()).encode();
  const auto raw = crypto::base64_decode(*r).value();
  EXPECT_EQ(raw[raw.size() - 2], 9);
  EXPECT_EQ(raw.back(), 0);
}

TEST(QrEncode, WithoutSigningPartsOnlyTagsOneToFive) {
  auto r = five().encode();
  ASSERT_TRUE(r.ok());
  const auto raw = crypto::base64_decode(*r).value();
  // Each length byte precedes its value: 0x04 for "Shop", 0x0f for 15 VAT digits, 0x13 for 19
  // timestamp characters, then 6 and 5. The literal is split because a following digit would
  // otherwise be read as part of the hex escape.
  const std::string expected = std::string("\x01\x04Shop\x02\x0f" "300000000000003\x03\x13" "2024-01-31T10:20:30"
                                           "\x04\x06" "115.00\x05\x05" "15.00");
  EXPECT_EQ(text(raw), expected);
  // with_signing_parts replaces earlier values, and an absent tag 9 stays absent.
  QrPayload p = five().with_signing_parts("a", "b", "AA==", std::string("AA=="));
  // The second call replaces all four signing parts; `nullopt` clears the earlier tag 9 instead of
  // keeping it.
  p = std::move(p).with_signing_parts("c", "d", "AQ==", std::nullopt);
  EXPECT_EQ(p.invoice_hash, "c");
  EXPECT_EQ(p.certificate_signature, std::nullopt);
}

TEST(QrEncode, BuilderExample) {
  TlvBuilder b;
  ASSERT_TRUE(b.push_str(1, "abc").ok());
  // One tag byte, one length byte and three value bytes.
  EXPECT_EQ(b.bytes().size(), 5u);
  EXPECT_EQ(text(b.bytes()), "\x01\x03" "abc");
  // A refused push appends nothing.
  EXPECT_FALSE(b.push_bytes(2, std::vector<std::uint8_t>(256)).ok());
  EXPECT_EQ(b.bytes().size(), 5u);
  // Base64 of 01 03 'a' 'b' 'c'. An empty builder finishes as empty text rather than failing.
  EXPECT_EQ(*std::move(b).finish(), "AQNhYmM=");
  EXPECT_EQ(*TlvBuilder().finish(), "");
}

TEST(QrEncode, ErrorTextsAndDetails) {
  struct Case {
    QrCodeError error;
    const char* text;
    const char* details;
    std::uint32_t code;
  };
  // Kind 1 covers missing and too-long values, and kind 4 covers XML errors. The keys in
  // `details_json` come out in alphabetical order.
  const Case cases[] = {
      {QrCodeError::MissingSellerName{}, "seller legal name is missing", R"({"type":"missing_seller_name"})", 1},
      {QrCodeError::MissingSellerVat{}, "seller VAT ID is missing", R"({"type":"missing_seller_vat"})", 1},
      {QrCodeError::ValueTooLong{1, 300}, "TLV field 1 exceeds 255 bytes (len=300)",
       R"({"length":300,"limit":255,"tag":1,"type":"qr_value_too_long"})", 1},
      {QrCodeError::Xml{"Missing seller name in invoice XML"}, "QR XML error: Missing seller name in invoice XML",
       R"({"diagnostics":[{"message":"Missing seller name in invoice XML"}],"type":"qr_xml"})", 4},
  };
  for (const Case& c : cases) {
    const Error e(c.error);
    EXPECT_EQ(e.to_string(), c.text);
    EXPECT_EQ(e.details_json(), c.details);
    EXPECT_EQ(e.kind(), c.code);
  }
  auto r = five(std::string(300, 'n')).encode();
  EXPECT_EQ(Error(r.error()).details_json(), R"({"length":300,"limit":255,"tag":1,"type":"qr_value_too_long"})");
}

// ---- Reading from a document --------------------------------------------------------------

// A small invoice whose parts the cases replace.
struct Doc {
  // The cbc and cac prefixes are bound to the UBL namespaces; the reader matches elements by
  // namespace, not by prefix (see the foreign-namespace case).
  std::string root_open = R"(<Invoice xmlns="urn:oasis:names:specification:ubl:schema:xsd:Invoice-2" xmlns:cac="urn:oasis:names:specification:ubl:schema:xsd:CommonAggregateComponents-2" xmlns:cbc="urn:oasis:names:specification:ubl:schema:xsd:CommonBasicComponents-2">)";
  std::string root_close = "</Invoice>";
  std::string issue = "<cbc:IssueDate>2024-01-31</cbc:IssueDate><cbc:IssueTime>10:20:30</cbc:IssueTime>";
  std::string name = "<cbc:RegistrationName>Shop</cbc:RegistrationName>";
  std::string vat = "<cbc:CompanyID>300000000000003</cbc:CompanyID>";
  std::string tax_totals = "<cac:TaxTotal><cbc:TaxAmount>15.00</cbc:TaxAmount></cac:TaxTotal>";
  std::string total = "<cbc:TaxInclusiveAmount>115.00</cbc:TaxInclusiveAmount>";

  // Assembles the parts in a fixed order: issue date and time, the supplier's VAT inside
  // PartyTaxScheme and its name inside PartyLegalEntity, then tax totals and the monetary total.
  // Cases replace single parts.
  std::string str() const {
    return root_open + issue + "<cac:AccountingSupplierParty><cac:Party><cac:PartyTaxScheme>" + vat +
           "</cac:PartyTaxScheme><cac:PartyLegalEntity>" + name +
           "</cac:PartyLegalEntity></cac:Party></cac:AccountingSupplierParty>" + tax_totals +
           "<cac:LegalMonetaryTotal>" + total + "</cac:LegalMonetaryTotal>" + root_close;
  }
};

TEST(QrFromXml, ReadsTheFiveValues) {
  auto p = QrPayload::from_xml(Doc().str());
  ASSERT_TRUE(p.ok()) << p.error().to_string();
  // The default document reads to exactly the payload `five()` builds, with no signing parts.
  EXPECT_EQ(*p, five());

  Doc spaced;
  spaced.name = "<cbc:RegistrationName>  Shop \n</cbc:RegistrationName>";
  spaced.vat = "<cbc:CompanyID> 300000000000003\n</cbc:CompanyID>";
  spaced.issue = "<cbc:IssueDate> 2024-01-31 </cbc:IssueDate><cbc:IssueTime>\t10:20:30</cbc:IssueTime>";
  spaced.total = "<cbc:TaxInclusiveAmount> 115.0 </cbc:TaxInclusiveAmount>";
  // Two tax totals: the first one's amount counts, written as it stands.
  spaced.tax_totals =
      "<cac:TaxTotal><cbc:TaxAmount>\xC2\xA0" "015.000</cbc:TaxAmount></cac:TaxTotal>"
      "<cac:TaxTotal><cbc:TaxAmount>99</cbc:TaxAmount></cac:TaxTotal>";
  p = QrPayload::from_xml(spaced.str());
  ASSERT_TRUE(p.ok()) << p.error().to_string();
  // Only the seller name keeps its surrounding white space. The VAT, date, time and amounts are
  // trimmed, and the date and time are joined with a "T".
  EXPECT_EQ(p->seller_name, "  Shop \n");  // kept as written
  EXPECT_EQ(p->seller_vat, "300000000000003");
  EXPECT_EQ(p->timestamp, "2024-01-31T10:20:30");
  // The amount is kept as written ("115.0"), not reformatted to two decimals.
  EXPECT_EQ(p->total_with_vat, "115.0");
  // The leading no-break space is trimmed but the leading zero is kept. The second TaxTotal's 99
  // is ignored.
  EXPECT_EQ(p->total_vat, "015.000");  // NO-BREAK SPACE is Unicode white space
  EXPECT_FALSE(p->invoice_hash || p->signature || p->public_key || p->certificate_signature);
}

TEST(QrFromXml, FirstMissingOrBlankValueIsReported) {
  struct Case {
    const char* what;
    Doc doc;
    const char* message;
  };
  std::vector<Case> cases;
  // Each case starts from the default document and changes one or two of its parts, so exactly the
  // named value is wrong.
  auto add = [&](const char* what, auto change, const char* message) {
    Doc d;
    change(d);
    cases.push_back({what, d, message});
  };
  // A CreditNote root yields no dedicated error; the first value the reader misses is the seller
  // name.
  add("root not an Invoice", [](Doc& d) {
    d.root_open = R"(<CreditNote xmlns="urn:oasis:names:specification:ubl:schema:xsd:CreditNote-2" xmlns:cac="urn:oasis:names:specification:ubl:schema:xsd:CommonAggregateComponents-2" xmlns:cbc="urn:oasis:names:specification:ubl:schema:xsd:CommonBasicComponents-2">)";
    d.root_close = "</CreditNote>";
  }, "Missing seller name in invoice XML");
  add("no seller name", [](Doc& d) { d.name = ""; }, "Missing seller name in invoice XML");
  add("seller name of spaces", [](Doc& d) { d.name = "<cbc:RegistrationName>   </cbc:RegistrationName>"; },
      "Empty seller name in invoice XML");
  // The name is checked before the VAT, so an empty name is reported even though the VAT is also
  // missing.
  add("empty seller name before a missing VAT", [](Doc& d) {
    d.name = "<cbc:RegistrationName/>";
    d.vat = "";
  }, "Empty seller name in invoice XML");
  add("no seller VAT", [](Doc& d) { d.vat = ""; }, "Missing seller VAT in invoice XML");
  add("seller VAT of a line break", [](Doc& d) { d.vat = "<cbc:CompanyID>\n</cbc:CompanyID>"; },
      "Empty seller VAT in invoice XML");
  add("empty issue date", [](Doc& d) {
    d.issue = "<cbc:IssueDate></cbc:IssueDate><cbc:IssueTime>10:20:30</cbc:IssueTime>";
  }, "Empty issue date in invoice XML");
  add("no issue time", [](Doc& d) { d.issue = "<cbc:IssueDate>2024-01-31</cbc:IssueDate>"; },
      "Missing issue time in invoice XML");
  // PayableAmount is not accepted in place of TaxInclusiveAmount.
  add("no total with VAT", [](Doc& d) { d.total = "<cbc:PayableAmount>115.00</cbc:PayableAmount>"; },
      "Missing total with VAT in invoice XML");
  // Only the first TaxTotal counts; an amount in a later one does not help.
  add("first tax total without amount", [](Doc& d) {
    d.tax_totals = "<cac:TaxTotal/><cac:TaxTotal><cbc:TaxAmount>15.00</cbc:TaxAmount></cac:TaxTotal>";
  }, "Missing total VAT in invoice XML");
  add("no tax total", [](Doc& d) { d.tax_totals = ""; }, "Missing total VAT in invoice XML");
  // Same local name, different namespace: the element is not found.
  add("element in a foreign namespace", [](Doc& d) {
    d.total = R"(<x:TaxInclusiveAmount xmlns:x="urn:other">115.00</x:TaxInclusiveAmount>)";
  }, "Missing total with VAT in invoice XML");

  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto r = QrPayload::from_xml(c.doc.str());
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(message_of(r.error()), c.message);
    // `to_string` adds the "QR XML error: " prefix to the bare message.
    EXPECT_EQ(r.error().to_string(), std::string("QR XML error: ") + c.message);
  }
}

TEST(QrFromXml, LoaderFailuresCarryTheLoaderText) {
  const std::string broken = "<Invoice";
  auto r = QrPayload::from_xml(broken);
  ASSERT_FALSE(r.ok());
  const auto loaded = xml::lexical::document_with_limits(broken, xml::XmlLimits::standard());
  // A loader failure is passed on with the loader's own text, which begins "invalid XML: ".
  EXPECT_EQ(message_of(r.error()), loaded.error().to_string());
  EXPECT_EQ(message_of(r.error()).rfind("invalid XML: ", 0), 0u);

  // A DOCTYPE is refused as unsupported, and it reports kind 4 like every other XML error.
  auto doctype = QrPayload::from_xml("<!DOCTYPE x><x/>");
  EXPECT_EQ(message_of(doctype.error()).rfind("unsupported XML: ", 0), 0u);
  EXPECT_EQ(Error(doctype.error()).kind(), 4u);
}

TEST(QrRequiredValue, Table) {
  struct Case {
    std::optional<std::string> found;
    bool trim;
    const char* value;    // nullptr: failure
    const char* message;  // for a failure
  };
  // The blank check trims white space whatever `trim` says; `trim` only decides whether the
  // returned value is trimmed. An ideographic space counts as white space, but a zero width space
  // does not.
  const Case cases[] = {
      {std::nullopt, true, nullptr, "Missing x in invoice XML"},
      {std::string(""), false, nullptr, "Empty x in invoice XML"},
      {std::string(" \t\r\n"), false, nullptr, "Empty x in invoice XML"},
      {std::string("\xE3\x80\x80"), true, nullptr, "Empty x in invoice XML"},  // IDEOGRAPHIC SPACE
      {std::string(" a b "), false, " a b ", nullptr},
      {std::string(" a b "), true, "a b", nullptr},
      {std::string("\xE2\x80\x8B" "a"), true, "\xE2\x80\x8B" "a", nullptr},  // ZERO WIDTH SPACE stays
  };
  for (const Case& c : cases) {
    auto r = required_value(c.found, "x", c.trim);
    if (c.value) {
      ASSERT_TRUE(r.ok());
      EXPECT_EQ(*r, c.value);
    } else {
      ASSERT_FALSE(r.ok());
      EXPECT_EQ(r.error(), c.message);
    }
  }
}

// ---- From the invoice record ----------------------------------------------------------------

invoice::InvoiceBuilder builder(std::string seller_name) {
  using namespace invoice;
  // A simplified tax invoice whose values reproduce `five()`, apart from the seller name passed
  // in.
  InvoiceBuilder b(InvoiceType::tax_invoice(InvoiceSubType::Simplified));
  b.id = "INV-1";
  b.uuid = "3cf5ee18-ee25-44ea-a444-2c37ba7f28be";
  // The record's timestamp ends in "Z"; the payload's tag 3 is written without it.
  b.issue_datetime = "2024-01-31T10:20:30Z";
  b.currency = "SAR";
  b.previous_invoice_hash = "NWZlY2ViNjZmZmM4NmYzOGQ5NTI3ODZjNmQ2OTZjNzljMmRiYzIzOWRkNGU5MWI0NjcyOWQ3M2EyN2ZiNTdlOQ==";
  b.invoice_counter = 1;
  const Address address{"King Fahd Rd", std::nullopt, "1234", std::nullopt, "Riyadh", "12345", std::nullopt,
                        *CountryCode::parse("SA")};
  // The VAT number has spaces around it; the payload carries it trimmed.
  b.seller = Party<SellerRole>::create(std::move(seller_name), address, " 300000000000003 ", std::nullopt).value();
  b.payment_means_code = "10";
  b.vat_category = VatCategory::Standard;
  // Quantity 1 at 100 with VAT rate 15: the line totals 100 with VAT 15, so the payload shows
  // 115.00 and 15.00.
  LineItem l{"Item", "PCE", *Decimal::parse("1"), *Decimal::parse("100"), Decimal(), *Decimal::parse("15"),
             Decimal(), VatCategory::Standard};
  // The amounts come from the same `Decimal` helpers the record uses, rather than being typed in,
  // so they match what `build()` expects.
  l.total_amount = Decimal::product_rounded(l.quantity, l.unit_price).value();
  l.vat_amount = Decimal::line_vat(l.quantity, l.unit_price, l.vat_rate).value();
  b.line_items = {l};
  return b;
}

TEST(QrFromInvoice, RecordValuesAndBlankName) {
  auto invoice = builder(" Shop ").build();
  ASSERT_TRUE(invoice.ok());
  auto p = QrPayload::from_invoice(*invoice);
  ASSERT_TRUE(p.ok());
  EXPECT_EQ(*p, five(" Shop "));  // name kept with its spaces, VAT trimmed, amounts with two decimals

  auto blank = builder(" \t").build();
  ASSERT_TRUE(blank.ok());
  // The record builds with a blank name, but the payload refuses it with `MissingSellerName`. That
  // is not an XML error, unlike `from_xml`'s "Empty seller name".
  auto r = QrPayload::from_invoice(*blank);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), QrCodeError(QrCodeError::MissingSellerName{}));
}

// ---- The TLV readers ----------------------------------------------------------------------

std::vector<std::uint8_t> tlv(std::initializer_list<std::pair<int, int>> fields) {
  std::vector<std::uint8_t> out;
  for (auto [t, n] : fields) {
    out.push_back(static_cast<std::uint8_t>(t));
    out.push_back(static_cast<std::uint8_t>(n));
    // Each value is n copies of 'a' + tag, so tag 1 holds 'b' bytes and tag 7 holds 'h' bytes.
    out.insert(out.end(), static_cast<std::size_t>(n), static_cast<std::uint8_t>('a' + t));
  }
  return out;
}

// Tag 1 holds "bbb" and tag 9 is 255 bytes long, the largest a field can be.
std::vector<std::uint8_t> nine_tags() { return tlv({{1, 3}, {2, 1}, {3, 2}, {4, 1}, {5, 1}, {6, 4}, {7, 1}, {8, 2}, {9, 255}}); }

TEST(QrDecodeTlv, VerifierTable) {
  struct Case {
    const char* what;
    std::vector<std::uint8_t> payload;
    std::optional<TlvFault> fault;
  };
  auto with = [](std::vector<std::uint8_t> base, std::vector<std::uint8_t> tail) {
    base.insert(base.end(), tail.begin(), tail.end());
    return base;
  };
  std::vector<std::uint8_t> past_end = nine_tags();
  // Dropping the last byte leaves tag 9 claiming 255 bytes with only 254 present. The strict
  // reader reports this as `InvalidField`, not as a truncated header.
  past_end.pop_back();
  // A single stray byte, where a header needs two, is `TruncatedHeader`. A zero length, tag 0, tag
  // 10, a repeated tag or tags out of order are all `InvalidField`.
  const Case cases[] = {
      {"nine tags", nine_tags(), std::nullopt},
      {"empty", {}, TlvFault::MissingTags},
      {"no tag 7", tlv({{1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 1}, {8, 1}, {9, 1}}), TlvFault::MissingTags},
      {"tags 1 to 8", tlv({{1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 1}, {7, 1}, {8, 1}}), TlvFault::MissingTags},
      {"tenth entry, tag 10", with(nine_tags(), {10, 1, 'x'}), TlvFault::InvalidField},
      {"tenth entry, repeated tag", with(nine_tags(), {9, 1, 'x'}), TlvFault::InvalidField},
      {"one byte after the last entry", with(nine_tags(), {0}), TlvFault::TruncatedHeader},
      {"tag 0", tlv({{0, 1}}), TlvFault::InvalidField},
      {"length 0", tlv({{1, 0}}), TlvFault::InvalidField},
      {"out of order", tlv({{2, 1}, {1, 1}}), TlvFault::InvalidField},
      {"value past the end", past_end, TlvFault::InvalidField},
      {"single byte", {1}, TlvFault::TruncatedHeader},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto r = decode_tlv(c.payload);
    if (!c.fault) {
      ASSERT_TRUE(r.ok());
      // Results are indexed by tag minus one: index 0 holds tag 1 and index 8 holds tag 9.
      EXPECT_EQ(text((*r)[0]), "bbb");
      EXPECT_EQ((*r)[8].size(), 255u);
      continue;
    }
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), *c.fault);
  }
  EXPECT_EQ(to_string(TlvFault::MissingTags), "Simplified invoice QR requires tags 1 through 9");
  EXPECT_EQ(to_string(TlvFault::TruncatedHeader), "Truncated QR tag header");
  EXPECT_EQ(to_string(TlvFault::InvalidField), "Invalid QR tag order, number, or length");
}

TEST(QrSplitTlv, ReaderTable) {
  struct Case {
    const char* what;
    std::vector<std::uint8_t> payload;
    const char* failure;  // nullptr: accepted
  };
  // `split_tlv` is the lenient reader. It takes any order, any tag number, zero lengths and empty
  // input, and refuses only repeated tags and fields cut short.
  const Case cases[] = {
      {"any order and tag numbers", tlv({{7, 2}, {1, 0}, {200, 1}}), nullptr},
      {"empty", {}, nullptr},
      {"duplicate tag 3", tlv({{3, 1}, {4, 1}, {3, 1}}), "duplicate TLV tag 3"},
      {"one byte left over", {1, 1, 'x', 6}, "truncated TLV header"},
      {"last field too long", {1, 1, 'x', 6, 5, 'a'}, "truncated TLV"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto r = split_tlv(c.payload);
    if (c.failure) {
      ASSERT_FALSE(r.ok());
      EXPECT_EQ(r.error(), c.failure);
    } else {
      EXPECT_TRUE(r.ok());
    }
  }
  // The payload is kept in a named variable: because the fields borrow it, a temporary would leave
  // them pointing at freed bytes.
  const auto payload = tlv({{7, 2}, {1, 0}, {200, 1}});  // the fields borrow it
  auto r = split_tlv(payload);
  // Tag 7 with length 2 holds 'a' + 7 twice.
  EXPECT_EQ(text(*r->get(7)), "hh");
  // A present but empty tag 1 is distinct from tag 6, which is absent.
  EXPECT_TRUE(r->get(1).has_value());
  EXPECT_TRUE(r->get(1)->empty());
  EXPECT_FALSE(r->get(6).has_value());
}

}  // namespace
}  // namespace zerqana::qr
