// Blocking API calls refuse bad arguments before any worker thread starts. The C classes
// are compiled into this test (the shared library hides the core's thread counter), so
// the counter seen here is the one the calls move.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "api/blocking.h"
#include "support/c_results.h"
#include "support/signed_invoices.h"

namespace {

using zerqana::api::worker_threads_started;
using zqtest::failure;
using zqtest::kAbsent;
using zqtest::text;
using Failure = std::pair<std::uint32_t, std::string>;

// Every argument refusal shares code 1 and differs only in its message. The second test tells
// worker refusals apart from these by their code 9.
const Failure kNullHandle{1, "handle must not be null"};
const Failure kBadUtf8{1, "text must be valid UTF-8"};
const Failure kNul{1, "text must not contain NUL"};
const Failure kConsumed{1, "signed invoice has been consumed"};
// The single byte 0xFF cannot occur anywhere in UTF-8. The trailing true sets the field that
// kAbsent leaves unset, so the call must look at this text.
const zerqana_OptionalText kBadText{"\xff", 1, true};
// The length 2 takes in the literal's embedded zero byte, so the text is 'a' followed by NUL
// rather than a one-character C string.
const zerqana_OptionalText kNulText{"a\0", 2, true};

class ApiWorker : public ::testing::Test {
 protected:
  void SetUp() override {
    // Nothing here may reach a network: a call that got as far as sending would meet a
    // closed loopback port.
    setenv("ZERQANA_ZATCA_BASE_URL", "https://127.0.0.1:9/", 1);
    client_ = zqtest::new_client(2);
    ASSERT_NE(client_, nullptr);

    csr_ = zqtest::new_csr(2);
    ASSERT_NE(csr_, nullptr);

    // Only the compliance credential gets a request id ("1"). The second test builds one with
    // kAbsent instead to reach the worker's missing-id refusal.
    auto compliance = zerqana_CsidCompliance_create(2, "T", 1, "S", 1, text("1"));
    auto production = zerqana_CsidProduction_create(2, "T", 1, "S", 1, kAbsent);
    // Both results are checked before u.value is read, because the value is only meaningful when
    // is_ok holds.
    ASSERT_TRUE(compliance.is_ok && production.is_ok);
    compliance_ = compliance.u.value;
    production_ = production.u.value;

    // live_ stays unconsumed for the whole test, while used_ is spent on the next lines. Each case
    // can then pick an invoice that passes or fails the consumed check.
    live_ = zqtest::make_signed_invoice(false).signed_invoice;
    used_ = zqtest::make_signed_invoice(true).signed_invoice;
    zqtest::Buffer xml;
    // Converting used_ to XML consumes it, so every later call given used_ meets kConsumed. The
    // assert stops the test here if that step fails, instead of every used_ case failing with the
    // wrong message.
    ASSERT_TRUE(zerqana_SignedInvoice_into_xml(used_, xml.b).is_ok);
  }
  // Handles are destroyed in the reverse order of creation. used_ is still destroyed although
  // consumed, so its handle stays the caller's to free.
  void TearDown() override {
    zerqana_SignedInvoice_destroy(used_);
    zerqana_SignedInvoice_destroy(live_);
    zerqana_CsidProduction_destroy(production_);
    zerqana_CsidCompliance_destroy(compliance_);
    zerqana_Csr_destroy(csr_);
    zerqana_ZatcaClient_destroy(client_);
  }

