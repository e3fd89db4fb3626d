/*
 * Calls made while a thread or the process ends: a host that flushes its last invoices from
 * a pthread key destructor or an atexit handler calls after the thread's C++ objects are
 * destroyed. Six-stage validation, the invoice hash, the schema check and signing must then
 * give the same answers as before, whether the handler was registered after the library's
 * first calls or before them (then it runs after the library's own statics and OpenSSL
 * have been shut down). Uses the public headers only.
 */
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/c_check.h"
#include "zerqana.h"
#include "zerqana/signing.h"
#include "zerqana/xml.h"

static char *document;
static size_t document_len;
static zerqana_Signer *signer;

/* The answers of one round, as texts (a failure is its message). */
struct Answers {
  char *report;
  char *hash;
  char *signed_xml;
  int schema_valid;
};

static char *taken(zerqana_Result r, zerqana_WriteBuffer *buffer) {
  size_t len = zerqana_write_buffer_len(buffer);
  const char *bytes = zerqana_write_buffer_bytes(buffer);
  if (!r.is_ok) {
    zerqana_BindingError_destroy(r.u.error);
    bytes = "(failed)";
    len = strlen(bytes);
  }
  char *out = malloc(len + 1);
  memcpy(out, bytes, len);
  out[len] = '\0';
  zerqana_write_buffer_destroy(buffer);
  return out;
}

static struct Answers round_of_calls(void) {
  struct Answers a;
  const char *options = "{\"evaluated_at\":\"2025-01-01T03:00:00+03:00\"}";
  const zerqana_OptionalText given = {options, strlen(options), true};
  zerqana_WriteBuffer *report = zerqana_write_buffer_create(4096);
  a.report = taken(zerqana_Xml_validate_zatca(NULL, document, document_len, given, report), report);
  zerqana_WriteBuffer *hash = zerqana_write_buffer_create(64);
  a.hash = taken(zerqana_Xml_hash(document, document_len, hash), hash);
  zerqana_WriteBuffer *out = zerqana_write_buffer_create(16384);
  a.signed_xml = taken(zerqana_Signer_sign_xml(signer, document, document_len, out), out);
  zerqana_BoolResult valid = zerqana_Xml_validate(document, document_len);
  a.schema_valid = valid.is_ok ? valid.u.value : -1;
  if (!valid.is_ok) zerqana_BindingError_destroy(valid.u.error);
  return a;
}

static void free_answers(struct Answers *a) {
  free(a->report);
  free(a->hash);
  free(a->signed_xml);
}

/* Whether `late` gives what `early` gave (the signing time of the sample is kept, so the
 * signed texts are equal too). */
static int same(const char *when, const struct Answers *early, const struct Answers *late) {
  const int ok = strcmp(early->report, late->report) == 0 && strcmp(early->hash, late->hash) == 0 &&
                 strcmp(early->signed_xml, late->signed_xml) == 0 && early->schema_valid == late->schema_valid &&
                 strstr(early->report, "\"has_errors\":false") != NULL && early->schema_valid == 1;
  if (!ok) fprintf(stderr, "%s: the answers differ from the first round's\n", when);
  return ok;
}

static struct Answers worker_first;
static pthread_key_t key;
static int key_destructor_ok = 0;

static void at_thread_end(void *unused) {
  (void)unused;
  struct Answers late = round_of_calls();
  key_destructor_ok = same("pthread key destructor", &worker_first, &late);
  free_answers(&late);
}

static void *worker(void *unused) {
  (void)unused;
  pthread_setspecific(key, &key);
  worker_first = round_of_calls();
  return NULL;
}

static struct Answers main_first;

/* Registered after the first calls: runs before the library's statics are destroyed. */
static void at_process_end(void) {
  struct Answers late = round_of_calls();
  const int ok = same("atexit handler", &main_first, &late);
  free_answers(&late);
  if (!ok) _exit(1);
}

/* Registered before the first calls: runs last, after the library's statics made during
 * main and OpenSSL's own exit handler. */
static void at_process_end_registered_first(void) {
  struct Answers late = round_of_calls();
  const int ok = same("atexit handler registered before the first call", &main_first, &late);
  free_answers(&late);
  free_answers(&main_first);
  zerqana_Signer_destroy(signer);
  free(document);
  if (!ok) _exit(1);
}

static zerqana_Signer *make_signer(void) {
  size_t cert_len = 0, key_len = 0;
  char *cert = zq_read_fixture("certs/cert.pem", &cert_len);
  char *private_key = zq_read_fixture("certs/key.pem", &key_len);
  if (cert == NULL || private_key == NULL) return NULL;
  zerqana_SignerResult made = zerqana_Signer_from_pem(cert, cert_len, private_key, key_len);
  free(cert);
  free(private_key);
  if (!made.is_ok) {
    zerqana_BindingError_destroy(made.u.error);
    return NULL;
  }
  return made.u.value;
}

/* A process whose first signing key is made in an exit handler registered before its first
 * call, after a hash in main has started OpenSSL (and so registered OpenSSL's clean-up). */
static void first_signer_at_exit(void) {
  zerqana_Signer *late = make_signer();
  if (late == NULL) _exit(1);
  zerqana_WriteBuffer *out = zerqana_write_buffer_create(16384);
  char *signed_xml = taken(zerqana_Signer_sign_xml(late, document, document_len, out), out);
  const int ok = strstr(signed_xml, "<ds:SignatureValue>") != NULL;
  free(signed_xml);
  zerqana_Signer_destroy(late);
  _exit(ok ? 0 : 1);
}

int main(void) {
  document = zq_read_fixture("samples/Simplified/Invoice/Simplified_Invoice.xml", &document_len);
  CHECK(document != NULL);
  if (document == NULL) return zq_check_exit();

  const pid_t child = fork();
  CHECK(child >= 0);
  if (child == 0) {
    atexit(first_signer_at_exit);
    zerqana_WriteBuffer *hash = zerqana_write_buffer_create(64);
    free(taken(zerqana_Xml_hash(document, document_len, hash), hash));
    exit(0);
  }
  int status = 0;
  CHECK(waitpid(child, &status, 0) == child);
  CHECK(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  CHECK(atexit(at_process_end_registered_first) == 0);
  signer = make_signer();
  CHECK(signer != NULL);
  if (signer == NULL) return zq_check_exit();

  /* A thread calls, then calls again from its key destructor after its C++ objects are gone. */
  CHECK(pthread_key_create(&key, at_thread_end) == 0);
  pthread_t thread;
  CHECK(pthread_create(&thread, NULL, worker, NULL) == 0);
  CHECK(pthread_join(thread, NULL) == 0);
  CHECK(key_destructor_ok);
  free_answers(&worker_first);

  /* The main thread calls, then calls again from an atexit handler, which fails the test by
   * its exit status. */
  main_first = round_of_calls();
  CHECK(atexit(at_process_end) == 0);
  return zq_check_exit();
}
