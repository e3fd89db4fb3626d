// Large documents without heap churn: a thread that signs or validates invoice after invoice
// keeps the working buffers of a large invoice from one call to the next, so that the next
// call takes no large block from the C library (whose heap would otherwise hand the pages
// back to the system and fault them in again); whatever the document, what the thread keeps
// after a call stays within its bound, and the answers are those of a thread that kept
// nothing.
//
// A binary of its own, since it replaces malloc to count large blocks; not under the address
// sanitizer, which brings an allocator of its own.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "invoice/builder.h"
#include "invoice/sign/invoice_hash.h"
#include "invoice/sign/signed_invoice.h"
#include "invoice/validation/pipeline.h"
#include "invoice/validation/report.h"
#include "kept_memory.h"
#include "support/c_invoice_lines.h"
#include "support/crypto_test_util.h"
#include "zerqana.h"

namespace {

// Blocks of this size or more that the calling thread takes from the C library while counting.
constexpr std::size_t kLargeBlock = std::size_t{256} << 10;
thread_local bool t_counting = false;
thread_local std::size_t t_large_blocks = 0;

[[maybe_unused]] void note(std::size_t n) noexcept {
  if (t_counting && n >= kLargeBlock) ++t_large_blocks;
}

}  // namespace

#if !defined(__SANITIZE_ADDRESS__)
extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* malloc(std::size_t n) {
  note(n);
  return __libc_malloc(n);
}
void* calloc(std::size_t n, std::size_t size) {
  note(n * size);
  return __libc_calloc(n, size);
}
void* realloc(void* p, std::size_t n) {
  note(n);
  return __libc_realloc(p, n);
}
}
#endif

namespace zerqana {
namespace {

using crypto::testing::read_fixture;
using validation::zatca::ZatcaValidationOptions;

// Large blocks taken by `call` on this thread.
template <class Call>
std::size_t large_blocks_of(Call&& call) {
  t_large_blocks = 0;
  t_counting = true;
  call();
  t_counting = false;
  return t_large_blocks;
}

const sign::InvoiceSigner& signer() {
  static const sign::InvoiceSigner s =
      sign::InvoiceSigner::from_pem(read_fixture("certs/cert.pem"), read_fixture("certs/key.pem")).value();
  return s;
}

// A simplified tax invoice of `lines` lines.
invoice::FinalizedInvoice make_invoice(int lines) {
  invoice::InvoiceBuilder b(invoice::InvoiceType::tax_invoice(invoice::InvoiceSubType::Simplified));
  b.id = "INV-1";
  b.uuid = "3cf5ee18-ee25-44ea-a444-2c37ba7f28be";
  b.issue_datetime = "2024-01-15T10:30:00Z";
  b.currency = "SAR";
  b.previous_invoice_hash = "NWZlY2ViNjZmZmM4NmYzOGQ5NTI3ODZjNmQ2OTZjNzljMmRiYzIzOWRkNGU5MWI0NjcyOWQ3M2EyN2ZiNTdlOQ==";
  b.invoice_counter = 1;
  const invoice::Address address{"King Fahd Rd", std::nullopt, "1234",  std::nullopt,
                                 "Riyadh",       "12345",      std::nullopt,
                                 invoice::CountryCode::parse("SA").value()};
  b.seller = invoice::Party<invoice::SellerRole>::create("Shop", address, "399999999900003", std::nullopt).value();
  b.payment_means_code = "10";
  b.vat_category = invoice::VatCategory::Standard;
  for (int i = 0; i < lines; ++i) {
    invoice::LineItem l;
    l.description = "Item " + std::to_string(i);
    l.unit_code = "PCE";
    l.quantity = Decimal::parse(std::to_string(1 + i % 7)).value();
    l.unit_price = Decimal::parse(std::to_string(10 + i) + ".25").value();
    l.vat_rate = Decimal::parse("15").value();
    l.vat_category = invoice::VatCategory::Standard;
    l.total_amount = Decimal::product_rounded(l.quantity, l.unit_price).value();
    l.vat_amount = Decimal::line_vat(l.quantity, l.unit_price, l.vat_rate).value();
    b.line_items.push_back(std::move(l));
  }
  return std::move(b).build().value();
}

std::string signed_text(int lines) {
  return sign::sign_invoice(make_invoice(lines), signer()).value().xml();
}

const ZatcaValidationOptions& options() {
  static const ZatcaValidationOptions value{validation::OffsetDateTime{2025, 1, 1, 0, 0, 0, 0, 0},
                                            std::string("NWZlY2ViNjZmZmM4NmYzOGQ5NTI3ODZjNmQ2OTZjNzljMmRiYzIzOWRkNGU5MWI0NjcyOWQ3M2EyN2ZiNTdlOQ==")};
  return value;
}

std::string report_of(const std::string& text) {
  auto report = validation::zatca::validate_zatca_invoice_from_str(text, options());
  if (!report) return "error";
  return validation::to_json_text(*report).value();
}

// Signing a 1,000-line invoice again takes no large block, and hashing it neither: the thread
// kept the written and canonical texts, the tree its check of the output loads, the parser and
// the signed document's text of the call before. What it keeps stays within the bound.
TEST(KeptMemory, SigningALargeInvoiceAgainTakesNoLargeBlock) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer's allocator cannot be counted";
#endif
  std::thread([] {
    const std::string first = sign::sign_invoice(make_invoice(1000), signer()).value().xml();
    auto invoice = make_invoice(1000);
    std::optional<sign::SignedInvoice> again;
    EXPECT_EQ(large_blocks_of([&] { again.emplace(sign::sign_invoice(std::move(invoice), signer()).value()); }), 0u);
    EXPECT_EQ(again->xml(), first);
    again.reset();
    const auto hashed = make_invoice(1000);
    EXPECT_EQ(large_blocks_of([&] { EXPECT_TRUE(sign::hash_base64(hashed).ok()); }), 0u);
    EXPECT_GT(KeptBudget::held(), std::size_t{4} << 20);
    EXPECT_LE(KeptBudget::held(), kMaxKeptBytesPerThread);
  }).join();
}

// Validating a 1,000-line invoice again takes no large block either.
TEST(KeptMemory, ValidatingALargeInvoiceAgainTakesNoLargeBlock) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer's allocator cannot be counted";
#endif
  const std::string text = signed_text(1000);
  std::thread([&] {
    const std::string first = report_of(text);
    std::string again;
    EXPECT_EQ(large_blocks_of([&] { again = report_of(text); }), 0u);
    EXPECT_EQ(again, first);
    EXPECT_NE(first.find("\"is_valid\":true"), std::string::npos);
    EXPECT_LE(KeptBudget::held(), kMaxKeptBytesPerThread);
  }).join();
}

