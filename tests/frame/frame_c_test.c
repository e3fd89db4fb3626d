/*
 * The C interface frame as a C caller sees it: write buffers (growable, fixed, and
 * hand-made ones that misbehave), null handles, error objects, memory helpers and the
 * UTF-8 test. Uses the public header only.
 */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "support/c_check.h"
#include "zerqana.h"

static const char kNullHandle[] = "handle must not be null";
static const char kLocalDetails[] = "{\"type\":\"binding_error\"}";

/* A fresh error from the library: the result of asking a null list for an element. */
static zerqana_BindingError *null_handle_error(void) {
  zerqana_BytesResult r = zerqana_BytesList_get(NULL, 0);
  CHECK(!r.is_ok);
  return r.is_ok ? NULL : r.u.error;
}

/* Counts flushes through the buffer's context. */
static void count_flush(zerqana_WriteBuffer *buffer) { ++*(int *)buffer->context; }

/* A grow that claims success without making any room. */
static int lying_grow_calls = 0;
static bool lying_grow(zerqana_WriteBuffer *buffer, size_t new_len) {
  (void)buffer;
  (void)new_len;
  ++lying_grow_calls;
  return true;
}

static void test_growable_buffer_starting_empty(void) {
  zerqana_WriteBuffer *buffer = zerqana_write_buffer_create(0);
  zerqana_BindingError *error = null_handle_error();
  CHECK(buffer != NULL);
  CHECK(buffer->context == NULL && buffer->len == 0 && buffer->cap == 0 && !buffer->grow_failed);
  zerqana_BindingError_message(error, buffer);
  CHECK(zerqana_write_buffer_len(buffer) == strlen(kNullHandle));
  CHECK(zerqana_write_buffer_bytes(buffer) != NULL &&
        memcmp(zerqana_write_buffer_bytes(buffer), kNullHandle, strlen(kNullHandle)) == 0);
  CHECK(buffer->cap >= buffer->len);
  /* A second text is appended. */
  zerqana_BindingError_details_json(error, buffer);
  CHECK(zerqana_write_buffer_len(buffer) == strlen(kNullHandle) + strlen(kLocalDetails));
  CHECK(memcmp(zerqana_write_buffer_bytes(buffer) + strlen(kNullHandle), kLocalDetails,
               strlen(kLocalDetails)) == 0);
  zerqana_BindingError_destroy(error);
  zerqana_write_buffer_destroy(buffer);
}

static void test_fixed_buffer_terminates_and_drops_whole_pieces(void) {
  char array[64];
  zerqana_BindingError *error = null_handle_error();
  zerqana_WriteBuffer fixed = zerqana_write_buffer_fixed(array, sizeof array);
  CHECK(fixed.buf == array && fixed.cap == sizeof array - 1 && fixed.len == 0 && !fixed.grow_failed);
  CHECK(fixed.context == NULL);
  zerqana_BindingError_message(error, &fixed);
  CHECK(strcmp(array, kNullHandle) == 0);
  CHECK(zerqana_write_buffer_len(&fixed) == strlen(kNullHandle));

  /* A text longer than the room is dropped whole; the terminator still lands at 0. */
  {
    char small[8];
    zerqana_WriteBuffer tight;
    memset(small, 'X', sizeof small);
    tight = zerqana_write_buffer_fixed(small, sizeof small);
    CHECK(tight.cap == 7);
    zerqana_BindingError_message(error, &tight);
    CHECK(tight.len == 0 && tight.grow_failed);
    CHECK(small[0] == '\0');
    CHECK(zerqana_write_buffer_bytes(&tight) == NULL && zerqana_write_buffer_len(&tight) == 0);
    /* Once a piece is dropped nothing more is written, even a piece that would fit. */
    {
      char tiny[2];
      zerqana_WriteBuffer after;
      tiny[0] = 'a';
      tiny[1] = 'b';
      after = zerqana_write_buffer_fixed(tiny, sizeof tiny);
      after.grow_failed = true;
      zerqana_BindingError_message(error, &after);
      CHECK(after.len == 0 && tiny[0] == '\0' && tiny[1] == 'b');
    }
  }

  /* Exactly cap bytes fit, and the terminator goes into the reserved byte. */
  {
    char exact[sizeof kNullHandle];
    zerqana_WriteBuffer b = zerqana_write_buffer_fixed(exact, sizeof exact);
    zerqana_BindingError_message(error, &b);
    CHECK(!b.grow_failed && b.len == strlen(kNullHandle) && strcmp(exact, kNullHandle) == 0);
  }
  zerqana_BindingError_destroy(error);
}

