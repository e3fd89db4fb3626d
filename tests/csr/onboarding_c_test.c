/* The onboarding C classes (Config, SigningKey, CsrProperties, Csr) through the public header. */
#include <string.h>

#include "support/c_check.h"
#include "zerqana.h"

static const char kSettings[] =
    "csr.common.name=TST-886431145-399999999900003\n"
    "csr.serial.number=1-TST|2-TST|3-ed22f1d8-e6a2-1118-9b58-d9a8f11e445f\n"
    "csr.organization.identifier=399999999900003\n"
    "csr.organization.unit.name=Riyadh Branch\n"
    "csr.organization.name=Maximum Speed Tech Supply LTD\n"
    "csr.country.name=SA\n"
    "csr.invoice.type=1100\n"
    "csr.location.address=RRRD2929\n"
    "csr.industry.business.category=Supply activities\n";

static const char kP256Pem[] =
    "-----BEGIN PRIVATE KEY-----\n"
    "MIGHAgEAMBMGByqGSM49AgEGCCqGSM49AwEHBG0wawIBAQQgERasKfb8SIX/vA5U\n"
    "armC3eKQLW0YMQY1falTeTyB/ImhRANCAASgfH4er2uq+I+m96lyhgRK/OMeB3nV\n"
    "qozuXcy5uqopiA95ORxxYl6adrBSiURco4TWTKWFhiuvSxprJ9OcqFLJ\n"
    "-----END PRIVATE KEY-----\n";

static void test_config(void) {
  zerqana_ConfigResult r = zerqana_Config_new(ZERQANA_ENVIRONMENT_CORE);
  CHECK(r.is_ok);
  CHECK(zerqana_Config_env(r.u.value) == ZERQANA_ENVIRONMENT_CORE);
  zerqana_Config_destroy(r.u.value);
  r = zerqana_Config_new(ZERQANA_ENVIRONMENT_CORE + 1);
  EXPECT_FAIL(r, ZERQANA_ERROR_INVALID_ARGUMENT, "invalid environment");
  r = zerqana_Config_new(255);
  EXPECT_FAIL(r, ZERQANA_ERROR_INVALID_ARGUMENT, "invalid environment");
  zerqana_Config_destroy(NULL);
}

static void test_keys(void) {
  zerqana_SigningKeyResult k = zerqana_SigningKey_generate();
  CHECK(k.is_ok);
  zerqana_BytesResult der = zerqana_SigningKey_to_der(k.u.value);
  CHECK(der.is_ok);
  zerqana_ByteSlice s = zerqana_Bytes_as_slice(der.u.value);
  CHECK(s.len == 135);
  CHECK(memcmp(s.ptr, "\x30\x81\x84\x02\x01\x00", 6) == 0);
  zerqana_SigningKeyResult k2 = zerqana_SigningKey_from_der(s.ptr, s.len);
  CHECK(k2.is_ok);
  zerqana_BytesResult der2 = zerqana_SigningKey_to_der(k2.u.value);
  zerqana_ByteSlice s2 = zerqana_Bytes_as_slice(der2.u.value);
  CHECK(s2.len == s.len && memcmp(s.ptr, s2.ptr, s.len) == 0);

  zerqana_WriteBuffer *pem = zerqana_write_buffer_create(16);
  CHECK(zerqana_SigningKey_to_pem(k.u.value, pem).is_ok);
  zerqana_SigningKeyResult k3 = zerqana_SigningKey_from_pem(zerqana_write_buffer_bytes(pem), zerqana_write_buffer_len(pem));
  CHECK(k3.is_ok);
  CHECK(memchr(zerqana_write_buffer_bytes(pem), '\r', zerqana_write_buffer_len(pem)) == NULL);

  zerqana_SigningKeyResult bad = zerqana_SigningKey_from_der(NULL, 10);
  EXPECT_FAIL_PREFIX(bad, ZERQANA_ERROR_INVALID_ARGUMENT, "failed to decode signing key: ");
  bad = zerqana_SigningKey_from_pem(kP256Pem, strlen(kP256Pem));
  EXPECT_FAIL_PREFIX(bad, ZERQANA_ERROR_INVALID_ARGUMENT, "failed to decode signing key: ");
  bad = zerqana_SigningKey_from_pem("\xff", 1);
  EXPECT_FAIL(bad, ZERQANA_ERROR_INVALID_ARGUMENT, "text must be valid UTF-8");

  zerqana_write_buffer_destroy(pem);
  zerqana_Bytes_destroy(der.u.value);
  zerqana_Bytes_destroy(der2.u.value);
  zerqana_SigningKey_destroy(k.u.value);
  zerqana_SigningKey_destroy(k2.u.value);
  zerqana_SigningKey_destroy(k3.u.value);
}

