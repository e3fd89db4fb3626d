// The signing procedure, the signed-invoice record and the signed-document reader: builder-made
// invoices of every kind, the authority's 25 samples re-signed with the authority's test key,
// the error tables, the openssl command line as an independent verifier, and the test seams
// that corrupt a splice or the signed text.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "crypto/base64.h"
#include "crypto/sha256.h"
#include "support/crypto_test_util.h"
#include "invoice/builder.h"
#include "invoice/qr/tlv.h"
#include "invoice/sign/signed_invoice.h"
#include "invoice/sign/signed_invoice_reader.h"
#include "invoice/validation/pipeline.h"
#include "invoice/validation/schema_stage.h"
#include "invoice/sign/signing_procedure.h"
#include "invoice/integrity/integrity.h"
#include "invoice/xml/canonicalize.h"
#include "invoice/xml/invoice_xml.h"
#include "invoice/xml/lexical.h"
#include "support/xml_samples.h"

namespace zerqana::sign {
namespace {

using crypto::testing::read_fixture;
using invoice::SigningError;
namespace inv = invoice;

InvoiceSigner load_signer(const std::string& cert, const std::string& key) {
  auto s = InvoiceSigner::from_pem(read_fixture("certs/" + cert), read_fixture("certs/" + key));
  if (!s) throw std::runtime_error("signer fixture: " + s.error().to_string());
  return std::move(*s);
}
const InvoiceSigner& authority_signer() {
  static const InvoiceSigner s = load_signer("cert.pem", "key.pem");
  return s;
}

Decimal D(const std::string& text) { return Decimal::parse(text).value(); }

// ---- Builder-made invoices --------------------------------------------------------------------

struct InvoiceCase {
  const char* name;
  inv::InvoiceType::Kind kind;
  inv::InvoiceSubType sub_type;
  std::uint8_t flags;
  const char* discount;
  const char* charge;
  bool note;
  int lines;
};

inv::InvoiceType type_of(const InvoiceCase& c) {
  inv::OriginalInvoiceRef original{"INV-0", "0b6bc5b9-0c5a-4d6b-9d0e-6a1e2c7f4a10", "2024-01-10"};
  switch (c.kind) {
    case inv::InvoiceType::TaxInvoice: return inv::InvoiceType::tax_invoice(c.sub_type);
    case inv::InvoiceType::Prepayment: return inv::InvoiceType::prepayment(c.sub_type);
    case inv::InvoiceType::CreditNote: return inv::InvoiceType::credit_note(c.sub_type, original, "Returned goods");
    default: return inv::InvoiceType::debit_note(c.sub_type, original, "Price adjustment");
  }
}

inv::FinalizedInvoice build(const InvoiceCase& c, const std::string& seller_name = "Shop & Sons <KSA>") {
  inv::InvoiceBuilder b(type_of(c));
  b.id = "INV-7";
  b.uuid = "3cf5ee18-ee25-44ea-a444-2c37ba7f28be";
  b.issue_datetime = "2025-01-31T09:15:00Z";
  b.currency = "SAR";
  b.previous_invoice_hash = "NWZlY2ViNjZmZmM4NmYzOGQ5NTI3ODZjNmQ2OTZjNzljMmRiYzIzOWRkNGU5MWI0NjcyOWQ3M2EyN2ZiNTdlOQ==";
  b.invoice_counter = 7;
  inv::Address address{"King Fahd Rd", std::nullopt, "1234", std::nullopt, "Riyadh", "12345", std::nullopt,
                       inv::CountryCode::parse("SA").value()};
  b.seller = inv::Party<inv::SellerRole>::create(seller_name, address, "399999999900003", std::nullopt).value();
  if (c.sub_type == inv::InvoiceSubType::Standard) {
    b.buyer = inv::Party<inv::BuyerRole>::create("Buyer Co", address, std::string("311111111111113"), std::nullopt)
                  .value();
  }
  b.payment_means_code = "10";
  b.vat_category = inv::VatCategory::Standard;
  b.flags = inv::InvoiceFlags::from_bits(c.flags).value();
  if (c.discount != nullptr) {
    b.invoice_level_discount = D(c.discount);
    b.allowance_reason = "Loyalty";
  }
  if (c.charge != nullptr) b.invoice_level_charge = D(c.charge);
  if (c.note) b.note = inv::InvoiceNote{"Thank you & come again", "en"};
  for (int i = 0; i < c.lines; ++i) {
    inv::LineItem l;
    l.description = "Item " + std::to_string(i);
    l.unit_code = "PCE";
    l.quantity = D(std::to_string(1 + i % 3));
    l.unit_price = D(std::to_string(10 + i) + ".25");
    l.vat_rate = D("15");
    l.vat_category = inv::VatCategory::Standard;
    l.total_amount = Decimal::product_rounded(l.quantity, l.unit_price).value();
    l.vat_amount = Decimal::line_vat(l.quantity, l.unit_price, l.vat_rate).value();
    b.line_items.push_back(std::move(l));
  }
  auto built = std::move(b).build();
  if (!built) throw std::runtime_error("builder case " + std::string(c.name) + " did not build");
  return std::move(*built);
}

using Kind = inv::InvoiceType::Kind;
using Sub = inv::InvoiceSubType;
constexpr InvoiceCase kCases[] = {
    {"simplified tax invoice", Kind::TaxInvoice, Sub::Simplified, 0, nullptr, nullptr, false, 1},
    {"standard tax invoice", Kind::TaxInvoice, Sub::Standard, 0, nullptr, nullptr, true, 3},
    {"standard prepayment", Kind::Prepayment, Sub::Standard, 0, nullptr, nullptr, false, 2},
    {"simplified credit note", Kind::CreditNote, Sub::Simplified, 0, nullptr, nullptr, true, 2},
    {"standard debit note", Kind::DebitNote, Sub::Standard, 0, "1.50", nullptr, false, 2},
    {"third party, nominal, summary", Kind::TaxInvoice, Sub::Simplified, 0b01011, nullptr, nullptr, false, 2},
    {"export, self-billed", Kind::TaxInvoice, Sub::Standard, 0b10100, nullptr, nullptr, false, 2},
    {"allowance and charge", Kind::TaxInvoice, Sub::Simplified, 0, "2.00", "3.25", true, 4},
    {"charge only, credit note", Kind::CreditNote, Sub::Standard, 0, nullptr, "0.75", false, 1},
};

// The checks every signed output must pass: signature and QR under both profiles (the
// builder writes TaxInclusiveAmount = PayableAmount), and the record agreeing with the text.
void expect_verifies(const std::string& signed_xml, integrity::QrProfile profile = integrity::QrProfile::Validation) {
  auto doc = integrity::Xml::parse(signed_xml);
  ASSERT_TRUE(doc) << doc.error();
  auto verified = integrity::signature(*doc);
  ASSERT_TRUE(verified) << verified.error().debug();
  auto qr = integrity::qr_for_profile(*doc, *verified, profile);
  EXPECT_TRUE(qr) << qr.error().debug();
}

TEST(SignInvoice, BuilderTableSignsVerifiesAndReadsBack) {
  for (const InvoiceCase& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::string unsigned_xml = xml::to_xml(build(c)).value();
    auto signed_invoice = sign_invoice(build(c), authority_signer());
    ASSERT_TRUE(signed_invoice) << signed_invoice.error().to_string();
    const SignedInvoice& s = *signed_invoice;
    const SignedProperties& p = s.properties();

    // Deterministic, also through the raw-XML entry on the same text.
    auto again = sign_invoice(build(c), authority_signer());
    ASSERT_TRUE(again);
    EXPECT_EQ(again->xml(), s.xml());
    EXPECT_EQ(sign_xml(authority_signer(), unsigned_xml).value(), s.xml());

    expect_verifies(s.xml());
    EXPECT_EQ(p.signing_time, "2025-01-31T09:15:00");
    EXPECT_EQ(p.invoice_hash.size(), 44u);
    EXPECT_EQ(p.cert_hash.size(), 88u);
    EXPECT_EQ(p.signed_props_hash.size(), 88u);
    EXPECT_TRUE(p.zatca_key_signature.has_value());
    EXPECT_EQ(s.hash_base64().value(), p.invoice_hash);
    EXPECT_EQ(s.to_xml_base64(), crypto::base64_encode(std::string_view(s.xml())));

    // Read back: same texts and QR; the signed text is an exact copy.
    auto read = parse_signed_invoice_xml(s.xml());
    ASSERT_TRUE(read) << read.error().to_string();
    EXPECT_EQ(read->properties(), p);
    EXPECT_EQ(read->qr_code(), s.qr_code());
    EXPECT_EQ(read->xml(), s.xml());
    // The reader rebuilds the invoice (without the buyer); its totals agree.
    EXPECT_EQ(read->invoice().totals(), s.invoice().totals());
    EXPECT_EQ(read->invoice().data().uuid, s.invoice().data().uuid);

    // Signing the signed text again changes nothing.
    EXPECT_EQ(sign_xml(authority_signer(), s.xml()).value(), s.xml());

    // Both the unsigned and the signed document are valid UBL 2.1.
    for (const std::string* text : {&unsigned_xml, &s.xml()}) {
      auto schema = validation::validate_xml_invoice_from_str(*text);
      EXPECT_TRUE(schema.ok()) << (schema.ok() ? "" : schema.error().to_string());
    }
  }
}

// What the library signs, it validates: every builder case, signed, runs through the six
// stages, its signature, QR code and previous-invoice hash pass, and its rule errors are the
// ones the authority's stylesheets give the same text (only the export invoice marked
// self-billed, a pair of flags the authority does not allow together, has one).
TEST(SignInvoice, BuilderTableValidatesInSixStages) {
  const validation::zatca::ZatcaValidationOptions options{
      validation::OffsetDateTime{2025, 1, 31, 10, 0, 0, 0, 0},
      "NWZlY2ViNjZmZmM4NmYzOGQ5NTI3ODZjNmQ2OTZjNzljMmRiYzIzOWRkNGU5MWI0NjcyOWQ3M2EyN2ZiNTdlOQ=="};
  for (const InvoiceCase& c : kCases) {
    SCOPED_TRACE(c.name);
    auto s = sign_invoice(build(c), authority_signer());
    ASSERT_TRUE(s) << s.error().to_string();
    auto report = validation::zatca::validate_zatca_invoice_from_str(s->xml(), options);
    ASSERT_TRUE(report) << report.error().message;
    EXPECT_TRUE(report->is_complete());
    std::set<std::string> errors;
    for (const validation::ZatcaStageReport& stage : report->stages) {
      const bool not_applicable = c.sub_type == Sub::Standard && (stage.stage == validation::ZatcaStage::Signature ||
                                                                 stage.stage == validation::ZatcaStage::Qr);
      EXPECT_EQ(stage.status, not_applicable ? validation::ZatcaStageStatus::NotApplicable
                                            : validation::ZatcaStageStatus::Completed)
          << validation::to_string(stage.stage);
      for (const validation::ZatcaFinding& f : stage.findings) {
        if (f.finding.severity == validation::FindingSeverity::Error) errors.insert(f.finding.code);
      }
    }
    const std::set<std::string> expected =
        c.flags == 0b10100 ? std::set<std::string>{"BR-KSA-07"} : std::set<std::string>{};
    EXPECT_EQ(errors, expected);
    EXPECT_EQ(report->is_valid(), expected.empty());
  }
}

TEST(SignInvoice, SellerNameKeepsItsSpacesAndIntoXmlHandsOutTheText) {
  auto s = sign_invoice(build(kCases[0], "  Spaced Shop  "), authority_signer());
  ASSERT_TRUE(s) << s.error().to_string();
  const auto qr = crypto::base64_decode(s->qr_code()).value();
  const std::string tag1(qr.begin() + 2, qr.begin() + 2 + qr[1]);
  EXPECT_EQ(tag1, "  Spaced Shop  ");
  const std::string copy = s->xml();
  EXPECT_EQ(std::move(*s).into_xml(), copy);
}

// ---- openssl as an independent verifier -------------------------------------------------------

int run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()); }

