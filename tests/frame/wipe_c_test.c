/* The library's heap write buffer leaves no key text in the memory it frees: neither the
 * storage it gives up as it grows nor the storage destroy frees. The program watches every
 * block freed, and every block realloc moves (it frees the old one inside the C library),
 * for a part of the key's secret scalar as written in PEM. */
#define _GNU_SOURCE
#include <malloc.h>
#include <stdio.h>
#include <string.h>

#include "zerqana/common.h"
#include "zerqana/crypto.h"

#if defined(__SANITIZE_ADDRESS__)
int main(void) {
  puts("not run: the address sanitizer owns free");
  return 0;
}
#else
extern void __libc_free(void *);
extern void *__libc_realloc(void *, size_t);

static const char *g_watched;
static size_t g_watched_len;
static int g_found;

__attribute__((visibility("default"))) void free(void *p) {
  if (p != NULL && g_watched != NULL) {
    size_t n = malloc_usable_size(p);
    if (memmem(p, n, g_watched, g_watched_len) != NULL) g_found++;
  }
  __libc_free(p);
}

__attribute__((visibility("default"))) void *realloc(void *p, size_t n) {
  const int held = p != NULL && g_watched != NULL && memmem(p, malloc_usable_size(p), g_watched, g_watched_len) != NULL;
  void *moved = __libc_realloc(p, n);
  if (held && moved != NULL && moved != p) g_found++;
  return moved;
}

static int fail(const char *what) {
  fprintf(stderr, "FAIL: %s\n", what);
  return 1;
}

int main(void) {
  zerqana_SigningKeyResult made = zerqana_SigningKey_generate();
  if (!made.is_ok) return fail("generate");
  /* The key's text, first into the caller's own array. */
  static char text[1024];
  zerqana_WriteBuffer fixed = zerqana_write_buffer_fixed(text, sizeof text);
  if (!zerqana_SigningKey_to_pem(made.u.value, &fixed).is_ok) return fail("to_pem (fixed)");
  /* The PKCS#8 body's first line holds the secret scalar from its 49th character on. */
  const char *body = strchr(text, '\n');
  if (body == NULL || strlen(body) < 1 + 64) return fail("PEM layout");
  static char watched[17];
  memcpy(watched, body + 1 + 48, 16);
  g_watched_len = 16;
  g_watched = watched;

  for (int round = 0; round < 3; ++round) {
    /* A small buffer grows to take the key; then, holding it, it grows again: by a second
     * write, and far beyond where it stands (the storage cannot stay where it is). */
    zerqana_WriteBuffer *heap = zerqana_write_buffer_create(16);
    if (heap == NULL) return fail("create");
    if (!zerqana_SigningKey_to_pem(made.u.value, heap).is_ok) return fail("to_pem (heap)");
    if (zerqana_write_buffer_len(heap) != strlen(text) || memcmp(zerqana_write_buffer_bytes(heap), text, strlen(text)) != 0) {
      return fail("heap text differs");
    }
    if (round == 1 && !zerqana_SigningKey_to_pem(made.u.value, heap).is_ok) return fail("to_pem (again)");
    if (round == 2) {
      if (!heap->grow(heap, (size_t)1 << 24)) return fail("grow");
      if (memcmp(zerqana_write_buffer_bytes(heap), text, strlen(text)) != 0) return fail("text lost in growth");
    }
    zerqana_write_buffer_destroy(heap);
  }
  g_watched = NULL;
  zerqana_SigningKey_destroy(made.u.value);
  if (g_found != 0) {
    fprintf(stderr, "FAIL: %d freed blocks held the key's text\n", g_found);
    return 1;
  }
  puts("ok");
  return 0;
}
#endif
