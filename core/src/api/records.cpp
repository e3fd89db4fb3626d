/*
 * Gives MessageList's three shapes one indexed view, so callers can walk info messages alike
 * whether they arrived as one object, an array or nothing.
 */
#include "api/records.h"

namespace zerqana::api {

std::size_t MessageList::size() const noexcept {
  if (std::holds_alternative<One>(value)) return 1;
  if (const auto* many = std::get_if<Many>(&value)) return many->messages.size();
  return 0;
}

const ValidationMessage* MessageList::at(std::size_t index) const noexcept {
  // A lone message answers index 0 and nothing else.
  if (const auto* one = std::get_if<One>(&value)) return index == 0 ? &one->message : nullptr;
  if (const auto* many = std::get_if<Many>(&value)) {
    return index < many->messages.size() ? &many->messages[index] : nullptr;
  }
  return nullptr;
}

}  // namespace zerqana::api