TEST(SignInvoice, SignatureVerifiesWithOpensslCommandLine) {
  if (run("openssl version") != 0) GTEST_SKIP() << "openssl command line tool not available";
  auto s = sign_invoice(build(kCases[7]), authority_signer());
  ASSERT_TRUE(s);
  const auto dir = std::filesystem::temp_directory_path() / ("zq_signing_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const auto write = [&](const char* name, const std::vector<std::uint8_t>& bytes) {
    std::ofstream(dir / name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  };
  // The signed message is the raw invoice-hash bytes (openssl hashes them once more).
  write("hash.bin", crypto::base64_decode(s->properties().invoice_hash).value());
  write("sig.der", crypto::base64_decode(s->properties().signature).value());
  const std::string cert = crypto::testing::fixtures_dir() + "/certs/cert.pem";
  ASSERT_EQ(run("openssl x509 -in '" + cert + "' -pubkey -noout -out '" + (dir / "pub.pem").string() + "'"), 0);
  EXPECT_EQ(run("openssl dgst -sha256 -verify '" + (dir / "pub.pem").string() + "' -signature '" +
                (dir / "sig.der").string() + "' '" + (dir / "hash.bin").string() + "'"),
            0);
  std::filesystem::remove_all(dir);
}

// ---- The authority's samples, re-signed -------------------------------------------------------

// The sample without its signing structures (every other byte kept).
std::string strip_signing_structures(const std::string& text) {
  auto doc = xml::lexical::document_with_limits(text, xml::XmlLimits::standard()).value();
  std::vector<xml::ByteRange> ranges;
  for (xml::NodeId id = doc.first_child_element(doc.document_element()); id != xml::kNoNode;
       id = doc.next_sibling_element(id)) {
    if (xml::canonicalize::excluded(xml::nav::Element(doc, id))) ranges.push_back(doc.range(id));
  }
  std::string out = text;
  for (auto it = ranges.rbegin(); it != ranges.rend(); ++it) out.erase(it->start, it->end - it->start);
  return out;
}

// The text of one tag of a base64 QR code.
std::string qr_tag(const std::string& qr_base64, std::uint8_t tag) {
  const auto bytes = crypto::base64_decode(qr_base64).value();
  const auto fields = qr::decode_tlv(bytes).value();
  const auto value = fields[tag - 1];
  return std::string(value.begin(), value.end());
}

TEST(SignXml, AuthoritySamplesResignedVerify) {
  const auto files = xml::testing::sample_files();
  ASSERT_EQ(files.size(), 25u);
  std::size_t payable_differs = 0;
  for (const auto& path : files) {
    SCOPED_TRACE(path.filename().string());
    const std::string original = xml::testing::read_file(path);
    const std::string stripped = strip_signing_structures(original);
    auto bundle = sign_xml_bundle(authority_signer(), stripped);
    ASSERT_TRUE(bundle) << bundle.error().to_string();
    const std::string& resigned = bundle->xml;

    EXPECT_EQ(sign_xml(authority_signer(), stripped).value(), resigned);
    // Re-signing leaves every signed byte as it was: the invoice digest is the authority's.
    EXPECT_EQ(xml::testing::sample_values(resigned).invoice_digest, xml::testing::sample_values(original).invoice_digest);

    auto doc = integrity::Xml::parse(resigned);
    ASSERT_TRUE(doc);
    auto verified = integrity::signature(*doc);
    ASSERT_TRUE(verified) << verified.error().debug();
    EXPECT_EQ(verified->invoice_hash, bundle->properties.invoice_hash);
    auto signing_qr = integrity::qr_for_profile(*doc, *verified, integrity::QrProfile::Signing);
    EXPECT_TRUE(signing_qr) << signing_qr.error().debug();
    // QR tag 4 is the payable amount, as in the authority's own samples: the re-signed
    // document passes the validation profile's QR check too, and so does the QR text that
    // the signed-invoice record rebuilds from the invoice read back.
    auto validation_qr = integrity::qr_for_profile(*doc, *verified, integrity::QrProfile::Validation);
    EXPECT_TRUE(validation_qr) << validation_qr.error().debug();
    const std::regex payable("<cbc:PayableAmount[^>]*>([^<]*)<");
    const std::regex inclusive("<cbc:TaxInclusiveAmount[^>]*>([^<]*)<");
    std::smatch a, b;
    ASSERT_TRUE(std::regex_search(original, a, payable) && std::regex_search(original, b, inclusive));
    if (a[1].str() != b[1].str()) {
      ++payable_differs;
      auto read = parse_signed_invoice_xml(resigned);
      ASSERT_TRUE(read) << read.error().to_string();
      const auto record_tag4 = qr_tag(read->qr_code(), qr::tag::kTotalWithVat);
      EXPECT_EQ(record_tag4, read->invoice().totals().payable_amount.to_fixed(2));
      EXPECT_NE(record_tag4, read->invoice().totals().tax_inclusive.to_fixed(2));
    }
  }
  // Four samples have a prepaid amount or a rounding adjustment.
  EXPECT_EQ(payable_differs, 4u);
}

// The samples re-signed give, byte for byte, what this library gave when the table was
// recorded (tests/fixtures/signing/README.md): a refactoring that moves one byte of the
// digest input, the signature or the signed text fails here.
TEST(SignXml, AuthoritySamplesResignToRecordedBytes) {
  std::istringstream table(read_fixture("signing/resigned-samples.tsv"));
  std::vector<std::string> rows;
  for (std::string line; std::getline(table, line);) rows.push_back(line);
  const auto files = xml::testing::sample_files();
  ASSERT_EQ(rows.size(), files.size());
  for (std::size_t i = 0; i < files.size(); ++i) {
    std::istringstream row(rows[i]);
    std::string name, invoice_hash, signature, signed_sha256;
    std::getline(row, name, '\t');
    std::getline(row, invoice_hash, '\t');
    std::getline(row, signature, '\t');
    std::getline(row, signed_sha256, '\t');
    SCOPED_TRACE(name);
    ASSERT_EQ(std::filesystem::relative(files[i], xml::testing::samples_dir()).string(), name);
    auto bundle = sign_xml_bundle(authority_signer(), strip_signing_structures(xml::testing::read_file(files[i])));
    ASSERT_TRUE(bundle) << bundle.error().to_string();
    EXPECT_EQ(bundle->properties.invoice_hash, invoice_hash);
    EXPECT_EQ(bundle->properties.signature, signature);
    EXPECT_EQ(crypto::to_hex(crypto::sha256(bundle->xml)), signed_sha256);
  }
}

// ---- Error tables -----------------------------------------------------------------------------

std::string signed_sample() {
  static const std::string text = [] {
    return sign_xml(authority_signer(), xml::to_xml(build(kCases[1])).value()).value();
  }();
  return text;
}
std::string unsigned_sample() { return xml::to_xml(build(kCases[1])).value(); }

std::string replace_once(std::string text, const std::string& from, const std::string& to) {
  const auto at = text.find(from);
  if (at == std::string::npos) throw std::runtime_error("fixture edit: not found: " + from);
  return text.replace(at, from.size(), to);
}

// The QR reference's binary object, whatever surrounds it.
const std::regex kQrObject("(<cbc:ID>QR</cbc:ID>\\s*<cac:Attachment>\\s*<cbc:EmbeddedDocumentBinaryObject[^>]*>)[^<]*<");

// `text` with the content of every `element` (a qualified name) replaced by `value`.
std::string set_all(const std::string& text, const std::string& element, const std::string& value) {
  return std::regex_replace(text, std::regex("<" + element + "( [^>]*)?>[^<]*</" + element + ">"),
                            "<" + element + "$1>" + value + "</" + element + ">");
}

std::string message_of(const SigningError& e) {
  if (const auto* x = e.get_if<SigningError::Xml>()) return "Xml: " + x->diagnostic.message;
  if (const auto* x = e.get_if<SigningError::InvalidInput>()) return "InvalidInput: " + x->diagnostic.message;
  if (const auto* x = e.get_if<SigningError::Signing>()) return "Signing: " + x->message;
  return "other: " + e.to_string();
}

TEST(SignXml, ErrorTable) {
  const std::string signed_text = signed_sample();
  const std::string unsigned_text = unsigned_sample();
  const std::string other_cert_b64 = [] {
    auto other = load_signer("other-cert.pem", "other-key.pem");
    return crypto::base64_encode(other.certificate_der().value());
  }();
  const std::string cert_b64 = crypto::base64_encode(authority_signer().certificate_der().value());
  std::string split_cert = cert_b64;
  split_cert.insert(200, "\r\n \t");
  split_cert.insert(64, "\n");

  struct Row {
    const char* name;
    std::string input;
    std::string expected;  // empty: signing succeeds
  };
  const Row rows[] = {
      {"not well-formed", "<Invoice", "Xml: invalid XML: "},
      {"not an invoice", "<a/>", "InvalidInput: expected a UBL Invoice root"},
      {"IssueTime with a zone", replace_once(unsigned_text, "09:15:00<", "09:15:00Z<"),
       "InvalidInput: invalid issue time"},
      {"bad IssueDate", replace_once(unsigned_text, "2025-01-31<", "2025-02-30<"), "InvalidInput: invalid issue date"},
      {"two IssueDate", replace_once(unsigned_text, "<cbc:IssueDate>", "<cbc:IssueDate>2025-01-31</cbc:IssueDate><cbc:IssueDate>"),
       "InvalidInput: ambiguous repeated signing structure"},
      {"no IssueTime", std::regex_replace(unsigned_text, std::regex("<cbc:IssueTime>[^<]*</cbc:IssueTime>"), ""),
       "InvalidInput: missing issue time"},
      {"other certificate", set_all(signed_text, "ds:X509Certificate", other_cert_b64),
       "InvalidInput: existing signature uses a different certificate"},
      {"malformed certificate", set_all(signed_text, "ds:X509Certificate", "not base64!"),
       "InvalidInput: malformed owned certificate"},
      {"certificate broken into lines", set_all(signed_text, "ds:X509Certificate", split_cert), ""},
      {"empty certificate, filled signing time", set_all(signed_text, "ds:X509Certificate", ""),
       "InvalidInput: populated signature has no signing certificate"},
      {"two signing times",
       replace_once(signed_text, "<xades:SigningTime>", "<xades:SigningTime></xades:SigningTime><xades:SigningTime>"),
       "InvalidInput: multiple owned signing times"},
      {"invalid signing time", set_all(signed_text, "xades:SigningTime", "2025-01-31T09:15:00Z"),
       "InvalidInput: Invalid signing time"},
      // The issue date and time are checked as the reader checks them, also when signing
      // again keeps the signing time, and must stand in their exact forms.
      {"signed before, leap second", replace_once(signed_text, ">09:15:00<", ">23:59:60<"),
       "InvalidInput: invalid issue time"},
      {"signed before, zone letter", replace_once(signed_text, ">09:15:00<", ">12:00:00Z<"),
       "InvalidInput: invalid issue time"},
      {"signed before, offset", replace_once(signed_text, ">09:15:00<", ">12:00:00+03:00<"),
       "InvalidInput: invalid issue time"},
      {"signed before, fraction", replace_once(signed_text, ">09:15:00<", ">12:00:00.123<"),
       "InvalidInput: invalid issue time"},
      {"one-digit date fields", replace_once(unsigned_text, "2025-01-31<", "2023-1-1<"),
       "InvalidInput: invalid issue date"},
      {"one-digit time fields", replace_once(unsigned_text, "09:15:00<", "9:15:00<"),
       "InvalidInput: invalid issue time"},
      {"year 0000", replace_once(unsigned_text, "2025-01-31<", "0000-01-31<"), "InvalidInput: invalid issue date"},
      {"signed before, year 0000", replace_once(signed_text, "2025-01-31<", "0000-01-31<"),
       "InvalidInput: invalid issue date"},
      {"unfilled template",
       set_all(set_all(set_all(set_all(set_all(set_all(signed_text, "ds:X509Certificate", ""), "ds:DigestValue", ""),
                                       "ds:SignatureValue", ""),
                               "xades:SigningTime", " "),
                       "ds:X509IssuerName", ""),
               "ds:X509SerialNumber", ""),
       ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    auto r = sign_xml(authority_signer(), row.input);
    if (row.expected.empty()) {
      ASSERT_TRUE(r) << message_of(r.error());
      EXPECT_EQ(*r, signed_text);  // the same signing time and values as the original signing
    } else {
      ASSERT_FALSE(r);
      EXPECT_EQ(message_of(r.error()).rfind(row.expected, 0), 0u) << message_of(r.error());
    }
  }

  // A signed document with an empty signature value is incomplete material.
  auto r = sign_xml(authority_signer(), set_all(signed_text, "ds:SignatureValue", ""));
  ASSERT_FALSE(r);
  EXPECT_EQ(message_of(r.error()), "InvalidInput: populated certificate has incomplete signature material");
}

TEST(SignXml, KeyAndCertificateChecks) {
  const std::string text = unsigned_sample();
  // A P-256 certificate: the public key does not decode as secp256k1.
  auto p256 = InvoiceSigner::from_pem(read_fixture("certs/p256-cert.pem"), read_fixture("certs/key.pem"));
  ASSERT_TRUE(p256);
  auto r = sign_xml(*p256, text);
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().get_if<SigningError::InvalidInput>(), nullptr) << r.error().to_string();
  // Another secp256k1 certificate with the authority key.
  auto mismatch = InvoiceSigner::from_pem(read_fixture("certs/other-cert.pem"), read_fixture("certs/key.pem"));
  ASSERT_TRUE(mismatch);
  r = sign_xml(*mismatch, text);
  ASSERT_FALSE(r);
  EXPECT_EQ(message_of(r.error()), "InvalidInput: private key does not match signing certificate");
  // The key is checked once, when the signer is made, and every signing of either kind
  // reports it, also after the first.
  for (int i = 0; i < 2; ++i) {
    auto p256_invoice = sign_invoice(build(kCases[0]), *p256);
    ASSERT_FALSE(p256_invoice);
    EXPECT_EQ(p256_invoice.error(), sign_xml(*p256, text).error());
    auto mismatched_invoice = sign_invoice(build(kCases[0]), *mismatch);
    ASSERT_FALSE(mismatched_invoice);
    EXPECT_EQ(message_of(mismatched_invoice.error()), "InvalidInput: private key does not match signing certificate");
  }
  // A malformed document fails before the key is looked at.
  r = sign_xml(*mismatch, "<Invoice");
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().get_if<SigningError::Xml>(), nullptr) << r.error().to_string();
  // Another signer of its own signs fine, with its own certificate.
  auto other = load_signer("other-cert.pem", "other-key.pem");
  auto ok = sign_xml(other, text);
  ASSERT_TRUE(ok) << message_of(ok.error());
  expect_verifies(*ok);
}

