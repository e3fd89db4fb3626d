// The C interface frame from the inside: the text-argument check, the method frames,
// the writers, and the support classes that a C caller cannot make by itself.
#include "common.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>

#include "error/error.h"

namespace zerqana::ffi {
namespace {

using namespace std::string_literals;

// What a C caller would read from an error: code, message and details.
struct Seen {
  std::uint32_t code;
  std::string message;
  std::string details;
};

// Copies the three fields into owned strings, so the result stays valid after the error is
// released; the pointer must not be null.
Seen see(const BindingError* error) {
  return Seen{error->code, error->message, error->details_json};
}

// Takes ownership of the error, which is released when the parameter goes out of scope, after see
// has copied its fields.
Seen take(common::ErrorPtr error) { return see(error.get()); }

// Records a test failure if the result is ok, but still reads u.error, so it is only for results
// expected to fail; wrapping the pointer in ErrorPtr releases it once its fields are copied.
Seen take(zerqana_Result result) {
  EXPECT_FALSE(result.is_ok);
  common::ErrorPtr error(result.u.error);
  return see(error.get());
}

// A buffer that records how often it was flushed.
struct CountingBuffer {
  // Zero-filled, so the bytes read through text() or storage are terminated even before any flush.
  char storage[64] = {};
  // Each test below expects exactly one flush, whether the method succeeded, failed or threw.
  int flushes = 0;
  zerqana_WriteBuffer buffer;

