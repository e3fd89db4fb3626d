// Round trip over random builder-made invoices (fixed seed): every invoice the builder
// accepts is written, read back and written again to the same bytes, and one read back
// from its signed document hashes to the invoice hash that signing stored (the generator
// and what it leans on: support/random_invoices.h). Over the same invoices, the digest
// input the writer makes itself is the canonicaliser's digest input of the written text,
// and signing from the writer's record gives what signing the loaded text gives.
#include <gtest/gtest.h>

#include <string>

#include "support/crypto_test_util.h"
#include "support/random_invoices.h"
#include "invoice/builder.h"
#include "invoice/sign/invoice_hash.h"
#include "invoice/sign/signature_values.h"
#include "invoice/sign/signed_invoice.h"
#include "invoice/sign/signed_invoice_reader.h"
#include "invoice/sign/signing_procedure.h"
#include "text/unicode_text.h"
#include "invoice/xml/canonicalize.h"
#include "invoice/xml/invoice_xml.h"
#include "invoice/xml/parse/finalized_reader.h"

namespace zerqana::xml::parse {
namespace {

using namespace zerqana::invoice;
using zqtest::Generator;
using zqtest::random_builder;

constexpr unsigned kSeed = 15;
constexpr int kInvoices = 400;
// Signing is slower than writing; every n-th invoice is signed and read back.
constexpr int kSignEvery = 4;

const sign::InvoiceSigner& signer() {
  static const sign::InvoiceSigner s = *sign::InvoiceSigner::from_pem(
      crypto::testing::read_fixture("certs/cert.pem"), crypto::testing::read_fixture("certs/key.pem"));
  return s;
}

TEST(RoundTripProperty, RandomBuilderInvoicesWriteReadWriteToTheSameBytes) {
  Generator g(kSeed);
  int built_count = 0, signed_count = 0, buyers = 0, blank_reasons = 0;
  for (int attempt = 0; built_count < kInvoices && attempt < 4 * kInvoices; ++attempt) {
    auto built = random_builder(g).build();
    if (!built) continue;  // the builder refused it (a document-level adjustment without its group)
    ++built_count;
    buyers += built->data().buyer.has_value();
    const std::string* reason = built->data().invoice_type.reason();
    blank_reasons += reason != nullptr && reason->find_first_not_of(' ') == std::string::npos;
    SCOPED_TRACE("invoice " + std::to_string(built_count));

    auto first = to_xml(*built);
    ASSERT_TRUE(first) << first.error().to_string();
    auto read = parse_finalized_invoice_xml(*first);
    ASSERT_TRUE(read) << read.error().to_string() << "\n" << *first;
    auto second = to_xml(*read);
    ASSERT_TRUE(second);
    ASSERT_EQ(*second, *first);
    EXPECT_EQ(read->totals(), built->totals());
    EXPECT_EQ(read->data().buyer, built->data().buyer);
    EXPECT_EQ(read->data().seller, built->data().seller);

    if (built_count % kSignEvery != 0 || zerqana::text::is_blank(built->data().seller.name())) continue;
    auto signed_invoice = sign::sign_invoice(std::move(*built), signer());
    ASSERT_TRUE(signed_invoice) << signed_invoice.error().to_string();
    auto back = sign::parse_signed_invoice_xml(signed_invoice->xml());
    ASSERT_TRUE(back) << back.error().to_string();
    auto hash = back->hash_base64();
    ASSERT_TRUE(hash);
    EXPECT_EQ(*hash, signed_invoice->properties().invoice_hash);
    EXPECT_EQ(*to_xml(back->invoice()), *first);
    ++signed_count;
  }
  EXPECT_EQ(built_count, kInvoices);
  // The generator reaches the cases it is there for.
  EXPECT_GT(signed_count, kInvoices / kSignEvery / 2);
  EXPECT_GT(buyers, kInvoices / 4);
  EXPECT_GT(blank_reasons, kInvoices / 20);
}

TEST(InvoiceHashProperty, WriterMadeDigestInputIsTheCanonicalFormOfTheWrittenText) {
  Generator g(kSeed + 1);
  int built_count = 0;
  for (int attempt = 0; built_count < kInvoices && attempt < 4 * kInvoices; ++attempt) {
    auto built = random_builder(g).build();
    if (!built) continue;
    ++built_count;
    SCOPED_TRACE("invoice " + std::to_string(built_count));

    auto text = to_xml(*built);
    ASSERT_TRUE(text) << text.error().to_string();
    auto canonicalised = canonicalize::prepare_invoice_digest_input(*text);
    ASSERT_TRUE(canonicalised) << canonicalised.error();
    auto written = to_digest_input(*built);
    ASSERT_TRUE(written) << written.error().to_string();
    ASSERT_EQ(*written, *canonicalised) << *text;

    auto both = to_xml_and_digest_input(*built);
    ASSERT_TRUE(both);
    EXPECT_EQ(both->text, *text);
    EXPECT_EQ(both->canonical, *canonicalised);
    auto hash = sign::hash_base64(*built);
    ASSERT_TRUE(hash);
    EXPECT_EQ(*hash, *sign::invoice_hash_base64_from_xml(*text));
  }
  EXPECT_EQ(built_count, kInvoices);
}

// A written invoice is signed from what the writer recorded beside its text, without loading
// the text; loading it instead must give the same result, bytes, values and failures alike
// (blank seller names and odd timestamps included).
TEST(SigningProperty, SigningFromTheWritersRecordEqualsSigningTheLoadedText) {
  Generator g(kSeed + 2);
  int built_count = 0, signed_count = 0, refused = 0;
  for (int attempt = 0; built_count < kInvoices && attempt < 4 * kInvoices; ++attempt) {
    auto built = random_builder(g).build();
    if (!built) continue;
    ++built_count;
    SCOPED_TRACE("invoice " + std::to_string(built_count));

    auto written = to_xml_and_digest_input(*built);
    ASSERT_TRUE(written) << written.error().to_string();
    auto from_text = sign::sign_xml_bundle(signer(), written->text);
    auto from_record = sign::sign_written_bundle(signer(), written->text, written->signing,
                                                 sign::hash_base64_of_digest_input(written->canonical));
    ASSERT_EQ(from_record.ok(), from_text.ok())
        << (from_text ? from_record.error().to_string() : from_text.error().to_string());
    if (!from_text) {
      EXPECT_EQ(from_record.error(), from_text.error());
      ++refused;
      continue;
    }
    EXPECT_EQ(from_record->xml, from_text->xml);
    EXPECT_EQ(from_record->qr_code, from_text->qr_code);
    EXPECT_EQ(from_record->properties, from_text->properties);
    ++signed_count;
  }
  EXPECT_EQ(built_count, kInvoices);
  // Both outcomes are reached.
  EXPECT_GT(signed_count, kInvoices / 2);
  EXPECT_GT(refused, 0);
}

}  // namespace
}  // namespace zerqana::xml::parse
