/*
 * zerqana/common.h: the conventions shared by every function of the C interface.
 *
 * This header defines what every other header of zerqana builds on: the error object
 * (zerqana_BindingError), the result records, text and optional-text arguments, the
 * output buffer for text results (zerqana_WriteBuffer), the small owned-value classes
 * zerqana_Text, zerqana_Bytes and zerqana_BytesList, and the support functions that
 * belong to no area of their own.
 *
 * Conventions
 * -----------
 * Handles. Every class is an opaque object reached through a pointer. Functions are named
 * zerqana_<Class>_<method>. Every class has zerqana_<Class>_destroy, which frees the
 * object and everything it owns; destroy(NULL) does nothing. Every object a function
 * returns is new and owned by the caller, also when it copies part of another object.
 * Handles passed as arguments are borrowed for the duration of the call only. Passing
 * NULL where a handle is expected fails with ZERQANA_ERROR_INVALID_ARGUMENT "handle must
 * not be null".
 *
 * Results. A function that can fail returns a result record by value: the union `u`
 * holds the value (`u.value`) on success or a new zerqana_BindingError (`u.error`) on
 * failure, and `is_ok` tells which. A function without a value returns zerqana_Result,
 * whose `u.error` is NULL on success. The caller owns the error and releases it with
 * zerqana_BindingError_destroy. Functions that cannot fail return their value directly.
 *
 * Text arguments are (pointer, length) pairs of UTF-8 bytes; no terminating NUL is read and
 * a NULL pointer stands for the empty text whatever the length. They are checked in
 * parameter order before the function looks at its object: invalid UTF-8 fails with
 * ZERQANA_ERROR_INVALID_ARGUMENT "text must be valid UTF-8", an embedded NUL byte with
 * ZERQANA_ERROR_INVALID_ARGUMENT "text must not contain NUL". Optional text arguments are
 * zerqana_OptionalText records (see there). Byte-string arguments are (pointer, length)
 * pairs too, NULL being the empty byte string; they are not checked.
 *
 * Text results are written into a caller's zerqana_WriteBuffer, which the function flushes
 * exactly once before it returns, on success and on failure (a NULL buffer is refused with
 * ZERQANA_ERROR_INVALID_ARGUMENT "handle must not be null" and never touched). A result
 * holding a NUL byte fails with ZERQANA_ERROR_INVALID_ARGUMENT "text must not contain NUL"
 * and writes nothing; a result that does not fit into the buffer fails with
 * ZERQANA_ERROR_INTERNAL "output write failed".
 *
 * No exception or other failure ever leaves a function of the library except through its
 * result: an internal failure is reported as ZERQANA_ERROR_INTERNAL "internal operation
 * panicked". So is memory running out, but in one place where a library underneath ends the
 * process instead: GMP, in which the rule stages of six-stage validation compute (and which
 * writes in decimal a certificate serial or object identifier arc longer than 64 bytes).
 *
 * Thread safety. The library keeps no global state in this layer but the bound of
 * zerqana_set_max_kept_bytes_per_thread (an atomic value), and takes no locks.
 * Every function may be called from any thread, but one handle or zerqana_WriteBuffer
 * must not be used by two threads at the same time; distinct ones may be used in
 * parallel. A call holds off POSIX thread cancellation (pthread_cancel) while it runs: a
 * thread cancelled during a call gets the call's answer, and the cancellation acts at its
 * next cancellation point after the call.
 *
 * Stack. A call runs on the calling thread's stack (an API call's exchange on a worker
 * thread of its own). Everyday calls need less than 64 KiB of it; the deepest inputs the
 * limits allow need up to about 256 KiB: a document whose rule patterns (currencyID and
 * the like) nest groups and character-class subtractions to their bounds, options nested
 * to the JSON reader's depth limit. Give calling threads at least 512 KiB (glibc's default
 * is 8 MiB).
 *
 * Loading. Once loaded, the library stays loaded: dlclose does not unload it, as what it
 * keeps for the process (the schema set, Xerces-C and libcurl once started) cannot be
 * given back. Calls from a host's atexit handlers and pthread key destructors work, also
 * from handlers registered before the library's first call: nothing of the library is
 * destroyed at exit, and the library starts OpenSSL without OpenSSL's own exit handler.
 * When the host has started OpenSSL before the library (a host that starts Xerces-C or
 * libcurl itself starts OpenSSL too), that handler stands, and an API call from a handler
 * registered before it may find OpenSSL shut down.
 *
 * Processes that fork. A child forked while no other thread of the parent is inside a
 * library call may use the library, handles made before the fork included (an API client
 * opens connections of its own in the child and leaves the parent's alone). A child forked
 * while another thread is inside a call must exec before it calls the library: locks that
 * thread held stay held in the child (the first schema compile's, and OpenSSL's and
 * libcurl's while a first connection is made), and a call that needs one never returns.
 * The library's connections and the files it reads are closed on exec; a socket pair
 * libcurl keeps for its own signalling is not.
 *
 * Error codes: zerqana_BindingError_code answers one of the ten ZERQANA_ERROR_* codes
 * (below the limits), each with what it covers: 1 INVALID_ARGUMENT, 2 VALIDATION, 3 PARSE,
 * 4 XML, 5 CRYPTO, 6 IO, 7 HTTP, 8 UNAUTHORIZED, 9 INTERNAL, 10 AUTHORITY_REFUSED.
 */
