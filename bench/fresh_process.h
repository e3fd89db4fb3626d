// Work measured in a process of its own whose first work it is.
//
// The C library's allocator tunes itself to what a process has done: once a large block has
// been freed it serves blocks of that size from its heap and trims the heap less, so a
// benchmark that runs after others (or after making its own large inputs) measures a heap
// that a billing system starting up does not have. `in_fresh_process` forks before the
// benchmark process has done any large work and runs `work` in the child, whose heap is
// still as small as the parent's; the child's answer comes back through a pipe.
//
// The answer is a trivially copyable value, or a text (`fresh_text`) such as a document made
// in a child so that making it leaves the parent's heap untouched. A child that fails
// (throws, dies, answers nothing) makes the call throw in the parent.
#pragma once

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <stdexcept>
#include <string>
#include <type_traits>

namespace zerqana::bench {

namespace fresh_detail {

inline bool write_all(int fd, const void* data, std::size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = ::write(fd, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

inline bool read_all(int fd, void* data, std::size_t size) {
  char* p = static_cast<char*>(data);
  while (size > 0) {
    const ssize_t n = ::read(fd, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// Runs `child(fd)` in a forked child that writes its answer to fd; `parent(fd)` reads it.
template <class Child, class Parent>
void fork_and_read(Child&& child, Parent&& parent) {
  std::fflush(nullptr);  // nothing buffered is written twice
  int fds[2];
  if (::pipe(fds) != 0) throw std::runtime_error("pipe failed");
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    ::close(fds[0]);
    bool ok = false;
    try {
      ok = child(fds[1]);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "fresh process: %s\n", e.what());
    }
    std::fflush(nullptr);
    ::_exit(ok ? 0 : 1);
  }
  ::close(fds[1]);
  bool read = false;
  try {
    read = parent(fds[0]);
  } catch (...) {
    ::close(fds[0]);
    ::waitpid(pid, nullptr, 0);
    throw;
  }
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (!read || !WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error("fresh process failed");
}

}  // namespace fresh_detail

// `work()` in a fresh child process; its answer.
template <class Work>
auto in_fresh_process(Work&& work) -> std::invoke_result_t<Work&> {
  using Answer = std::invoke_result_t<Work&>;
  static_assert(std::is_trivially_copyable_v<Answer>);
  Answer answer{};
  fresh_detail::fork_and_read(
      [&](int fd) {
        const Answer made = work();
        return fresh_detail::write_all(fd, &made, sizeof made);
      },
      [&](int fd) { return fresh_detail::read_all(fd, &answer, sizeof answer); });
  return answer;
}

// The text `make()` returns in a fresh child process.
template <class Make>
std::string fresh_text(Make&& make) {
  std::string text;
  fresh_detail::fork_and_read(
      [&](int fd) {
        const std::string made = make();
        const std::uint64_t size = made.size();
        return fresh_detail::write_all(fd, &size, sizeof size) && fresh_detail::write_all(fd, made.data(), made.size());
      },
      [&](int fd) {
        std::uint64_t size = 0;
        if (!fresh_detail::read_all(fd, &size, sizeof size)) return false;
        text.resize(size);
        return fresh_detail::read_all(fd, text.data(), text.size());
      });
  return text;
}

// Minor page faults the calling thread has taken so far.
inline std::uint64_t thread_page_faults() {
  rusage usage{};
  ::getrusage(RUSAGE_THREAD, &usage);
  return static_cast<std::uint64_t>(usage.ru_minflt) + static_cast<std::uint64_t>(usage.ru_majflt);
}

}  // namespace zerqana::bench
