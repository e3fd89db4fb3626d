/*
 * Example section: signing. Loads the example's test-only certificate and key, signs the
 * invoice the invoice section built, prints the invoice hash, the QR text and the
 * signature value, saves the signed document and the QR text, then checks the signed
 * document: the hash recomputed from the invoice, the hash and signature it carries when
 * it is read back, and its validation in six stages.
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

static zerqana_Signer *load_signer(const char *dir) {
  char cert_path[4096], key_path[4096];
  snprintf(cert_path, sizeof cert_path, "%s/test-signing-cert.pem", dir);
  snprintf(key_path, sizeof key_path, "%s/test-signing-key.pem", dir);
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

/* Whether two buffers hold the same text. */
static int same_text(const zerqana_WriteBuffer *a, const zerqana_WriteBuffer *b) {
  size_t n = zerqana_write_buffer_len(a);
  return n == zerqana_write_buffer_len(b) && zerqana_write_buffer_bytes(a) != NULL &&
         zerqana_write_buffer_bytes(b) != NULL &&
         memcmp(zerqana_write_buffer_bytes(a), zerqana_write_buffer_bytes(b), n) == 0;
}

int example_sign(zerqana_FinalizedInvoice *invoice, const char *dir) {
  printf("== signing: with the example's test-only certificate\n");
  zerqana_Signer *signer = load_signer(dir);
  if (signer == NULL) return 0;

  /* Signing uses the finalized invoice up, whatever the outcome. */
  zerqana_SignedInvoiceResult signed_result = zerqana_Signer_sign(signer, invoice);
  zerqana_Signer_destroy(signer);
  if (!signed_result.is_ok) {
    example_print_error("Signer_sign", signed_result.u.error);
    return 0;
  }
  zerqana_SignedInvoice *signed_invoice = signed_result.u.value;

  zerqana_WriteBuffer *hash = zerqana_write_buffer_create(64);
  zerqana_WriteBuffer *signature = zerqana_write_buffer_create(128);
  zerqana_WriteBuffer *out = zerqana_write_buffer_create(256);
  int ok = text_of("SignedInvoice_invoice_hash", zerqana_SignedInvoice_invoice_hash, signed_invoice, hash) &&
           text_of("SignedInvoice_signature", zerqana_SignedInvoice_signature, signed_invoice, signature);
  printf("invoice hash: %.*s\n", (int)zerqana_write_buffer_len(hash), zerqana_write_buffer_bytes(hash));
  if (ok && text_of("SignedInvoice_qr_code", zerqana_SignedInvoice_qr_code, signed_invoice, out)) {
    printf("QR code: %.*s\n", (int)zerqana_write_buffer_len(out), zerqana_write_buffer_bytes(out));
    ok = example_save_buffer("qr.txt", out);
  } else {
    ok = 0;
  }
  printf("signature value: %.*s\n", (int)zerqana_write_buffer_len(signature), zerqana_write_buffer_bytes(signature));

  /* The hash recomputed from the invoice must be the one that was signed. */
  ok = ok && text_of("SignedInvoice_hash_base64", zerqana_SignedInvoice_hash_base64, signed_invoice, out) &&
       same_text(out, hash);
  out->len = 0;

  /* Read the signed document back: its QR code must carry that hash and that signature. */
  zerqana_WriteBuffer *xml = zerqana_write_buffer_create(8192);
  zerqana_Result into = zerqana_SignedInvoice_into_xml(signed_invoice, xml);
  zerqana_SignedInvoice_destroy(signed_invoice);
  if (!into.is_ok) {
    example_print_error("SignedInvoice_into_xml", into.u.error);
    ok = 0;
  } else {
    zerqana_SignedInvoiceResult read =
        zerqana_SignedInvoice_from_xml(zerqana_write_buffer_bytes(xml), zerqana_write_buffer_len(xml));
    if (!read.is_ok) {
      example_print_error("SignedInvoice_from_xml", read.u.error);
      ok = 0;
    } else {
      ok = ok && text_of("SignedInvoice_invoice_hash", zerqana_SignedInvoice_invoice_hash, read.u.value, out) &&
           same_text(out, hash);
      out->len = 0;
      ok = ok && text_of("SignedInvoice_signature", zerqana_SignedInvoice_signature, read.u.value, out) &&
           same_text(out, signature);
      zerqana_SignedInvoice_destroy(read.u.value);
    }
    printf("signed document (%zu bytes) checked: %s\n", zerqana_write_buffer_len(xml),
           ok ? "it carries the invoice hash and signature that were made" : "MISMATCH");
    ok = example_validate(zerqana_write_buffer_bytes(xml), zerqana_write_buffer_len(xml)) && ok;
    ok = example_save_buffer("signed-invoice.xml", xml) && ok;
  }
  zerqana_write_buffer_destroy(hash);
  zerqana_write_buffer_destroy(signature);
  zerqana_write_buffer_destroy(xml);
  zerqana_write_buffer_destroy(out);
  return ok;
}
