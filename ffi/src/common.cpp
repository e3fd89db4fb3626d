// The C interface frame: error objects, text checks, writing into caller buffers, and
// the support exports of zerqana/common.h.
#include "common.h"

#include "crypto/secure.h"
#include "utf8.h"

#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

namespace zerqana::ffi::common {
namespace {

// Answered when not even an error object can be allocated. Never freed, never changed:
// the destroy functions recognise it. Made when the library is loaded and never
// destroyed, so that it is still there for calls from a host's exit handlers.
BindingError& kOutOfMemoryError =
    *new BindingError{kInternalFailure, std::string(kPanicked), std::string(kLocalDetails)};

}  // namespace

void ErrorDeleter::operator()(BindingError* error) const noexcept {
  if (error != &kOutOfMemoryError) delete error;
}

ErrorPtr local_error(std::uint32_t code, std::string_view message) noexcept {
  try {
    return ErrorPtr(new BindingError{code, std::string(message), std::string(kLocalDetails)});
  } catch (...) {
    return ErrorPtr(&kOutOfMemoryError);
  }
}

ErrorPtr panicked() noexcept { return local_error(kInternalFailure, kPanicked); }

ErrorPtr core_error(const zerqana::Error& error) noexcept {
  try {
    auto converted = std::make_unique<BindingError>();
    converted->code = error.kind();
    converted->message = error.to_string();
    converted->details_json = error.details_json();
    return ErrorPtr(converted.release());
  } catch (...) {
    return panicked();
  }
}

// ---- UTF-8 ------------------------------------------------------------------------------

bool is_utf8(std::string_view bytes) noexcept { return zerqana::is_valid_utf8(bytes); }

// ---- Text arguments ---------------------------------------------------------------------

Checked<std::string_view> text_view(const char* ptr, std::size_t len) noexcept {
  if (ptr == nullptr) return std::string_view();
  const std::string_view view(ptr, len);
  if (!is_utf8(view)) return fail(kInvalidArgument, kInvalidUtf8);
  if (view.find('\0') != std::string_view::npos) return fail(kInvalidArgument, kTextHasNul);
  return view;
}

Checked<std::string> text(const char* ptr, std::size_t len) {
  ZQ_ASSIGN_OR_RETURN(std::string_view view, text_view(ptr, len));
  return std::string(view);
}

Checked<std::optional<std::string>> optional_text(const zerqana_OptionalText& arg) {
  if (!arg.present) return std::optional<std::string>();
  ZQ_ASSIGN_OR_RETURN(std::string value, text(arg.ptr, arg.len));
  return std::optional<std::string>(std::move(value));
}

// ---- Text results -----------------------------------------------------------------------

namespace {

// True when the buffer has room for `needed` more bytes at buf[len]. Written as
// subtractions so that no sum can overflow, whatever the caller put into the fields.
bool has_room(const zerqana_WriteBuffer& buffer, std::size_t needed) noexcept {
  return buffer.buf != nullptr && buffer.len <= buffer.cap && buffer.cap - buffer.len >= needed;
}

}  // namespace

bool write_piece(zerqana_WriteBuffer& buffer, std::string_view piece) noexcept {
  // A dropped piece leaves a hole; nothing may be written after it.
  if (buffer.grow_failed) return false;
  if (piece.empty()) return true;
  if (!has_room(buffer, piece.size())) {
    bool grown = false;
    if (buffer.grow != nullptr && buffer.len <= buffer.cap &&
        buffer.len <= std::numeric_limits<std::size_t>::max() - piece.size()) {
      const NoCancel no_cancel;  // the caller's code, run from noexcept frames
      try {
        grown = buffer.grow(&buffer, buffer.len + piece.size());
      } catch (...) {
        grown = false;
      }
    }
    // A grow that answers true must really have made the room.
    if (!grown || !has_room(buffer, piece.size())) {
      buffer.grow_failed = true;
      return false;
    }
  }
  std::memcpy(buffer.buf + buffer.len, piece.data(), piece.size());
  buffer.len += piece.size();
  return true;
}

Status write(std::string_view text, zerqana_WriteBuffer& buffer) noexcept {
  if (text.find('\0') != std::string_view::npos) return fail(kInvalidArgument, kTextHasNul);
  if (!write_piece(buffer, text)) return fail(kInternalFailure, kWriteFailed);
  return {};
}

void flush(zerqana_WriteBuffer& buffer) noexcept {
  if (buffer.flush == nullptr) return;
  const NoCancel no_cancel;  // also for the error writers, which run outside a frame
  try {
    buffer.flush(&buffer);
  } catch (...) {
    // A C++ caller's flush that throws must not unwind through the C boundary.
  }
}

// ---- Owned values -----------------------------------------------------------------------

std::pair<std::uint8_t*, std::size_t> hand_out_bytes(std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) return {nullptr, 0};
  auto* copy = static_cast<std::uint8_t*>(std::malloc(bytes.size()));
  if (copy == nullptr) throw std::bad_alloc();
  std::memcpy(copy, bytes.data(), bytes.size());
  return {copy, bytes.size()};
}

}  // namespace zerqana::ffi::common

