/* The Signer and SignedInvoice C classes through the shared library: argument checks,
 * used-up objects, error codes and messages, and a sign / read-back round trip. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "zerqana.h"
#include "zerqana/invoice.h"
#include "zerqana/finalized_invoice.h"
#include "zerqana/signing.h"

static int failures = 0;
#define CHECK(cond)                                                    \
  do {                                                                 \
    if (!(cond)) {                                                     \
      fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond); \
      ++failures;                                                      \
    }                                                                  \
  } while (0)

static char *read_file(const char *rel, size_t *len) {
  char path[4096];
  snprintf(path, sizeof path, "%s/%s", ZQ_FIXTURES_DIR, rel);
  FILE *f = fopen(path, "rb");
  if (f == NULL) {
    fprintf(stderr, "cannot open %s\n", path);
    exit(2);
  }
  fseek(f, 0, SEEK_END);
  long n = ftell(f);
  fseek(f, 0, SEEK_SET);
  char *text = malloc((size_t)n + 1);
  *len = fread(text, 1, (size_t)n, f);
  text[*len] = '\0';
  fclose(f);
  return text;
}

/* Checks an error's code and message prefix, then destroys it. */
static void expect_error(zerqana_BindingError *error, uint32_t code, const char *message) {
  CHECK(error != NULL);
  if (error == NULL) return;
  zerqana_WriteBuffer *out = zerqana_write_buffer_create(64);
  zerqana_BindingError_message(error, out);
  if (zerqana_BindingError_code(error) != code ||
      zerqana_write_buffer_len(out) < strlen(message) ||
      memcmp(zerqana_write_buffer_bytes(out), message, strlen(message)) != 0) {
    fprintf(stderr, "expected %u \"%s\", got %u \"%.*s\"\n", (unsigned)code, message,
            (unsigned)zerqana_BindingError_code(error), (int)zerqana_write_buffer_len(out),
            zerqana_write_buffer_bytes(out));
    ++failures;
  }
  zerqana_write_buffer_destroy(out);
  zerqana_BindingError_destroy(error);
}

static zerqana_FinalizedInvoice *invoice(void) {
  char path[4096];
  snprintf(path, sizeof path, "%s/writer/simplified_invoice.xml", ZQ_FIXTURES_DIR);
  zerqana_FinalizedInvoiceResult r = zerqana_FinalizedInvoice_from_file(path, strlen(path));
  if (!r.is_ok) {
    fprintf(stderr, "fixture invoice did not read\n");
    exit(2);
  }
  return r.u.value;
}

/* The call must have failed with that code and message prefix. */
#define EXPECT_FAIL(result, code, message)                          \
  do {                                                              \
    CHECK(!(result).is_ok);                                         \
    if (!(result).is_ok) expect_error((result).u.error, code, message); \
  } while (0)

