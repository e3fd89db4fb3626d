/* The Signer and SignedInvoice C classes through the shared library: argument checks,
 * used-up objects, error codes and messages, and a sign / read-back round trip. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "support/c_check.h"
#include "zerqana.h"
#include "zerqana/invoice.h"
#include "zerqana/finalized_invoice.h"
#include "zerqana/signing.h"

/* Reads a fresh copy of the writer's simplified-invoice fixture, and the caller owns the handle.
   Each sign call uses up its invoice, so every signing below needs a new one. On a read failure it
   exits with status 2 rather than counting a test failure, because no caller can go on without an
   invoice. */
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

/* The text of the first element opened by `open` after the first `after` (NULL: from the
 * start), up to the next '<'; a new string, empty when not found. */
static char *element_text(const char *xml, const char *after, const char *open) {
  /* A NULL `after` searches from the start of the document. Otherwise `open` is looked for only
     after the first occurrence of `after`, which picks out one of several elements with the same
     name. */
  const char *from = after != NULL ? strstr(xml, after) : xml;
  const char *at = from != NULL ? strstr(from, open) : NULL;
  const char *start = at != NULL ? strchr(at, '>') : NULL;
  const char *end = start != NULL ? strchr(start, '<') : NULL;
  /* `start` points at the '>' itself, hence the -1. For "<x a>12<", '>' is at 4 and '<' is at 7,
     so len = 7 - 4 - 1 = 2, giving "12". */
  size_t len = end != NULL ? (size_t)(end - start - 1) : 0;
  /* Always allocates, even when nothing was found, so every result can be freed the same way. A
     miss gives "". */
  char *out = malloc(len + 1);
  if (len > 0) memcpy(out, start + 1, len);
  out[len] = '\0';
  return out;
}

/* Standard padded base64, the test's own. */
static char *base64_of(const char *bytes, size_t len) {
  static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  /* Each 3 input bytes become 4 characters, plus one for the NUL. For len 5 that is 4 * (7 / 3) +
     1 = 9. */
  char *out = malloc(4 * ((len + 2) / 3) + 1);
  size_t o = 0;
  for (size_t i = 0; i < len; i += 3) {
    const unsigned a = (unsigned char)bytes[i];
    /* Bytes past the end read as 0, so the shifts below stay defined for the last, partial group. */
    const unsigned b = i + 1 < len ? (unsigned char)bytes[i + 1] : 0;
    const unsigned c = i + 2 < len ? (unsigned char)bytes[i + 2] : 0;
    out[o++] = kAlphabet[a >> 2];
    out[o++] = kAlphabet[((a & 3) << 4) | (b >> 4)];
    /* A missing second or third byte becomes '='. For the single byte "M" (77), this gives
       kAlphabet[19], kAlphabet[16], '=', '=', that is "TQ==". */
    out[o++] = i + 1 < len ? kAlphabet[((b & 15) << 2) | (c >> 6)] : '=';
    out[o++] = i + 2 < len ? kAlphabet[c & 63] : '=';
  }
  out[o] = '\0';
  return out;
}

/* The accessor's text equals `expected` (a test failure names the accessor). */
static void expect_text(const char *what, zerqana_Result (*accessor)(const zerqana_SignedInvoice *, zerqana_WriteBuffer *),
                        const zerqana_SignedInvoice *invoice, const char *expected) {
  zerqana_WriteBuffer *out = zerqana_write_buffer_create(64);
  const zerqana_Result r = accessor(invoice, out);
  CHECK(r.is_ok);
  /* An error result owns a BindingError that must be destroyed. The failure itself is already
     counted by CHECK. */
  if (!r.is_ok) zerqana_BindingError_destroy(r.u.error);
  /* The lengths are compared first, so memcmp never reads past the shorter of the two texts. */
  if (zerqana_write_buffer_len(out) != strlen(expected) ||
      memcmp(zerqana_write_buffer_bytes(out), expected, strlen(expected)) != 0) {
    fprintf(stderr, "%s: expected \"%s\", got \"%.*s\"\n", what, expected, (int)zerqana_write_buffer_len(out),
            zerqana_write_buffer_bytes(out));
    /* Counted by hand so that the message can name the accessor and both texts. */
    ++zq_failures;
  }
  zerqana_write_buffer_destroy(out);
}

