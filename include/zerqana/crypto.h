/*
 * zerqana/crypto.h: onboarding material. Target environments (Config), secp256k1 signing
 * keys, certificate-request settings and certificate signing requests.
 *
 * Conventions of zerqana/common.h apply throughout: every object returned is new and owned
 * by the caller, who releases it with the class's destroy function; destroy(NULL) does
 * nothing; other functions given a NULL handle fail with ZERQANA_ERROR_INVALID_ARGUMENT
 * "handle must not be null".
 *
 * Environments are passed and answered as the numbers the ZERQANA_ENVIRONMENT_* constants
 * below name; any other number fails with ZERQANA_ERROR_INVALID_ARGUMENT "invalid
 * environment".
 *
 * Thread safety: any function may be called from any thread; one handle must not be used by
 * two threads at once. No function here uses its object up.
 */
#ifndef ZERQANA_CRYPTO_H
#define ZERQANA_CRYPTO_H

#include "zerqana/common.h"

/* The authority's target environments (zerqana_Config_new, zerqana_CsrProperties_build, the
 * credentials of zerqana/api.h). Each chooses the certificate template a request names and
 * the path of the API below the authority's gateway. */
/* The developer portal, for trying the integration out: template "TSTZATCA-Code-Signing",
 * path /e-invoicing/developer-portal/. */
#define ZERQANA_ENVIRONMENT_DEVELOPER_PORTAL 0
/* Simulation, the rehearsal before going live: template "PREZATCA-Code-Signing", path
 * /e-invoicing/simulation/. */
#define ZERQANA_ENVIRONMENT_SIMULATION 1
/* Core, production: template "ZATCA-Code-Signing", path /e-invoicing/core/. */
#define ZERQANA_ENVIRONMENT_CORE 2

