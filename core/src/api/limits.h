// The bounds of one exchange with the authority, named once.
//
// The API client runs inside billing systems and tills. Whoever controls the endpoint, a
// proxy on the way or the DNS must be able neither to exhaust the caller's memory nor to
// freeze its thread: answers are capped in size and in what decoding them may build, and a
// stalled exchange ends while one that is merely slow goes on. There is deliberately no
// limit on the total time of an exchange.
//
// zerqana/api.h names the same values for users; the C layer checks that they agree.
// `TransportLimits` carries the transport's values into one HTTP client; the library
// always uses the standard ones, tests make a client with shorter waits.
//
// Thread safety: constants and a plain value.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

namespace zerqana::api {

// Largest answer body read or decoded (16 MiB). The largest genuine answer, a cleared
// invoice (at most the 8 MiB the XML loader takes, a third larger in base64) with its
// messages, stays well under it.
inline constexpr std::size_t kMaxAnswerBytes = std::size_t{16} * 1024 * 1024;

// Most validation messages (info, warning and error together) decoded from one answer. A
// genuine answer carries one per failed rule (and line), far fewer.
inline constexpr std::size_t kMaxValidationMessages = 10'000;

// Most JSON values read from one answer. Every value of the decoded tree costs over a
// hundred bytes of memory however short its text, so the tree is bounded by count: room for
// the message cap with every field of every message, and unknown keys besides.
inline constexpr std::size_t kMaxAnswerJsonValues = 16 * kMaxValidationMessages;

// Longest wait for a connection: TCP connect, proxy tunnel and TLS handshake together.
inline constexpr std::chrono::milliseconds kConnectTimeout{30'000};

// TCP keepalive on every connection: the first probe after this much silence, then one
// every interval; after the last unanswered probe the connection counts as lost. This ends
// a half-open connection (the peer gone without a word) within 30 seconds of silence,
// before the low-speed limit, which is left for servers that are there but send nothing.
inline constexpr std::chrono::seconds kKeepAliveIdle{15};
inline constexpr std::chrono::seconds kKeepAliveInterval{5};
inline constexpr int kKeepAliveProbes = 3;

// Low-speed limit: an exchange that moves fewer than kLowSpeedBytesPerSecond bytes a second,
// on average over kLowSpeedTime, ends. Request body, answer head and answer body count;
// interim "100 Continue" heads do not, so a server sending only those ends too.
inline constexpr std::uint64_t kLowSpeedBytesPerSecond = 1;
inline constexpr std::chrono::milliseconds kLowSpeedTime{60'000};

// Each way of hanging ends under its own limit: a connection attempt under the connect
// time-out and a dead peer under keepalive, both before the low-speed limit.
static_assert(kConnectTimeout < kLowSpeedTime);
static_assert(kKeepAliveIdle + kKeepAliveProbes * kKeepAliveInterval < kLowSpeedTime);

// The transport's limits for one HTTP client.
struct TransportLimits {
  std::size_t max_answer_bytes = kMaxAnswerBytes;
  std::chrono::milliseconds connect_timeout = kConnectTimeout;
  std::chrono::seconds keepalive_idle = kKeepAliveIdle;
  std::chrono::seconds keepalive_interval = kKeepAliveInterval;
  int keepalive_probes = kKeepAliveProbes;
  std::uint64_t low_speed_bytes_per_second = kLowSpeedBytesPerSecond;
  std::chrono::milliseconds low_speed_time = kLowSpeedTime;
};

// Which limit ended an exchange, and the text that says so.
enum class LimitHit : std::uint8_t { AnswerTooLarge, ConnectTimeout, LowSpeed, KeepAlive };

// "answer larger than 16777216 bytes (body cap)", "connect time-out: no connection within
// 30 seconds", "low-speed limit: under 1 byte a second for 60 seconds", "TCP keepalive: no
// answer to 3 probes, the connection is lost".
std::string limit_text(LimitHit hit, const TransportLimits& limits);

// "more than 10000 validation messages"
std::string message_cap_text();

}  // namespace zerqana::api