TEST(SignXml, CorruptedSpliceFailsThroughThePostcondition) {
  const std::string text = unsigned_sample();
  struct Corruption {
    const char* name;
    std::function<void(std::string&)> edit;
    std::string expected;
  };
  const Corruption corruptions[] = {
      {"invoice content changed", [](std::string& s) { s = replace_once(s, "Item 0", "Item O"); },
       "Xml: signing postcondition: Violation(\"SIGNATURE_DIGEST\""},
      {"signing time changed",
       [](std::string& s) { s = replace_once(s, "2025-01-31T09:15:00<", "2025-01-31T09:15:01<"); },
       "Xml: signing postcondition: "},
      {"QR text dropped",
       [](std::string& s) {
         s = std::regex_replace(s, kQrObject, "$1<");
       },
       "Xml: signing postcondition: "},
      {"truncated", [](std::string& s) { s.resize(s.size() / 2); }, "Xml: invalid XML: "},
  };
  for (const Corruption& c : corruptions) {
    SCOPED_TRACE(c.name);
    SigningHooks hooks;
    hooks.after_splice = c.edit;
    auto r = sign_xml_bundle(authority_signer(), text, hooks);
    ASSERT_FALSE(r);
    EXPECT_EQ(message_of(r.error()).rfind(c.expected, 0), 0u) << message_of(r.error());
  }
}

