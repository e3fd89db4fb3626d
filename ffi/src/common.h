// The frame of the C interface: what every exported C method is built from.
//
// Each exported function does its work inside a frame (`common::frame`,
// `common::frame_write`, `common::frame_or`) that catches every exception and answers it
// with code 9 "internal operation panicked", and that flushes a text result's buffer
// exactly once on every path. Inside the frame a method body checks its arguments in
// parameter order (`common::require` for handles, `common::text` and
// `common::optional_text` for text), calls the core, converts a core error with
// `common::core_error`, and writes text results with `common::write`. Failures travel
// as values (`Status`, `Checked<T>`) holding the `BindingError` that the caller will own.
//
//   zerqana_Result zerqana_Thing_set_name(zerqana_Thing* thing, const char* p, size_t n) noexcept {
//     return common::frame([&]() -> common::Status {
//       ZQ_TRY(common::require(thing));
//       ZQ_ASSIGN_OR_RETURN(std::string name, common::text(p, n));
//       ...
//       return {};
//     });
//   }
//
// Thread safety: nothing here keeps mutable global state or takes a lock; every function
// works only on the handles and buffers it is given.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "error/umbrella/error.h"
#include "kept_memory.h"
#include "no_cancel.h"
#include "result.h"
#include "zerqana/common.h"

// The objects behind the opaque handles of zerqana/common.h.
struct zerqana_BindingError {
  std::uint32_t code = 0;
  std::string message;
  std::string details_json;
};
struct zerqana_Text {
  std::string value;
};
struct zerqana_Bytes {
  std::vector<std::uint8_t> value;
};
struct zerqana_BytesList {
  std::vector<std::vector<std::uint8_t>> items;
};

