// Signing as a billing system calls it: through the C interface, build an invoice of 10 or
// of 1,000 lines, sign it (which re-verifies the signed output before handing it out) and
// take the signed text. The floor, measured in the same run on the same invoice, is what
// signing cannot avoid: writing the invoice, one SHA-256 over the written text, one
// secp256k1 signature and one verification. The 1,000-line case also reports its ratio to
// the 10-line case ("x_10_lines"), since the work should grow with the lines and no faster.
// Signing also loads its output once, for the post-condition's verification of it: "load_ns"
// is the CPU time of that load alone (the loader under the standard limits, its tree kept
// between loads as signing keeps it), and "x_floor_and_load" the ratio to the floor plus it.
// "bare_parse_ns" is Expat parsing the same signed text with no handlers, the least that
// one reading of the output costs, and "x_floor_and_bare_parse" the ratio to the floor plus it.
//
// BM_Threads hashes and signs independent invoices on 1 and on 8 threads of a pool that
// lives for the whole program (bench/thread_pool.h), in rounds of one thread then eight, and
// reports the median over the rounds of the speed-up in wall-clock throughput ("speedup"),
// of the CPU time per invoice on eight threads over one ("cpu_ratio": near 1 when the
// threads do not slow each other down), the CPUs the process may run on ("cores") and the
// target 0.75 x min(cores, 8) ("target"). "floor_speedup" and "floor_cpu_ratio" are the same
// figures for the floor's work (write, SHA-256, sign, verify) timed by a second pool in the
// same rounds: what the machine allows. On a shared machine other load lowers the speed-up;
// the CPU-time ratios are disturbed much less.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>

#include "c_invoices.h"
#include "crypto/secp256k1.h"
#include "crypto/sha256.h"
#include "expat_floor.h"
#include "floor.h"
#include "invoice/sign/invoice_signer.h"
#include "invoice/xml/lexical.h"
#include "invoice/xml/limits.h"
#include "thread_pool.h"
#include "zerqana/finalized_invoice.h"
#include "zerqana/invoice.h"
#include "zerqana/signing.h"