static void test_fixed_buffer_without_room(void) {
  char sentinel[4] = {'X', 'X', 'X', 'X'};
  zerqana_BindingError *error = null_handle_error();
  zerqana_WriteBuffer zero = zerqana_write_buffer_fixed(sentinel, 0);
  zerqana_WriteBuffer null_array = zerqana_write_buffer_fixed(NULL, 16);
  CHECK(zero.cap == 0 && zero.buf == NULL);
  CHECK(null_array.cap == 0 && null_array.buf == NULL);
  zerqana_BindingError_message(error, &zero);
  zerqana_BindingError_message(error, &null_array);
  CHECK(zero.len == 0 && zero.grow_failed);
  CHECK(null_array.len == 0 && null_array.grow_failed);
  CHECK(memcmp(sentinel, "XXXX", 4) == 0);
  /* Their flush stores nothing either. */
  zero.flush(&zero);
  null_array.flush(&null_array);
  CHECK(memcmp(sentinel, "XXXX", 4) == 0);
  zerqana_BindingError_destroy(error);
}

/* Buffers filled in by a caller that break the rules: nothing is ever written past cap,
 * the piece is dropped, grow_failed is set, and the buffer is still flushed once. */
struct bad_buffer_case {
  const char *what;
  size_t len;
  size_t cap;
  bool (*grow)(zerqana_WriteBuffer *, size_t);
  int grow_calls; /* expected calls of grow */
};

static void test_misbehaving_caller_buffers(void) {
  static const struct bad_buffer_case cases[] = {
      {"grow answers true without making room", 0, 4, lying_grow, 1},
      {"len above cap", 12, 8, lying_grow, 0},
      {"len + piece overflows", SIZE_MAX - 2, SIZE_MAX, lying_grow, 0},
      {"no grow function", 0, 2, NULL, 0},
  };
  zerqana_BindingError *error = null_handle_error();
  size_t i;
  for (i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    char storage[16];
    int flushes = 0;
    zerqana_WriteBuffer buffer;
    memset(storage, 'X', sizeof storage);
    memset(&buffer, 0, sizeof buffer);
    buffer.context = &flushes;
    buffer.buf = storage;
    buffer.len = cases[i].len;
    buffer.cap = cases[i].cap;
    buffer.flush = count_flush;
    buffer.grow = cases[i].grow;
    lying_grow_calls = 0;
    zerqana_BindingError_message(error, &buffer);
    if (!(buffer.grow_failed && buffer.len == cases[i].len && flushes == 1 &&
          lying_grow_calls == cases[i].grow_calls &&
          memcmp(storage, "XXXXXXXXXXXXXXXX", sizeof storage) == 0)) {
      fprintf(stderr, "bad buffer case '%s' handled wrongly\n", cases[i].what);
      ++zq_failures;
    }
  }
  zerqana_BindingError_destroy(error);
}

static void test_null_handles(void) {
  char array[32];
  int flushes = 0;
  zerqana_WriteBuffer buffer = zerqana_write_buffer_fixed(array, sizeof array);
  zerqana_BindingError *error = null_handle_error();
  zerqana_Result r;
  zerqana_ByteSlice slice;

  zerqana_BindingError_destroy(NULL);
  zerqana_Text_destroy(NULL);
  zerqana_Bytes_destroy(NULL);
  zerqana_BytesList_destroy(NULL);
  zerqana_write_buffer_destroy(NULL);
  zerqana_free(NULL, 0, 1);

  CHECK(zerqana_BindingError_code(error) == ZERQANA_ERROR_INVALID_ARGUMENT);
  CHECK(zerqana_BindingError_code(NULL) == 0);
  zerqana_BindingError_details_json(error, &buffer);
  CHECK(strcmp(array, kLocalDetails) == 0);

  CHECK(zerqana_BytesList_len(NULL) == 0);
  CHECK(zerqana_BytesList_is_empty(NULL));
  slice = zerqana_Bytes_as_slice(NULL);
  CHECK(slice.ptr == NULL && slice.len == 0);
  CHECK(zerqana_write_buffer_bytes(NULL) == NULL && zerqana_write_buffer_len(NULL) == 0);

  /* A null text into a good buffer: ZERQANA_ERROR_INVALID_ARGUMENT, the buffer flushed once. */
  buffer = zerqana_write_buffer_fixed(array, sizeof array);
  buffer.context = &flushes;
  buffer.flush = count_flush;
  r = zerqana_Text_value(NULL, &buffer);
  CHECK(!r.is_ok && r.u.error != NULL && zerqana_BindingError_code(r.u.error) == ZERQANA_ERROR_INVALID_ARGUMENT);
  CHECK(flushes == 1 && buffer.len == 0);
  zerqana_BindingError_destroy(r.u.error);

  /* A null buffer is refused and never touched. */
  r = zerqana_Text_value(NULL, NULL);
  CHECK(!r.is_ok && zerqana_BindingError_code(r.u.error) == ZERQANA_ERROR_INVALID_ARGUMENT);
  {
    zerqana_WriteBuffer *out = zerqana_write_buffer_create(8);
    zerqana_BindingError_message(r.u.error, out);
    CHECK(zerqana_write_buffer_len(out) == strlen(kNullHandle));
    zerqana_write_buffer_destroy(out);
  }
  zerqana_BindingError_destroy(r.u.error);
  zerqana_BindingError_message(error, NULL);
  zerqana_BindingError_details_json(error, NULL);

  /* A null error writes nothing but still flushes. */
  flushes = 0;
  buffer = zerqana_write_buffer_fixed(array, sizeof array);
  buffer.context = &flushes;
  buffer.flush = count_flush;
  zerqana_BindingError_message(NULL, &buffer);
  zerqana_BindingError_details_json(NULL, &buffer);
  CHECK(flushes == 2 && buffer.len == 0 && !buffer.grow_failed);
  zerqana_BindingError_destroy(error);
}

