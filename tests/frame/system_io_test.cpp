// Whole-file reads interrupted by signals, and error texts that do not follow the host's
// locale.
#include "system_io.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <fcntl.h>
#include <unistd.h>
#include <optional>
#include <string>
#include <thread>

namespace zerqana {
namespace {

std::string scratch_path(const char* name) {
  return ::testing::TempDir() + "system_io_" + std::to_string(::getpid()) + "_" + name;
}

void on_signal(int) {}

// A host's handler installed without SA_RESTART: a blocking open or read answers EINTR.
struct InterruptingHandler {
  struct sigaction previous {};
  InterruptingHandler() {
    struct sigaction action {};
    action.sa_handler = on_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    sigaction(SIGUSR1, &action, &previous);
  }
  ~InterruptingHandler() { sigaction(SIGUSR1, &previous, nullptr); }
};

// Signals `target` every millisecond for `span`.
void interrupt_for(pthread_t target, std::chrono::milliseconds span) {
  const auto until = std::chrono::steady_clock::now() + span;
  while (std::chrono::steady_clock::now() < until) {
    pthread_kill(target, SIGUSR1);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// The reader blocks in open until the writer comes, then in read between the writer's two
// parts; signals arrive all the while. The whole text is read, no EINTR reported.
TEST(SystemIo, SignalsDuringOpenAndReadOfAFifo) {
  const InterruptingHandler handler;
  const std::string fifo = scratch_path("fifo");
  ::unlink(fifo.c_str());
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0) << std::strerror(errno);

  std::optional<Result<std::string, int>> read;
  std::atomic<bool> done{false};
  std::thread reader([&] {
    read.emplace(read_whole_file(fifo, 1 << 20));
    done = true;
  });
  const pthread_t target = reader.native_handle();
  interrupt_for(target, std::chrono::milliseconds(30));  // blocked in open: no writer yet
  // Opened without blocking, so that a reader that gave up does not hold the test.
  int writer = -1;
  while (writer < 0 && !done) {
    writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (writer < 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  if (writer >= 0) {
    const std::string first = "first part, ";
    const std::string second = "second part";
    EXPECT_EQ(::write(writer, first.data(), first.size()), static_cast<ssize_t>(first.size()));
    interrupt_for(target, std::chrono::milliseconds(30));  // blocked in read
    EXPECT_EQ(::write(writer, second.data(), second.size()), static_cast<ssize_t>(second.size()));
    ::close(writer);
  }
  while (!done) interrupt_for(target, std::chrono::milliseconds(2));
  reader.join();
  ::unlink(fifo.c_str());
  ASSERT_TRUE(read->ok()) << system_error_text(read->error());
  EXPECT_EQ(**read, "first part, second part");
}

TEST(SystemIo, ReadsAtMostTheBoundAndReportsErrorNumbers) {
  const std::string file = scratch_path("file");
  {
    std::ofstream out(file, std::ios::binary);
    out << std::string(200'000, 'x');
  }
  struct Case {
    std::uint64_t bound;
    std::size_t expected;
  };
  for (const Case c : {Case{1, 1}, Case{65'536, 65'536}, Case{65'537, 65'537}, Case{199'999, 199'999},
                       Case{200'000, 200'000}, Case{200'001, 200'000}, Case{0, 0}}) {
    Result<std::string, int> read = read_whole_file(file, c.bound);
    ASSERT_TRUE(read.ok()) << c.bound;
    EXPECT_EQ(read->size(), c.expected) << c.bound;
  }
  ::unlink(file.c_str());
  EXPECT_EQ(read_whole_file(file, 10).error(), ENOENT);
  EXPECT_EQ(read_whole_file(::testing::TempDir(), 10).error(), EISDIR);
}

// Under a host locale with translated messages the C library's own strerror answers in
// that language; the library's texts stay the untranslated ones.
TEST(SystemIo, ErrorTextsIgnoreTheHostLocale) {
  EXPECT_EQ(system_error_text(ENOENT), "No such file or directory");
  bool switched = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
#ifdef ZQ_TEST_LOCALE_DIR
  if (!switched) {
    ::setenv("LOCPATH", ZQ_TEST_LOCALE_DIR, 1);
    switched = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
    ::unsetenv("LOCPATH");
  }
#endif
  if (!switched) GTEST_SKIP() << "no de_DE.UTF-8 locale installed or generated";
  const std::string translated = std::strerror(ENOENT);
  EXPECT_EQ(system_error_text(ENOENT), "No such file or directory");
  EXPECT_EQ(system_error_text(EISDIR), "Is a directory");
  std::setlocale(LC_ALL, "C");
  if (translated == "No such file or directory") GTEST_SKIP() << "no translated messages installed";
}

}  // namespace
}  // namespace zerqana
