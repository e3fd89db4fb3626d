// What a thread keeps between calls, seen from a host: it goes when the thread ends, whenever
// the thread's first call came (in its life, from a pthread key destructor, from a C++
// thread_local destructor), when the host asks for it back, and when the host lowers the
// bound, at the end of the thread's next call; the answers never depend on any of it.
//
// Through the public header only. Under the address sanitizer LeakSanitizer checks, when the
// program ends, that nothing a thread kept outlived it; elsewhere the C library's count of
// memory in use (mallinfo2) shows what a thread keeps.
#include <gtest/gtest.h>
#include <malloc.h>
#include <pthread.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "support/c_invoice_lines.h"
#include "support/c_results.h"
#include "support/crypto_test_util.h"
#include "zerqana.h"

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kCountsMalloc = false;  // the sanitizer's allocator answers mallinfo2 with nothing
#else
constexpr bool kCountsMalloc = true;
#endif

constexpr std::size_t kMiB = std::size_t{1} << 20;
// What a thread may hold after it gave its memory back: nothing of its own, but the C
// library's and the process's own bookkeeping moves a little (some 60 KB here). Less than
// its validator and small caches alone, so a release that kept them fails.
constexpr std::size_t kReleasedSlack = std::size_t{256} << 10;
// What a thread keeps besides its working buffers: its validator and small caches (some
// 500 to 750 KB here).
constexpr std::size_t kBesidesBuffers = 2 * kMiB;

std::size_t malloc_in_use() {
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
}

const std::string& certificate() {
  static const std::string text = zerqana::crypto::testing::read_fixture("certs/cert.pem");
  return text;
}
const std::string& private_key() {
  static const std::string text = zerqana::crypto::testing::read_fixture("certs/key.pem");
  return text;
}

// The text a call writes, or "(failed)".
template <class Call>
std::string text_of(Call&& call) {
  const zqtest::Buffer out;
  const zerqana_Result r = call(out.b);
  if (r.is_ok) return out.text();
  zerqana_BindingError_destroy(r.u.error);
  return "(failed)";
}

// What a round of calls answers: an invoice of some lines built, signed and validated in six
// stages, each handle made and freed within the round.
struct Answers {
  std::string signed_xml;
  std::string hash;
  std::string report;
  bool operator==(const Answers&) const = default;
};

// Six-stage validation of `xml` at a fixed time, chained to the authority's first hash.
zerqana_Result validate_into(const std::string& xml, zerqana_WriteBuffer* out) {
  const char* options =
      "{\"evaluated_at\":\"2025-01-01T00:00:00Z\",\"previous_invoice_hash\":"
      "\"NWZlY2ViNjZmZmM4NmYzOGQ5NTI3ODZjNmQ2OTZjNzljMmRiYzIzOWRkNGU5MWI0NjcyOWQ3M2EyN2ZiNTdlOQ==\"}";
  const zerqana_OptionalText given{options, std::strlen(options), true};
  return zerqana_Xml_validate_zatca(nullptr, xml.data(), xml.size(), given, out);
}

std::string report_of(const std::string& xml) {
  return text_of([&](zerqana_WriteBuffer* out) { return validate_into(xml, out); });
}

Answers round_of_calls(int lines) {
  Answers a{"(failed)", "(failed)", "(failed)"};
  zerqana_SignerResult signer =
      zerqana_Signer_from_pem(certificate().data(), certificate().size(), private_key().data(), private_key().size());
  if (!signer.is_ok) {
    zerqana_BindingError_destroy(signer.u.error);
    return a;
  }
  zerqana_FinalizedInvoice* invoice = zq_c_invoice_of_lines(lines);
  zerqana_SignedInvoiceResult signed_invoice = zerqana_Signer_sign(signer.u.value, invoice);
  zerqana_FinalizedInvoice_destroy(invoice);
  zerqana_Signer_destroy(signer.u.value);
  if (!signed_invoice.is_ok) {
    zerqana_BindingError_destroy(signed_invoice.u.error);
    return a;
  }
  zerqana_SignedInvoice* document = signed_invoice.u.value;
  a.hash = text_of([&](zerqana_WriteBuffer* out) { return zerqana_SignedInvoice_invoice_hash(document, out); });
  a.signed_xml = text_of([&](zerqana_WriteBuffer* out) { return zerqana_SignedInvoice_into_xml(document, out); });
  zerqana_SignedInvoice_destroy(document);
  a.report = report_of(a.signed_xml);
  return a;
}

// The answers of a thread that never called the library before, by number of lines.
const Answers& fresh_answers(int lines) {
  static std::map<int, Answers> known;
  auto found = known.find(lines);
  if (found == known.end()) {
    Answers made;
    std::thread([&] { made = round_of_calls(lines); }).join();
    EXPECT_NE(made.report.find("\"is_valid\":true"), std::string::npos) << made.report.substr(0, 2000);
    found = known.emplace(lines, std::move(made)).first;
  }
  return found->second;
}