int main(void) {
  size_t cert_len, key_len, other_len;
  char *cert = read_file("certs/cert.pem", &cert_len);
  char *key = read_file("certs/key.pem", &key_len);
  char *other_cert = read_file("certs/other-cert.pem", &other_len);

  /* Construction errors. */
  zerqana_SignerResult bad = zerqana_Signer_from_der(NULL, 0, NULL, 0);
  EXPECT_FAIL(bad, 1, "invalid signing input: Certificate parse error: ");
  bad = zerqana_Signer_from_pem("\xff", 1, key, key_len);
  EXPECT_FAIL(bad, 1, "text must be valid UTF-8");
  bad = zerqana_Signer_from_pem(cert, cert_len, "a\0b", 3);
  EXPECT_FAIL(bad, 1, "text must not contain NUL");
  bad = zerqana_Signer_from_pem(cert, cert_len, "junk", 4);
  EXPECT_FAIL(bad, 1, "invalid signing input: Private key parse error: ");

  zerqana_SignerResult made = zerqana_Signer_from_pem(cert, cert_len, key, key_len);
  CHECK(made.is_ok);
  if (!made.is_ok) return 1;
  zerqana_Signer *signer = made.u.value;

  /* Certificate back out: PEM ends with LF and matches the input; DER is non-empty. */
  zerqana_WriteBuffer *out = zerqana_write_buffer_create(16);
  zerqana_Result r = zerqana_Signer_certificate_pem(signer, out);
  CHECK(r.is_ok);
  CHECK(zerqana_write_buffer_len(out) == cert_len && memcmp(zerqana_write_buffer_bytes(out), cert, cert_len) == 0);
  out->len = 0;
  zerqana_BytesResult der = zerqana_Signer_certificate_der(signer);
  CHECK(der.is_ok && zerqana_Bytes_as_slice(der.u.value).len > 100);
  if (der.is_ok) zerqana_Bytes_destroy(der.u.value);
  char small[8];
  zerqana_WriteBuffer fixed = zerqana_write_buffer_fixed(small, sizeof small);
  r = zerqana_Signer_certificate_pem(signer, &fixed);
  EXPECT_FAIL(r, 9, "output write failed");
  CHECK(small[fixed.len] == '\0'); /* flushed on failure too */

  /* sign_xml: argument checks before any signing; XML errors carry code 4. */
  r = zerqana_Signer_sign_xml(signer, "<a>\0</a>", 8, out);
  EXPECT_FAIL(r, 1, "text must not contain NUL");
  r = zerqana_Signer_sign_xml(signer, "<Invoice", 8, out);
  EXPECT_FAIL(r, 4, "XML signing error: invalid XML: ");
  r = zerqana_Signer_sign_xml(signer, NULL, 0, NULL);
  EXPECT_FAIL(r, 1, "handle must not be null");

  /* sign: the invoice is used up, also when signing fails. */
  zerqana_SignerResult mismatched = zerqana_Signer_from_pem(other_cert, other_len, key, key_len);
  CHECK(mismatched.is_ok);
  zerqana_FinalizedInvoice *inv = invoice();
  zerqana_SignedInvoiceResult s = zerqana_Signer_sign(mismatched.u.value, inv);
  EXPECT_FAIL(s, 1, "invalid signing input: private key does not match signing certificate");
  s = zerqana_Signer_sign(signer, inv);
  EXPECT_FAIL(s, 1, "invoice has been consumed");
  zerqana_FinalizedInvoice_destroy(inv);
  zerqana_Signer_destroy(mismatched.u.value);

  /* A successful signing and its accessors. */
  inv = invoice();
  s = zerqana_Signer_sign(signer, inv);
  CHECK(s.is_ok);
  if (!s.is_ok) return 1;
  zerqana_SignedInvoice *signed_invoice = s.u.value;
  s = zerqana_Signer_sign(signer, inv);
  EXPECT_FAIL(s, 1, "invoice has been consumed");
  zerqana_FinalizedInvoice_destroy(inv);

  zerqana_WriteBuffer *hash = zerqana_write_buffer_create(64);
  zerqana_WriteBuffer *recomputed = zerqana_write_buffer_create(64);
  CHECK(zerqana_SignedInvoice_invoice_hash(signed_invoice, hash).is_ok && zerqana_write_buffer_len(hash) == 44);
  CHECK(zerqana_SignedInvoice_hash_base64(signed_invoice, recomputed).is_ok);
  CHECK(zerqana_write_buffer_len(recomputed) == 44 &&
        memcmp(zerqana_write_buffer_bytes(hash), zerqana_write_buffer_bytes(recomputed), 44) == 0);
  CHECK(zerqana_SignedInvoice_cert_hash(signed_invoice, out).is_ok && zerqana_write_buffer_len(out) == 88);
  out->len = 0;
  CHECK(zerqana_SignedInvoice_signing_time(signed_invoice, out).is_ok && zerqana_write_buffer_len(out) == 19);
  out->len = 0;
  zerqana_TextResult key_sig = zerqana_SignedInvoice_zatca_key_signature(signed_invoice);
  CHECK(key_sig.is_ok && key_sig.u.value != NULL);
  if (key_sig.is_ok) zerqana_Text_destroy(key_sig.u.value);
  zerqana_InvoiceDataResult data = zerqana_SignedInvoice_data(signed_invoice);
  CHECK(data.is_ok);
  if (data.is_ok) zerqana_InvoiceData_destroy(data.u.value);
  zerqana_InvoiceTotalsResult totals = zerqana_SignedInvoice_totals(signed_invoice);
  CHECK(totals.is_ok);
  if (totals.is_ok) zerqana_InvoiceTotals_destroy(totals.u.value);

  /* Sign the raw XML the same way: same bytes as the signed invoice's document. */
  zerqana_WriteBuffer *xml = zerqana_write_buffer_create(64);
  CHECK(zerqana_SignedInvoice_xml(signed_invoice, xml).is_ok);
  CHECK(zerqana_Signer_sign_xml(signer, zerqana_write_buffer_bytes(xml), zerqana_write_buffer_len(xml), out).is_ok);
  CHECK(zerqana_write_buffer_len(out) == zerqana_write_buffer_len(xml) &&
        memcmp(zerqana_write_buffer_bytes(out), zerqana_write_buffer_bytes(xml), zerqana_write_buffer_len(out)) == 0);
  out->len = 0;

  /* Read back. */
  zerqana_SignedInvoiceResult read =
      zerqana_SignedInvoice_from_xml(zerqana_write_buffer_bytes(xml), zerqana_write_buffer_len(xml));
  CHECK(read.is_ok);
  if (read.is_ok) {
    CHECK(zerqana_SignedInvoice_invoice_hash(read.u.value, out).is_ok);
    CHECK(zerqana_write_buffer_len(out) == 44 && memcmp(zerqana_write_buffer_bytes(out), zerqana_write_buffer_bytes(hash), 44) == 0);
    out->len = 0;
    zerqana_SignedInvoice_destroy(read.u.value);
  }
  read = zerqana_SignedInvoice_from_xml(NULL, 0);
  EXPECT_FAIL(read, 4, "XML parse error: ");
  read = zerqana_SignedInvoice_from_file("/nonexistent/zq.xml", 19);
  EXPECT_FAIL(read, 6, "failed to read /nonexistent/zq.xml: ");

  /* A file that is not UTF-8 fails in the read itself, not as XML. */
  char latin1[64];
  snprintf(latin1, sizeof latin1, "/tmp/zq_signing_c_%ld.xml", (long)getpid());
  FILE *f = fopen(latin1, "wb");
  CHECK(f != NULL);
  if (f != NULL) {
    fputs("<a>\xe9</a>", f);
    fclose(f);
    read = zerqana_SignedInvoice_from_file(latin1, strlen(latin1));
    EXPECT_FAIL(read, 6, "failed to read /tmp/zq_signing_c_");
    remove(latin1);
  }

  /* An authority sample's QR code has no tag 9: success with a null handle. */
  char sample[4096];
  snprintf(sample, sizeof sample, "%s/samples/Standard/Invoice/Standard_Invoice.xml", ZQ_FIXTURES_DIR);
  read = zerqana_SignedInvoice_from_file(sample, strlen(sample));
  CHECK(read.is_ok);
  if (read.is_ok) {
    key_sig = zerqana_SignedInvoice_zatca_key_signature(read.u.value);
    CHECK(key_sig.is_ok && key_sig.u.value == NULL);
    zerqana_SignedInvoice_destroy(read.u.value);
  }

  /* into_xml uses the object up; a second call and the accessors answer "consumed". */
  zerqana_WriteBuffer *taken = zerqana_write_buffer_create(64);
  CHECK(zerqana_SignedInvoice_into_xml(signed_invoice, taken).is_ok);
  CHECK(zerqana_write_buffer_len(taken) == zerqana_write_buffer_len(xml));
  r = zerqana_SignedInvoice_into_xml(signed_invoice, taken);
  EXPECT_FAIL(r, 1, "invoice has been consumed");
  r = zerqana_SignedInvoice_xml(signed_invoice, out);
  EXPECT_FAIL(r, 1, "invoice has been consumed");
  data = zerqana_SignedInvoice_data(signed_invoice);
  EXPECT_FAIL(data, 1, "invoice has been consumed");
  key_sig = zerqana_SignedInvoice_zatca_key_signature(signed_invoice);
  EXPECT_FAIL(key_sig, 1, "invoice has been consumed");
  zerqana_SignedInvoice_destroy(signed_invoice);

  zerqana_write_buffer_destroy(taken);
  zerqana_write_buffer_destroy(xml);
  zerqana_write_buffer_destroy(hash);
  zerqana_write_buffer_destroy(recomputed);
  zerqana_write_buffer_destroy(out);
  zerqana_Signer_destroy(signer);
  free(cert);
  free(key);
  free(other_cert);
  if (failures != 0) {
    fprintf(stderr, "%d check(s) failed\n", failures);
    return 1;
  }
  return 0;
}
