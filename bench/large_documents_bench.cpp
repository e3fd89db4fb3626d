// Large documents through the C interface, each measured in a process of its own whose first
// work it is (bench/fresh_process.h), with the C library's default allocator settings: a
// billing system that signs or validates a large invoice now and then meets the heap such a
// process has, not the one a long benchmark run has grown.
//
// BM_BuildSign1000: build a simplified invoice of 1,000 lines, sign it and take the signed
// text, as sign_c_bench does for one call. The floor, measured in the same child after the
// calls, is what signing cannot avoid: writing the invoice, one SHA-256 over the written text,
// one secp256k1 signature and one verification ("floor_ns"), plus one bare Expat parse of the
// signed text ("bare_parse_ns"). "x_floor_and_bare_parse" is a call's CPU time over their
// sum (target: at most 2.0). "faults_per_call" counts the page faults of the calling thread
// per call, the cost of a heap handed back to the system and faulted in again. "10_lines_ns"
// is the same call for 10 lines, in a fresh process too.
//
// BM_Validate5000: six-stage validation of a signed simplified invoice of 5,000 lines, and in
// another fresh process of one of 1,000 lines (the documents are made in a third, so that
// making them leaves no trace in either heap). Each process runs one validation first, which
// compiles the thread's schema set, then the timed calls. "x_1000_lines" is the 5,000-line
// time over the 1,000-line time (target: at most 6, for five times the lines), with
// "faults_per_call" and "faults_per_call_1000" beside it.
//
// Times are CPU time of the calling thread (page faults included, as they are system time of
// the thread), so other load on a shared machine disturbs them little.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <stdexcept>
#include <string>

#include "c_invoices.h"
#include "crypto/pkcs8.h"
#include "crypto/secp256k1.h"
#include "crypto/sha256.h"
#include "expat_floor.h"
#include "floor.h"
#include "fresh_process.h"

namespace {

using zerqana::bench::build_invoice;
using zerqana::bench::build_sign;
using zerqana::bench::CInputs;
using zerqana::bench::kInitialHash;
using zerqana::bench::ok;
using zerqana::bench::text_of;
using zerqana::bench::thread_cpu_nanoseconds;
using zerqana::bench::thread_page_faults;

// CPU time and page faults per call of `call`, over `calls` calls after `warm_up` untimed ones.
struct PerCall {
  double ns = 0;
  double faults = 0;
};
template <class Call>
PerCall per_call(int warm_up, int calls, Call&& call) {
  for (int i = 0; i < warm_up; ++i) call();
  const std::uint64_t faults = thread_page_faults();
  const double start = thread_cpu_nanoseconds();
  for (int i = 0; i < calls; ++i) call();
  const double ns = thread_cpu_nanoseconds() - start;
  return {ns / calls, static_cast<double>(thread_page_faults() - faults) / calls};
}

struct SigningFigures {
  PerCall call;
  double floor_ns = 0;
  double bare_parse_ns = 0;
};

SigningFigures measure_signing(int lines, int calls) {
  const CInputs in;
  zerqana_WriteBuffer* out = zerqana_write_buffer_create(1 << 16);
  SigningFigures figures;
  figures.call = per_call(2, calls, [&] {
    build_sign(in, lines, out);
    benchmark::DoNotOptimize(zerqana_write_buffer_bytes(out));
  });
  // The floor, after the calls: write, SHA-256, one signature and one verification.
  const std::string signed_text = text_of(out);
  const auto key = zerqana::crypto::decode_pkcs8_pem(in.key);
  if (!key) throw std::runtime_error("the signing key does not read");
  zerqana_FinalizedInvoice* invoice = build_invoice(in, lines);
  figures.floor_ns = zerqana::bench::floor_nanoseconds([&] {
    out->len = 0;
    ok(zerqana_FinalizedInvoice_xml(invoice, out), "write");
    const auto digest = zerqana::crypto::sha256(std::string_view(zerqana_write_buffer_bytes(out), out->len));
    const auto signature = zerqana::crypto::secp256k1::sign_digest(key->scalar, digest);
    if (!signature || !zerqana::crypto::secp256k1::verify_digest(key->point, *signature, digest)) {
      throw std::runtime_error("floor signature");
    }
  });
  figures.bare_parse_ns =
      zerqana::bench::floor_nanoseconds([&] { zerqana::bench::bare_expat_parse(signed_text); });
  zerqana_FinalizedInvoice_destroy(invoice);
  zerqana_write_buffer_destroy(out);
  return figures;
}

void BM_BuildSign1000(benchmark::State& state) {
  const SigningFigures large = zerqana::bench::in_fresh_process([] { return measure_signing(1000, 30); });
  const SigningFigures small = zerqana::bench::in_fresh_process([] { return measure_signing(10, 2000); });
  for (auto _ : state) state.SetIterationTime(large.call.ns / 1e9);
  state.counters["floor_ns"] = large.floor_ns;
  state.counters["bare_parse_ns"] = large.bare_parse_ns;
  state.counters["x_floor_and_bare_parse"] = large.call.ns / (large.floor_ns + large.bare_parse_ns);
  state.counters["faults_per_call"] = large.call.faults;
  state.counters["10_lines_ns"] = small.call.ns;
  state.counters["target"] = 2.0;
}
BENCHMARK(BM_BuildSign1000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// The signed text of a simplified invoice of `lines` lines, made in a fresh process.
std::string signed_document(int lines) {
  return zerqana::bench::fresh_text([lines] {
    const CInputs in;
    zerqana_WriteBuffer* out = zerqana_write_buffer_create(1 << 16);
    build_sign(in, lines, out);
    std::string text = text_of(out);
    zerqana_write_buffer_destroy(out);
    return text;
  });
}

// Six-stage validation of `text` (chained to the authority's initial hash, so that every stage
// runs), per call, in a fresh process.
PerCall measure_validation(const std::string& text, int calls) {
  return zerqana::bench::in_fresh_process([&] {
    const std::string options = std::string("{\"previous_invoice_hash\":\"") + kInitialHash + "\"}";
    const zerqana_OptionalText options_json{options.data(), options.size(), true};
    zerqana_WriteBuffer* report = zerqana_write_buffer_create(1 << 16);
    const std::string valid = "\"is_valid\":true";
    const PerCall figures = per_call(1, calls, [&] {
      report->len = 0;
      ok(zerqana_Xml_validate_zatca(nullptr, text.data(), text.size(), options_json, report), "validate");
      if (text_of(report).find(valid) == std::string::npos) throw std::runtime_error("the document is not valid");
    });
    zerqana_write_buffer_destroy(report);
    return figures;
  });
}

void BM_Validate5000(benchmark::State& state) {
  const std::string large = signed_document(5000);
  const std::string small = signed_document(1000);
  const PerCall large_call = measure_validation(large, 10);
  const PerCall small_call = measure_validation(small, 30);
  for (auto _ : state) state.SetIterationTime(large_call.ns / 1e9);
  state.counters["1000_lines_ns"] = small_call.ns;
  state.counters["x_1000_lines"] = large_call.ns / small_call.ns;
  state.counters["faults_per_call"] = large_call.faults;
  state.counters["faults_per_call_1000"] = small_call.faults;
  state.counters["target"] = 6.0;
}
BENCHMARK(BM_Validate5000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