#ifndef ZERQANA_COMMON_H
#define ZERQANA_COMMON_H

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

/* Marks a function of the library's interface (the library is built with hidden
 * visibility; only these functions are exported). */
#if defined(__GNUC__)
#define ZERQANA_EXPORT __attribute__((visibility("default")))
#else
#define ZERQANA_EXPORT
#endif

/*
 * Marks every function that returns a result record (and zerqana_write_buffer_create): a
 * result that is ignored leaks the zerqana_BindingError it may hold (and, on success, the
 * object it hands out), so the compiler warns. Expands to nothing where the compiler has no such attribute; define it
 * (empty) before including the header to silence the warning.
 */
#ifndef ZERQANA_WARN_UNUSED_RESULT
#if defined(__has_attribute)
#if __has_attribute(warn_unused_result)
#define ZERQANA_WARN_UNUSED_RESULT __attribute__((warn_unused_result))
#endif
#endif
#endif
#ifndef ZERQANA_WARN_UNUSED_RESULT
#define ZERQANA_WARN_UNUSED_RESULT
#endif

/* No function of the library throws; C++ callers see that in the declarations (C++98 and
 * C++03 spell it throw()). */
#if defined(__cplusplus) && (__cplusplus >= 201103L || (defined(_MSVC_LANG) && _MSVC_LANG >= 201103L))
#define ZERQANA_NOEXCEPT noexcept
#elif defined(__cplusplus)
#define ZERQANA_NOEXCEPT throw()
#else
#define ZERQANA_NOEXCEPT
#endif

/* ---------------------------------------------------------------------------------- */
/* Limits                                                                              */
/* ---------------------------------------------------------------------------------- */
/*
 * The bounds an input meets. Each keeps a hostile or broken input to bounded memory and
 * time; a real invoice stays far below every one of them.
 */