/* The base64 DER public key of tests/fixtures/certs/cert.pem (`openssl x509 -pubkey | openssl
 * pkey -pubin -outform DER | base64`), and its issuer and serial as the signature writes them. */
static const char kPublicKey[] =
    "MFYwEAYHKoZIzj0CAQYFK4EEAAoDQgAEoWCKa0Sa9FIErTOv0uAkC1VIKXxU9nPpx2vlf4yhMejy8c02XJblDq7tPydo8mq0ahOMmNo8gwni7Xt1KT9UeA==";
static const char kIssuer[] = "CN=PRZEINVOICESCA4-CA, DC=extgazt, DC=gov, DC=local";
static const char kSerial[] = "379112742831380471835263969587287663520528387";

/* Every text accessor of a signed invoice made with the fixture certificate answers what the
 * signed document carries in that accessor's own place. */
static void check_signed_texts(const zerqana_SignedInvoice *invoice) {
  zerqana_WriteBuffer *buffer = zerqana_write_buffer_create(4096);
  CHECK(zerqana_SignedInvoice_xml(invoice, buffer).is_ok);
  const size_t len = zerqana_write_buffer_len(buffer);
  /* The document is copied into a NUL-terminated string because element_text searches it with
     strstr. */
  char *xml = malloc(len + 1);
  memcpy(xml, zerqana_write_buffer_bytes(buffer), len);
  xml[len] = '\0';
  zerqana_write_buffer_destroy(buffer);

  /* Each expected value is cut from the signed document itself. The anchors tell the three
     ds:DigestValue elements apart: the one after the invoiceSignedData reference, the one after
     the signed-properties reference, and the one inside the certificate digest. */
  struct {
    const char *what;
    zerqana_Result (*accessor)(const zerqana_SignedInvoice *, zerqana_WriteBuffer *);
    char *expected;
  } cases[] = {
      {"invoice_hash", zerqana_SignedInvoice_invoice_hash, element_text(xml, "Id=\"invoiceSignedData\"", "<ds:DigestValue")},
      {"signed_props_hash", zerqana_SignedInvoice_signed_props_hash,
       element_text(xml, "URI=\"#xadesSignedProperties\"", "<ds:DigestValue")},
      {"cert_hash", zerqana_SignedInvoice_cert_hash, element_text(xml, "<xades:CertDigest", "<ds:DigestValue")},
      {"signature", zerqana_SignedInvoice_signature, element_text(xml, NULL, "<ds:SignatureValue")},
      {"signing_time", zerqana_SignedInvoice_signing_time, element_text(xml, NULL, "<xades:SigningTime")},
      {"issuer", zerqana_SignedInvoice_issuer, element_text(xml, NULL, "<ds:X509IssuerName")},
      {"serial", zerqana_SignedInvoice_serial, element_text(xml, NULL, "<ds:X509SerialNumber")},
      {"qr_code", zerqana_SignedInvoice_qr_code, element_text(xml, "<cbc:ID>QR</cbc:ID>", "<cbc:EmbeddedDocumentBinaryObject")},
      {"to_xml_base64", zerqana_SignedInvoice_to_xml_base64, base64_of(xml, len)},
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    /* A non-empty expectation shows the anchors matched. Without this check, an accessor that
       wrongly answered "" would agree with a failed search. */
    CHECK(cases[i].expected[0] != '\0');
    expect_text(cases[i].what, cases[i].accessor, invoice, cases[i].expected);
    free(cases[i].expected);
  }
  /* Issuer and serial are checked a second time, against the certificate's constants, so that the
     document and the accessor cannot agree on a wrong value. The public key is checked only
     against its constant. */
  expect_text("issuer", zerqana_SignedInvoice_issuer, invoice, kIssuer);
  expect_text("serial", zerqana_SignedInvoice_serial, invoice, kSerial);
  expect_text("public_key", zerqana_SignedInvoice_public_key, invoice, kPublicKey);
  free(xml);
}

