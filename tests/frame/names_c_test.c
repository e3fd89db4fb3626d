/*
 * The named numbers of the public header do what their names say, through the shared
 * library: each invoice kind, sub type, transaction flag and VAT category is written as its
 * code and read back as its name; each environment chooses its API path and certificate
 * template; each error code is the one a failure of its kind carries. Uses the public
 * headers only.
 */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "support/c_check.h"
#include "zerqana.h"

/* Whether `needle` occurs in the `len` bytes at `bytes`. */
static bool contains(const void *bytes, size_t len, const char *needle) {
  /* n <= len is tested first so len - n cannot wrap: with len 3 and n 5 the loop ends at once; an
     empty needle matches at offset 0. */
  const size_t n = strlen(needle);
  for (size_t i = 0; n <= len && i <= len - n; ++i) {
    if (memcmp((const char *)bytes + i, needle, n) == 0) return true;
  }
  return false;
}

/* Wraps a NUL-terminated string as a present optional text whose length leaves out the terminator. */
static zerqana_OptionalText given(const char *text) {
  zerqana_OptionalText t = {text, strlen(text), true};
  return t;
}

/* One invoice of each kind, between them every sub type, flag and VAT category, with the
 * codes its document carries. */
struct invoice_case {
  /* The named kind, sub type, flag bits and VAT category passed to the builder, and expected back
     after reading the XML. */
  uint8_t kind;
  uint8_t sub_type;
  uint8_t flags;
  uint8_t category;
  /* The line's rate as text: 15 for the standard category, 0 for the other three. */
  const char *rate;
  const char *type_code;    /* <cbc:InvoiceTypeCode name="transaction">type</...> */
  const char *category_id;  /* the line's <cbc:ID ...>letter</cbc:ID> */
};

/* Four kinds, both sub types, each flag and each VAT category appear once, each with the fragments
   its XML must hold; the fragments are matched as given, not interpreted. */
static const struct invoice_case kInvoices[] = {
    {ZERQANA_INVOICE_KIND_TAX_INVOICE, ZERQANA_INVOICE_SUB_TYPE_STANDARD, 0, ZERQANA_VAT_CATEGORY_STANDARD, "15",
     "name=\"0100000\">388<", "schemeAgencyID=\"6\">S<"},
    {ZERQANA_INVOICE_KIND_PREPAYMENT, ZERQANA_INVOICE_SUB_TYPE_SIMPLIFIED, ZERQANA_FLAG_THIRD_PARTY | ZERQANA_FLAG_NOMINAL,
     ZERQANA_VAT_CATEGORY_EXEMPT, "0", "name=\"0211000\">386<", "schemeAgencyID=\"6\">E<"},
    {ZERQANA_INVOICE_KIND_CREDIT_NOTE, ZERQANA_INVOICE_SUB_TYPE_STANDARD, ZERQANA_FLAG_EXPORT | ZERQANA_FLAG_SUMMARY,
     ZERQANA_VAT_CATEGORY_ZERO_RATED, "0", "name=\"0100110\">381<", "schemeAgencyID=\"6\">Z<"},
    {ZERQANA_INVOICE_KIND_DEBIT_NOTE, ZERQANA_INVOICE_SUB_TYPE_SIMPLIFIED, ZERQANA_FLAG_SELF_BILLED,
     ZERQANA_VAT_CATEGORY_OUT_OF_SCOPE, "0", "name=\"0200001\">383<", "schemeAgencyID=\"6\">O<"},
};