// A small invoice signed after a large one on the same thread holds storage of its own size,
// not the large one's: the caller may keep such records for long, and what they hold is not
// counted in the thread's bound. The large buffers stay with the thread for the next large
// invoice.
TEST(KeptMemory, ASmallInvoiceAfterALargeOneHoldsItsOwnSize) {
  std::thread([] {
    for (int round = 0; round < 2; ++round) {
      (void)sign::sign_invoice(make_invoice(3000), signer()).value();
      const std::size_t held = KeptBudget::held();
      const sign::SignedInvoice small = sign::sign_invoice(make_invoice(1), signer()).value();
      EXPECT_LE(small.xml().capacity(), 2 * small.xml().size() + (std::size_t{64} << 10));
      const std::vector<invoice::LineItem>& lines = small.invoice().data().line_items;
      EXPECT_LE(lines.capacity() * sizeof(invoice::LineItem), std::size_t{64} << 10);
      EXPECT_GE(KeptBudget::held(), held - (std::size_t{64} << 10));
    }
  }).join();
}

// Through the C interface, a signed document taken with zerqana_SignedInvoice_into_xml hands
// its text back to the thread as one destroyed does: signing a 1,000-line invoice again takes
// no large block either way.
TEST(KeptMemory, TheCInterfaceGivesTheSignedTextBack) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer's allocator cannot be counted";
#endif
  const std::string certificate = read_fixture("certs/cert.pem");
  const std::string key = read_fixture("certs/key.pem");
  std::thread([&] {
    zerqana_SignerResult signer_result =
        zerqana_Signer_from_pem(certificate.data(), certificate.size(), key.data(), key.size());
    ASSERT_TRUE(signer_result.is_ok);
    zerqana_Signer* c_signer = signer_result.u.value;
    zerqana_WriteBuffer* out = zerqana_write_buffer_create(std::size_t{2} << 20);
    zerqana_FinalizedInvoice* invoice = nullptr;
    const auto sign_into = [&] {
      zerqana_SignedInvoiceResult signed_result = zerqana_Signer_sign(c_signer, invoice);
      ASSERT_TRUE(signed_result.is_ok);
      out->len = 0;
      const zerqana_Result taken = zerqana_SignedInvoice_into_xml(signed_result.u.value, out);
      EXPECT_TRUE(taken.is_ok);
      zerqana_SignedInvoice_destroy(signed_result.u.value);
    };
    for (int round = 0; round < 3; ++round) {
      invoice = zq_c_invoice_of_lines(1000);
      ASSERT_NE(invoice, nullptr);
      const std::size_t large = large_blocks_of(sign_into);
      if (round > 0) {
        EXPECT_EQ(large, 0u) << "round " << round;
      }
      zerqana_FinalizedInvoice_destroy(invoice);
    }
    zerqana_write_buffer_destroy(out);
    zerqana_Signer_destroy(c_signer);
  }).join();
}

// A document larger than what a thread may keep is worked on as any other: the same answers
// on a thread that keeps buffers from earlier calls as on a fresh one, and the thread keeps no
// more than its bound afterwards (the rest is given back when the call returns).
TEST(KeptMemory, DocumentsBeyondTheBoundGiveTheSameAnswersAndKeepWithinIt) {
  const std::string large = signed_text(5000);
  const std::string small = signed_text(10);
  std::string fresh_large;
  std::string fresh_small;
  std::thread([&] { fresh_large = report_of(large); }).join();
  std::thread([&] { fresh_small = report_of(small); }).join();
  std::thread([&] {
    for (int round = 0; round < 2; ++round) {
      EXPECT_EQ(report_of(small), fresh_small);
      EXPECT_EQ(report_of(large), fresh_large);
      EXPECT_LE(KeptBudget::held(), kMaxKeptBytesPerThread);
      EXPECT_EQ(signed_text(5000), large);
      EXPECT_LE(KeptBudget::held(), kMaxKeptBytesPerThread);
    }
  }).join();
}

}  // namespace
}  // namespace zerqana
