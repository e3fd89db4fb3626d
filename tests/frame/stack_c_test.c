/*
 * Calls on threads with small stacks, as thread pools and language runtimes make them:
 * everyday calls fit in 128 KiB, and the deepest inputs the limits allow (a supplier's
 * document whose currency pattern nests groups and class subtractions to their bounds,
 * option texts nested to the reader's depth limit) in 512 KiB, as common.h says. A stack
 * overflow ends the program. Uses the public headers only.
 */
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "support/c_check.h"
#include "zerqana.h"
#include "zerqana/crypto.h"
#include "zerqana/signing.h"
#include "zerqana/xml.h"

#if defined(__SANITIZE_ADDRESS__)
#define STACK_SCALE 4 /* the address sanitizer's frames are several times larger */
#else
#define STACK_SCALE 1
#endif

static char *sample;
static size_t sample_len;
static char *deep_pattern;
static size_t deep_pattern_len;
static zerqana_Signer *signer;

static void validate(const char *xml, size_t len, const char *options) {
  zerqana_WriteBuffer *report = zerqana_write_buffer_create(4096);
  const zerqana_OptionalText given = {options, strlen(options), true};
  zerqana_Result r = zerqana_Xml_validate_zatca(NULL, xml, len, given, report);
  CHECK(r.is_ok);
  if (!r.is_ok) zerqana_BindingError_destroy(r.u.error);
  zerqana_write_buffer_destroy(report);
}

static void *everyday(void *unused) {
  (void)unused;
  validate(sample, sample_len, "{\"evaluated_at\":\"2025-01-01T00:00:00Z\"}");
  zerqana_WriteBuffer *out = zerqana_write_buffer_create(16384);
  zerqana_Result s = zerqana_Signer_sign_xml(signer, sample, sample_len, out);
  CHECK(s.is_ok);
  if (!s.is_ok) zerqana_BindingError_destroy(s.u.error);
  zerqana_write_buffer_destroy(out);
  char path[4096];
  snprintf(path, sizeof path, "%s/csr/csr-config-example-EN.properties", ZQ_FIXTURES_DIR);
  zerqana_CsrPropertiesResult csr = zerqana_CsrProperties_parse_csr_config_file(path, strlen(path));
  CHECK(csr.is_ok);
  if (csr.is_ok) zerqana_CsrProperties_destroy(csr.u.value);
  else zerqana_BindingError_destroy(csr.u.error);
  return NULL;
}

static void *deepest(void *unused) {
  (void)unused;
  validate(deep_pattern, deep_pattern_len, "{\"evaluated_at\":\"2025-01-01T00:00:00Z\"}");
  /* Options nested to the depth limit: refused, as an invalid option, not by a crash. */
  char options[512];
  const char *shapes[] = {"[", "{\"a\":"};
  for (int s = 0; s < 2; ++s) {
    size_t n = 0;
    for (int i = 0; i < 127 && n + 8 < sizeof options; ++i) n += (size_t)sprintf(options + n, "%s", shapes[s]);
    options[n] = '\0';
    zerqana_WriteBuffer *report = zerqana_write_buffer_create(256);
    const zerqana_OptionalText given = {options, n, true};
    zerqana_Result r = zerqana_Xml_validate_zatca(NULL, sample, sample_len, given, report);
    CHECK(!r.is_ok && zerqana_BindingError_code(r.u.error) == ZERQANA_ERROR_INVALID_ARGUMENT);
    if (!r.is_ok) zerqana_BindingError_destroy(r.u.error);
    zerqana_write_buffer_destroy(report);
  }
  return NULL;
}

static void run_on_stack(void *(*work)(void *), size_t kib) {
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  CHECK(pthread_attr_setstacksize(&attributes, kib * 1024 * STACK_SCALE) == 0);
  pthread_t thread;
  CHECK(pthread_create(&thread, &attributes, work, NULL) == 0);
  CHECK(pthread_join(thread, NULL) == 0);
  pthread_attr_destroy(&attributes);
}

int main(void) {
  sample = zq_read_fixture("samples/Simplified/Invoice/Simplified_Invoice.xml", &sample_len);
  size_t cert_len = 0, key_len = 0;
  char *cert = zq_read_fixture("certs/cert.pem", &cert_len);
  char *key = zq_read_fixture("certs/key.pem", &key_len);
  CHECK(sample != NULL && cert != NULL && key != NULL);
  if (sample == NULL || cert == NULL || key == NULL) return zq_check_exit();
  zerqana_SignerResult made = zerqana_Signer_from_pem(cert, cert_len, key, key_len);
  free(cert);
  free(key);
  CHECK(made.is_ok);
  if (!made.is_ok) return zq_check_exit();
  signer = made.u.value;

  /* The sample with its first currencyID replaced by 100 groups around a class with 100
   * nested subtractions, [A-Z-[B-[B...]]]. */
  const char *at = strstr(sample, "currencyID=\"SAR\"");
  CHECK(at != NULL);
  if (at == NULL) return zq_check_exit();
  char pattern[2048];
  size_t k = 0;
  for (int i = 0; i < 100; ++i) pattern[k++] = '(';
  k += (size_t)sprintf(pattern + k, "[A-Z");
  for (int i = 0; i < 100; ++i) k += (size_t)sprintf(pattern + k, "-[B");
  for (int i = 0; i < 101; ++i) pattern[k++] = ']';
  for (int i = 0; i < 100; ++i) pattern[k++] = ')';
  pattern[k] = '\0';
  const size_t before = (size_t)(at - sample);
  const char *after = at + strlen("currencyID=\"SAR\"");
  deep_pattern = malloc(sample_len + k + 32);
  deep_pattern_len = (size_t)sprintf(deep_pattern, "%.*scurrencyID=\"%s\"%s", (int)before, sample, pattern, after);

  /* The process's first calls, the schema compile among them, on the small stack. */
  run_on_stack(everyday, 128);
  run_on_stack(deepest, 512);

  free(deep_pattern);
  free(sample);
  zerqana_Signer_destroy(signer);
  return zq_check_exit();
}