// ---- Support exports --------------------------------------------------------------------

using namespace zerqana::ffi;

namespace {

void flush_nothing(zerqana_WriteBuffer*) {}

bool refuse_growth(zerqana_WriteBuffer*, std::size_t) { return false; }

// The fixed buffer keeps one byte past cap for the terminator.
void terminate_fixed(zerqana_WriteBuffer* buffer) {
  if (buffer->buf != nullptr && buffer->len <= buffer->cap) buffer->buf[buffer->len] = '\0';
}

// Growth of the library's own heap buffers: at least double, at least new_len. Such a
// buffer may hold a private key's text, so the storage it leaves is wiped before it is
// freed (realloc would free it as it is).
bool grow_heap(zerqana_WriteBuffer* buffer, std::size_t new_len) {
  if (new_len <= buffer->cap) return true;
  constexpr std::size_t kLargest = static_cast<std::size_t>(std::numeric_limits<std::ptrdiff_t>::max());
  if (new_len > kLargest) return false;
  std::size_t doubled = buffer->cap <= kLargest / 2 ? buffer->cap * 2 : kLargest;
  for (std::size_t capacity : {doubled > new_len ? doubled : new_len, new_len}) {
    if (auto* storage = static_cast<char*>(std::malloc(capacity))) {
      if (buffer->buf != nullptr) {
        if (buffer->len > 0) std::memcpy(storage, buffer->buf, buffer->len);
        zerqana::crypto::wipe(buffer->buf, buffer->cap);
        std::free(buffer->buf);
      }
      buffer->buf = storage;
      buffer->cap = capacity;
      return true;
    }
  }
  return false;
}

// The message with every NUL byte shown as backslash and '0'.
std::string escape_nul(std::string_view message) {
  std::string shown;
  shown.reserve(message.size() + 8);
  for (char c : message) {
    if (c == '\0') {
      shown += "\\0";
    } else {
      shown += c;
    }
  }
  return shown;
}

// The BindingError writers cannot fail: a text that cannot be written shows only as
// grow_failed. The buffer is flushed once, also when there is no error to write.
template <class Text>
void write_unchecked(zerqana_WriteBuffer* buffer, const BindingError* error, Text text) noexcept {
  if (buffer == nullptr) return;
  if (error != nullptr) {
    try {
      common::write_piece(*buffer, text(*error));
    } catch (...) {
      buffer->grow_failed = true;
    }
  }
  common::flush(*buffer);
}

}  // namespace

