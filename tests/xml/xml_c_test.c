/* The C class Xml: the invoice hash and the schema check of a sample, the options checks of
 * the six-stage run, the null object pointer and the error details. */
#include "support/c_check.h"

static zerqana_OptionalText given(const char *ptr, size_t len) {
  zerqana_OptionalText t = {ptr, len, true};
  return t;
}

/* Runs validate_zatca; on success answers the report (free() it), else checks nothing and
 * hands the error to *error. */
static char *report_of(const zerqana_Xml *xml, const char *doc, size_t len, zerqana_OptionalText options,
                       zerqana_BindingError **error) {
  zerqana_WriteBuffer *out = zerqana_write_buffer_create(64);
  zerqana_Result r = zerqana_Xml_validate_zatca(xml, doc, len, options, out);
  char *text = NULL;
  *error = NULL;
  if (r.is_ok) {
    const size_t n = zerqana_write_buffer_len(out);
    text = (char *)malloc(n + 1);
    memcpy(text, zerqana_write_buffer_bytes(out), n);
    text[n] = '\0';
  } else {
    *error = r.u.error;
  }
  zerqana_write_buffer_destroy(out);
  return text;
}

static void options_checks(const char *doc, size_t len) {
  /* The array has 4,098 bytes, enough for the longest text passed below (4,097). Because it is
     static, it stays valid across every call. */
  static char options[4098];
  zerqana_BindingError *error;
  /* Exactly 4,096 bytes are read; 4,097 fail before the XML is looked at. */
  memset(options, ' ', sizeof options);
  /* The options are a 21-byte JSON object followed by spaces. The 4,096-byte text is that object
     plus 4,075 bytes of trailing whitespace, which is still valid JSON, so only its length is
     being tested. */
  memcpy(options, "{\"evaluated_at\":null}", 21);
  /* At exactly the limit, the options are accepted and a report comes back. */
  char *report = report_of(NULL, doc, len, given(options, 4096), &error);
  CHECK(report != NULL);
  free(report);
  if (error) zerqana_BindingError_destroy(error);
  /* The document here is a single 0xff byte, which is not XML. The size error is still what comes
     back, which shows that the options length is checked before the document is read. */
  report_of(NULL, "\xff", 1, given(options, 4097), &error);
  EXPECT_ERROR(error, ZERQANA_ERROR_INVALID_ARGUMENT, "options_json exceeds 4 KiB");

  /* A present null pointer is the empty text: the reader's end-of-input error. */
  report_of(NULL, doc, len, given(NULL, 0), &error);
  /* Reading zero bytes fails as an options parse error, with the same prefix as every other
     options error. */
  EXPECT_ERROR_PREFIX(error, ZERQANA_ERROR_INVALID_ARGUMENT, "Invalid validation options: ");

  /* An empty array is accepted as options. With no evaluation time, the run reports that it needs
     context instead of failing. */
  report = report_of(NULL, doc, len, given(TEXT("[]")), &error);
  CHECK(report != NULL && strstr(report, "\"status\":\"context_required\"") != NULL);
  free(report);
  if (error) zerqana_BindingError_destroy(error);

  /* In the object form, any key besides the two named in the message is refused. */
  report_of(NULL, doc, len, given(TEXT("{\"evaluated_at\":\"2025-01-01T00:00:00Z\",\"extra\":1}")), &error);
  EXPECT_ERROR_PREFIX(error, ZERQANA_ERROR_INVALID_ARGUMENT,
                      "Invalid validation options: unknown field `extra`, expected `evaluated_at` or "
                      "`previous_invoice_hash`");
  /* A repeated key is refused even when both values are null. */
  report_of(NULL, doc, len, given(TEXT("{\"evaluated_at\":null,\"evaluated_at\":null}")), &error);
  EXPECT_ERROR_PREFIX(error,
                      ZERQANA_ERROR_INVALID_ARGUMENT, "Invalid validation options: duplicate field `evaluated_at`");
  /* A bare number is neither the object form nor the array form. */
  report_of(NULL, doc, len, given(TEXT("7")), &error);
  EXPECT_ERROR_PREFIX(error, ZERQANA_ERROR_INVALID_ARGUMENT,
                      "Invalid validation options: invalid type: integer `7`, expected struct ZatcaValidationOptions");
  /* Arrays of one and two elements are accepted elsewhere in this file, but three elements are
     refused. */
  report_of(NULL, doc, len, given(TEXT("[null,null,null]")), &error);
  EXPECT_ERROR_PREFIX(error, ZERQANA_ERROR_INVALID_ARGUMENT, "Invalid validation options: invalid length 3");
  /* A date-time with ten fractional digits is refused. */
  report_of(NULL, doc, len, given(TEXT("{\"evaluated_at\":\"2025-01-01T00:00:00.1234567891Z\"}")), &error);
  EXPECT_ERROR_PREFIX(error, ZERQANA_ERROR_INVALID_ARGUMENT, "Invalid validation options: invalid RFC 3339 date-time");
}

