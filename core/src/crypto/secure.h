// Wiping of secret material: private scalars, decoded key DER, copies of key text.
//
// `wipe` overwrites memory in a way the optimiser cannot drop (OPENSSL_cleanse).
// `SecureBytes` is a byte vector whose every buffer is wiped when it is released, also the
// old buffers that growth leaves behind. `WipeOnExit` wipes a string or vector that must stay
// an ordinary type (for example a result handed to the caller after a copy was made).
//
// Thread safety: plain values and functions; safe from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zerqana::crypto {

void wipe(void* data, std::size_t size) noexcept;

template <class T>
struct WipingAllocator {
  using value_type = T;
  WipingAllocator() noexcept = default;
  template <class U>
  WipingAllocator(const WipingAllocator<U>&) noexcept {}  // NOLINT: allocator rebinding
  T* allocate(std::size_t n) { return std::allocator<T>{}.allocate(n); }
  void deallocate(T* p, std::size_t n) noexcept {
    wipe(p, n * sizeof(T));
    std::allocator<T>{}.deallocate(p, n);
  }
  template <class U>
  bool operator==(const WipingAllocator<U>&) const noexcept { return true; }
};

using SecureBytes = std::vector<std::uint8_t, WipingAllocator<std::uint8_t>>;

// Wipes the whole capacity of the string or vector when the scope ends, then leaves it empty.
class WipeOnExit {
 public:
  explicit WipeOnExit(std::string& s) noexcept : s_(&s) {}
  explicit WipeOnExit(std::vector<std::uint8_t>& v) noexcept : v_(&v) {}
  WipeOnExit(const WipeOnExit&) = delete;
  WipeOnExit& operator=(const WipeOnExit&) = delete;
  ~WipeOnExit() {
    if (s_ != nullptr) {
      wipe(s_->data(), s_->capacity());
      s_->clear();
    }
    if (v_ != nullptr) {
      wipe(v_->data(), v_->capacity());
      v_->clear();
    }
  }

 private:
  std::string* s_ = nullptr;
  std::vector<std::uint8_t>* v_ = nullptr;
};

}  // namespace zerqana::crypto