static void test_alloc(void) {
  static const size_t alignments[] = {1, 2, 4, 8, 16, 64, 4096};
  size_t i;
  for (i = 0; i < sizeof alignments / sizeof alignments[0]; ++i) {
    unsigned char *p = (unsigned char *)zerqana_alloc(100, alignments[i]);
    CHECK(p != NULL);
    if (p != NULL) {
      CHECK(((uintptr_t)p % alignments[i]) == 0);
      memset(p, 0xAB, 100);
      CHECK(p[99] == 0xAB);
    }
    zerqana_free(p, 100, alignments[i]);
  }
  CHECK(zerqana_alloc(0, 8) == NULL);
  CHECK(zerqana_alloc(16, 0) == NULL);
  CHECK(zerqana_alloc(16, 3) == NULL);
  CHECK(zerqana_alloc(16, 24) == NULL);
  CHECK(zerqana_alloc(SIZE_MAX, 1) == NULL);
  CHECK(zerqana_alloc((size_t)PTRDIFF_MAX, 16) == NULL);
  CHECK(zerqana_alloc(1, (size_t)1 << 63) == NULL);

  /* Owned bytes: a null pointer or a zero length is never freed. */
  {
    uint8_t local[4] = {1, 2, 3, 4};
    zerqana_owned_bytes_destroy(NULL, 12);
    zerqana_owned_bytes_destroy(local, 0);
    CHECK(local[0] == 1);
  }
}

/* A string literal and its length without the terminator. */
#define CASE(literal) literal, sizeof(literal) - 1

struct utf8_case {
  const char *bytes;
  size_t len;
  bool valid;
};

static void test_utf8(void) {
  static const struct utf8_case cases[] = {
      {CASE(""), true},
      {CASE("plain ascii text, long enough for the fast path"), true},
      {CASE("\xD8\xB1\xD9\x8A\xD8\xA7\xD9\x84"), true},  /* Arabic: riyal */
      {CASE("\xE2\x82\xAC"), true},                       /* U+20AC */
      {CASE("\xF0\x9F\x98\x80"), true},                   /* U+1F600 */
      {CASE("\xF4\x8F\xBF\xBF"), true},                   /* U+10FFFF, the last code point */
      {CASE("\xEF\xBF\xBF"), true},                       /* U+FFFF */
      {CASE("\xED\x9F\xBF"), true},                       /* U+D7FF, just below the surrogates */
      {CASE("a\0b"), true},                               /* NUL is UTF-8; text arguments refuse it */
      {CASE("\xC0\x80"), false},                          /* overlong NUL */
      {CASE("\xC1\xBF"), false},                          /* overlong 0x7F */
      {CASE("\xE0\x80\xAF"), false},                      /* overlong '/' */
      {CASE("\xE0\x9F\xBF"), false},                      /* overlong U+07FF */
      {CASE("\xF0\x8F\xBF\xBF"), false},                  /* overlong U+FFFF */
      {CASE("\xED\xA0\x80"), false},                      /* U+D800 */
      {CASE("\xED\xBF\xBF"), false},                      /* U+DFFF */
      {CASE("\xF4\x90\x80\x80"), false},                  /* U+110000 */
      {CASE("\xF5\x80\x80\x80"), false},
      {CASE("\xFF"), false},
      {CASE("\xFE"), false},
      {CASE("\x80"), false},                              /* stray continuation byte */
      {CASE("abc\xBF"), false},
      {CASE("\xC3"), false},                              /* truncated two-byte */
      {CASE("\xE2\x82"), false},                          /* truncated three-byte */
      {CASE("\xF0\x9F\x98"), false},                      /* truncated four-byte */
      {CASE("\xE2\x28\xA1"), false},                      /* bad continuation */
      {CASE("\xC3("), false},
      {CASE("0123456789abcdef\xE2\x82"), false},         /* truncated after the fast path */
  };
  size_t i;
  for (i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    if (zerqana_is_utf8(cases[i].bytes, cases[i].len) != cases[i].valid) {
      fprintf(stderr, "utf-8 case %u answered wrongly\n", (unsigned)i);
      ++zq_failures;
    }
  }
  /* A null pointer is the empty text, whatever the length. */
  CHECK(zerqana_is_utf8(NULL, 5));
  /* Only the given length is read. */
  CHECK(zerqana_is_utf8("ok\xFF", 2));
}

int main(void) {
  test_growable_buffer_starting_empty();
  test_fixed_buffer_terminates_and_drops_whole_pieces();
  test_fixed_buffer_without_room();
  test_misbehaving_caller_buffers();
  test_null_handles();
  test_alloc();
  test_utf8();
  return zq_check_exit();
}