#ifdef __cplusplus
extern "C" {
#endif

typedef struct zerqana_Config zerqana_Config;
typedef struct zerqana_SigningKey zerqana_SigningKey;
typedef struct zerqana_CsrProperties zerqana_CsrProperties;
typedef struct zerqana_Csr zerqana_Csr;

ZERQANA_DEFINE_RESULT(zerqana_ConfigResult, zerqana_Config *);
ZERQANA_DEFINE_RESULT(zerqana_SigningKeyResult, zerqana_SigningKey *);
ZERQANA_DEFINE_RESULT(zerqana_CsrPropertiesResult, zerqana_CsrProperties *);
ZERQANA_DEFINE_RESULT(zerqana_CsrResult, zerqana_Csr *);

/* ---- Config: the target environment --------------------------------------------------- */

/* A new Config for the environment, a ZERQANA_ENVIRONMENT_* value;
 * ZERQANA_ERROR_INVALID_ARGUMENT "invalid environment" otherwise. */
ZERQANA_EXPORT ZERQANA_WARN_UNUSED_RESULT zerqana_ConfigResult zerqana_Config_new(uint8_t environment) ZERQANA_NOEXCEPT;
/* The environment, a ZERQANA_ENVIRONMENT_* value; 0 for a NULL handle. */
ZERQANA_EXPORT uint8_t zerqana_Config_env(const zerqana_Config *config) ZERQANA_NOEXCEPT;
/* Frees the config; NULL does nothing. */
ZERQANA_EXPORT void zerqana_Config_destroy(zerqana_Config *config) ZERQANA_NOEXCEPT;

/* ---- SigningKey: a secp256k1 private key (PKCS#8) -------------------------------------- */

/*
 * A new key from the kernel's random source. A failure of the random source is
 * ZERQANA_ERROR_INTERNAL "internal operation panicked".
 */
ZERQANA_EXPORT ZERQANA_WARN_UNUSED_RESULT zerqana_SigningKeyResult zerqana_SigningKey_generate(void) ZERQANA_NOEXCEPT;
/* Reads PKCS#8 DER (a NULL pointer is the empty byte string);
 * ZERQANA_ERROR_INVALID_ARGUMENT "failed to decode signing key: ...". */
ZERQANA_EXPORT ZERQANA_WARN_UNUSED_RESULT zerqana_SigningKeyResult zerqana_SigningKey_from_der(const uint8_t *der, size_t len) ZERQANA_NOEXCEPT;
/* Reads a "PRIVATE KEY" PEM text; text checks of common.h, then
 * ZERQANA_ERROR_INVALID_ARGUMENT on a refused key. */
ZERQANA_EXPORT ZERQANA_WARN_UNUSED_RESULT zerqana_SigningKeyResult zerqana_SigningKey_from_pem(const char *pem, size_t len) ZERQANA_NOEXCEPT;
/* The 135-byte PKCS#8 DER as a new Bytes object. The caller must protect and destroy it. */
ZERQANA_EXPORT ZERQANA_WARN_UNUSED_RESULT zerqana_BytesResult zerqana_SigningKey_to_der(const zerqana_SigningKey *key) ZERQANA_NOEXCEPT;
/* The PKCS#8 PEM text (LF line ends) into the buffer, which is flushed. */
ZERQANA_EXPORT ZERQANA_WARN_UNUSED_RESULT zerqana_Result zerqana_SigningKey_to_pem(const zerqana_SigningKey *key,
                                                        zerqana_WriteBuffer *out) ZERQANA_NOEXCEPT;
/* Wipes the secret scalar and releases the key. */
ZERQANA_EXPORT void zerqana_SigningKey_destroy(zerqana_SigningKey *key) ZERQANA_NOEXCEPT;

/* ---- CsrProperties: checked certificate-request settings ------------------------------- */

/*
 * Nine texts in this order: common name, serial number, organization identifier,
 * organization unit name, organization name, country name (two ASCII letters), invoice type
 * (four binary digits), location address, industry business category. Every text is checked
 * (ZERQANA_ERROR_INVALID_ARGUMENT) before the settings checks run (ZERQANA_ERROR_VALIDATION
 * "validation error: ...").
 */
ZERQANA_EXPORT ZERQANA_WARN_UNUSED_RESULT zerqana_CsrPropertiesResult zerqana_CsrProperties_new(
    const char *common_name, size_t common_name_len, const char *serial_number, size_t serial_number_len,
    const char *organization_identifier, size_t organization_identifier_len,
    const char *organization_unit_name, size_t organization_unit_name_len, const char *organization_name,
    size_t organization_name_len, const char *country_name, size_t country_name_len, const char *invoice_type,
    size_t invoice_type_len, const char *location_address, size_t location_address_len,
    const char *industry_business_category, size_t industry_business_category_len) ZERQANA_NOEXCEPT;
/*
 * Reads the keys csr.common.name, csr.serial.number, csr.organization.identifier,
 * csr.organization.unit.name, csr.organization.name, csr.country.name, csr.invoice.type,
 * csr.location.address and csr.industry.business.category from properties text. A missing
 * key is ZERQANA_ERROR_INVALID_ARGUMENT, a syntax error ZERQANA_ERROR_PARSE, a failed check
 * ZERQANA_ERROR_VALIDATION.
 */
ZERQANA_EXPORT ZERQANA_WARN_UNUSED_RESULT zerqana_CsrPropertiesResult zerqana_CsrProperties_from_properties_str(const char *text,
                                                                                   size_t len) ZERQANA_NOEXCEPT;
/* As from_properties_str over a file of at most ZERQANA_MAX_CSR_CONFIG_FILE_BYTES (path,
 * len: text); an unreadable or larger file is ZERQANA_ERROR_IO. */
ZERQANA_EXPORT ZERQANA_WARN_UNUSED_RESULT zerqana_CsrPropertiesResult zerqana_CsrProperties_parse_csr_config_file(const char *path,
                                                                                     size_t len) ZERQANA_NOEXCEPT;
/*
 * Builds and signs a certificate signing request for the environment (a
 * ZERQANA_ENVIRONMENT_* value; ZERQANA_ERROR_INVALID_ARGUMENT "invalid environment"
 * otherwise). The same settings, key and environment always give the same bytes.
 */
ZERQANA_EXPORT ZERQANA_WARN_UNUSED_RESULT zerqana_CsrResult zerqana_CsrProperties_build(const zerqana_CsrProperties *properties,
                                                           const zerqana_SigningKey *key,
                                                           uint8_t environment) ZERQANA_NOEXCEPT;
/* Frees the settings; NULL does nothing. */
ZERQANA_EXPORT void zerqana_CsrProperties_destroy(zerqana_CsrProperties *properties) ZERQANA_NOEXCEPT;

/* ---- Csr: a PKCS#10 certificate signing request ---------------------------------------- */

/* Reads DER (a NULL pointer is the empty byte string); ZERQANA_ERROR_CRYPTO "failed DER
 * encoding for ...". */
ZERQANA_EXPORT ZERQANA_WARN_UNUSED_RESULT zerqana_CsrResult zerqana_Csr_from_der(const uint8_t *der, size_t len) ZERQANA_NOEXCEPT;
/* The request's DER bytes as a new zerqana_Bytes; ZERQANA_ERROR_INVALID_ARGUMENT "handle
 * must not be null". */
ZERQANA_EXPORT ZERQANA_WARN_UNUSED_RESULT zerqana_BytesResult zerqana_Csr_to_der(const zerqana_Csr *csr) ZERQANA_NOEXCEPT;
/* "CERTIFICATE REQUEST" PEM text, LF line ends. */
ZERQANA_EXPORT ZERQANA_WARN_UNUSED_RESULT zerqana_Result zerqana_Csr_to_pem(const zerqana_Csr *csr, zerqana_WriteBuffer *out) ZERQANA_NOEXCEPT;
/* Base64 of the DER. */
ZERQANA_EXPORT ZERQANA_WARN_UNUSED_RESULT zerqana_Result zerqana_Csr_to_base64(const zerqana_Csr *csr, zerqana_WriteBuffer *out) ZERQANA_NOEXCEPT;
/* Base64 of the PEM text: what the authority's API takes. */
ZERQANA_EXPORT ZERQANA_WARN_UNUSED_RESULT zerqana_Result zerqana_Csr_to_pem_base64(const zerqana_Csr *csr,
                                                        zerqana_WriteBuffer *out) ZERQANA_NOEXCEPT;
/* The subject as RFC 4514 text, common name first. */
ZERQANA_EXPORT ZERQANA_WARN_UNUSED_RESULT zerqana_Result zerqana_Csr_subject_string(const zerqana_Csr *csr,
                                                         zerqana_WriteBuffer *out) ZERQANA_NOEXCEPT;
/* The complete DER of every attribute value, in order. */
ZERQANA_EXPORT ZERQANA_WARN_UNUSED_RESULT zerqana_BytesListResult zerqana_Csr_extension_values_der(const zerqana_Csr *csr) ZERQANA_NOEXCEPT;
/* Frees the request; NULL does nothing. */
ZERQANA_EXPORT void zerqana_Csr_destroy(zerqana_Csr *csr) ZERQANA_NOEXCEPT;

#ifdef __cplusplus
}
#endif

#endif /* ZERQANA_CRYPTO_H */