namespace {

using zerqana::bench::CInputs;
using zerqana::bench::ok;
using zerqana::bench::value;

const CInputs& inputs() {
  static const CInputs in;
  return in;
}

zerqana_FinalizedInvoice* build(int lines, std::uint64_t counter = 1) {
  return zerqana::bench::build_invoice(inputs(), lines, counter);
}

void build_sign(int lines, zerqana_WriteBuffer* out, std::uint64_t counter = 1) {
  zerqana::bench::build_sign(inputs(), lines, out, counter);
  benchmark::DoNotOptimize(zerqana_write_buffer_bytes(out));
}

const zerqana::sign::InvoiceSigner& signer() {
  static const zerqana::sign::InvoiceSigner s =
      zerqana::sign::InvoiceSigner::from_pem(inputs().certificate, inputs().key).value();
  return s;
}

// The floor's work once: write the invoice, one SHA-256 over the text, one sign, one verify.
void write_hash_sign_verify(const zerqana_FinalizedInvoice* invoice, zerqana_WriteBuffer* text) {
  text->len = 0;
  ok(zerqana_FinalizedInvoice_xml(invoice, text), "write");
  const auto digest =
      zerqana::crypto::sha256(std::string_view(zerqana_write_buffer_bytes(text), zerqana_write_buffer_len(text)));
  const auto signature = zerqana::crypto::secp256k1::sign_digest(signer().private_key(), digest);
  if (!signature || !zerqana::crypto::secp256k1::verify_digest(signer().public_point(), *signature, digest)) {
    throw std::runtime_error("floor signature");
  }
}

// Write + SHA-256 + one sign + one verify over an invoice of `lines` lines, in CPU time.
double floor_of(int lines) {
  zerqana_FinalizedInvoice* invoice = build(lines);
  zerqana_WriteBuffer* text = zerqana_write_buffer_create(1 << 16);
  const double ns = zerqana::bench::floor_nanoseconds([&] { write_hash_sign_verify(invoice, text); });
  zerqana_write_buffer_destroy(text);
  zerqana_FinalizedInvoice_destroy(invoice);
  return ns;
}

struct OutputReading {
  double load_ns;
  double bare_parse_ns;
};

// CPU time of one load, and of one bare parse, of the signed text of an invoice of `lines` lines.
OutputReading reading_of(int lines, zerqana_WriteBuffer* out) {
  build_sign(lines, out);
  const std::string signed_text(zerqana_write_buffer_bytes(out), zerqana_write_buffer_len(out));
  zerqana::xml::Document tree;
  const double load_ns = zerqana::bench::floor_nanoseconds([&] {
    auto loaded = zerqana::xml::lexical::document_reusing(signed_text, zerqana::xml::XmlLimits::standard(),
                                                          std::move(tree));
    if (!loaded) throw std::runtime_error("signed text does not load");
    tree = std::move(loaded).value();
    tree.clear();
  });
  return {load_ns, zerqana::bench::floor_nanoseconds([&] { zerqana::bench::bare_expat_parse(signed_text); })};
}

void BM_BuildSignVerifyC(benchmark::State& state) {
  const int lines = static_cast<int>(state.range(0));
  zerqana_WriteBuffer* out = zerqana_write_buffer_create(1 << 16);
  const double floor_ns = floor_of(lines);
  const OutputReading reading = reading_of(lines, out);
  double ten_lines_ns = 0;
  if (lines != 10) ten_lines_ns = zerqana::bench::floor_nanoseconds([&] { build_sign(10, out); });
  zerqana::bench::FloorRatio ratio(floor_ns);
  for (auto _ : state) build_sign(lines, out);
  ratio.report(state);
  const double per_iteration = state.counters["floor_ns"] * state.counters["x_floor"];
  state.counters["load_ns"] = reading.load_ns;
  state.counters["x_floor_and_load"] = per_iteration / (floor_ns + reading.load_ns);
  state.counters["bare_parse_ns"] = reading.bare_parse_ns;
  state.counters["x_floor_and_bare_parse"] = per_iteration / (floor_ns + reading.bare_parse_ns);
  if (ten_lines_ns > 0) state.counters["x_10_lines"] = per_iteration / ten_lines_ns;
  zerqana_write_buffer_destroy(out);
}
BENCHMARK(BM_BuildSignVerifyC)->Arg(10)->Arg(1000)->Unit(benchmark::kMicrosecond);

// One call of a signing thread: build a 10-line invoice, take its hash, then build, sign and
// take the signed text of another; every invoice has a counter of its own.
void hash_and_sign_once() {
  static std::atomic<std::uint64_t> next_counter{1};
  thread_local const std::unique_ptr<zerqana_WriteBuffer, void (*)(zerqana_WriteBuffer*)> buffer(
      zerqana_write_buffer_create(1 << 16), &zerqana_write_buffer_destroy);
  zerqana_WriteBuffer* out = buffer.get();
  const std::uint64_t counter = next_counter.fetch_add(2, std::memory_order_relaxed);
  zerqana_FinalizedInvoice* invoice = build(10, counter);
  out->len = 0;
  ok(zerqana_FinalizedInvoice_hash_base64(invoice, out), "hash");
  zerqana_FinalizedInvoice_destroy(invoice);
  build_sign(10, out, counter + 1);
}

// One call of the floor's threads: the floor's work over a 10-line invoice the thread keeps.
void floor_once() {
  thread_local const std::unique_ptr<zerqana_FinalizedInvoice, void (*)(zerqana_FinalizedInvoice*)> invoice(
      build(10), &zerqana_FinalizedInvoice_destroy);
  thread_local const std::unique_ptr<zerqana_WriteBuffer, void (*)(zerqana_WriteBuffer*)> text(
      zerqana_write_buffer_create(1 << 16), &zerqana_write_buffer_destroy);
  write_hash_sign_verify(invoice.get(), text.get());
}

void BM_Threads(benchmark::State& state) {
  constexpr int kThreads = 8;
  constexpr int kCallsPerRound = 100;
  // The floor's calls are shorter; as many of them fill about as much time.
  constexpr int kFloorCallsPerRound = kCallsPerRound * 3;
  static zerqana::bench::Pool pool(kThreads, &hash_and_sign_once);
  static zerqana::bench::Pool floor_pool(kThreads, &floor_once);
  zerqana::bench::Scaling scaling, floor;
  for (auto _ : state) {
    const zerqana::bench::Pool::Timing one = pool.round(1, kCallsPerRound);
    const zerqana::bench::Pool::Timing many = pool.round(kThreads, kCallsPerRound);
    scaling.add(one, many);
    floor.add(floor_pool.round(1, kFloorCallsPerRound), floor_pool.round(kThreads, kFloorCallsPerRound));
    state.SetIterationTime(many.wall_seconds);
  }
  const int cores = zerqana::bench::usable_cores();
  state.counters["cores"] = cores;
  state.counters["threads"] = kThreads;
  state.counters["speedup"] = zerqana::bench::median(scaling.speedups);
  state.counters["cpu_ratio"] = zerqana::bench::median(scaling.cpu_ratios);
  state.counters["floor_speedup"] = zerqana::bench::median(floor.speedups);
  state.counters["floor_cpu_ratio"] = zerqana::bench::median(floor.cpu_ratios);
  state.counters["target"] = 0.75 * std::min(cores, kThreads);
}
BENCHMARK(BM_Threads)->MinTime(2.0)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
