/* The authority's API: a prepared compliance-credentials request for the onboarding CSR.
 * The application sends prepared requests itself; here we only print what it would send. */
#include <stdio.h>

#include "example.h"

int example_prepare_compliance_request(const zerqana_Csr *csr) {
  printf("== API: prepared request for compliance credentials\n");
  zerqana_ConfigResult config = zerqana_Config_new(ZERQANA_ENVIRONMENT_DEVELOPER_PORTAL);
  if (!config.is_ok) {
    example_print_error("config", config.u.error);
    return 0;
  }
  zerqana_ZatcaClientResult client = zerqana_ZatcaClient_create(config.u.value);
  zerqana_Config_destroy(config.u.value);
  if (!client.is_ok) {
    example_print_error("client", client.u.error);
    return 0;
  }
  /* The one-time password comes from the authority's portal; this one is a placeholder. */
  zerqana_ComplianceRequestResult request =
      zerqana_ZatcaClient_prepare_post_csr_for_ccsid(client.u.value, csr, T("123345"));
  zerqana_ZatcaClient_destroy(client.u.value);
  if (!request.is_ok) {
    example_print_error("prepare", request.u.error);
    return 0;
  }
  zerqana_WriteBuffer *out = zerqana_write_buffer_create(256);
  zerqana_Result r = zerqana_ComplianceRequest_method(request.u.value, out);
  int ok = r.is_ok;
  if (r.is_ok) example_print_buffer("method", out);
  else example_print_error("method", r.u.error);
  r = zerqana_ComplianceRequest_url(request.u.value, out);
  ok = ok && r.is_ok;
  if (r.is_ok) example_print_buffer("url", out);
  else example_print_error("url", r.u.error);
  zerqana_write_buffer_destroy(out);
  zerqana_BytesResult body = zerqana_ComplianceRequest_body(request.u.value);
  ok = ok && body.is_ok;
  if (body.is_ok) {
    zerqana_ByteSlice s = zerqana_Bytes_as_slice(body.u.value);
    example_print_clipped("body", (const char *)s.ptr, s.len);
    zerqana_Bytes_destroy(body.u.value);
  } else {
    example_print_error("body", body.u.error);
  }
  zerqana_ComplianceRequest_destroy(request.u.value);
  return ok;
}