/* The case's invoice, built; NULL (and a failure counted) when it does not build. */
static zerqana_FinalizedInvoice *build(const struct invoice_case *c) {
  const zerqana_OptionalText absent = zq_absent();
  /* Only the note kinds pass the two texts that refer back to an earlier invoice; the other kinds
     leave them absent. */
  const bool note = c->kind == ZERQANA_INVOICE_KIND_CREDIT_NOTE || c->kind == ZERQANA_INVOICE_KIND_DEBIT_NOTE;
  zerqana_InvoiceBuilderResult made = zerqana_InvoiceBuilder_new(c->kind, c->sub_type, note ? given("INV-0") : absent,
                                                                 absent, absent, note ? given("returned") : absent);
  zerqana_AddressResult address = zerqana_Address_new(TEXT("SA"), TEXT("Riyadh"), TEXT("King Fahd Road"), TEXT("1234"),
                                                      TEXT("12345"), absent, absent, absent);
  CHECK(made.is_ok && address.is_ok);
  /* Exits with status 2 after counting the failure, since nothing below can run without both
     objects. */
  if (!made.is_ok || !address.is_ok) exit(2);
  zerqana_InvoiceBuilder *b = made.u.value;
  zq_fill_document_fields(b);
  CHECK(zq_ok(zerqana_InvoiceBuilder_set_vat_category(b, c->category)));
  CHECK(zq_ok(zerqana_InvoiceBuilder_flags(b, c->flags)));
  CHECK(zq_ok(zerqana_InvoiceBuilder_set_seller(b, TEXT("Shop"), address.u.value, TEXT("300000000000003"), absent, absent)));
  CHECK(zq_ok(zerqana_InvoiceBuilder_add_line_item(b, TEXT("Item"), TEXT("2"), TEXT("PCE"), TEXT("10"), TEXT(c->rate),
                                                   c->category)));
  /* Building does not consume the builder or address; both are destroyed below whether or not it
     succeeded. */
  zerqana_FinalizedInvoiceResult built = zerqana_InvoiceBuilder_build(b);
  CHECK(built.is_ok);
  if (!built.is_ok) zerqana_BindingError_destroy(built.u.error);
  zerqana_InvoiceBuilder_destroy(b);
  zerqana_Address_destroy(address.u.value);
  /* The caller owns the returned invoice. */
  return built.is_ok ? built.u.value : NULL;
}

/* The document carries the codes, and reading it back answers the names it was built with. */
static void test_invoice_numbers(void) {
  for (size_t i = 0; i < sizeof kInvoices / sizeof kInvoices[0]; ++i) {
    const struct invoice_case *c = &kInvoices[i];
    zerqana_FinalizedInvoice *invoice = build(c);
    /* build has already counted the failure, so the case is skipped. */
    if (invoice == NULL) continue;
    zerqana_WriteBuffer *xml = zerqana_write_buffer_create(4096);
    CHECK(zq_ok(zerqana_FinalizedInvoice_xml(invoice, xml)));
    const char *text = zerqana_write_buffer_bytes(xml);
    const size_t len = zerqana_write_buffer_len(xml);
    /* The XML bytes are searched by length, so they are not relied on to be NUL-terminated. */
    if (!contains(text, len, c->type_code) || !contains(text, len, c->category_id)) {
      fprintf(stderr, "case %u: the document lacks %s or %s\n", (unsigned)i, c->type_code, c->category_id);
      ++zq_failures;
    }
    /* The same bytes are read back, so the names must survive a write and a parse. */
    zerqana_FinalizedInvoiceResult read = zerqana_FinalizedInvoice_from_xml(text, len);
    CHECK(read.is_ok);
    /* Exits with status 2, as every later check needs the parsed invoice. */
    if (!read.is_ok) exit(2);
    zerqana_InvoiceDataResult data = zerqana_FinalizedInvoice_data(read.u.value);
    CHECK(data.is_ok);
    if (data.is_ok) {
      zerqana_InvoiceLineItemResult line = zerqana_InvoiceData_line_item(data.u.value, 0);
      CHECK(line.is_ok);
      /* Kind, sub type, raw flag bits and both category readings, the invoice's and its first
         line's, must all match the case. */
      if (zerqana_InvoiceData_invoice_type_kind(data.u.value) != c->kind ||
          zerqana_InvoiceData_invoice_sub_type(data.u.value) != c->sub_type ||
          zerqana_InvoiceData_flags_raw(data.u.value) != c->flags ||
          zerqana_InvoiceData_vat_category(data.u.value) != c->category ||
          (line.is_ok && zerqana_InvoiceLineItem_vat_category(line.u.value) != c->category)) {
        fprintf(stderr, "case %u: read back as other numbers\n", (unsigned)i);
        ++zq_failures;
      }
      /* Released child objects first, then the parsed invoice; the buffer goes only after from_xml
         has read it, then the built invoice. */
      if (line.is_ok) zerqana_InvoiceLineItem_destroy(line.u.value);
      zerqana_InvoiceData_destroy(data.u.value);
    }
    zerqana_FinalizedInvoice_destroy(read.u.value);
    zerqana_write_buffer_destroy(xml);
    zerqana_FinalizedInvoice_destroy(invoice);
  }
}