  zerqana_ZatcaClient* client_ = nullptr;
  zerqana_Csr* csr_ = nullptr;
  zerqana_CsidCompliance* compliance_ = nullptr;
  zerqana_CsidProduction* production_ = nullptr;
  zerqana_SignedInvoice* live_ = nullptr;
  zerqana_SignedInvoice* used_ = nullptr;
};

// Within each group of cases an earlier argument is bad while a later one is also bad. The
// expected message therefore fixes the order of the checks: the otp before the language, and the
// consumed invoice before the language.
TEST_F(ApiWorker, ArgumentErrorsStartNoThread) {
  struct Case {
    const char* name;
    Failure expected;
    // The lambdas capture the fixture by reference and run inside the loop, so they read the
    // handles SetUp made.
    std::function<Failure()> call;
  };
  const std::vector<Case> cases = {
      {"ccsid: null client", kNullHandle,
       [&] { return failure(zerqana_ZatcaClient_post_csr_for_ccsid(nullptr, csr_, "1", 1)); }},
      {"ccsid: null csr", kNullHandle,
       [&] { return failure(zerqana_ZatcaClient_post_csr_for_ccsid(client_, nullptr, "1", 1)); }},
      {"ccsid: otp UTF-8", kBadUtf8,
       [&] { return failure(zerqana_ZatcaClient_post_csr_for_ccsid(client_, csr_, "\xff", 1)); }},
      {"ccsid: otp NUL", kNul,
       [&] { return failure(zerqana_ZatcaClient_post_csr_for_ccsid(client_, csr_, "1\0", 2)); }},
      {"pcsid: null credentials", kNullHandle,
       [&] { return failure(zerqana_ZatcaClient_post_ccsid_for_pcsid(client_, nullptr)); }},
      {"renew: null csr", kNullHandle,
       [&] { return failure(zerqana_ZatcaClient_renew_csid(client_, production_, nullptr, "1", 1, kAbsent)); }},
      {"renew: otp UTF-8 before language", kBadUtf8,
       [&] { return failure(zerqana_ZatcaClient_renew_csid(client_, production_, csr_, "\xff", 1, kNulText)); }},
      {"renew: otp NUL before language", kNul,
       [&] { return failure(zerqana_ZatcaClient_renew_csid(client_, production_, csr_, "\0", 1, kBadText)); }},
      {"renew: language UTF-8", kBadUtf8,
       [&] { return failure(zerqana_ZatcaClient_renew_csid(client_, production_, csr_, "1", 1, kBadText)); }},
      {"renew: language NUL", kNul,
       [&] { return failure(zerqana_ZatcaClient_renew_csid(client_, production_, csr_, "1", 1, kNulText)); }},
      {"compliance: null invoice", kNullHandle,
       [&] { return failure(zerqana_ZatcaClient_check_invoice_compliance(client_, nullptr, compliance_)); }},
      {"compliance: used up", kConsumed,
       [&] { return failure(zerqana_ZatcaClient_check_invoice_compliance(client_, used_, compliance_)); }},
      {"reporting: null credentials", kNullHandle,
       [&] { return failure(zerqana_ZatcaClient_report_simplified_invoice(client_, live_, nullptr, true, kAbsent)); }},
      {"reporting: used up before language", kConsumed,
       [&] {
         // The language text is also bad here, yet kConsumed is expected. This shows the invoice's
         // state is checked first.
         return failure(zerqana_ZatcaClient_report_simplified_invoice(client_, used_, production_, true, kBadText));
       }},
      {"reporting: language UTF-8", kBadUtf8,
       [&] {
         return failure(zerqana_ZatcaClient_report_simplified_invoice(client_, live_, production_, true, kBadText));
       }},
      {"reporting: language NUL", kNul,
       [&] {
         // The flag is false here, unlike the UTF-8 case, so the language check is seen to run
         // whichever way the flag is set.
         return failure(zerqana_ZatcaClient_report_simplified_invoice(client_, live_, production_, false, kNulText));
       }},
      {"clearance: null client", kNullHandle,
       [&] { return failure(zerqana_ZatcaClient_clear_standard_invoice(nullptr, live_, production_, true, kAbsent)); }},
      {"clearance: used up before language", kConsumed,
       [&] {
         // A consumed invoice together with a NUL in the language still yields kConsumed, the same
         // order reporting keeps.
         return failure(zerqana_ZatcaClient_clear_standard_invoice(client_, used_, production_, true, kNulText));
       }},
      {"clearance: language UTF-8", kBadUtf8,
       [&] {
         return failure(zerqana_ZatcaClient_clear_standard_invoice(client_, live_, production_, true, kBadText));
       }},
      {"clearance: language NUL", kNul,
       [&] {
         return failure(zerqana_ZatcaClient_clear_standard_invoice(client_, live_, production_, false, kNulText));
       }},
  };
  // SCOPED_TRACE adds the case name to any failure inside the loop body, so a failing row is
  // named.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The counter is read just before and just after the one call. A single thread started by any
    // refusal makes the second expectation fail.
    const std::uint64_t before = worker_threads_started();
    EXPECT_EQ(c.call(), c.expected);
    EXPECT_EQ(worker_threads_started(), before);
  }
}

// The operation's own refusals come from the worker: one thread each, and the codes of the
// API error (here the client-state refusals, code 9), not of an argument error.
TEST_F(ApiWorker, OperationRefusalsRunOnTheWorker) {
  // This credential is the same as compliance_ except that it has no request id. That leaves
  // post_ccsid_for_pcsid nothing to send, and the worker refuses.
  auto without_id = zerqana_CsidCompliance_create(2, "T", 1, "S", 1, kAbsent);
  ASSERT_TRUE(without_id.is_ok);
  const std::uint64_t before = worker_threads_started();
  EXPECT_EQ(failure(zerqana_ZatcaClient_post_ccsid_for_pcsid(client_, without_id.u.value)),
            Failure(9, "Client state error: Missing compliance request_id"));
  // live_ comes from make_signed_invoice(false), which clearance refuses as not a standard
  // invoice. Its arguments are all valid, so the refusal has to come from the worker.
  EXPECT_EQ(failure(zerqana_ZatcaClient_clear_standard_invoice(client_, live_, production_, true, kAbsent)),
            Failure(9, "Client state error: Clearance only supports standard invoices"));
  // Two calls that both failed still account for exactly two threads, one each.
  EXPECT_EQ(worker_threads_started() - before, 2u);
  zerqana_CsidCompliance_destroy(without_id.u.value);
}

}  // namespace