// Runs `work` on a thread of its own and waits for it to end.
template <class Work>
void on_new_thread(Work&& work) {
  std::thread(std::forward<Work>(work)).join();
}

// ---- Calls while a thread ends --------------------------------------------------------

// A round of calls made from a pthread key destructor of the host's.
struct LateRound {
  int lines = 0;
  Answers answers;
};

pthread_key_t host_key() {
  static const pthread_key_t key = [] {
    pthread_key_t made;
    if (pthread_key_create(&made, [](void* late) {
          auto* round = static_cast<LateRound*>(late);
          round->answers = round_of_calls(round->lines);
        }) != 0) {
      std::abort();
    }
    return made;
  }();
  return key;
}

// A round of calls made from a C++ thread_local destructor of the host's.
struct AtThreadExit {
  LateRound* round = nullptr;
  ~AtThreadExit() {
    if (round != nullptr) round->answers = round_of_calls(round->lines);
  }
};
thread_local AtThreadExit t_at_exit;

enum class Calls { KeyDestructorOnly, LifeAndKeyDestructor, ThreadLocalDestructorOnly, Everywhere };

// A thread's calls, made where `calls` says; the answers of its late rounds land in `late`.
void thread_calling(Calls calls, int lines, LateRound& from_key, LateRound& from_thread_local, Answers& in_life) {
  from_key.lines = lines;
  from_thread_local.lines = lines;
  const bool life = calls == Calls::LifeAndKeyDestructor || calls == Calls::Everywhere;
  const bool key = calls != Calls::ThreadLocalDestructorOnly;
  const bool thread_local_end = calls == Calls::ThreadLocalDestructorOnly || calls == Calls::Everywhere;
  on_new_thread([&] {
    if (key) pthread_setspecific(host_key(), &from_key);
    if (thread_local_end) t_at_exit.round = &from_thread_local;
    if (life) in_life = round_of_calls(lines);
  });
}

// Nothing a thread keeps outlives it, whenever its calls came: the late answers are a fresh
// thread's, and after twenty such threads the memory in use is where it was.
TEST(ThreadMemory, LateCallsLeaveNothingBehindTheThread) {
  constexpr int kLines = 200;
  const Answers& fresh = fresh_answers(kLines);
  const std::size_t before = malloc_in_use();
  for (const Calls calls :
       {Calls::KeyDestructorOnly, Calls::LifeAndKeyDestructor, Calls::ThreadLocalDestructorOnly, Calls::Everywhere}) {
    for (int thread = 0; thread < 5; ++thread) {
      LateRound from_key;
      LateRound from_thread_local;
      Answers in_life = fresh;
      thread_calling(calls, kLines, from_key, from_thread_local, in_life);
      EXPECT_EQ(in_life, fresh) << static_cast<int>(calls);
      if (calls != Calls::ThreadLocalDestructorOnly) {
        EXPECT_EQ(from_key.answers, fresh) << static_cast<int>(calls);
      }
      if (calls == Calls::ThreadLocalDestructorOnly || calls == Calls::Everywhere) {
        EXPECT_EQ(from_thread_local.answers, fresh) << static_cast<int>(calls);
      }
    }
  }
  if (kCountsMalloc) {
    EXPECT_LE(malloc_in_use(), before + kMiB) << "in use before: " << before;
  }
}

// ---- Giving memory back ---------------------------------------------------------------

// Sets the bound for as long as it lives, then puts the one before back.
class BoundSet {
 public:
  explicit BoundSet(std::size_t bytes) : before_(zerqana_set_max_kept_bytes_per_thread(bytes)) {}
  ~BoundSet() { zerqana_set_max_kept_bytes_per_thread(before_); }
  BoundSet(const BoundSet&) = delete;
  BoundSet& operator=(const BoundSet&) = delete;

 private:
  std::size_t before_;
};

TEST(ThreadMemory, TheBoundIsTheHeadersUntilSetAndSettingAnswersTheOneBefore) {
  EXPECT_EQ(zerqana_set_max_kept_bytes_per_thread(kMiB), ZERQANA_MAX_KEPT_BYTES_PER_THREAD);
  EXPECT_EQ(zerqana_set_max_kept_bytes_per_thread(0), kMiB);
  EXPECT_EQ(zerqana_set_max_kept_bytes_per_thread(ZERQANA_MAX_KEPT_BYTES_PER_THREAD), 0u);
}