static void evaluation_time(const char *doc, size_t len) {
  zerqana_BindingError *error;
  /* Lower-case t and z are read; the offset and the fraction are kept. */
  char *a = report_of(NULL, doc, len, given(TEXT("[\"2025-01-01t03:00:00.5+03:00\"]")), &error);
  CHECK(a != NULL && strstr(a, "\"evaluated_at\":\"2025-01-01T03:00:00.500+03:00\"") != NULL);
  free(a);
  /* A lower-case z is written back as Z, and no fraction is added when none was given. */
  char *b = report_of(NULL, doc, len, given(TEXT("[\"2025-01-01t00:00:00z\"]")), &error);
  CHECK(b != NULL && strstr(b, "\"evaluated_at\":\"2025-01-01T00:00:00Z\"") != NULL);
  free(b);
}

static void null_object_pointer(const char *doc, size_t len) {
  zerqana_BindingError *error;
  const char *options = "{\"evaluated_at\":\"2025-01-01T00:00:00Z\"}";
  char *with_null = report_of(NULL, doc, len, given(options, strlen(options)), &error);
  /* This passes the address of a local variable instead of NULL as the object. The check below
     requires the two reports to be byte-identical. */
  char *with_other = report_of((const zerqana_Xml *)&error, doc, len, given(options, strlen(options)), &error);
  CHECK(with_null != NULL && with_other != NULL && strcmp(with_null, with_other) == 0);
  free(with_null);
  free(with_other);
  /* Destroying NULL must return without effect; reaching the end of this function is the check. */
  zerqana_Xml_destroy(NULL);
}

static void error_details(const char *doc, size_t len) {
  zerqana_BindingError *error;
  /* In the array form, the second element is the previous invoice hash. This value is in neither
     form the expected diagnostic names, so the call fails with a report attached to the error. */
  const char *options = "[\"2025-01-01T00:00:00Z\",\"bm90IGEgZGlnZXN0\"]";
  report_of(NULL, doc, len, given(options, strlen(options)), &error);
  CHECK(error != NULL);
  /* CHECK records a failure but carries on, so this return keeps the calls below from using a null
     error. */
  if (error == NULL) return;
  CHECK(zerqana_BindingError_code(error) == ZERQANA_ERROR_INVALID_ARGUMENT);
  zerqana_WriteBuffer *out = zerqana_write_buffer_create(64);
  zerqana_BindingError_details_json(error, out);
  /* Every stage is not_run and is_complete is false, because the context was refused before any
     stage ran. Keys are written in alphabetical order at every level, which lets the whole text be
     compared at once. */
  const char *expected =
      "{\"assertion_site\":null,\"diagnostics\":[{\"message\":\"previous_invoice_hash must be a canonical base64 "
      "SHA-256 digest or SDK hexadecimal digest\"}],\"kind\":\"invalid_context\",\"location\":null,\"report\":{"
      "\"evaluated_at\":\"2025-01-01T00:00:00Z\",\"has_errors\":false,\"is_complete\":false,\"is_valid\":false,"
      "\"profile\":\"zatca-sdk-238-R3.4.8\",\"schema_version\":1,\"stages\":["
      "{\"evaluated_assertions\":[],\"findings\":[],\"provenance\":null,\"stage\":\"xsd\",\"status\":\"not_run\"},"
      "{\"evaluated_assertions\":[],\"findings\":[],\"provenance\":{\"sha256\":"
      "\"378a7a4d697aa96e05edb4649ab4536b33546b8e288453324a5668c3e15735b0\",\"stylesheet\":\"CEN-EN16931-UBL.xsl\"},"
      "\"stage\":\"cen\",\"status\":\"not_run\"},"
      "{\"evaluated_assertions\":[],\"findings\":[],\"provenance\":{\"sha256\":"
      "\"3312e1938829b8972dacf19a3d933deeb97cb71c7e982c56a434b76cc0e5f0c4\",\"stylesheet\":"
      "\"20210819_ZATCA_E-invoice_Validation_Rules.xsl\"},\"stage\":\"ksa\",\"status\":\"not_run\"},"
      "{\"evaluated_assertions\":[],\"findings\":[],\"provenance\":null,\"stage\":\"signature\",\"status\":\"not_run\"},"
      "{\"evaluated_assertions\":[],\"findings\":[],\"provenance\":null,\"stage\":\"qr\",\"status\":\"not_run\"},"
      "{\"evaluated_assertions\":[],\"findings\":[],\"provenance\":null,\"stage\":\"previous_invoice_hash\","
      "\"status\":\"not_run\"}]},\"stage\":null,\"type\":\"zatca_validation_execution\"}";
  const size_t n = zerqana_write_buffer_len(out);
  /* The buffer is not NUL-terminated, so the length is compared first and memcmp only runs when
     the lengths agree. */
  const bool same = n == strlen(expected) && memcmp(zerqana_write_buffer_bytes(out), expected, n) == 0;
  /* On a mismatch, this prints what was actually written so the difference can be seen. */
  if (!same) fprintf(stderr, "details: %.*s\n", (int)n, zerqana_write_buffer_bytes(out));
  CHECK(same);
  zerqana_write_buffer_destroy(out);
  zerqana_BindingError_destroy(error);
}