TEST(SignInvoice, RebuiltQrMustMatchTheEmbeddedOne) {
  // The text signed differs from the record in the seller name: the document's QR code is
  // made from the text, the record's from the invoice, and they must not silently differ.
  SigningHooks hooks;
  hooks.after_write = [](std::string& s) { s = replace_once(s, "Shop &amp; Sons", "Shop &amp; Daughters"); };
  auto r = sign_invoice(build(kCases[0]), authority_signer(), hooks);
  ASSERT_FALSE(r);
  EXPECT_EQ(message_of(r.error()), "Signing: " + std::string(kQrMismatch));
  EXPECT_EQ(r.error().to_string(), "Signing error: " + std::string(kQrMismatch));
}

TEST(SignInvoice, QrAssemblyErrors) {
  // Seller name or VAT blank cannot come from the builder, so the assembly step is tested
  // directly with a record whose seller name is all blank.
  auto blank = sign_with_bundle(build(kCases[0], "   "), SignedProperties{}, {}, std::nullopt, "");
  ASSERT_FALSE(blank);
  EXPECT_EQ(blank.error().to_string(), "seller legal name is missing");
  // A seller name of 256 bytes makes tag 1 too long.
  auto long_name = sign_invoice(build(kCases[0], std::string(256, 'x')), authority_signer());
  ASSERT_FALSE(long_name);
  EXPECT_NE(long_name.error().get_if<SigningError::Qr>(), nullptr) << long_name.error().to_string();
}

