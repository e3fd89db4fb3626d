// The API client's limits: the values themselves (the real ones, which the loopback tests
// shorten), the texts that name them, the low-speed rule and the libcurl failures that are
// limits.
#include <gtest/gtest.h>

#include <curl/curl.h>

#include <cerrno>
#include <chrono>
#include <optional>

#include "api/http.h"
#include "api/limits.h"

namespace zerqana::api {
namespace {

using namespace std::chrono_literals;
using http::LowSpeedGuard;

TEST(ApiLimits, StandardValues) {
  EXPECT_EQ(kMaxAnswerBytes, 16u * 1024 * 1024);
  EXPECT_EQ(kMaxValidationMessages, 10000u);
  EXPECT_EQ(kMaxAnswerJsonValues, 160000u);
  EXPECT_EQ(kConnectTimeout, 30s);
  EXPECT_EQ(kKeepAliveIdle, 15s);
  EXPECT_EQ(kKeepAliveInterval, 5s);
  EXPECT_EQ(kKeepAliveProbes, 3);
  EXPECT_EQ(kLowSpeedBytesPerSecond, 1u);
  EXPECT_EQ(kLowSpeedTime, 60s);

  const TransportLimits standard;
  EXPECT_EQ(standard.max_answer_bytes, kMaxAnswerBytes);
  EXPECT_EQ(standard.connect_timeout, kConnectTimeout);
  EXPECT_EQ(standard.keepalive_idle, kKeepAliveIdle);
  EXPECT_EQ(standard.keepalive_interval, kKeepAliveInterval);
  EXPECT_EQ(standard.keepalive_probes, kKeepAliveProbes);
  EXPECT_EQ(standard.low_speed_bytes_per_second, kLowSpeedBytesPerSecond);
  EXPECT_EQ(standard.low_speed_time, kLowSpeedTime);
}

TEST(ApiLimits, TextsNameTheLimit) {
  const TransportLimits standard;
  EXPECT_EQ(limit_text(LimitHit::AnswerTooLarge, standard), "answer larger than 16777216 bytes (body cap)");
  EXPECT_EQ(limit_text(LimitHit::ConnectTimeout, standard), "connect time-out: no connection within 30 seconds");
  EXPECT_EQ(limit_text(LimitHit::LowSpeed, standard), "low-speed limit: under 1 byte a second for 60 seconds");
  EXPECT_EQ(limit_text(LimitHit::KeepAlive, standard), "TCP keepalive: no answer to 3 probes, the connection is lost");
  EXPECT_EQ(message_cap_text(), "more than 10000 validation messages");

  TransportLimits other;
  other.connect_timeout = 1s;
  other.low_speed_bytes_per_second = 5;
  other.low_speed_time = 1500ms;
  EXPECT_EQ(limit_text(LimitHit::ConnectTimeout, other), "connect time-out: no connection within 1 second");
  EXPECT_EQ(limit_text(LimitHit::LowSpeed, other), "low-speed limit: under 5 bytes a second for 1500 milliseconds");
}

// Feeds the guard a byte every `step` for `span`; the time it first refused, if it did.
std::optional<std::chrono::milliseconds> first_refusal(std::uint64_t rate, std::chrono::milliseconds window,
                                                       std::chrono::milliseconds step, std::chrono::milliseconds span,
                                                       std::chrono::milliseconds tick = 100ms) {
  const auto start = LowSpeedGuard::Clock::time_point{} + 1h;
  LowSpeedGuard guard(rate, window, start);
  std::uint64_t total = 0;
  for (auto t = 0ms; t <= span; t += tick) {
    if (step.count() > 0 && t.count() > 0 && t % step == 0ms) ++total;
    if (!guard.keeps_up(start + t, total)) return t;
  }
  return std::nullopt;
}

TEST(ApiLowSpeedGuard, SteadyPassesStalledAndDribblingFail) {
  // A byte every 100 ms for five minutes keeps well above 1 byte a second.
  EXPECT_EQ(first_refusal(1, 60s, 100ms, 300s), std::nullopt);
  // Exactly the floor: a byte a second keeps up.
  EXPECT_EQ(first_refusal(1, 60s, 1s, 300s), std::nullopt);
  // Nothing at all: refused once a whole window has passed, not before.
  EXPECT_EQ(first_refusal(1, 60s, 0ms, 300s), 60s);
  // A byte every two seconds: half the floor, refused after one window.
  EXPECT_EQ(first_refusal(1, 60s, 2s, 300s), 60s);
  // The same with a short window, as the loopback tests use it.
  EXPECT_EQ(first_refusal(1, 2s, 2s, 60s), 2s);
  EXPECT_EQ(first_refusal(1, 2s, 100ms, 60s), std::nullopt);
}

TEST(ApiLowSpeedGuard, BurstThenSilence) {
  // A large burst does not buy a long silence: after it the window empties and the
  // exchange ends one window after the last byte.
  const auto start = LowSpeedGuard::Clock::time_point{} + 1h;
  LowSpeedGuard guard(1, 60s, start);
  EXPECT_TRUE(guard.keeps_up(start + 1s, 1'000'000));
  EXPECT_TRUE(guard.keeps_up(start + 60s, 1'000'000));
  EXPECT_TRUE(guard.keeps_up(start + 60s + 999ms, 1'000'000));
  EXPECT_FALSE(guard.keeps_up(start + 61s, 1'000'000));
}

TEST(ApiLowSpeedGuard, ManyReportsKeepFewSamples) {
  // libcurl may report progress thousands of times a second; the rule still holds.
  const auto start = LowSpeedGuard::Clock::time_point{} + 1h;
  LowSpeedGuard guard(1, 60s, start);
  std::uint64_t total = 0;
  for (auto t = 0us; t < 120s; t += 500us) {
    ASSERT_TRUE(guard.keeps_up(start + t, ++total));
  }
}

TEST(ApiLimits, LibcurlFailuresThatAreLimits) {
  EXPECT_EQ(http::limit_of(CURLE_FILESIZE_EXCEEDED, 0), LimitHit::AnswerTooLarge);
  EXPECT_EQ(http::limit_of(CURLE_OPERATION_TIMEDOUT, 0), LimitHit::ConnectTimeout);
  EXPECT_EQ(http::limit_of(CURLE_RECV_ERROR, ETIMEDOUT), LimitHit::KeepAlive);
  EXPECT_EQ(http::limit_of(CURLE_SEND_ERROR, ETIMEDOUT), LimitHit::KeepAlive);
  EXPECT_EQ(http::limit_of(CURLE_RECV_ERROR, ECONNRESET), std::nullopt);
  EXPECT_EQ(http::limit_of(CURLE_COULDNT_CONNECT, ETIMEDOUT), std::nullopt);
  EXPECT_EQ(http::limit_of(CURLE_PARTIAL_FILE, 0), std::nullopt);
}

}  // namespace
}  // namespace zerqana::api