/* Counts flushes through the buffer's context. */
static void count_flush(zerqana_WriteBuffer *buffer) { ++*(int *)buffer->context; }

/* A growable buffer that counts its flushes in *flushes. */
static zerqana_WriteBuffer *counting_buffer(int *flushes) {
  /* This creates a growable buffer. Its flush hook, set below, increments the int that context
     points to, so that counter must outlive the buffer's use. */
  zerqana_WriteBuffer *out = zerqana_write_buffer_create(16);
  *flushes = 0;
  out->context = flushes;
  out->flush = count_flush;
  return out;
}

/* The digest the authority's signer put in the invoiceSignedData reference: the invoice hash. */
static void sample_invoice_digest(const char *doc, char *digest, size_t size) {
  /* The result starts empty, so any failure below leaves "" and makes the caller's 44-character
     check fail. */
  digest[0] = '\0';
  const char *at = strstr(doc, "Id=\"invoiceSignedData\"");
  /* Searching from the Id attribute finds the first DigestValue after it, which is the one inside
     that reference. */
  if (at == NULL || (at = strstr(at, "<ds:DigestValue>")) == NULL) return;
  at += strlen("<ds:DigestValue>");
  const char *end = strchr(at, '<');
  /* The result stays empty if there is no closing '<' or if the value would not fit with its
     terminator. The 64 bytes hold the expected 44. */
  if (end == NULL || (size_t)(end - at) >= size) return;
  memcpy(digest, at, (size_t)(end - at));
  digest[end - at] = '\0';
}

static void hash_checks(const char *doc, size_t len) {
  char expected[64];
  sample_invoice_digest(doc, expected, sizeof expected);
  /* A SHA-256 digest is 32 bytes, which base64 writes as 44 characters (43 plus one '='), so this
     confirms the sample held such a digest. */
  CHECK(strlen(expected) == 44);
  int flushes;
  zerqana_WriteBuffer *out = counting_buffer(&flushes);
  CHECK(zq_ok(zerqana_Xml_hash(doc, len, out)));
  CHECK(zerqana_write_buffer_len(out) == 44 && memcmp(zerqana_write_buffer_bytes(out), expected, 44) == 0);
  /* A successful hash flushes the buffer exactly once. */
  CHECK(flushes == 1);

  /* What the digest leaves out may change without changing it: the document without its
   * extensions block hashes the same. */
  const char *open = strstr(doc, "<ext:UBLExtensions>");
  const char *close = strstr(doc, "</ext:UBLExtensions>");
  CHECK(open != NULL && close != NULL);
  if (open != NULL && close != NULL) {
    /* head is the number of bytes before the opening tag, and tail is the offset just past the
       closing tag. */
    const size_t head = (size_t)(open - doc);
    const size_t tail = (size_t)(close - doc) + strlen("</ext:UBLExtensions>");
    /* len bytes are enough, because dropping the block makes the result shorter. */
    char *bare = (char *)malloc(len);
    memcpy(bare, doc, head);
    /* The joined text is head + (len - tail) bytes, which is the length passed to the hash below. */
    memcpy(bare + head, doc + tail, len - tail);
    /* Setting len to zero empties the buffer so the second digest is not appended to the first. */
    out->len = 0;
    CHECK(zq_ok(zerqana_Xml_hash(bare, head + len - tail, out)));
    CHECK(zerqana_write_buffer_len(out) == 44 && memcmp(zerqana_write_buffer_bytes(out), expected, 44) == 0);
    free(bare);
  }

  /* Failures flush the buffer too, and write nothing into it. */
  struct {
    const char *text;
    size_t len;
    uint32_t code;
    const char *message;
  } refused[] = {
      {"<a>\xff</a>", 8, ZERQANA_ERROR_INVALID_ARGUMENT, "text must be valid UTF-8"},
      {"<a>\0</a>", 8, ZERQANA_ERROR_INVALID_ARGUMENT, "text must not contain NUL"},
  };
  /* Each text is eight bytes. The second one's length counts the embedded NUL, where strlen would
     stop. */
  for (size_t i = 0; i < sizeof refused / sizeof refused[0]; ++i) {
    out->len = 0;
    flushes = 0;
    EXPECT_FAIL(zerqana_Xml_hash(refused[i].text, refused[i].len, out), refused[i].code, refused[i].message);
    /* Even a failed hash flushes once and leaves the buffer empty. */
    CHECK(flushes == 1 && zerqana_write_buffer_len(out) == 0);
  }
  /* Text that is no invoice fails in the hash itself (a signing error: XML 4 or input 5). */
  out->len = 0;
  flushes = 0;
  /* An unclosed start tag is valid UTF-8 with no NUL, so it gets past the checks above and fails
     in the hash itself. */
  zerqana_Result broken = zerqana_Xml_hash(TEXT("<Invoice"), out);
  CHECK(!broken.is_ok && flushes == 1 && zerqana_write_buffer_len(out) == 0);
  if (!broken.is_ok) {
    const uint32_t code = zerqana_BindingError_code(broken.u.error);
    /* Either error code is accepted here. */
    CHECK(code == ZERQANA_ERROR_XML || code == ZERQANA_ERROR_CRYPTO);
    zerqana_BindingError_destroy(broken.u.error);
  }
  /* A null pointer is the empty text, which is no invoice either. */
  zerqana_Result empty = zerqana_Xml_hash(NULL, 5, out);
  CHECK(!empty.is_ok);
  if (!empty.is_ok) zerqana_BindingError_destroy(empty.u.error);
  zerqana_write_buffer_destroy(out);
}