extern "C" {

ZERQANA_EXPORT zerqana_WriteBuffer* zerqana_write_buffer_create(size_t capacity) noexcept {
  auto* buffer = new (std::nothrow) zerqana_WriteBuffer{};
  if (buffer == nullptr) return nullptr;
  if (capacity > 0) {
    buffer->buf = static_cast<char*>(std::malloc(capacity));
    if (buffer->buf == nullptr) {
      delete buffer;
      return nullptr;
    }
  }
  buffer->context = nullptr;
  buffer->len = 0;
  buffer->cap = capacity;
  buffer->grow_failed = false;
  buffer->flush = flush_nothing;
  buffer->grow = grow_heap;
  return buffer;
}

ZERQANA_EXPORT const char* zerqana_write_buffer_bytes(const zerqana_WriteBuffer* buffer) noexcept {
  if (buffer == nullptr || buffer->grow_failed) return nullptr;
  return buffer->buf;
}

ZERQANA_EXPORT size_t zerqana_write_buffer_len(const zerqana_WriteBuffer* buffer) noexcept {
  if (buffer == nullptr || buffer->grow_failed) return 0;
  return buffer->len;
}

ZERQANA_EXPORT void zerqana_write_buffer_destroy(zerqana_WriteBuffer* buffer) noexcept {
  if (buffer == nullptr) return;
  if (buffer->buf != nullptr) zerqana::crypto::wipe(buffer->buf, buffer->cap);
  std::free(buffer->buf);
  delete buffer;
}

ZERQANA_EXPORT zerqana_WriteBuffer zerqana_write_buffer_fixed(char* array, size_t size) noexcept {
  zerqana_WriteBuffer buffer{};
  buffer.context = nullptr;
  buffer.len = 0;
  buffer.grow_failed = false;
  buffer.grow = refuse_growth;
  if (array == nullptr || size == 0) {
    // No room even for the terminator: a buffer that never holds anything.
    buffer.buf = nullptr;
    buffer.cap = 0;
    buffer.flush = flush_nothing;
  } else {
    buffer.buf = array;
    buffer.cap = size - 1;
    buffer.flush = terminate_fixed;
  }
  return buffer;
}

ZERQANA_EXPORT bool zerqana_is_utf8(const char* ptr, size_t len) noexcept {
  if (ptr == nullptr) return true;
  return common::is_utf8(std::string_view(ptr, len));
}

ZERQANA_EXPORT size_t zerqana_set_max_kept_bytes_per_thread(size_t bytes) noexcept {
  return zerqana::KeptBudget::set_bound(bytes);
}

ZERQANA_EXPORT void zerqana_release_thread_memory(void) noexcept { zerqana::KeptMemoryScope::release_thread_memory(); }

ZERQANA_EXPORT void* zerqana_alloc(size_t size, size_t alignment) noexcept {
  constexpr std::size_t kLargest = static_cast<std::size_t>(std::numeric_limits<std::ptrdiff_t>::max());
  if (size == 0 || alignment == 0 || (alignment & (alignment - 1)) != 0) return nullptr;
  // The size rounded up to the alignment must not pass the largest signed size.
  if (alignment - 1 > kLargest || size > kLargest - (alignment - 1)) return nullptr;
  // posix_memalign wants at least the alignment of a pointer.
  const std::size_t effective = alignment < sizeof(void*) ? sizeof(void*) : alignment;
  void* memory = nullptr;
  if (posix_memalign(&memory, effective, size) != 0) return nullptr;
  return memory;
}

// posix_memalign memory is released by free alone; size and alignment are part of the
// interface so that another allocator could be put behind it.
ZERQANA_EXPORT void zerqana_free(void* ptr, [[maybe_unused]] size_t size, [[maybe_unused]] size_t alignment) noexcept {
  std::free(ptr);
}

ZERQANA_EXPORT void zerqana_owned_bytes_destroy(uint8_t* ptr, size_t len) noexcept {
  if (ptr == nullptr || len == 0) return;
  std::free(ptr);
}

ZERQANA_EXPORT uint32_t zerqana_BindingError_code(const zerqana_BindingError* error) noexcept {
  return error == nullptr ? 0 : error->code;
}

ZERQANA_EXPORT void zerqana_BindingError_message(const zerqana_BindingError* error,
                                                 zerqana_WriteBuffer* buffer) noexcept {
  write_unchecked(buffer, error, [](const BindingError& e) -> std::string {
    if (e.message.find('\0') == std::string::npos) return e.message;
    return escape_nul(e.message);
  });
}

ZERQANA_EXPORT void zerqana_BindingError_details_json(const zerqana_BindingError* error,
                                                      zerqana_WriteBuffer* buffer) noexcept {
  write_unchecked(buffer, error, [](const BindingError& e) -> std::string_view { return e.details_json; });
}

ZERQANA_EXPORT void zerqana_BindingError_destroy(zerqana_BindingError* error) noexcept {
  common::ErrorDeleter()(error);
}

ZERQANA_EXPORT zerqana_Result zerqana_Text_value(const zerqana_Text* text, zerqana_WriteBuffer* buffer) noexcept {
  return common::frame_write(buffer, [&](zerqana_WriteBuffer& out) -> common::Status {
    ZQ_TRY(common::require(text));
    return common::write(text->value, out);
  });
}

ZERQANA_EXPORT void zerqana_Text_destroy(zerqana_Text* text) noexcept { delete text; }

ZERQANA_EXPORT zerqana_ByteSlice zerqana_Bytes_as_slice(const zerqana_Bytes* bytes) noexcept {
  if (bytes == nullptr) return {nullptr, 0};
  return {bytes->value.data(), bytes->value.size()};
}

// Overwritten before it goes: a key's DER comes as bytes, and the caller's only view of
// them is read-only.
ZERQANA_EXPORT void zerqana_Bytes_destroy(zerqana_Bytes* bytes) noexcept {
  if (bytes != nullptr && bytes->value.capacity() > 0) explicit_bzero(bytes->value.data(), bytes->value.capacity());
  delete bytes;
}

ZERQANA_EXPORT size_t zerqana_BytesList_len(const zerqana_BytesList* list) noexcept {
  return list == nullptr ? 0 : list->items.size();
}

ZERQANA_EXPORT bool zerqana_BytesList_is_empty(const zerqana_BytesList* list) noexcept {
  return list == nullptr || list->items.empty();
}

ZERQANA_EXPORT zerqana_BytesResult zerqana_BytesList_get(const zerqana_BytesList* list, size_t index) noexcept {
  return common::frame<zerqana_BytesResult>([&]() -> common::Checked<std::unique_ptr<Bytes>> {
    ZQ_TRY(common::require(list));
    if (index >= list->items.size()) return common::fail(common::kInvalidArgument, common::kIndexOutOfBounds);
    return std::make_unique<Bytes>(Bytes{list->items[index]});
  });
}

ZERQANA_EXPORT void zerqana_BytesList_destroy(zerqana_BytesList* list) noexcept { delete list; }

}  // extern "C"