// A thread that signed and validated a 5,000-line invoice keeps tens of megabytes for its
// next call; asked, it gives them back, and its next call answers as a fresh thread's.
TEST(ThreadMemory, ReleaseGivesBackWhatTheThreadKeeps) {
  const Answers& fresh = fresh_answers(5000);
  on_new_thread([&] {
    const std::size_t before = malloc_in_use();
    EXPECT_EQ(round_of_calls(5000), fresh);
    if (kCountsMalloc) {
      EXPECT_GT(malloc_in_use(), before + 32 * kMiB) << "the thread kept its buffers";
    }
    zerqana_release_thread_memory();
    if (kCountsMalloc) {
      EXPECT_LE(malloc_in_use(), before + kReleasedSlack) << "in use before: " << before;
    }
    EXPECT_EQ(round_of_calls(5000), fresh);
    zerqana_release_thread_memory();
    zerqana_release_thread_memory();  // with nothing kept, nothing to do
  });
}

// Whatever the bound, the answers are a fresh thread's; a thread keeps no more than the bound
// besides its validator and small caches, and with the bound at 0 nothing of its buffers.
TEST(ThreadMemory, AnswersDoNotDependOnTheBoundAndAThreadKeepsWithinIt) {
  const Answers& fresh = fresh_answers(1000);
  for (const std::size_t bound : {std::size_t{0}, kMiB, 16 * kMiB, std::size_t{ZERQANA_MAX_KEPT_BYTES_PER_THREAD}}) {
    const BoundSet set(bound);
    on_new_thread([&] {
      const std::size_t before = malloc_in_use();
      for (int round = 0; round < 2; ++round) EXPECT_EQ(round_of_calls(1000), fresh) << bound;
      if (kCountsMalloc) {
        EXPECT_LE(malloc_in_use(), before + bound + kBesidesBuffers) << bound << ", in use before: " << before;
      }
    });
  }
  const Answers& large = fresh_answers(5000);
  const BoundSet nothing_kept(0);
  on_new_thread([&] {
    const std::size_t before = malloc_in_use();
    EXPECT_EQ(round_of_calls(5000), large);
    if (kCountsMalloc) {
      EXPECT_LE(malloc_in_use(), before + kBesidesBuffers) << "in use before: " << before;
    }
  });
}

// A bound lowered while a thread holds more is met at the end of the thread's next call,
// however small that call.
TEST(ThreadMemory, AThreadMeetsALoweredBoundAtTheEndOfItsNextCall) {
  const Answers& fresh = fresh_answers(5000);
  const std::string small = zerqana::crypto::testing::read_fixture("samples/Simplified/Invoice/Simplified_Invoice.xml");
  const std::string small_hash =
      text_of([&](zerqana_WriteBuffer* out) { return zerqana_Xml_hash(small.data(), small.size(), out); });
  on_new_thread([&] {
    const std::size_t before = malloc_in_use();
    EXPECT_EQ(round_of_calls(5000), fresh);
    std::size_t lowered_to = 0;
    std::thread([&] { lowered_to = zerqana_set_max_kept_bytes_per_thread(kMiB); }).join();
    const std::size_t held = malloc_in_use();
    EXPECT_EQ(text_of([&](zerqana_WriteBuffer* out) { return zerqana_Xml_hash(small.data(), small.size(), out); }),
              small_hash);
    zerqana_set_max_kept_bytes_per_thread(lowered_to);
    if (kCountsMalloc) {
      EXPECT_GT(held, before + 32 * kMiB);
      EXPECT_LE(malloc_in_use(), before + kMiB + kReleasedSlack) << "in use before: " << before;
    }
  });
}

// A release asked from a write buffer's grow function, while a call writes its result, leaves
// the answer whole and the thread's memory given back once the call returns. (That it waits
// for the end of the call is held by kept_budget_test: no call of today's has a kept object in
// use while it writes.)
TEST(ThreadMemory, AReleaseAskedDuringACallActsWhenTheCallEnds) {
  const Answers& fresh = fresh_answers(1000);
  struct Growing {
    std::vector<char> storage = std::vector<char>(16);
    int grown = 0;
  };
  on_new_thread([&] {
    const std::size_t before = malloc_in_use();
    EXPECT_EQ(round_of_calls(1000), fresh);
    Growing growing;
    growing.storage.reserve(fresh.report.size());
    zerqana_WriteBuffer buffer{};
    buffer.context = &growing;
    buffer.buf = growing.storage.data();
    buffer.cap = growing.storage.size();
    buffer.grow = [](zerqana_WriteBuffer* b, std::size_t new_len) {
      zerqana_release_thread_memory();
      auto* g = static_cast<Growing*>(b->context);
      ++g->grown;
      g->storage.resize(new_len);
      b->buf = g->storage.data();
      b->cap = g->storage.size();
      return true;
    };
    const zerqana_Result r = validate_into(fresh.signed_xml, &buffer);
    ASSERT_TRUE(r.is_ok);
    EXPECT_GT(growing.grown, 0);
    EXPECT_EQ(std::string(buffer.buf, buffer.len), fresh.report);
    if (kCountsMalloc) {
      EXPECT_LE(malloc_in_use(), before + fresh.report.size() + kReleasedSlack) << "in use before: " << before;
    }
  });
}

}  // namespace