static void test_properties(void) {
  /* A null common name is the empty text, which fails the settings check
   * (ZERQANA_ERROR_VALIDATION). */
  zerqana_CsrPropertiesResult p = zerqana_CsrProperties_new(NULL, 0, "1", 1, "2", 1, "3", 1, "4", 1, "SA", 2,
                                                            "1100", 4, "x", 1, "y", 1);
  EXPECT_FAIL(p, ZERQANA_ERROR_VALIDATION, "validation error: common_name must be non-empty");
  /* Every text is converted before any check: invalid UTF-8 in the fifth wins. */
  p = zerqana_CsrProperties_new("", 0, "1", 1, "2", 1, "3", 1, "\xC3", 1, "SA", 2, "1100", 4, "x", 1, "y", 1);
  EXPECT_FAIL(p, ZERQANA_ERROR_INVALID_ARGUMENT, "text must be valid UTF-8");
  p = zerqana_CsrProperties_from_properties_str("csr.common.name=x", 17);
  EXPECT_FAIL(p,
              ZERQANA_ERROR_INVALID_ARGUMENT, "missing required CSR property 'csr.serial.number' in file '<properties>'");
  p = zerqana_CsrProperties_from_properties_str("a=\\u00g9", 8);
  EXPECT_FAIL_PREFIX(p, ZERQANA_ERROR_PARSE, "failed to parse CSR properties from '<properties>': Malformed");
  p = zerqana_CsrProperties_parse_csr_config_file("/nonexistent.properties", 23);
  EXPECT_FAIL_PREFIX(p, ZERQANA_ERROR_IO, "failed to open CSR config file '/nonexistent.properties': ");
}

static void test_requests(void) {
  zerqana_CsrPropertiesResult p = zerqana_CsrProperties_from_properties_str(kSettings, strlen(kSettings));
  zerqana_SigningKeyResult k = zerqana_SigningKey_generate();
  CHECK(p.is_ok && k.is_ok);

  zerqana_CsrResult bad = zerqana_CsrProperties_build(p.u.value, k.u.value, ZERQANA_ENVIRONMENT_CORE + 1);
  EXPECT_FAIL(bad, ZERQANA_ERROR_INVALID_ARGUMENT, "invalid environment");

  zerqana_CsrResult a = zerqana_CsrProperties_build(p.u.value, k.u.value, ZERQANA_ENVIRONMENT_SIMULATION);
  zerqana_CsrResult b = zerqana_CsrProperties_build(p.u.value, k.u.value, ZERQANA_ENVIRONMENT_SIMULATION);
  CHECK(a.is_ok && b.is_ok);
  zerqana_BytesResult da = zerqana_Csr_to_der(a.u.value), db = zerqana_Csr_to_der(b.u.value);
  zerqana_ByteSlice sa = zerqana_Bytes_as_slice(da.u.value), sb = zerqana_Bytes_as_slice(db.u.value);
  CHECK(sa.len == sb.len && memcmp(sa.ptr, sb.ptr, sa.len) == 0);

  zerqana_CsrResult back = zerqana_Csr_from_der(sa.ptr, sa.len);
  CHECK(back.is_ok);
  zerqana_BytesResult dback = zerqana_Csr_to_der(back.u.value);
  zerqana_ByteSlice sback = zerqana_Bytes_as_slice(dback.u.value);
  CHECK(sback.len == sa.len && memcmp(sback.ptr, sa.ptr, sa.len) == 0);

  zerqana_BytesListResult list = zerqana_Csr_extension_values_der(a.u.value);
  CHECK(list.is_ok && zerqana_BytesList_len(list.u.value) == 1);
  zerqana_BytesList_destroy(list.u.value);

  zerqana_WriteBuffer *out = zerqana_write_buffer_create(0);
  CHECK(zerqana_Csr_subject_string(a.u.value, out).is_ok);
  CHECK(strncmp(zerqana_write_buffer_bytes(out), "CN=TST-886431145-399999999900003,O=Maximum Speed Tech Supply LTD,OU=Riyadh Branch,C=SA",
                zerqana_write_buffer_len(out)) == 0);
  zerqana_write_buffer_destroy(out);

  /* A buffer that cannot hold the PEM: ZERQANA_ERROR_INTERNAL, flushed, and the request stays
   * usable. */
  char small[16];
  zerqana_WriteBuffer fixed = zerqana_write_buffer_fixed(small, sizeof small);
  zerqana_Result w = zerqana_Csr_to_pem(a.u.value, &fixed);
  EXPECT_FAIL(w, ZERQANA_ERROR_INTERNAL, "output write failed");
  CHECK(small[0] == '\0');
  out = zerqana_write_buffer_create(0);
  CHECK(zerqana_Csr_to_pem_base64(a.u.value, out).is_ok);
  CHECK(zerqana_write_buffer_len(out) > 0);
  zerqana_write_buffer_destroy(out);

  zerqana_CsrResult none = zerqana_Csr_from_der(NULL, 0);
  EXPECT_FAIL_PREFIX(none, ZERQANA_ERROR_CRYPTO, "failed DER encoding for certificate request (DER): ");

  zerqana_Bytes_destroy(da.u.value);
  zerqana_Bytes_destroy(db.u.value);
  zerqana_Bytes_destroy(dback.u.value);
  zerqana_Csr_destroy(a.u.value);
  zerqana_Csr_destroy(b.u.value);
  zerqana_Csr_destroy(back.u.value);
  zerqana_CsrProperties_destroy(p.u.value);
  zerqana_SigningKey_destroy(k.u.value);
}

int main(void) {
  test_config();
  test_keys();
  test_properties();
  test_requests();
  return zq_check_exit();
}
