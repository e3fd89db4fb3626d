/*
 * Example section: signing. Loads the example's test-only certificate and key, signs an
 * invoice the invoice section built, prints its QR text, saves the signed document and the
 * QR text, then checks the signed document: the hash recomputed from the invoice, and the
 * hash and signature it carries when it is read back.
 */
#include <stdio.h>
#include <stdlib.h>

#include "example.h"

/* The whole file as a malloc'd text (not NUL-terminated); NULL when it cannot be read. */
static char *read_text(const char *path, size_t *len) {
  FILE *f = fopen(path, "rb");
  if (f == NULL) return NULL;
  char *text = NULL;
  size_t used = 0, cap = 0;
  for (;;) {
    if (used == cap) {
      cap = cap ? cap * 2 : 4096;
      char *grown = realloc(text, cap);
      if (grown == NULL) break;
      text = grown;
    }
    size_t got = fread(text + used, 1, cap - used, f);
    used += got;
    if (got == 0) break;
  }
  fclose(f);
  *len = used;
  return text;
}

zerqana_Signer *example_signer(const char *dir) {
  char cert_path[4096], key_path[4096];
  snprintf(cert_path, sizeof cert_path, "%s/test-signing-cert.pem", dir);
  snprintf(key_path, sizeof key_path, "%s/test-signing-key.pem", dir);
  printf("== signing: with the example's own test pair, %s and %s\n", cert_path, key_path);
  printf("  a throw-away self-signed certificate and its key, for trying the library out only: a device\n"
         "  signs with the key it made at onboarding and the certificate the authority issued for it\n");
  size_t cert_len = 0, key_len = 0;
  char *cert = read_text(cert_path, &cert_len);
  char *key = read_text(key_path, &key_len);
  zerqana_Signer *signer = NULL;
  if (cert == NULL || key == NULL) {
    printf("signing: cannot read %s or %s\n", cert_path, key_path);
  } else {
    zerqana_SignerResult r = zerqana_Signer_from_pem(cert, cert_len, key, key_len);
    if (r.is_ok) {
      signer = r.u.value;
    } else {
      example_print_error("Signer_from_pem", r.u.error);
    }
  }
  free(cert);
  free(key);
  return signer;
}

/* Writes one text of the signed invoice into out; prints the error when there is one. */
static int text_of(const char *what, zerqana_Result (*get)(const zerqana_SignedInvoice *, zerqana_WriteBuffer *),
                   const zerqana_SignedInvoice *invoice, zerqana_WriteBuffer *out) {
  zerqana_Result r = get(invoice, out);
  if (!r.is_ok) example_print_error(what, r.u.error);
  return r.is_ok;
}

/* Whether the text in a buffer is `text`. */
static int holds(const zerqana_WriteBuffer *buffer, const char *text) {
  const size_t n = strlen(text);
  return zerqana_write_buffer_bytes(buffer) != NULL && zerqana_write_buffer_len(buffer) == n &&
         memcmp(zerqana_write_buffer_bytes(buffer), text, n) == 0;
}

/* Reads the signed document back: it must carry the invoice hash and signature made. */
static int read_back(const zerqana_WriteBuffer *xml, const char *hash, const char *signature) {
  zerqana_SignedInvoiceResult read = zerqana_SignedInvoice_from_xml(zerqana_write_buffer_bytes(xml), zerqana_write_buffer_len(xml));
  if (!read.is_ok) {
    example_print_error("SignedInvoice_from_xml", read.u.error);
    return 0;
  }
  zerqana_WriteBuffer *out = zerqana_write_buffer_create(128);
  int ok = text_of("SignedInvoice_invoice_hash", zerqana_SignedInvoice_invoice_hash, read.u.value, out) &&
           holds(out, hash);
  out->len = 0;
  ok = ok && text_of("SignedInvoice_signature", zerqana_SignedInvoice_signature, read.u.value, out) &&
       holds(out, signature);
  zerqana_write_buffer_destroy(out);
  zerqana_SignedInvoice_destroy(read.u.value);
  printf("signed document (%zu bytes) read back: %s\n", zerqana_write_buffer_len(xml),
         ok ? "it carries the invoice hash and signature that were made" : "MISMATCH");
  return ok;
}

/* Copies the text in a buffer into `to` (size bytes) as a C string and empties the buffer. */
static int take_text(zerqana_WriteBuffer *buffer, char *to, size_t size) {
  const size_t n = zerqana_write_buffer_len(buffer);
  const int fits = zerqana_write_buffer_bytes(buffer) != NULL && n < size;
  if (fits) {
    memcpy(to, zerqana_write_buffer_bytes(buffer), n);
    to[n] = '\0';
  }
  buffer->len = 0;
  return fits;
}

int example_sign(const zerqana_Signer *signer, zerqana_FinalizedInvoice *invoice,
                 const struct example_document *document, zerqana_WriteBuffer *signed_xml, char *hash) {
  printf("== signing: %s %s\n", document->title, document->id);
  /* Signing uses the finalized invoice up, whatever the outcome. */
  zerqana_SignedInvoiceResult signed_result = zerqana_Signer_sign(signer, invoice);
  if (!signed_result.is_ok) {
    example_print_error("Signer_sign", signed_result.u.error);
    return 0;
  }
  zerqana_SignedInvoice *signed_invoice = signed_result.u.value;
  char signature[256], recomputed[EXAMPLE_HASH_SIZE], name[64];
  zerqana_WriteBuffer *out = zerqana_write_buffer_create(512);
  int ok = text_of("SignedInvoice_invoice_hash", zerqana_SignedInvoice_invoice_hash, signed_invoice, out) &&
           take_text(out, hash, EXAMPLE_HASH_SIZE) &&
           text_of("SignedInvoice_signature", zerqana_SignedInvoice_signature, signed_invoice, out) &&
           take_text(out, signature, sizeof signature) &&
           /* The hash recomputed from the invoice must be the one that was signed. */
           text_of("SignedInvoice_hash_base64", zerqana_SignedInvoice_hash_base64, signed_invoice, out) &&
           take_text(out, recomputed, sizeof recomputed) && strcmp(hash, recomputed) == 0;
  if (ok) printf("signed: the signature covers the invoice hash above, the next invoice's previous invoice hash\n");
  snprintf(name, sizeof name, "%s-qr.txt", document->name);
  if (ok && text_of("SignedInvoice_qr_code", zerqana_SignedInvoice_qr_code, signed_invoice, out)) {
    example_print_clipped("QR code", zerqana_write_buffer_bytes(out), zerqana_write_buffer_len(out));
    ok = example_save_buffer(name, out);
  } else {
    ok = 0;
  }
  zerqana_write_buffer_destroy(out);

  zerqana_Result into = zerqana_SignedInvoice_into_xml(signed_invoice, signed_xml);
  zerqana_SignedInvoice_destroy(signed_invoice);
  if (!into.is_ok) {
    example_print_error("SignedInvoice_into_xml", into.u.error);
    return 0;
  }
  ok = ok && read_back(signed_xml, hash, signature);
  snprintf(name, sizeof name, "%s-signed.xml", document->name);
  ok = ok && example_save(name, zerqana_write_buffer_bytes(signed_xml), zerqana_write_buffer_len(signed_xml));
  return ok;
}