/* A certificate request for the environment, from the authority's example settings and a
 * new key. */
static zerqana_Csr *new_csr(uint8_t environment) {
  size_t settings_len = 0;
  char *settings = zq_read_fixture("csr/csr-config-example-EN.properties", &settings_len);
  /* Properties and a fresh key are both made before either is checked, so one CHECK covers both. */
  zerqana_CsrPropertiesResult properties = zerqana_CsrProperties_from_properties_str(settings, settings_len);
  zerqana_SigningKeyResult key = zerqana_SigningKey_generate();
  CHECK(properties.is_ok && key.is_ok);
  if (!properties.is_ok || !key.is_ok) exit(2);
  /* The environment is passed in here, and the template named in the request depends on it. */
  zerqana_CsrResult csr = zerqana_CsrProperties_build(properties.u.value, key.u.value, environment);
  CHECK(csr.is_ok);
  if (!csr.is_ok) exit(2);
  /* The key and properties are released once the request exists; the caller owns the returned
     request. */
  zerqana_SigningKey_destroy(key.u.value);
  zerqana_CsrProperties_destroy(properties.u.value);
  free(settings);
  return csr.u.value;
}

/* Each environment's compliance request goes to its own path, and its certificate request
 * names its own template. */
static void test_environments(void) {
  /* Pairs each environment with its expected compliance URL and certificate template name. */
  static const struct {
    uint8_t environment;
    const char *url;
    const char *template_name;
  } cases[] = {
      {ZERQANA_ENVIRONMENT_DEVELOPER_PORTAL, "https://gw-fatoora.zatca.gov.sa/e-invoicing/developer-portal/compliance",
       "TSTZATCA-Code-Signing"},
      {ZERQANA_ENVIRONMENT_SIMULATION, "https://gw-fatoora.zatca.gov.sa/e-invoicing/simulation/compliance",
       "PREZATCA-Code-Signing"},
      {ZERQANA_ENVIRONMENT_CORE, "https://gw-fatoora.zatca.gov.sa/e-invoicing/core/compliance", "ZATCA-Code-Signing"},
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    zerqana_ConfigResult config = zerqana_Config_new(cases[i].environment);
    /* The configuration must report back the environment it was made with. */
    CHECK(config.is_ok && zerqana_Config_env(config.u.value) == cases[i].environment);
    if (!config.is_ok) exit(2);
    zerqana_Csr *csr = new_csr(cases[i].environment);
    /* The template name is looked for in the request's DER encoding. */
    zerqana_BytesResult der = zerqana_Csr_to_der(csr);
    CHECK(der.is_ok);
    if (der.is_ok) {
      const zerqana_ByteSlice bytes = zerqana_Bytes_as_slice(der.u.value);
      /* "ZATCA-Code-Signing" is also the end of the other two: the template is a UTF8String,
       * so its length octet comes first. */
      char tagged[64];
      /* For the core template, whose name has 18 characters, the needle is a byte of value 18
         followed by the name, so it cannot match the tail of a longer name whose length byte
         differs. */
      snprintf(tagged, sizeof tagged, "%c%s", (char)strlen(cases[i].template_name), cases[i].template_name);
      if (!contains(bytes.ptr, bytes.len, tagged)) {
        fprintf(stderr, "environment %u: the request does not name %s\n", (unsigned)i, cases[i].template_name);
        ++zq_failures;
      }
      zerqana_Bytes_destroy(der.u.value);
    }
    /* A client made from this environment's configuration, so its request URL should follow that
       environment. */
    zerqana_ZatcaClientResult client = zerqana_ZatcaClient_create(config.u.value);
    CHECK(client.is_ok);
    if (client.is_ok) {
      zerqana_ComplianceRequestResult request =
          zerqana_ZatcaClient_prepare_post_csr_for_ccsid(client.u.value, csr, TEXT("123456"));
      CHECK(request.is_ok);
      if (request.is_ok) {
        char url[256];
        /* A 256-byte stack buffer, large enough for each expected URL; the result is compared as a
           C string. */
        zerqana_WriteBuffer out = zerqana_write_buffer_fixed(url, sizeof url);
        CHECK(zq_ok(zerqana_ComplianceRequest_url(request.u.value, &out)));
        if (strcmp(url, cases[i].url) != 0) {
          fprintf(stderr, "environment %u: url %s, expected %s\n", (unsigned)i, url, cases[i].url);
          ++zq_failures;
        }
        zerqana_ComplianceRequest_destroy(request.u.value);
      }
      zerqana_ZatcaClient_destroy(client.u.value);
    }
    /* The request is released before the configuration that made it. */
    zerqana_Csr_destroy(csr);
    zerqana_Config_destroy(config.u.value);
  }
  /* The value just past the core environment is refused as an invalid argument. */
  EXPECT_FAIL(zerqana_Config_new(ZERQANA_ENVIRONMENT_CORE + 1), ZERQANA_ERROR_INVALID_ARGUMENT, "invalid environment");
}