// ---- Reader -----------------------------------------------------------------------------------

std::string with_qr(const std::string& signed_text, const std::string& qr_text) {
  return std::regex_replace(signed_text, kQrObject, "$1" + qr_text + "<");
}
std::string tlv(std::initializer_list<std::pair<int, std::string>> fields, std::string tail = "") {
  std::string bytes;
  for (const auto& [tag, value] : fields) {
    bytes += static_cast<char>(tag);
    bytes += static_cast<char>(value.size());
    bytes += value;
  }
  return crypto::base64_encode(bytes + tail);
}

TEST(ReadSignedInvoice, ErrorTable) {
  const std::string s = signed_sample();
  const std::string h(44, 'h');
  struct Row {
    const char* name;
    std::string input;
    std::string expected;
  };
  const Row rows[] = {
      {"empty text", "", "XML parse error: "},
      {"no QR", with_qr(s, " "), "Missing required field: QR"},
      {"line break inside", with_qr(s, "AQNh\nYmM="), "Invalid value for QR: Invalid"},
      {"no tag 6", with_qr(s, tlv({{1, "a"}, {2, "b"}, {3, "c"}, {4, "d"}, {5, "e"}})),
       "Missing required field: QR tag 6 (invoice hash)"},
      {"tag 6 not UTF-8", with_qr(s, tlv({{6, "\xff"}, {7, "s"}, {8, "k"}})),
       "Missing required field: QR tag 6 (invoice hash)"},
      {"no tag 8", with_qr(s, tlv({{6, h}, {7, "s"}})), "Missing required field: QR tag 8 (public key)"},
      {"duplicate tag", with_qr(s, tlv({{3, "a"}, {3, "b"}})), "Invalid value for QR: duplicate TLV tag 3"},
      {"truncated field", with_qr(s, tlv({{1, "a"}}, std::string("\x02\x05xy", 4))), "Invalid value for QR: truncated TLV"},
      {"one byte left", with_qr(s, tlv({{1, "a"}}, "\x02")), "Invalid value for QR: truncated TLV header"},
      {"signing time with zone", set_all(s, "xades:SigningTime", "2024-01-31T10:20:30Z"),
       "Invalid value for SigningTime: 2024-01-31T10:20:30Z (ParseError(TooLong))"},
      {"no signing time", set_all(s, "xades:SigningTime", " "), "Missing required field: SigningTime"},
      {"no issuer", set_all(s, "ds:X509IssuerName", ""), "Missing required field: IssuerName"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    auto r = parse_signed_invoice_xml(row.input);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().to_string().rfind(row.expected, 0), 0u) << r.error().to_string();
  }
}

