// Memory exhaustion through the C interface: an allocation that fails anywhere in a call
// makes the call answer code 9 (or succeed with the same bytes, where the failure was
// absorbed), never ends the process, never reports a well-formed text as broken XML, and
// leaves nothing behind that spoils the next call. A binary of its own, since it replaces
// the global operator new and delete (and, outside the sanitizer build, malloc) to fail the
// n-th allocation of a call.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <filesystem>
#include <cstdlib>
#include <functional>
#include <new>
#include <string>
#include <thread>

#include "support/xml_samples.h"
#include "zerqana/crypto.h"
#include "zerqana/finalized_invoice.h"
#include "zerqana/xml.h"

namespace {

// Allocations counted down while armed; the one that reaches zero fails.
std::atomic<long> g_countdown{0};
std::atomic<bool> g_count_malloc{false};  // count the C library's allocations, not operator new's
std::atomic<bool> g_injected{false};

bool fail_this(bool from_malloc) noexcept {
  if (from_malloc != g_count_malloc.load(std::memory_order_relaxed)) return false;
  if (g_countdown.load(std::memory_order_relaxed) <= 0) return false;
  if (g_countdown.fetch_sub(1, std::memory_order_relaxed) != 1) return false;
  g_injected.store(true, std::memory_order_relaxed);
  return true;
}

void arm(long n, bool malloc_mode) {
  g_injected = false;
  g_count_malloc = malloc_mode;
  g_countdown = n;
}
bool disarm() {
  g_countdown = 0;
  return g_injected.load();
}

}  // namespace