namespace zerqana::ffi {

using BindingError = ::zerqana_BindingError;
using Text = ::zerqana_Text;
using Bytes = ::zerqana_Bytes;
using BytesList = ::zerqana_BytesList;

namespace common {

// Codes that the C layer makes by itself; every other code comes from Error::kind.
inline constexpr std::uint32_t kInvalidArgument = 1;
inline constexpr std::uint32_t kInternalFailure = 9;

inline constexpr std::string_view kNullHandle = "handle must not be null";
inline constexpr std::string_view kInvalidUtf8 = "text must be valid UTF-8";
inline constexpr std::string_view kTextHasNul = "text must not contain NUL";
inline constexpr std::string_view kPanicked = "internal operation panicked";
inline constexpr std::string_view kWriteFailed = "output write failed";
inline constexpr std::string_view kIndexOutOfBounds = "byte list index out of bounds";
inline constexpr std::string_view kLocalDetails = R"({"type":"binding_error"})";

// Owns a BindingError until it is handed to the caller with release().
struct ErrorDeleter {
  void operator()(BindingError* error) const noexcept;
};
using ErrorPtr = std::unique_ptr<BindingError, ErrorDeleter>;

// What a method body answers: success (with a value), or the error for the caller.
using Status = zerqana::Result<void, ErrorPtr>;
template <class T>
using Checked = zerqana::Result<T, ErrorPtr>;

// ---- Errors -------------------------------------------------------------------------

// A new error with that code and message and the details {"type":"binding_error"}.
// Never fails: when memory runs out it answers a shared, never freed code-9 error.
ErrorPtr local_error(std::uint32_t code, std::string_view message) noexcept;

// `local_error` ready to be returned from a method body.
inline zerqana::Err<ErrorPtr> fail(std::uint32_t code, std::string_view message) noexcept {
  return zerqana::Err<ErrorPtr>(local_error(code, message));
}

// The code-9 error that stands for an exception caught by a frame.
ErrorPtr panicked() noexcept;

// Converts a core error: code = Error::kind, message = its display text, details =
// Error::details_json, in this order. Never fails (as local_error).
ErrorPtr core_error(const zerqana::Error& error) noexcept;

// Wraps any error type of the core in the umbrella Error, then converts it.
template <class E>
  requires(!std::is_same_v<std::remove_cvref_t<E>, zerqana::Error> &&
           std::is_constructible_v<zerqana::Error, E &&>)
ErrorPtr core_error(E&& error) noexcept {
  try {
    return core_error(zerqana::Error(std::forward<E>(error)));
  } catch (...) {
    return panicked();
  }
}

// ---- Arguments ----------------------------------------------------------------------

// Fails with code 1 "handle must not be null" for a null handle.
inline Status require(const void* handle) noexcept {
  if (handle == nullptr) return fail(kInvalidArgument, kNullHandle);
  return {};
}

// True when the bytes are valid UTF-8 (RFC 3629: no overlong forms, surrogates, code
// points above U+10FFFF or truncated sequences).
bool is_utf8(std::string_view bytes) noexcept;

// The text-argument check: a null pointer is the empty text (the length is ignored);
// invalid UTF-8 gives code 1 "text must be valid UTF-8", then a NUL byte code 1 "text
// must not contain NUL". `text_view` answers a view of the caller's bytes (valid for
// the call), `text` an owned copy.
Checked<std::string_view> text_view(const char* ptr, std::size_t len) noexcept;
Checked<std::string> text(const char* ptr, std::size_t len);

// An optional text argument: absent when the flag is clear (whatever the pointer),
// otherwise the text-argument check and an owned copy (a null pointer is the empty text).
Checked<std::optional<std::string>> optional_text(const zerqana_OptionalText& arg);

// A byte-string argument: not checked; a null pointer is the empty byte string.
inline std::span<const std::uint8_t> bytes(const std::uint8_t* ptr, std::size_t len) noexcept {
  if (ptr == nullptr) return {};
  return {ptr, len};
}

// ---- Text results -------------------------------------------------------------------

// Appends one piece to the buffer. Never writes past buf + cap: a piece that does not fit
// after asking `grow` (a refusal, a grow that made no room, len above cap) is dropped and
// grow_failed set; once grow_failed is set every later piece is dropped too. Answers
// whether the piece was written.
bool write_piece(zerqana_WriteBuffer& buffer, std::string_view piece) noexcept;

// Writes a result text as one piece: a text holding a NUL byte gives code 1 "text must
// not contain NUL" and writes nothing; a piece the buffer cannot take gives code 9
// "output write failed". Does not flush (the frame does).
Status write(std::string_view text, zerqana_WriteBuffer& buffer) noexcept;

// Calls the buffer's flush function, if any; an exception from it is swallowed.
void flush(zerqana_WriteBuffer& buffer) noexcept;

// ---- Owned values -------------------------------------------------------------------

// A copy of the bytes in memory that zerqana_owned_bytes_destroy releases (std::malloc);
// {nullptr, 0} for an empty string. Throws std::bad_alloc.
std::pair<std::uint8_t*, std::size_t> hand_out_bytes(std::span<const std::uint8_t> bytes);

// ---- Frames -------------------------------------------------------------------------

namespace detail {

template <class R>
R error_result(ErrorPtr error) noexcept {
  R result{};
  result.u.error = error.release();
  result.is_ok = false;
  return result;
}

// Object values leave the library as raw handles owned by the caller.
template <class T, class D>
T* to_c(std::unique_ptr<T, D>&& value) noexcept {
  return value.release();
}
template <class T>
T to_c(T&& value) noexcept {
  return std::forward<T>(value);
}

}  // namespace detail

// Runs a method body inside the catch-all. With R = zerqana_Result the body answers
// Status; otherwise R is a result record made by ZERQANA_DEFINE_RESULT and the body
// answers Checked<V> where V is R's value type, or a std::unique_ptr to the object
// behind a handle value (released to the caller only on success).
template <class R = zerqana_Result, class Body>
R frame(Body&& body) noexcept {
  const zerqana::KeptMemoryScope call;  // outermost: memory kept beyond the bound given back after it
  const zerqana::NoCancel no_cancel;    // a cancellation would unwind into the catch-all
  try {
    auto answer = std::forward<Body>(body)();
    if (!answer) return detail::error_result<R>(std::move(answer).error());
    R result{};
    if constexpr (!std::is_same_v<R, zerqana_Result>) {
      result.u.value = detail::to_c(std::move(answer).value());
    }
    result.is_ok = true;
    return result;
  } catch (...) {
    return detail::error_result<R>(panicked());
  }
}

// Runs a method body that writes a text result into `buffer`, as `frame`. A null buffer
// fails at once with code 1 "handle must not be null" (before any other argument is
// looked at, so nothing is used up). Otherwise the body gets the buffer, a body that
// succeeded while a piece was dropped fails with code 9 "output write failed", and the
// buffer is flushed exactly once, after the body, whatever happened.
template <class Body>
zerqana_Result frame_write(zerqana_WriteBuffer* buffer, Body&& body) noexcept {
  if (buffer == nullptr) return detail::error_result<zerqana_Result>(local_error(kInvalidArgument, kNullHandle));
  zerqana_Result result = frame([&]() -> Status {
    Status status = std::forward<Body>(body)(*buffer);
    if (status && buffer->grow_failed) return fail(kInternalFailure, kWriteFailed);
    return status;
  });
  flush(*buffer);
  return result;
}

// Runs the body of a method that cannot fail: an exception gives `fallback`.
template <class T, class Body>
T frame_or(T fallback, Body&& body) noexcept {
  const zerqana::KeptMemoryScope call;
  try {
    return std::forward<Body>(body)();
  } catch (...) {
    return fallback;
  }
}

}  // namespace common
}  // namespace zerqana::ffi