/* Bytes of an XML document read or written (text or file): a bounded copy in memory. */
#define ZERQANA_MAX_DOCUMENT_BYTES ((size_t)8388608)
/* Bytes read from an invoice file: one more tells a longer file (or endless device) without reading it all. */
#define ZERQANA_MAX_FILE_READ_BYTES (ZERQANA_MAX_DOCUMENT_BYTES + 1)
/* Elements of a document (the limit error names them "XML nodes"): bounds the work of one load. */
#define ZERQANA_MAX_XML_ELEMENTS ((size_t)100000)
/* Nesting depth of a document, the root element at depth 1: bounds the reader's stack. */
#define ZERQANA_MAX_XML_DEPTH ((size_t)128)
/* Nodes of the tree a document loads into ("XML DOM nodes"): bounds the memory of one tree. */
#define ZERQANA_MAX_XML_NODES ((size_t)400000)
/* Bytes of a certificate-request settings file: refused unread when larger. */
#define ZERQANA_MAX_CSR_CONFIG_FILE_BYTES ((size_t)8388608)
/* Bytes of one QR field (seller name, VAT number, ...): the QR code writes its length in one byte. */
#define ZERQANA_MAX_QR_FIELD_BYTES ((size_t)255)
/* Bytes of the options JSON of zerqana_Xml_validate_zatca: two short members need far less. */
#define ZERQANA_MAX_VALIDATION_OPTIONS_BYTES ((size_t)4096)
/*
 * Bytes of working buffers a thread keeps from one call to the next, unless the host sets
 * another bound (zerqana_set_max_kept_bytes_per_thread): the list of lines of its last
 * invoice, the written and canonical texts of an invoice, the trees documents load into with
 * the XML parser's input buffer, the rules' view of a document and the text of the last signed
 * document. A thread that builds, signs or validates invoice after invoice reuses them instead
 * of allocating them again and having the system fault their pages in on every call. They
 * grow with the largest document a thread has worked on: signing and validating an invoice of
 * 100 lines keeps about 1.6 MB, of 1,000 lines about 15 MB, of 5,000 lines (4 MB of XML) about
 * 63 MB. What a larger document makes them grow to is freed when its call returns, so a thread
 * never keeps more than the bound after a call. Apart from them, a thread that has validated
 * keeps its schema validator (zerqana/xml.h), and every thread a few small caches of some
 * hundred kilobytes. A thread frees all of it when it ends, whenever its first call came (from
 * a pthread key destructor or a C++ thread_local destructor too), or when it calls
 * zerqana_release_thread_memory. One case the C library leaves out: it runs key destructors
 * in PTHREAD_DESTRUCTOR_ITERATIONS rounds (4) and no more, so a key destructor that calls
 * the library in the last round (one that sets its key again to run as late as it can) must
 * end with zerqana_release_thread_memory.
 */
#define ZERQANA_MAX_KEPT_BYTES_PER_THREAD ((size_t)67108864)

#ifdef __cplusplus
extern "C" {
#endif

/*
 * Sets the bound on the working buffers every thread keeps between calls (see
 * ZERQANA_MAX_KEPT_BYTES_PER_THREAD, the bound until a host sets another) and answers the bound
 * before. It holds for every thread from its next call on; 0 keeps no working buffers between
 * calls (each call then allocates its buffers anew and frees them before it returns, which on
 * documents of thousands of lines costs more than the work itself). A thread that holds more
 * than a lowered bound frees everything it keeps at the end of its next call, as
 * zerqana_release_thread_memory does (a call that works: not the destroy functions, nor the
 * accessors that cannot fail, such as zerqana_BindingError_code). What threads keep apart from working buffers (the
 * validator and the small caches) is not bounded by it. Safe to call from any thread at any
 * time; answers, documents and reports do not depend on the bound. Cannot fail.
 */
ZERQANA_EXPORT size_t zerqana_set_max_kept_bytes_per_thread(size_t bytes) ZERQANA_NOEXCEPT;

/*
 * Frees what the calling thread keeps for its next calls: its working buffers, its schema
 * validator and its small caches. Its next calls work as a fresh thread's first calls do, and
 * cost what those cost: the first validation makes the thread's validator again (a small
 * invoice's validation takes about 0.2 ms longer), and the first calls on a large invoice
 * have the system fault their buffers in again. After a thread signed and validated an
 * invoice of 5,000 lines, the C library's count of memory in use (mallinfo2) comes back to
 * within 1 MB of where it stood before the thread's first call. Called from a write buffer's
 * grow function during a call, it frees when that call ends instead (from its flush function,
 * at once: the call is done with what it kept by then). Other threads keep what they keep.
 * Cannot fail.
 */
ZERQANA_EXPORT void zerqana_release_thread_memory(void) ZERQANA_NOEXCEPT;

#ifdef __cplusplus
}
#endif

