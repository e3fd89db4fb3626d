// SecretText: a text that is wiped from memory when it is released or replaced.
//
// Used for the CSID secret and the values of secret request headers (the one-time password
// and Authorization). The text is an ordinary std::string inside; every buffer this class
// lets go of (on destruction and on assignment) is overwritten first. Construction copies,
// so the caller's own buffers stay the caller's to wipe (crypto::WipeOnExit).
//
// Thread safety: a plain value.
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "crypto/secure.h"

namespace zerqana::api {

class SecretText {
 public:
  SecretText() = default;
  explicit SecretText(std::string_view text) : text_(text) {}
  SecretText(const SecretText& other) : text_(other.text_) {}
  SecretText(SecretText&& other) noexcept : text_(std::move(other.text_)) { other.wipe(); }
  SecretText& operator=(const SecretText& other) {
    if (this != &other) {
      wipe();
      text_.assign(other.text_);
    }
    return *this;
  }
  SecretText& operator=(SecretText&& other) noexcept {
    if (this != &other) {
      wipe();
      text_ = std::move(other.text_);
      other.wipe();
    }
    return *this;
  }
  ~SecretText() { wipe(); }

  std::string_view view() const noexcept { return text_; }
  const std::string& str() const noexcept { return text_; }

  friend bool operator==(const SecretText& a, const SecretText& b) { return a.text_ == b.text_; }

 private:
  void wipe() noexcept {
    crypto::wipe(text_.data(), text_.capacity());
    text_.clear();
  }
  std::string text_;
};

}  // namespace zerqana::api