TEST(ReadSignedInvoice, TakesValuesAsFoundAndRebuildsTheQr) {
  const std::string s = signed_sample();
  // Tags in another order with no tag 9, and a signing time without leading zeros.
  const std::string edited = set_all(with_qr(s, tlv({{8, "key"}, {7, "sig"}, {6, "hash"}, {42, "x"}})),
                                     "xades:SigningTime", "2024-1-5T1:2:3");
  auto r = parse_signed_invoice_xml(edited);
  ASSERT_TRUE(r) << r.error().to_string();
  EXPECT_EQ(r->properties().invoice_hash, "hash");
  EXPECT_EQ(r->properties().signature, "sig");
  EXPECT_EQ(r->properties().public_key, crypto::base64_encode(std::string_view("key")));
  EXPECT_FALSE(r->properties().zatca_key_signature.has_value());
  EXPECT_EQ(r->properties().signing_time, "2024-01-05T01:02:03");
  EXPECT_EQ(r->xml(), edited);
  EXPECT_NE(r->qr_code(), tlv({{8, "key"}, {7, "sig"}, {6, "hash"}, {42, "x"}}));

  // The samples read back; their record QR is rebuilt, so it may differ from the embedded one.
  for (const auto& path : xml::testing::sample_files()) {
    if (path.string().find("error-samples") != std::string::npos) continue;
    SCOPED_TRACE(path.filename().string());
    auto sample = parse_signed_invoice_file(path.string());
    ASSERT_TRUE(sample) << sample.error().to_string();
    EXPECT_EQ(sample->properties().invoice_hash, xml::testing::sample_values(sample->xml()).invoice_digest);
  }
}

// Files are read by the bounded document reader, whose failures are tabled with it (the
// reader tests); here only that the signed reader hands them on unchanged.
TEST(ReadSignedInvoice, FileFailuresAreTheDocumentReadersOwn) {
  auto missing = parse_signed_invoice_file("/nonexistent/zerqana/signed.xml");
  ASSERT_FALSE(missing);
  ASSERT_NE(missing.error().get_if<xml::ParseError::Io>(), nullptr);
  EXPECT_EQ(missing.error().to_string(), "failed to read /nonexistent/zerqana/signed.xml: No such file or directory");
  auto endless = parse_signed_invoice_file("/dev/zero");
  ASSERT_FALSE(endless);
  EXPECT_EQ(endless.error().to_string(), "XML parse error: Limit(\"XML input bytes\")");
}

}  // namespace
}  // namespace zerqana::sign
