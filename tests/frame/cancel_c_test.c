/*
 * A host that cancels a thread (pthread_cancel) while the thread is inside a call: the call
 * runs to its end and answers, and the cancellation acts at the thread's next cancellation
 * point after it. Reading the CSR settings from a FIFO blocks in the library until the main
 * thread writes; the cancellation is requested before that, so it is pending all through
 * the call (it used to unwind through the call's catch-all and end the process). The
 * error writers, which run outside a call's frame, hold it off too while they run the
 * caller's flush. Uses the public headers only.
 */
#include <fcntl.h>
#include <pthread.h>
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/c_check.h"
#include "zerqana.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
/* AddressSanitizer does not clear the stack marks of frames a cancellation unwinds, and
 * then trips over them as the thread ends; it is told first, as for a noreturn call. */
#define BEFORE_CANCELLATION_POINT() __asan_handle_no_return()
#else
#define BEFORE_CANCELLATION_POINT() ((void)0)
#endif

static char fifo_path[64];
static atomic_int entered;
static atomic_int answered;
static atomic_int answer_ok;

static void *read_settings(void *unused) {
  (void)unused;
  atomic_store(&entered, 1);
  zerqana_CsrPropertiesResult r = zerqana_CsrProperties_parse_csr_config_file(fifo_path, strlen(fifo_path));
  atomic_store(&answer_ok, r.is_ok);
  if (r.is_ok) {
    zerqana_CsrProperties_destroy(r.u.value);
  } else {
    zerqana_BindingError_destroy(r.u.error);
  }
  atomic_store(&answered, 1);
  BEFORE_CANCELLATION_POINT();
  pthread_testcancel();
  return NULL;
}

/* The error writers run outside the frame of a call: a flush of the caller's that reaches a
 * cancellation point once the cancellation is pending. */
static atomic_int in_flush;
static atomic_int cancel_sent;
static atomic_int message_written;

static void flush_at_cancellation_point(zerqana_WriteBuffer *buffer) {
  (void)buffer;
  atomic_store(&in_flush, 1);
  while (!atomic_load(&cancel_sent)) {
  }
  usleep(1000);
}

static void *write_error_message(void *unused) {
  (void)unused;
  static char storage[256];
  zerqana_ConfigResult r = zerqana_Config_new(ZERQANA_ENVIRONMENT_CORE + 1);
  if (r.is_ok) {
    zerqana_Config_destroy(r.u.value);
    return NULL;
  }
  zerqana_WriteBuffer buffer = {0};
  buffer.buf = storage;
  buffer.cap = sizeof storage - 1;
  buffer.flush = flush_at_cancellation_point;
  zerqana_BindingError_message(r.u.error, &buffer);
  zerqana_BindingError_destroy(r.u.error);
  atomic_store(&message_written, buffer.len == strlen("invalid environment") &&
                                     memcmp(storage, "invalid environment", buffer.len) == 0);
  BEFORE_CANCELLATION_POINT();
  pthread_testcancel();
  return NULL;
}

static void cancel_inside_error_writer(void) {
  pthread_t thread;
  CHECK(pthread_create(&thread, NULL, write_error_message, NULL) == 0);
  while (!atomic_load(&in_flush)) usleep(100);
  CHECK(pthread_cancel(thread) == 0);
  atomic_store(&cancel_sent, 1);
  void *ended = NULL;
  CHECK(pthread_join(thread, &ended) == 0);
  CHECK(ended == PTHREAD_CANCELED);
  CHECK(atomic_load(&message_written) == 1);
}

int main(void) {
  size_t settings_len = 0;
  char *settings = zq_read_fixture("csr/csr-config-example-EN.properties", &settings_len);
  snprintf(fifo_path, sizeof fifo_path, "/tmp/zerqana-cancel-%ld", (long)getpid());
  unlink(fifo_path);
  CHECK(mkfifo(fifo_path, 0600) == 0);

  pthread_t thread;
  CHECK(pthread_create(&thread, NULL, read_settings, NULL) == 0);
  while (!atomic_load(&entered)) usleep(1000);
  CHECK(pthread_cancel(thread) == 0);

  /* Opening for writing waits for the call's own open. */
  int fd = open(fifo_path, O_WRONLY);
  CHECK(fd >= 0);
  CHECK(write(fd, settings, settings_len) == (ssize_t)settings_len);
  close(fd);

  void *ended = NULL;
  CHECK(pthread_join(thread, &ended) == 0);
  CHECK(ended == PTHREAD_CANCELED);
  CHECK(atomic_load(&answered) == 1);
  CHECK(atomic_load(&answer_ok) == 1);

  unlink(fifo_path);
  free(settings);

  cancel_inside_error_writer();
  return zq_check_exit();
}
