/*
 * A host that loads the library as a plugin: dlopen, a schema validation, dlclose, again.
 * The library stays loaded after dlclose, so that the schema set compiled by the first
 * load serves every later one instead of a new set (and a new Xerces-C start) each time.
 * The program does not link the library; its path is the first argument.
 */
#include <dlfcn.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "support/c_check.h"

typedef zerqana_BoolResult (*ValidateFn)(const char *, size_t);
typedef void (*DestroyFn)(zerqana_BindingError *);

static char *invoice;
static size_t invoice_len;
static void *library;

/* On a thread of its own, ended before dlclose: a thread still alive that has called in
 * keeps the library loaded by itself (its per-thread state). */
static void *validate_once(void *unused) {
  (void)unused;
  ValidateFn validate = (ValidateFn)dlsym(library, "zerqana_Xml_validate");
  DestroyFn destroy = (DestroyFn)dlsym(library, "zerqana_BindingError_destroy");
  CHECK(validate != NULL && destroy != NULL);
  if (validate != NULL && destroy != NULL) {
    zerqana_BoolResult r = validate(invoice, invoice_len);
    CHECK(r.is_ok && r.u.value);
    if (!r.is_ok) destroy(r.u.error);
  }
  return NULL;
}

int main(int argc, char **argv) {
  CHECK(argc == 2);
  if (argc != 2) return zq_check_exit();
  invoice = zq_read_fixture("samples/Standard/Invoice/Standard_Invoice.xml", &invoice_len);
  CHECK(invoice != NULL);
  if (invoice == NULL) return zq_check_exit();
  for (int cycle = 0; cycle < 3; ++cycle) {
    library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    CHECK(library != NULL);
    if (library == NULL) {
      fprintf(stderr, "%s\n", dlerror());
      return zq_check_exit();
    }
    pthread_t thread;
    CHECK(pthread_create(&thread, NULL, validate_once, NULL) == 0);
    CHECK(pthread_join(thread, NULL) == 0);
    CHECK(dlclose(library) == 0);
    CHECK(dlopen(argv[1], RTLD_NOW | RTLD_NOLOAD) != NULL);
  }
  free(invoice);
  return zq_check_exit();
}