int main(void) {
  size_t cert_len, key_len, other_len;
  char *cert = zq_read_fixture("certs/cert.pem", &cert_len);
  char *key = zq_read_fixture("certs/key.pem", &key_len);
  char *other_cert = zq_read_fixture("certs/other-cert.pem", &other_len);

  /* Construction errors. */
  zerqana_SignerResult bad = zerqana_Signer_from_der(NULL, 0, NULL, 0);
  /* Only a prefix is matched, because the rest of the message comes from the certificate parser. */
  EXPECT_FAIL_PREFIX(bad, ZERQANA_ERROR_INVALID_ARGUMENT, "invalid signing input: Certificate parse error: ");
  /* The byte 0xff on its own is not valid UTF-8, and this is reported before either PEM is parsed. */
  bad = zerqana_Signer_from_pem("\xff", 1, key, key_len);
  EXPECT_FAIL(bad, ZERQANA_ERROR_INVALID_ARGUMENT, "text must be valid UTF-8");
  /* The explicit length of 3 puts the NUL inside the text, where it is rejected. */
  bad = zerqana_Signer_from_pem(cert, cert_len, "a\0b", 3);
  EXPECT_FAIL(bad, ZERQANA_ERROR_INVALID_ARGUMENT, "text must not contain NUL");
  bad = zerqana_Signer_from_pem(cert, cert_len, "junk", 4);
  EXPECT_FAIL_PREFIX(bad, ZERQANA_ERROR_INVALID_ARGUMENT, "invalid signing input: Private key parse error: ");

  zerqana_SignerResult made = zerqana_Signer_from_pem(cert, cert_len, key, key_len);
  CHECK(made.is_ok);
  /* Everything below needs a working signer, so the test stops here instead of going on with a
     null handle. */
  if (!made.is_ok) return 1;
  zerqana_Signer *signer = made.u.value;

  /* Certificate back out: PEM ends with LF and matches the input; DER is non-empty. */
  zerqana_WriteBuffer *out = zerqana_write_buffer_create(16);
  zerqana_Result r = zerqana_Signer_certificate_pem(signer, out);
  CHECK(r.is_ok);
  /* The PEM written back must equal the fixture byte for byte, including its final line break. */
  CHECK(zerqana_write_buffer_len(out) == cert_len && memcmp(zerqana_write_buffer_bytes(out), cert, cert_len) == 0);
  /* Setting len to 0 empties the buffer so it can be reused for the next output. */
  out->len = 0;
  zerqana_BytesResult der = zerqana_Signer_certificate_der(signer);
  /* A length above 100 is only a loose check that real certificate bytes came back. */
  CHECK(der.is_ok && zerqana_Bytes_as_slice(der.u.value).len > 100);
  if (der.is_ok) zerqana_Bytes_destroy(der.u.value);
  char small[8];
  /* An 8-byte fixed buffer is too small for the PEM, so the write must fail with an internal error
     rather than being cut short silently. */
  zerqana_WriteBuffer fixed = zerqana_write_buffer_fixed(small, sizeof small);
  r = zerqana_Signer_certificate_pem(signer, &fixed);
  EXPECT_FAIL(r, ZERQANA_ERROR_INTERNAL, "output write failed");
  /* Even after the failed write, the buffer holds a terminator at its recorded length. */
  CHECK(small[fixed.len] == '\0'); /* flushed on failure too */

  /* sign_xml: argument checks before any signing; XML errors carry ZERQANA_ERROR_XML. */
  r = zerqana_Signer_sign_xml(signer, "<a>\0</a>", 8, out);
  EXPECT_FAIL(r, ZERQANA_ERROR_INVALID_ARGUMENT, "text must not contain NUL");
  r = zerqana_Signer_sign_xml(signer, "<Invoice", 8, out);
  EXPECT_FAIL_PREFIX(r, ZERQANA_ERROR_XML, "XML signing error: invalid XML: ");
  /* Null handles are reported before the text or the output buffer is looked at. */
  r = zerqana_Signer_sign_xml(signer, NULL, 0, NULL);
  EXPECT_FAIL(r, ZERQANA_ERROR_INVALID_ARGUMENT, "handle must not be null");

  /* sign: the invoice is used up, also when signing fails. */
  zerqana_SignerResult mismatched = zerqana_Signer_from_pem(other_cert, other_len, key, key_len);
  CHECK(mismatched.is_ok);
  zerqana_FinalizedInvoice *inv = invoice();
  /* The certificate and key do not match, so this signing fails. The invoice is still used up. */
  zerqana_SignedInvoiceResult s = zerqana_Signer_sign(mismatched.u.value, inv);
  EXPECT_FAIL(s,
              ZERQANA_ERROR_INVALID_ARGUMENT, "invalid signing input: private key does not match signing certificate");
  /* The same invoice, given to a working signer, now reports that it has been consumed. This shows
     that the failed call above took it. */
  s = zerqana_Signer_sign(signer, inv);
  EXPECT_FAIL(s, ZERQANA_ERROR_INVALID_ARGUMENT, "invoice has been consumed");
  /* A used-up handle still has to be destroyed. */
  zerqana_FinalizedInvoice_destroy(inv);
  zerqana_Signer_destroy(mismatched.u.value);

  /* A successful signing and its accessors. */
  inv = invoice();
  s = zerqana_Signer_sign(signer, inv);
  CHECK(s.is_ok);
  if (!s.is_ok) return 1;
  zerqana_SignedInvoice *signed_invoice = s.u.value;
  /* A successful signing also uses up the invoice. */
  s = zerqana_Signer_sign(signer, inv);
  EXPECT_FAIL(s, ZERQANA_ERROR_INVALID_ARGUMENT, "invoice has been consumed");
  zerqana_FinalizedInvoice_destroy(inv);

  zerqana_WriteBuffer *hash = zerqana_write_buffer_create(64);
  zerqana_WriteBuffer *recomputed = zerqana_write_buffer_create(64);
  /* The invoice hash read from the record and the one recomputed by hash_base64 must have the same
     length (44) and the same bytes. */
  CHECK(zerqana_SignedInvoice_invoice_hash(signed_invoice, hash).is_ok && zerqana_write_buffer_len(hash) == 44);
  CHECK(zerqana_SignedInvoice_hash_base64(signed_invoice, recomputed).is_ok);
  CHECK(zerqana_write_buffer_len(recomputed) == 44 &&
        memcmp(zerqana_write_buffer_bytes(hash), zerqana_write_buffer_bytes(recomputed), 44) == 0);
  CHECK(zerqana_SignedInvoice_cert_hash(signed_invoice, out).is_ok && zerqana_write_buffer_len(out) == 88);
  out->len = 0;
  CHECK(zerqana_SignedInvoice_signing_time(signed_invoice, out).is_ok && zerqana_write_buffer_len(out) == 19);
  out->len = 0;
  /* A signed invoice made by this signer carries a key signature, and the returned Text is owned
     by the caller. */
  zerqana_TextResult key_sig = zerqana_SignedInvoice_zatca_key_signature(signed_invoice);
  CHECK(key_sig.is_ok && key_sig.u.value != NULL);
  if (key_sig.is_ok) zerqana_Text_destroy(key_sig.u.value);
  /* data and totals each hand out a separate handle that the caller destroys. */
  zerqana_InvoiceDataResult data = zerqana_SignedInvoice_data(signed_invoice);
  CHECK(data.is_ok);
  if (data.is_ok) zerqana_InvoiceData_destroy(data.u.value);
  zerqana_InvoiceTotalsResult totals = zerqana_SignedInvoice_totals(signed_invoice);
  CHECK(totals.is_ok);
  if (totals.is_ok) zerqana_InvoiceTotals_destroy(totals.u.value);
  check_signed_texts(signed_invoice);

  /* Sign the raw XML the same way: same bytes as the signed invoice's document. */
  zerqana_WriteBuffer *xml = zerqana_write_buffer_create(64);
  CHECK(zerqana_SignedInvoice_xml(signed_invoice, xml).is_ok);
  /* Signing an already signed document returns exactly the same bytes, so re-signing changes
     nothing. */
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
    check_signed_texts(read.u.value);
    zerqana_SignedInvoice_destroy(read.u.value);
  }
  /* A null text with length 0 is treated as unparseable XML, not as an invalid argument. */
  read = zerqana_SignedInvoice_from_xml(NULL, 0);
  EXPECT_FAIL_PREFIX(read, ZERQANA_ERROR_XML, "XML parse error: ");
  /* 19 is the length of the path: "/nonexistent/" (13) plus "zq.xml" (6). */
  read = zerqana_SignedInvoice_from_file("/nonexistent/zq.xml", 19);
  EXPECT_FAIL(read, ZERQANA_ERROR_IO, "failed to read /nonexistent/zq.xml: No such file or directory");

  /* An authority sample's QR code has no tag 9: success with a null handle. */
  char sample[4096];
  snprintf(sample, sizeof sample, "%s/samples/Standard/Invoice/Standard_Invoice.xml", ZQ_FIXTURES_DIR);
  read = zerqana_SignedInvoice_from_file(sample, strlen(sample));
  CHECK(read.is_ok);
  if (read.is_ok) {
    key_sig = zerqana_SignedInvoice_zatca_key_signature(read.u.value);
    /* A missing key signature in the QR code is a success with a NULL value, not an error. */
    CHECK(key_sig.is_ok && key_sig.u.value == NULL);
    zerqana_SignedInvoice_destroy(read.u.value);
  }

  /* into_xml uses the object up; a second call and the accessors answer "consumed". */
  zerqana_WriteBuffer *taken = zerqana_write_buffer_create(64);
  /* into_xml hands out the document and uses up the signed invoice. The text has the same length
     as the copy made by xml(). */
  CHECK(zerqana_SignedInvoice_into_xml(signed_invoice, taken).is_ok);
  CHECK(zerqana_write_buffer_len(taken) == zerqana_write_buffer_len(xml));
  /* After into_xml, both a second into_xml call and the accessors answer "consumed". */
  r = zerqana_SignedInvoice_into_xml(signed_invoice, taken);
  EXPECT_FAIL(r, ZERQANA_ERROR_INVALID_ARGUMENT, "invoice has been consumed");
  r = zerqana_SignedInvoice_xml(signed_invoice, out);
  EXPECT_FAIL(r, ZERQANA_ERROR_INVALID_ARGUMENT, "invoice has been consumed");
  data = zerqana_SignedInvoice_data(signed_invoice);
  EXPECT_FAIL(data, ZERQANA_ERROR_INVALID_ARGUMENT, "invoice has been consumed");
  key_sig = zerqana_SignedInvoice_zatca_key_signature(signed_invoice);
  EXPECT_FAIL(key_sig, ZERQANA_ERROR_INVALID_ARGUMENT, "invoice has been consumed");
  /* The used-up signed invoice is still destroyed like any other handle. */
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
  /* The exit status comes from the failures counted throughout the run. */
  return zq_check_exit();
}
