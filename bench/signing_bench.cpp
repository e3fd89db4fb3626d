// Signing end to end: a finalized invoice of 10 and of 1,000 lines written as UBL, signed
// (checks, hashes, ECDSA, QR, splice) and re-verified by the post-condition, as
// sign_invoice does for every caller; and the raw-XML entry on the same text.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "invoice/builder.h"
#include "invoice/sign/signed_invoice.h"
#include "invoice/sign/signing_procedure.h"
#include "invoice/xml/invoice_xml.h"

namespace zerqana::sign {
namespace {

namespace inv = invoice;

// Reads the whole fixture file in binary mode, so no line ending is translated before the PEM text
// is parsed.
std::string read_fixture(const std::string& rel) {
  std::ifstream in(std::string(ZQ_FIXTURES_DIR) + "/" + rel, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Built on the first call and kept for the process, so both benchmarks share one signer and parse
// the certificate and key only once.
const InvoiceSigner& signer() {
  static const InvoiceSigner s =
      InvoiceSigner::from_pem(read_fixture("certs/cert.pem"), read_fixture("certs/key.pem")).value();
  return s;
}

// Parses a literal this file writes itself; `value()` assumes it is well formed.
Decimal D(const std::string& text) { return Decimal::parse(text).value(); }

// Builds a simplified tax invoice with fixed header fields and `count` lines. Line i has quantity
// 1 + i % 7 and unit price (10 + i).25. For i = 8 that is quantity 2 at 18.25, and the line total
// is the rounded product of the two. Each line's total and VAT come from the same Decimal helpers
// the invoice amounts use.
inv::FinalizedInvoice make_invoice(int count) {
  inv::InvoiceBuilder b(inv::InvoiceType::tax_invoice(inv::InvoiceSubType::Simplified));
  b.id = "INV-1";
  b.uuid = "3cf5ee18-ee25-44ea-a444-2c37ba7f28be";
  b.issue_datetime = "2024-01-15T10:30:00Z";
  b.currency = "SAR";
  b.previous_invoice_hash = "NWZlY2ViNjZmZmM4NmYzOGQ5NTI3ODZjNmQ2OTZjNzljMmRiYzIzOWRkNGU5MWI0NjcyOWQ3M2EyN2ZiNTdlOQ==";
  b.invoice_counter = 1;
  inv::Address address{"King Fahd Rd", std::nullopt, "1234", std::nullopt, "Riyadh", "12345", std::nullopt,
                       inv::CountryCode::parse("SA").value()};
  b.seller = inv::Party<inv::SellerRole>::create("Shop", address, "399999999900003", std::nullopt).value();
  b.payment_means_code = "10";
  b.vat_category = inv::VatCategory::Standard;
  for (int i = 0; i < count; ++i) {
    inv::LineItem l;
    l.description = "Item " + std::to_string(i);
    l.unit_code = "PCE";
    l.quantity = D(std::to_string(1 + i % 7));
    l.unit_price = D(std::to_string(10 + i) + ".25");
    l.vat_rate = D("15");
    l.vat_category = inv::VatCategory::Standard;
    l.total_amount = Decimal::product_rounded(l.quantity, l.unit_price).value();
    l.vat_amount = Decimal::line_vat(l.quantity, l.unit_price, l.vat_rate).value();
    b.line_items.push_back(std::move(l));
  }
  return std::move(b).build().value();
}

void BM_SignInvoice(benchmark::State& state) {
  // The invoice is built once, before the loop, so construction is never timed.
  const inv::FinalizedInvoice invoice = make_invoice(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    // `sign_invoice` consumes its invoice, so each iteration needs a fresh copy. The copy is made
    // with timing paused, so only signing is measured.
    state.PauseTiming();
    inv::FinalizedInvoice copy = invoice;
    state.ResumeTiming();
    auto signed_invoice = sign_invoice(std::move(copy), signer());
    // Reports the failure but still finishes the iteration.
    if (!signed_invoice) state.SkipWithError("signing failed");
    benchmark::DoNotOptimize(signed_invoice);
  }
}
// Times a 10-line and a 1,000-line invoice in milliseconds, showing how signing grows with the
// line count.
BENCHMARK(BM_SignInvoice)->Arg(10)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_SignXml(benchmark::State& state) {
  // The XML text is written once, outside the loop. Each iteration then signs that same text, so
  // the time covers parsing the XML as well as signing.
  const std::string text = xml::to_xml(make_invoice(static_cast<int>(state.range(0)))).value();
  for (auto _ : state) {
    auto signed_text = sign_xml(signer(), text);
    if (!signed_text) state.SkipWithError("signing failed");
    benchmark::DoNotOptimize(signed_text);
  }
  // Throughput is counted in bytes of the unsigned input text for each iteration.
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_SignXml)->Arg(10)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zerqana::sign