  // A size below sizeof storage forces an overflow, as the 8-byte case below does; the fixed
  // buffer is made first, then its context and flush are replaced so the callback can reach this
  // object.
  explicit CountingBuffer(std::size_t size = sizeof storage) {
    buffer = zerqana_write_buffer_fixed(storage, size);
    buffer.context = this;
    // Captureless, so it converts to the C function pointer; it finds the owning object through
    // context instead.
    buffer.flush = [](zerqana_WriteBuffer* b) {
      auto* self = static_cast<CountingBuffer*>(b->context);
      ++self->flushes;
      // Writes a NUL after the bytes so storage also reads as a C string; the guard skips it when
      // len is past cap.
      if (b->len <= b->cap) self->storage[b->len] = '\0';
    };
  }
  // Views exactly len bytes, so embedded NUL bytes survive, as the details check below needs.
  std::string_view text() const { return {storage, buffer.len}; }
};

// Builds a Text object directly, as a C caller cannot; the string is moved in.
std::unique_ptr<Text> text_object(std::string value) { return std::make_unique<Text>(Text{std::move(value)}); }

TEST(FrameTextArgument, RefusesInvalidUtf8ThenNul) {
  struct Case {
    std::string bytes;
    std::string_view message;  // empty when accepted
  };
  // An empty message marks bytes that must be accepted and returned unchanged; the rest must fail
  // with code 1, that message and the fixed binding-error details.
  const Case cases[] = {
      {"Invoice 2024/001", ""},
      {"\xD9\x81\xD8\xA7\xD8\xAA\xD9\x88\xD8\xB1\xD8\xA9", ""},  // Arabic "invoice"
      {"\xF0\x9F\x98\x80", ""},
      {"\xC0\xAF", common::kInvalidUtf8},          // overlong
      {"\xED\xB0\x80", common::kInvalidUtf8},      // surrogate
      {"\xF4\x90\x80\x80", common::kInvalidUtf8},  // above U+10FFFF
      {"ab\xE2\x82", common::kInvalidUtf8},        // truncated
      {"a\0b"s, common::kTextHasNul},
      {"\0"s, common::kTextHasNul},
      {"\0\xFF"s, common::kInvalidUtf8},  // the UTF-8 check comes first
  };
  for (const Case& c : cases) {
    // Labels a failure with the printable form of the bytes, since several cases hold unprintable
    // ones.
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    // The length is passed explicitly, so strings built with the s suffix keep their NUL bytes.
    auto checked = common::text(c.bytes.data(), c.bytes.size());
    if (c.message.empty()) {
      ASSERT_TRUE(checked);
      EXPECT_EQ(*checked, c.bytes);
    } else {
      ASSERT_FALSE(checked);
      // checked is moved from so the error can be taken out of it.
      Seen seen = take(std::move(checked).error());
      EXPECT_EQ(seen.code, 1u);
      EXPECT_EQ(seen.message, c.message);
      EXPECT_EQ(seen.details, R"({"type":"binding_error"})");
    }
    // text_view must accept and refuse exactly the same inputs as text.
    EXPECT_EQ(bool(common::text_view(c.bytes.data(), c.bytes.size())), c.message.empty());
  }
}

TEST(FrameTextArgument, NullPointerIsTheEmptyText) {
  // A null pointer with a nonzero length yields the empty text rather than an error; the length is
  // ignored.
  auto checked = common::text(nullptr, 42);
  ASSERT_TRUE(checked);
  EXPECT_EQ(*checked, "");
}

TEST(FrameTextArgument, OptionalText) {
  // A lone 0xFF byte is never valid UTF-8, so it shows whether the check ran.
  const char bad[] = "\xFF";
  // Flag clear: absent, whatever the pointer holds.
  auto absent = common::optional_text(zerqana_OptionalText{bad, 1, false});
  ASSERT_TRUE(absent);
  EXPECT_FALSE(absent->has_value());
  // Flag set and null pointer: present and empty.
  auto empty = common::optional_text(zerqana_OptionalText{nullptr, 7, true});
  ASSERT_TRUE(empty);
  ASSERT_TRUE(empty->has_value());
  EXPECT_EQ(**empty, "");
  auto value = common::optional_text(zerqana_OptionalText{"Riyadh", 6, true});
  ASSERT_TRUE(value);
  EXPECT_EQ(value->value(), "Riyadh");
  // With the flag set, the same bytes are checked and refused.
  auto invalid = common::optional_text(zerqana_OptionalText{bad, 1, true});
  ASSERT_FALSE(invalid);
  EXPECT_EQ(take(std::move(invalid).error()).message, common::kInvalidUtf8);
}

// A method body in the shape every C class uses: arguments in parameter order, then the
// object's state.
zerqana_Result two_text_method(const char* a, std::size_t a_len, const char* b, std::size_t b_len,
                               const int* object) {
  // frame runs the body and turns its Status into a zerqana_Result; the lambda captures the
  // arguments by reference.
  return common::frame([&]() -> common::Status {
    ZQ_ASSIGN_OR_RETURN(std::string first, common::text(a, a_len));
    ZQ_ASSIGN_OR_RETURN(std::string second, common::text(b, b_len));
    // The object is checked only after both texts, so a null object is reported only when both
    // texts are valid.
    ZQ_RETURN_IF_ERROR(common::require(object));
    if (*object == 0) return common::fail(1, "object has been consumed");
    return {};
  });
}

TEST(FrameMethodFrame, ArgumentsAreCheckedInOrderBeforeTheObject) {
  const int consumed = 0;
  const int live = 1;
  // Both texts are bad and the object is null; only the first text's error is reported.
  EXPECT_EQ(take(two_text_method("\xFF", 1, "a\0"s.data(), 2, nullptr)).message, common::kInvalidUtf8);
  // Length 2 takes in the literal's embedded NUL, so the first text fails on NUL before the second
  // text is looked at.
  EXPECT_EQ(take(two_text_method("a\0", 2, "\xFF", 1, nullptr)).message, common::kTextHasNul);
  // A consumed object does not hide the second text's UTF-8 error.
  EXPECT_EQ(take(two_text_method("a", 1, "\xFF", 1, &consumed)).message, common::kInvalidUtf8);
  EXPECT_EQ(take(two_text_method("a", 1, "b", 1, nullptr)).message, common::kNullHandle);
  EXPECT_EQ(take(two_text_method("a", 1, "b", 1, &consumed)).message, "object has been consumed");
  // A null first text with length 3 counts as empty, so this call succeeds.
  zerqana_Result ok = two_text_method(nullptr, 3, "b", 1, &live);
  EXPECT_TRUE(ok.is_ok);
  EXPECT_EQ(ok.u.error, nullptr);
}

TEST(FrameMethodFrame, ExceptionsBecomeCodeNine) {
  // An exception escaping the body becomes code 9 with a fixed message, never the exception's own
  // text.
  Seen seen = take(common::frame([]() -> common::Status { throw std::runtime_error("broken invariant"); }));
  EXPECT_EQ(seen.code, 9u);
  EXPECT_EQ(seen.message, "internal operation panicked");
  EXPECT_EQ(seen.details, R"({"type":"binding_error"})");

  // The result type is a template argument; bad_alloc is caught the same way.
  zerqana_BytesResult r = common::frame<zerqana_BytesResult>(
      []() -> common::Checked<std::unique_ptr<Bytes>> { throw std::bad_alloc(); });
  ASSERT_FALSE(r.is_ok);
  EXPECT_EQ(zerqana_BindingError_code(r.u.error), 9u);
  zerqana_BindingError_destroy(r.u.error);

  // frame_or returns the fallback, here 7, when the body throws, even a value that is not a
  // std::exception.
  EXPECT_EQ(common::frame_or<std::size_t>(7, []() -> std::size_t { throw 1; }), 7u);
}

TEST(FrameMethodFrame, WritingFrameFlushesExactlyOnce) {
  {
    CountingBuffer out;
    zerqana_Result r = common::frame_write(&out.buffer, [](zerqana_WriteBuffer& b) -> common::Status {
      return common::write("certificate", b);
    });
    EXPECT_TRUE(r.is_ok);
    EXPECT_EQ(out.flushes, 1);
    EXPECT_EQ(out.text(), "certificate");
  }
  {
    CountingBuffer out;
    // The body writes part of the output and then throws; the buffer is still flushed once.
    Seen seen = take(common::frame_write(&out.buffer, [](zerqana_WriteBuffer& b) -> common::Status {
      (void)common::write_piece(b, "partial");
      throw std::logic_error("formatter failed");
    }));
    EXPECT_EQ(seen.code, 9u);
    EXPECT_EQ(seen.message, common::kPanicked);
    EXPECT_EQ(out.flushes, 1);
  }
  {
    CountingBuffer out;
    // A failing Status keeps its own code, here 5, and the buffer is still flushed.
    Seen seen = take(common::frame_write(&out.buffer, [](zerqana_WriteBuffer&) -> common::Status {
      return common::fail(5, "signing failed");
    }));
    EXPECT_EQ(seen.code, 5u);
    EXPECT_EQ(out.flushes, 1);
  }
  // A null buffer: refused before the body runs.
  bool ran = false;
  // With a null buffer the body never runs and the call fails with code 1.
  Seen seen = take(common::frame_write(nullptr, [&](zerqana_WriteBuffer&) -> common::Status {
    ran = true;
    return {};
  }));
  EXPECT_FALSE(ran);
  EXPECT_EQ(seen.code, 1u);
  EXPECT_EQ(seen.message, common::kNullHandle);
}

TEST(FrameMethodFrame, AResultThatDidNotFitFails) {
  // Formatted output in several pieces: the second does not fit, so the third (which
  // would) is dropped too, and the method fails.
  CountingBuffer out(8);
  Seen seen = take(common::frame_write(&out.buffer, [](zerqana_WriteBuffer& b) -> common::Status {
    // With a capacity of 8, the 3 bytes of abc are taken.
    EXPECT_TRUE(common::write_piece(b, "abc"));
    // The 5 bytes of defgh are refused here.
    EXPECT_FALSE(common::write_piece(b, "defgh"));
    // After one refusal even a single byte is refused, so the output has no gap in the middle.
    EXPECT_FALSE(common::write_piece(b, "d"));
    return {};
  }));
  // Refused pieces turn the body's ok Status into code 9 with the write-failed message.
  EXPECT_EQ(seen.code, 9u);
  EXPECT_EQ(seen.message, common::kWriteFailed);
  EXPECT_EQ(out.text(), "abc");
  EXPECT_TRUE(out.buffer.grow_failed);
  EXPECT_EQ(out.flushes, 1);
}

TEST(FrameTextValue, FixedBufferTooSmall) {
  auto text = text_object("0123456789");
  char storage[8];
  // Filled with X so the check below can show which bytes were touched.
  std::memset(storage, 'X', sizeof storage);
  zerqana_WriteBuffer fixed = zerqana_write_buffer_fixed(storage, sizeof storage);
  Seen seen = take(zerqana_Text_value(text.get(), &fixed));
  EXPECT_EQ(seen.code, 9u);
  EXPECT_EQ(seen.message, "output write failed");
  // Ten bytes into 8: nothing is kept, len stays 0 and only the first byte becomes NUL, leaving
  // the other seven as X.
  EXPECT_EQ(fixed.len, 0u);
  EXPECT_TRUE(fixed.grow_failed);
  EXPECT_EQ(storage[0], '\0');
  EXPECT_EQ(std::string_view(storage + 1, 7), "XXXXXXX");
}

TEST(FrameTextValue, GrowableBufferFromZero) {
  auto text = text_object("\xD8\xB1.\xD8\xB3 1,150.00");
  // Starts with no storage; a growable buffer enlarges itself as writes need.
  zerqana_WriteBuffer* out = zerqana_write_buffer_create(0);
  zerqana_Result r = zerqana_Text_value(text.get(), out);
  EXPECT_TRUE(r.is_ok);
  EXPECT_EQ(std::string_view(zerqana_write_buffer_bytes(out), zerqana_write_buffer_len(out)), text->value);
  // Large texts grow the storage as often as needed.
  auto big = text_object(std::string(100000, 'x'));
  EXPECT_TRUE(zerqana_Text_value(big.get(), out).is_ok);
  // The second value is appended after the first rather than replacing it, so the length is the
  // first text's size plus 100000.
  EXPECT_EQ(zerqana_write_buffer_len(out), text->value.size() + 100000);
  zerqana_write_buffer_destroy(out);
}

TEST(FrameTextValue, TextWithNulIsRefusedAndTheBufferFlushed) {
  auto text = text_object("a\0b"s);
  CountingBuffer out;
  Seen seen = take(zerqana_Text_value(text.get(), &out.buffer));
  EXPECT_EQ(seen.code, 1u);
  // Text holding NUL is refused with code 1; nothing is written and grow_failed stays clear, but
  // the buffer is still flushed and terminated.
  EXPECT_EQ(seen.message, "text must not contain NUL");
  EXPECT_EQ(out.buffer.len, 0u);
  EXPECT_FALSE(out.buffer.grow_failed);
  EXPECT_EQ(out.flushes, 1);
  EXPECT_EQ(out.storage[0], '\0');
}

TEST(FrameBindingErrorWriters, MessageShowsNulBytesDetailsUnchanged) {
  common::ErrorPtr error = common::local_error(3, "bad\0byte"s);
  CountingBuffer out;
  zerqana_BindingError_message(error.get(), &out.buffer);
  // The message writer shows the NUL as a backslash and a zero.
  EXPECT_EQ(out.text(), "bad\\0byte");
  EXPECT_EQ(out.flushes, 1);

  error->details_json = "{\"type\":\"x\0y\"}"s;
  CountingBuffer details;
  zerqana_BindingError_details_json(error.get(), &details.buffer);
  // The details writer passes the NUL through unchanged; the s suffix makes the expected string
  // keep it.
  EXPECT_EQ(details.text(), "{\"type\":\"x\0y\"}"s);
  EXPECT_EQ(details.flushes, 1);
  EXPECT_EQ(zerqana_BindingError_code(error.get()), 3u);
}

TEST(FrameBytesList, GetCopiesAndChecksTheIndex) {
  // Two items: the bytes 1, 2, 3 and an empty one.
  BytesList list{{{1, 2, 3}, {}}};
  EXPECT_EQ(zerqana_BytesList_len(&list), 2u);
  EXPECT_FALSE(zerqana_BytesList_is_empty(&list));
  zerqana_BytesResult first = zerqana_BytesList_get(&list, 0);
  ASSERT_TRUE(first.is_ok);
  // Changing the list after get leaves the returned copy's first byte at 1.
  list.items[0][0] = 9;  // the copy is independent of the list
  zerqana_ByteSlice slice = zerqana_Bytes_as_slice(first.u.value);
  ASSERT_EQ(slice.len, 3u);
  EXPECT_EQ(slice.ptr[0], 1);
  zerqana_Bytes_destroy(first.u.value);

  zerqana_BytesResult empty = zerqana_BytesList_get(&list, 1);
  ASSERT_TRUE(empty.is_ok);
  EXPECT_EQ(zerqana_Bytes_as_slice(empty.u.value).len, 0u);
  zerqana_Bytes_destroy(empty.u.value);

  // Index 2 equals the length, so it is refused with code 1.
  zerqana_BytesResult past = zerqana_BytesList_get(&list, 2);
  ASSERT_FALSE(past.is_ok);
  common::ErrorPtr error(past.u.error);
  EXPECT_EQ(error->code, 1u);
  EXPECT_EQ(error->message, "byte list index out of bounds");

  // A default-constructed list reports empty.
  BytesList none;
  EXPECT_TRUE(zerqana_BytesList_is_empty(&none));
}

TEST(FrameOwnedBytes, HandedOutCopiesAreReleasedByTheExport) {
  const std::uint8_t data[] = {0xDE, 0xAD, 0xBE, 0xEF};
  // Returns a copied pointer and length that must be released through zerqana_owned_bytes_destroy.
  auto [ptr, len] = common::hand_out_bytes(data);
  ASSERT_EQ(len, 4u);
  EXPECT_EQ(ptr[3], 0xEF);
  zerqana_owned_bytes_destroy(ptr, len);
  // Empty input gives a null pointer and zero length, with nothing to release.
  auto [none, zero] = common::hand_out_bytes({});
  EXPECT_EQ(none, nullptr);
  EXPECT_EQ(zero, 0u);
  // A null pointer with a nonzero length is read as no bytes.
  EXPECT_TRUE(common::bytes(nullptr, 12).empty());
}

TEST(FrameCoreError, TakesCodeMessageAndDetailsFromTheUmbrellaError) {
  // A validation error without issues gives code 2 and details holding an empty issues list.
  Seen validation = take(common::core_error(InvoiceError(ValidationError{})));
  EXPECT_EQ(validation.code, 2u);
  EXPECT_EQ(validation.message, "invoice validation failed");
  EXPECT_EQ(validation.details, R"({"issues":[],"type":"invoice_validation"})");

  // Wrapping in Error keeps the same code, message and details; the details carry the offending
  // value.
  Seen currency = take(common::core_error(Error(InvoiceError(InvoiceError::InvalidCurrencyCode{"XYZ"}))));
  EXPECT_EQ(currency.code, 1u);
  EXPECT_EQ(currency.message, "Invalid currency code: XYZ");
  EXPECT_EQ(currency.details, R"({"type":"invalid_currency_code","value":"XYZ"})");
}

}  // namespace
}  // namespace zerqana::ffi