/* A schema violation is an error of validate, and a finding in the report of validate_zatca. */
static void schema_checks(const char *doc, size_t len) {
  /* The unmodified sample is expected to pass the schema check with the value true. */
  zerqana_BoolResult valid = zerqana_Xml_validate(doc, len);
  CHECK(valid.is_ok && valid.u.value);
  if (!valid.is_ok) zerqana_BindingError_destroy(valid.u.error);

  /* The extra element is inserted immediately before ProfileID, as a place the test expects the
     schema to refuse. */
  const char *at = strstr(doc, "<cbc:ProfileID>");
  CHECK(at != NULL);
  if (at == NULL) return;
  const char *extra = "<cbc:Unexpected>x</cbc:Unexpected>";
  const size_t head = (size_t)(at - doc), extra_len = strlen(extra);
  /* The copy is len plus the inserted text and is not terminated, so every call below passes
     bad_len explicitly. */
  char *bad = (char *)malloc(len + extra_len);
  memcpy(bad, doc, head);
  memcpy(bad + head, extra, extra_len);
  /* The rest of the document, from ProfileID onward, follows the inserted element. */
  memcpy(bad + head + extra_len, at, len - head);
  const size_t bad_len = len + extra_len;

  EXPECT_FAIL(zerqana_Xml_validate(bad, bad_len), ZERQANA_ERROR_VALIDATION, "schema validation error");
  zerqana_BindingError *error;
  /* validate_zatca still returns a report here, with the schema violation among its findings and
     has_errors set. */
  char *report = report_of(NULL, bad, bad_len, given(TEXT("[\"2025-01-01T00:00:00Z\"]")), &error);
  CHECK(report != NULL && strstr(report, "\"has_errors\":true") != NULL);
  /* Once the schema stage has failed, the CEN stage is recorded as not run. */
  CHECK(report != NULL && strstr(report, "{\"stage\":\"cen\",\"status\":\"not_run\"") != NULL);
  free(report);
  if (error) zerqana_BindingError_destroy(error);

  /* 0xC3 starts a two-byte UTF-8 sequence, but '(' is not a continuation byte, so the text is
     refused before any parsing. */
  EXPECT_FAIL(zerqana_Xml_validate(TEXT("\xc3(")), ZERQANA_ERROR_INVALID_ARGUMENT, "text must be valid UTF-8");
  /* Text that is valid UTF-8 but not well-formed fails as an XML parse error. */
  EXPECT_FAIL_PREFIX(zerqana_Xml_validate(TEXT("<Invoice")), ZERQANA_ERROR_XML, "XML parse error: ");
  free(bad);
}

int main(void) {
  size_t len = 0;
  /* The sample is read once and shared. hash_checks and schema_checks build altered copies and
     leave doc as read. */
  char *doc = zq_read_fixture("samples/Standard/Invoice/Standard_Invoice.xml", &len);
  options_checks(doc, len);
  evaluation_time(doc, len);
  null_object_pointer(doc, len);
  error_details(doc, len);
  hash_checks(doc, len);
  schema_checks(doc, len);
  free(doc);
  /* The exit status reflects every CHECK failure recorded above. */
  return zq_check_exit();
}