/* A failure of each kind carries its code. */
static void test_error_codes(void) {
  const zerqana_OptionalText absent = zq_absent();
  /* One past the debit-note kind is refused with invalid argument. */
  EXPECT_FAIL(zerqana_InvoiceBuilder_new(ZERQANA_INVOICE_KIND_DEBIT_NOTE + 1, ZERQANA_INVOICE_SUB_TYPE_STANDARD, absent,
                                         absent, absent, absent),
              ZERQANA_ERROR_INVALID_ARGUMENT, "invalid invoice type");
  zerqana_InvoiceBuilderResult empty = zerqana_InvoiceBuilder_new(
      ZERQANA_INVOICE_KIND_TAX_INVOICE, ZERQANA_INVOICE_SUB_TYPE_SIMPLIFIED, absent, absent, absent, absent);
  CHECK(empty.is_ok);
  if (empty.is_ok) {
    /* The bit just above SELF_BILLED is refused as an invalid flag. */
    EXPECT_FAIL(zerqana_InvoiceBuilder_flags(empty.u.value, ZERQANA_FLAG_SELF_BILLED << 1), ZERQANA_ERROR_INVALID_ARGUMENT,
                "invalid invoice flags");
    EXPECT_FAIL(zerqana_InvoiceBuilder_set_vat_category(empty.u.value, ZERQANA_VAT_CATEGORY_OUT_OF_SCOPE + 1),
                ZERQANA_ERROR_INVALID_ARGUMENT, "invalid VAT category");
    /* A builder with no fields set fails validation; only the message's prefix is fixed, with
       detail text following. */
    EXPECT_FAIL_PREFIX(zerqana_InvoiceBuilder_build(empty.u.value),
                       ZERQANA_ERROR_VALIDATION, "invoice validation failed; ");
    zerqana_InvoiceBuilder_destroy(empty.u.value);
  }
  /* A unicode escape holding a non-hex digit makes the properties text fail to parse. */
  EXPECT_FAIL_PREFIX(zerqana_CsrProperties_from_properties_str(TEXT("a=\\u00g9")), ZERQANA_ERROR_PARSE,
                     "failed to parse CSR properties");
  /* An unclosed tag gives the XML code. */
  EXPECT_FAIL_PREFIX(zerqana_FinalizedInvoice_from_xml(TEXT("<Invoice")), ZERQANA_ERROR_XML, "XML parse error: ");
  /* A null pointer with zero length is not a valid DER request and gives the crypto code. */
  EXPECT_FAIL_PREFIX(zerqana_Csr_from_der(NULL, 0),
                     ZERQANA_ERROR_CRYPTO, "failed DER encoding for certificate request");
  /* A missing file gives the IO code, and the message names the path. */
  EXPECT_FAIL_PREFIX(zerqana_FinalizedInvoice_from_file(TEXT("/nonexistent/zerqana.xml")), ZERQANA_ERROR_IO,
                     "failed to read /nonexistent/zerqana.xml: ");

  /* The API's codes: a renewal prepared on the developer portal, and its answers. */
  zerqana_ConfigResult config = zerqana_Config_new(ZERQANA_ENVIRONMENT_DEVELOPER_PORTAL);
  if (!config.is_ok) exit(2);
  zerqana_ZatcaClientResult client = zerqana_ZatcaClient_create(config.u.value);
  /* One production CSID belongs to the client's environment; the other, for simulation, is made to
     be mismatched. */
  zerqana_CsidProductionResult here =
      zerqana_CsidProduction_create(ZERQANA_ENVIRONMENT_DEVELOPER_PORTAL, TEXT("TOKEN"), TEXT("SECRET"), absent);
  zerqana_CsidProductionResult elsewhere =
      zerqana_CsidProduction_create(ZERQANA_ENVIRONMENT_SIMULATION, TEXT("TOKEN"), TEXT("SECRET"), absent);
  CHECK(client.is_ok && here.is_ok && elsewhere.is_ok);
  if (!client.is_ok || !here.is_ok || !elsewhere.is_ok) exit(2);
  CHECK(zerqana_CsidProduction_env(elsewhere.u.value) == ZERQANA_ENVIRONMENT_SIMULATION);
  zerqana_Csr *csr = new_csr(ZERQANA_ENVIRONMENT_DEVELOPER_PORTAL);
  /* A control byte in the one-time code cannot go into a header, so preparing fails with the HTTP
     code. */
  EXPECT_FAIL(zerqana_ZatcaClient_prepare_post_csr_for_ccsid(client.u.value, csr, TEXT("12\001")), ZERQANA_ERROR_HTTP,
              "HTTP client error: failed to parse header value");
  /* A CSID from another environment is refused as a client state error with the internal code. */
  EXPECT_FAIL(zerqana_ZatcaClient_prepare_renew_csid(client.u.value, elsewhere.u.value, csr, TEXT("123456"), absent),
              ZERQANA_ERROR_INTERNAL, "Client state error: CSID environment mismatch");
  zerqana_ProductionRequestResult renewal =
      zerqana_ZatcaClient_prepare_renew_csid(client.u.value, here.u.value, csr, TEXT("123456"), absent);
  CHECK(renewal.is_ok);
  if (renewal.is_ok) {
    /* A 401 status with no body is decoded as unauthorized. */
    EXPECT_FAIL_PREFIX(zerqana_ProductionRequest_decode(renewal.u.value, 401, NULL, 0), ZERQANA_ERROR_UNAUTHORIZED,
                       "Unauthorized: ");
    /* A 503 status is decoded as the authority refusing. */
    EXPECT_FAIL_PREFIX(zerqana_ProductionRequest_decode(renewal.u.value, 503, NULL, 0), ZERQANA_ERROR_AUTHORITY_REFUSED,
                       "Server error: ");
    char small[4];
    zerqana_WriteBuffer out = zerqana_write_buffer_fixed(small, sizeof small);
    /* A 4-byte fixed buffer cannot hold the URL, so writing it fails with the internal code. */
    EXPECT_FAIL(zerqana_ProductionRequest_url(renewal.u.value, &out), ZERQANA_ERROR_INTERNAL, "output write failed");
    zerqana_ProductionRequest_destroy(renewal.u.value);
  }
  /* Everything made in this function is released, the request first and the configuration last. */
  zerqana_Csr_destroy(csr);
  zerqana_CsidProduction_destroy(here.u.value);
  zerqana_CsidProduction_destroy(elsewhere.u.value);
  zerqana_ZatcaClient_destroy(client.u.value);
  zerqana_Config_destroy(config.u.value);
}

int main(void) {
  /* The environments' own gateway, not a test server's. */
  unsetenv("ZERQANA_ZATCA_BASE_URL");
  /* Each test exits with status 2 on a setup failure; otherwise the exit status comes from
     zq_check_exit after all three have run. */
  test_invoice_numbers();
  test_environments();
  test_error_codes();
  return zq_check_exit();
}