/* ---------------------------------------------------------------------------------- */
/* Error codes                                                                         */
/* ---------------------------------------------------------------------------------- */
/*
 * The codes zerqana_BindingError_code answers. They are unsigned, as that answer is, so
 * that comparing the two draws no sign warning (in C++ templates such as a test framework's
 * equality checks too). The message tells the case apart within a code.
 */

/* Invalid argument or state: a NULL handle, text that is not UTF-8 or holds NUL, a number
 * outside its ZERQANA_* names, a used-up object, a field the builder or a reader refuses,
 * an invalid option, a document beyond what six-stage validation takes. */
#define ZERQANA_ERROR_INVALID_ARGUMENT 1u
/* Validation failed: the input was read and fails a check of the call (the builder's field
 * checks, certificate-request settings, the schema of zerqana_Xml_validate, a rule that
 * six-stage validation cannot evaluate). The findings of six-stage validation are part of
 * its report, never errors. */
#define ZERQANA_ERROR_VALIDATION 2u
/* Parse or decode failure: settings text, an answer of the authority that does not decode,
 * a schema set that cannot be loaded. */
#define ZERQANA_ERROR_PARSE 3u
/* XML failure: text that is not well-formed or exceeds the reader's limits, or a document
 * that cannot be written, hashed or signed as XML. */
#define ZERQANA_ERROR_XML 4u
/* Cryptographic, certificate-request or integrity failure. */
#define ZERQANA_ERROR_CRYPTO 5u
/* Input/output failure: a file that cannot be read. */
#define ZERQANA_ERROR_IO 6u
/* The HTTP exchange failed (also an answer beyond the API limits, or a header value that
 * cannot be sent). */
#define ZERQANA_ERROR_HTTP 7u
/* The authority answered unauthorized (HTTP 401). */
#define ZERQANA_ERROR_UNAUTHORIZED 8u
/* Internal failure ("internal operation panicked": a broken invariant or memory running
 * out); also a result that did not fit the caller's buffer ("output write failed", with
 * the buffer's grow_failed set) and an API request the client refuses before sending it
 * ("Client state error: ...", see zerqana/api.h): those two are the caller's to mend. */
#define ZERQANA_ERROR_INTERNAL 9u
/* The authority refused a submission (an error status) or did not confirm acceptance. */
#define ZERQANA_ERROR_AUTHORITY_REFUSED 10u