void* operator new(std::size_t n) {
  if (fail_this(false)) throw std::bad_alloc();
  if (void* p = std::malloc(n == 0 ? 1 : n)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return ::operator new(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  try {
    return ::operator new(n);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return ::operator new(n, std::nothrow); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

#if !defined(__SANITIZE_ADDRESS__)
// The C library's allocator, failing like the operator above when malloc mode is armed
// (the address sanitizer brings an allocator of its own, so this is left out there).
extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void __libc_free(void*);
void* malloc(std::size_t n) { return fail_this(true) ? nullptr : __libc_malloc(n); }
void* calloc(std::size_t n, std::size_t size) { return fail_this(true) ? nullptr : __libc_calloc(n, size); }
void* realloc(void* p, std::size_t n) { return fail_this(true) ? nullptr : __libc_realloc(p, n); }
void free(void* p) { __libc_free(p); }
}
constexpr bool kMallocMode = true;
#else
constexpr bool kMallocMode = false;
#endif

namespace {

using zerqana::xml::testing::read_file;
using zerqana::xml::testing::samples_dir;

struct Answer {
  bool ok = false;
  std::uint32_t code = 0;
  std::string text;  // the hash, or the error's message
};

// The hash of `xml`; with `fail_at` set, the fail_at-th allocation of the call fails, and
// `injected` tells whether the call got that far.
Answer hash_of(const std::string& xml, long fail_at = 0, bool malloc_mode = false, bool* injected = nullptr) {
  zerqana_WriteBuffer* out = zerqana_write_buffer_create(0);
  if (fail_at > 0) arm(fail_at, malloc_mode);
  const zerqana_Result r = zerqana_Xml_hash(xml.data(), xml.size(), out);
  if (fail_at > 0) *injected = disarm();
  Answer a;
  a.ok = r.is_ok;
  if (r.is_ok) {
    a.text.assign(zerqana_write_buffer_bytes(out), zerqana_write_buffer_len(out));
  } else {
    a.code = zerqana_BindingError_code(r.u.error);
    zerqana_BindingError_message(r.u.error, out);
    a.text.assign(zerqana_write_buffer_bytes(out), zerqana_write_buffer_len(out));
    zerqana_BindingError_destroy(r.u.error);
  }
  zerqana_write_buffer_destroy(out);
  return a;
}

std::string sample(const char* name) { return read_file(samples_dir() / name); }

// Fails the n-th allocation of the hash of `xml` for n = 1, 2, ... on a thread of its own
// each time (its first call: every per-thread cache is made then), until the call no
// longer reaches the n-th; each call answers code 9 or the right hash, and a second call
// on the same thread the right hash.
void hash_under_failures(const std::string& xml, bool malloc_mode, bool warm) {
  const Answer reference = hash_of(xml);
  const std::string reference_document = sample("Standard/Invoice/Standard_Invoice.xml");
  ASSERT_TRUE(reference.ok) << reference.text;
  for (long n = 1;; ++n) {
    Answer failed, after;
    bool injected = false;
    std::thread([&] {
      if (warm) (void)hash_of(reference_document);
      failed = hash_of(xml, n, malloc_mode, &injected);
      after = hash_of(xml);
    }).join();
    if (failed.ok) {
      EXPECT_EQ(failed.text, reference.text) << "n=" << n;
    } else {
      EXPECT_EQ(failed.code, 9u) << "n=" << n << ": " << failed.text;
    }
    EXPECT_TRUE(after.ok && after.text == reference.text) << "n=" << n << ": " << after.text;
    if (!injected || ::testing::Test::HasFailure()) break;
  }
}

TEST(OutOfMemory, HashOnAThreadsFirstCall) { hash_under_failures(sample("Simplified/Invoice/Simplified_Invoice.xml"), false, false); }

// Expat's allocations come from the C library: a parser without memory is no XML error.
TEST(OutOfMemory, HashWhenTheParserRunsOutOfMemory) {
  if (!kMallocMode) GTEST_SKIP() << "the sanitizer build keeps its own allocator";
  std::string xml = sample("Standard/Invoice/Standard_Invoice.xml");
  // Long enough that the parser needs more than the blocks its thread keeps.
  const std::string note = "<cbc:Note>" + std::string(200'000, 'n') + "</cbc:Note>";
  xml.insert(xml.find("<cbc:IssueDate>"), note);
  hash_under_failures(xml, true, true);
}

std::size_t open_descriptors() {
  std::size_t n = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
  return n;
}

// A file read whose memory runs out closes the file it opened.
TEST(OutOfMemory, FileReadsCloseTheirFiles) {
  const std::string invoice = (samples_dir() / "Standard/Invoice/Standard_Invoice.xml").string();
  const std::string settings = std::string(ZQ_FIXTURES_DIR) + "/csr/csr-config-example-EN.properties";
  const auto read_invoice = [&] {
    zerqana_FinalizedInvoiceResult r = zerqana_FinalizedInvoice_from_file(invoice.data(), invoice.size());
    if (r.is_ok) zerqana_FinalizedInvoice_destroy(r.u.value);
    else zerqana_BindingError_destroy(r.u.error);
  };
  const auto read_settings = [&] {
    zerqana_CsrPropertiesResult r = zerqana_CsrProperties_parse_csr_config_file(settings.data(), settings.size());
    if (r.is_ok) zerqana_CsrProperties_destroy(r.u.value);
    else zerqana_BindingError_destroy(r.u.error);
  };
  for (const auto& read : {std::function<void()>(read_invoice), std::function<void()>(read_settings)}) {
    read();  // the thread's first call makes what it keeps
    for (long n = 1; n < 10'000; ++n) {
      const std::size_t before = open_descriptors();
      arm(n, false);
      read();
      const bool injected = disarm();
      EXPECT_EQ(open_descriptors(), before) << "n=" << n;
      if (!injected || ::testing::Test::HasFailure()) break;
    }
  }
}

// The first schema validation of a process starts Xerces-C and compiles the schema set. A
// failed allocation there fails the call with code 9 and ends nothing; the next call
// validates, or answers code 9 again where the failure is kept (Xerces-C cannot be started
// twice, and a failed compile is remembered). Each case runs in a child process of its
// own, so that every start is a first one.
TEST(OutOfMemory, FirstSchemaValidationOfTheProcess) {
  const std::string xml = sample("Standard/Invoice/Standard_Invoice.xml");
  // Exit status of a child: 0 validated after, 1 code 9 after, 2 a code other than 9.
  const auto run = [&](long n) {
    arm(n, false);
    const zerqana_BoolResult failed = zerqana_Xml_validate(xml.data(), xml.size());
    disarm();
    if (!failed.is_ok) {
      const std::uint32_t code = zerqana_BindingError_code(failed.u.error);
      zerqana_BindingError_destroy(failed.u.error);
      if (code != 9) return 2;
    }
    const zerqana_BoolResult after = zerqana_Xml_validate(xml.data(), xml.size());
    if (after.is_ok) return after.u.value ? 0 : 2;
    const std::uint32_t code = zerqana_BindingError_code(after.u.error);
    zerqana_BindingError_destroy(after.u.error);
    return code == 9 ? 1 : 2;
  };
  for (long n : {1L, 2L, 3L, 5L, 10L, 25L, 60L, 120L, 170L, 175L, 180L, 400L, 3'000L, 30'000L}) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) std::_Exit(run(n));
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "n=" << n << ": ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_NE(WEXITSTATUS(status), 2) << "n=" << n;
  }
}

}  // namespace
