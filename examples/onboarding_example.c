/* Onboarding: a device key and a certificate signing request from the settings file, both
 * saved as PEM (the key is the device's secret: a real application keeps it protected). The
 * authority answers the request with the certificate that this key then signs invoices
 * with; until it has, the example signs with its own test pair (signing_example.c). */
#include <stdio.h>

#include "example.h"

zerqana_Csr *example_onboarding(const char *settings_path) {
  printf("== onboarding: key and certificate signing request from %s\n", settings_path);
  zerqana_CsrPropertiesResult settings = zerqana_CsrProperties_parse_csr_config_file(T(settings_path));
  if (!settings.is_ok) {
    example_print_error("reading the settings", settings.u.error);
    return NULL;
  }
  zerqana_SigningKeyResult key = zerqana_SigningKey_generate();
  if (!key.is_ok) {
    example_print_error("generating a key", key.u.error);
    zerqana_CsrProperties_destroy(settings.u.value);
    return NULL;
  }
  zerqana_WriteBuffer *out = zerqana_write_buffer_create(256);
  zerqana_Result r = zerqana_SigningKey_to_pem(key.u.value, out);
  int saved = r.is_ok && example_save_buffer("onboarding-key.pem", out);
  printf("  the device's new key, which the request below carries; it signs nothing in this example\n");
  if (!r.is_ok) example_print_error("key PEM", r.u.error);
  zerqana_CsrResult csr =
      zerqana_CsrProperties_build(settings.u.value, key.u.value, ZERQANA_ENVIRONMENT_DEVELOPER_PORTAL);
  zerqana_CsrProperties_destroy(settings.u.value);
  zerqana_SigningKey_destroy(key.u.value);
  if (!csr.is_ok) {
    example_print_error("building the request", csr.u.error);
    zerqana_write_buffer_destroy(out);
    return NULL;
  }
  r = zerqana_Csr_subject_string(csr.u.value, out);
  if (r.is_ok) example_print_buffer("subject", out);
  else example_print_error("subject", r.u.error);
  r = zerqana_Csr_to_pem(csr.u.value, out);
  saved = saved && r.is_ok && example_save_buffer("csr.pem", out);
  if (!r.is_ok) example_print_error("PEM", r.u.error);
  zerqana_write_buffer_destroy(out);
  if (!saved) {
    zerqana_Csr_destroy(csr.u.value);
    return NULL;
  }
  return csr.u.value;
}