#ifdef __cplusplus
extern "C" {
#endif

/* ---------------------------------------------------------------------------------- */
/* Errors and results                                                                  */
/* ---------------------------------------------------------------------------------- */

/*
 * zerqana_BindingError: the only error object a caller ever sees. It carries a code
 * (a ZERQANA_ERROR_* value), a human-readable message and a details text: a compact JSON
 * object with a "type" key ({"type":"binding_error"} for errors of the C layer itself).
 * Owned by the caller; release it with zerqana_BindingError_destroy.
 */
typedef struct zerqana_BindingError zerqana_BindingError;

/*
 * zerqana_Result: the result of a function without a value. `u.error` is NULL and
 * `is_ok` is true on success; on failure `u.error` is a new error owned by the caller.
 */
typedef struct zerqana_Result {
  union {
    zerqana_BindingError *error;
  } u;
  bool is_ok;
} zerqana_Result;

/*
 * ZERQANA_DEFINE_RESULT(NAME, TYPE) defines the result record NAME of a function whose
 * value is TYPE: `u.value` on success, `u.error` on failure, `is_ok` telling which.
 */
#define ZERQANA_DEFINE_RESULT(NAME, TYPE) \
  typedef struct NAME {                   \
    union {                               \
      TYPE value;                         \
      zerqana_BindingError *error;        \
    } u;                                  \
    bool is_ok;                           \
  } NAME

/* ---------------------------------------------------------------------------------- */
/* Text in and out                                                                     */
/* ---------------------------------------------------------------------------------- */

/*
 * zerqana_OptionalText: an optional text argument, passed by value.
 *   present false            the text is absent (ptr and len are ignored);
 *   present true, ptr NULL   the empty text;
 *   otherwise                the UTF-8 text of len bytes at ptr (checked like any text).
 */
typedef struct zerqana_OptionalText {
  const char *ptr;
  size_t len;
  bool present;
} zerqana_OptionalText;

/*
 * zerqana_WriteBuffer: where a function writes its text result. Any caller may fill one
 * in (zerqana_write_buffer_create and zerqana_write_buffer_fixed make the usual two).
 *
 * A function appends its result at buf[len] and raises len. Text that does not fit into
 * cap - len bytes makes it call grow(buffer, len + needed); grow must then make buf hold at
 * least that many bytes and update buf and cap, or answer false. When grow answers false,
 * answers true without making room, or len exceeds cap, the piece is dropped, grow_failed
 * is set, every later piece is dropped too, and the function fails with
 * ZERQANA_ERROR_INTERNAL "output write failed". The library never writes past buf + cap.
 * Once grow_failed is set the text in the buffer is incomplete and must not be used; to
 * reuse a buffer, set len to 0 and grow_failed to false. After writing, the function calls
 * flush(buffer) exactly once. flush and grow may be NULL (nothing to flush; no growing).
 */
typedef struct zerqana_WriteBuffer zerqana_WriteBuffer;
struct zerqana_WriteBuffer {
  /* Free for the owner of the buffer; the library's own buffers set it to NULL and
   * the library never reads it. */
  void *context;
  /* Start of the storage. */
  char *buf;
  /* Bytes written so far. */
  size_t len;
  /* Bytes that buf can hold before growing. */
  size_t cap;
  /* Set once a piece did not fit; the text in the buffer is then incomplete. */
  bool grow_failed;
  /* Called once when a function has finished writing. */
  void (*flush)(zerqana_WriteBuffer *buffer);
  /* Asked to make room for at least new_len bytes in total; false when it cannot. */
  bool (*grow)(zerqana_WriteBuffer *buffer, size_t new_len);
};

/*
 * Creates a growable buffer on the heap with room for `capacity` bytes: context NULL,
 * len 0, grow_failed false, a flush that does nothing and a grow that enlarges the
 * storage (at least doubling it). The text is not NUL-terminated; read it with
 * zerqana_write_buffer_bytes and zerqana_write_buffer_len. The storage a growth leaves,
 * and the storage zerqana_write_buffer_destroy frees, is overwritten with zeros first, so
 * a key's text written there is not left in freed memory.
 * Returns NULL when the memory cannot be had. Release with zerqana_write_buffer_destroy.
 */
ZERQANA_EXPORT ZERQANA_WARN_UNUSED_RESULT zerqana_WriteBuffer *zerqana_write_buffer_create(size_t capacity) ZERQANA_NOEXCEPT;

/* The text written so far, or NULL once grow_failed is set or when buffer is NULL. */
ZERQANA_EXPORT const char *zerqana_write_buffer_bytes(const zerqana_WriteBuffer *buffer) ZERQANA_NOEXCEPT;

/* The length of the text written so far, or 0 once grow_failed is set or when buffer
 * is NULL. */
ZERQANA_EXPORT size_t zerqana_write_buffer_len(const zerqana_WriteBuffer *buffer) ZERQANA_NOEXCEPT;

/* Frees a buffer made by zerqana_write_buffer_create and its storage; NULL does nothing.
 * Only for buffers from zerqana_write_buffer_create. */
ZERQANA_EXPORT void zerqana_write_buffer_destroy(zerqana_WriteBuffer *buffer) ZERQANA_NOEXCEPT;

/*
 * Returns by value a buffer over the caller's array of `size` bytes: context NULL,
 * len 0, cap size - 1 (one byte is kept for the terminator), grow_failed false, a grow
 * that always refuses and a flush that stores a NUL byte at buf[len], so that after a
 * call the array holds a C string. With size 0 or a NULL array the buffer has buf NULL
 * and cap 0: nothing is ever written and flush stores nothing. The array must outlive
 * every use of the buffer; nothing needs to be released.
 */
ZERQANA_EXPORT zerqana_WriteBuffer zerqana_write_buffer_fixed(char *array, size_t size) ZERQANA_NOEXCEPT;

/* True when the `len` bytes at `ptr` are valid UTF-8 (RFC 3629: no overlong forms, no
 * surrogates, nothing above U+10FFFF, no truncated sequence). NULL is the empty text,
 * which is valid. NUL bytes are valid UTF-8 (text arguments refuse them separately). */
ZERQANA_EXPORT bool zerqana_is_utf8(const char *ptr, size_t len) ZERQANA_NOEXCEPT;

/* ---------------------------------------------------------------------------------- */
/* Memory                                                                              */
/* ---------------------------------------------------------------------------------- */

/*
 * Allocates `size` bytes aligned to `alignment` for the caller; release with
 * zerqana_free. Returns NULL when size is 0, alignment is not a power of two, size
 * rounded up to the alignment does not stay below PTRDIFF_MAX, or memory runs out.
 */
ZERQANA_EXPORT void *zerqana_alloc(size_t size, size_t alignment) ZERQANA_NOEXCEPT;

/* Releases memory from zerqana_alloc; size and alignment must be those given to it.
 * NULL does nothing. */
ZERQANA_EXPORT void zerqana_free(void *ptr, size_t size, size_t alignment) ZERQANA_NOEXCEPT;

/* Releases a byte string handed out by the library as a (pointer, length) pair; does
 * nothing when ptr is NULL or len is 0. */
ZERQANA_EXPORT void zerqana_owned_bytes_destroy(uint8_t *ptr, size_t len) ZERQANA_NOEXCEPT;

/* ---------------------------------------------------------------------------------- */
/* zerqana_BindingError                                                                */
/* ---------------------------------------------------------------------------------- */

/* The error code, a ZERQANA_ERROR_* value (0 when error is NULL). */
ZERQANA_EXPORT uint32_t zerqana_BindingError_code(const zerqana_BindingError *error) ZERQANA_NOEXCEPT;

/*
 * Writes the message into buffer, every NUL byte in it replaced by the two characters
 * backslash and '0', then flushes the buffer. Cannot fail: a message that did not fit
 * shows only as the buffer's grow_failed flag. A NULL error writes nothing (the buffer
 * is still flushed); a NULL buffer is not touched.
 */
ZERQANA_EXPORT void zerqana_BindingError_message(const zerqana_BindingError *error,
                                                 zerqana_WriteBuffer *buffer) ZERQANA_NOEXCEPT;

/* Writes the details JSON text unchanged into buffer, then flushes it. Cannot fail, as
 * zerqana_BindingError_message. */
ZERQANA_EXPORT void zerqana_BindingError_details_json(const zerqana_BindingError *error,
                                                      zerqana_WriteBuffer *buffer) ZERQANA_NOEXCEPT;

/* Frees the error; NULL does nothing. */
ZERQANA_EXPORT void zerqana_BindingError_destroy(zerqana_BindingError *error) ZERQANA_NOEXCEPT;

/* ---------------------------------------------------------------------------------- */
/* zerqana_Text, zerqana_Bytes, zerqana_BytesList                                      */
/* ---------------------------------------------------------------------------------- */

/* zerqana_Text: one owned UTF-8 text handed out by the library. */
typedef struct zerqana_Text zerqana_Text;

/*
 * Writes the text into buffer and flushes it. Errors: ZERQANA_ERROR_INVALID_ARGUMENT
 * "handle must not be null"; ZERQANA_ERROR_INVALID_ARGUMENT "text must not contain NUL"
 * when the text holds a NUL byte (nothing is written); ZERQANA_ERROR_INTERNAL "output write
 * failed" when it does not fit. The buffer is flushed in every case (unless it is NULL).
 */
ZERQANA_EXPORT ZERQANA_WARN_UNUSED_RESULT zerqana_Result zerqana_Text_value(const zerqana_Text *text,
                                                 zerqana_WriteBuffer *buffer) ZERQANA_NOEXCEPT;

/* Frees the text; NULL does nothing. */
ZERQANA_EXPORT void zerqana_Text_destroy(zerqana_Text *text) ZERQANA_NOEXCEPT;

/* zerqana_Bytes: one owned byte string handed out by the library. */
typedef struct zerqana_Bytes zerqana_Bytes;

/* A borrowed view of bytes: valid as long as the object that owns them. */
typedef struct zerqana_ByteSlice {
  const uint8_t *ptr;
  size_t len;
} zerqana_ByteSlice;

/* The bytes of the object, valid until it is destroyed ({NULL, 0} for NULL). */
ZERQANA_EXPORT zerqana_ByteSlice zerqana_Bytes_as_slice(const zerqana_Bytes *bytes) ZERQANA_NOEXCEPT;

/* Overwrites and frees the byte string (a key's DER among them); NULL does nothing. */
ZERQANA_EXPORT void zerqana_Bytes_destroy(zerqana_Bytes *bytes) ZERQANA_NOEXCEPT;

/* zerqana_BytesResult: a new zerqana_Bytes, or an error. */
ZERQANA_DEFINE_RESULT(zerqana_BytesResult, zerqana_Bytes *);

/* zerqana_TextResult: a new zerqana_Text, NULL for an absent optional text, or an error. */
#ifndef ZERQANA_TEXT_RESULT_DEFINED
#define ZERQANA_TEXT_RESULT_DEFINED
ZERQANA_DEFINE_RESULT(zerqana_TextResult, zerqana_Text *);
#endif

/* zerqana_BytesList: an ordered list of owned byte strings. */
typedef struct zerqana_BytesList zerqana_BytesList;
ZERQANA_DEFINE_RESULT(zerqana_BytesListResult, zerqana_BytesList *);

/* The number of elements (0 for NULL). */
ZERQANA_EXPORT size_t zerqana_BytesList_len(const zerqana_BytesList *list) ZERQANA_NOEXCEPT;

/* True when the list has no element (also for NULL). */
ZERQANA_EXPORT bool zerqana_BytesList_is_empty(const zerqana_BytesList *list) ZERQANA_NOEXCEPT;

/*
 * A new zerqana_Bytes holding a copy of element `index`, owned by the caller. Errors:
 * ZERQANA_ERROR_INVALID_ARGUMENT "handle must not be null"; ZERQANA_ERROR_INVALID_ARGUMENT
 * "byte list index out of bounds" when index is not below zerqana_BytesList_len.
 */
ZERQANA_EXPORT ZERQANA_WARN_UNUSED_RESULT zerqana_BytesResult zerqana_BytesList_get(const zerqana_BytesList *list,
                                                         size_t index) ZERQANA_NOEXCEPT;

/* Frees every element and the list; NULL does nothing. */
ZERQANA_EXPORT void zerqana_BytesList_destroy(zerqana_BytesList *list) ZERQANA_NOEXCEPT;

#ifdef __cplusplus
}
#endif

#endif /* ZERQANA_COMMON_H */
