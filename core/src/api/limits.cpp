/*
 * Turns a LimitHit into the text a Failure carries. The text uses the numbers of the
 * TransportLimits in force, so a test client with shorter waits reports its own values. It also
 * words the validation-message cap.
 */
#include "api/limits.h"

namespace zerqana::api {
namespace {

// "1 second", "60 seconds", "1500 milliseconds".
std::string duration_text(std::chrono::milliseconds d) {
  const auto ms = d.count();
  // A duration that is not whole seconds stays in milliseconds: 1500 gives "1500 milliseconds",
  // 60000 gives "60 seconds" and 1000 gives "1 second".
  if (ms % 1000 != 0) return std::to_string(ms) + " milliseconds";
  const auto s = ms / 1000;
  return std::to_string(s) + (s == 1 ? " second" : " seconds");
}

}  // namespace

std::string limit_text(LimitHit hit, const TransportLimits& limits) {
  switch (hit) {
    case LimitHit::AnswerTooLarge:
      return "answer larger than " + std::to_string(limits.max_answer_bytes) + " bytes (body cap)";
    case LimitHit::ConnectTimeout:
      return "connect time-out: no connection within " + duration_text(limits.connect_timeout);
    case LimitHit::LowSpeed: {
      const std::uint64_t rate = limits.low_speed_bytes_per_second;
      return "low-speed limit: under " + std::to_string(rate) + (rate == 1 ? " byte" : " bytes") +
             " a second for " + duration_text(limits.low_speed_time);
    }
    case LimitHit::KeepAlive:
      return "TCP keepalive: no answer to " + std::to_string(limits.keepalive_probes) +
             " probes, the connection is lost";
  }
  // Only a value outside the four enumerators reaches here, and it gets an empty text.
  return {};
}

std::string message_cap_text() {
  return "more than " + std::to_string(kMaxValidationMessages) + " validation messages";
}

}  // namespace zerqana::api
