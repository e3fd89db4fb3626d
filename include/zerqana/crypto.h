/*
 * zerqana/crypto.h: onboarding material. Target environments (Config), secp256k1 signing
 * keys, certificate-request settings and certificate signing requests.
 *
 * Conventions of zerqana/common.h apply throughout: every object returned is new and owned
 * by the caller, who releases it with the class's destroy function; destroy(NULL) does
 * nothing; other functions given a NULL handle fail with code 1 "handle must not be null".
 *
 * Environments are numbered 0 (developer portal), 1 (simulation) and 2 (core); any other
 * number fails with code 1 "invalid environment".
 *
 * Thread safety: any function may be called from any thread; one handle must not be used by
 * two threads at once. No function here uses its object up.
 */
#ifndef ZERQANA_CRYPTO_H
#define ZERQANA_CRYPTO_H

#include "zerqana/common.h"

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

/* A new Config for environment 0, 1 or 2; code 1 "invalid environment" otherwise. */
ZERQANA_EXPORT ZERQANA_WARN_UNUSED_RESULT zerqana_ConfigResult zerqana_Config_new(uint8_t environment) ZERQANA_NOEXCEPT;
/* The environment number (0, 1 or 2); 0 for a NULL handle. */
ZERQANA_EXPORT uint8_t zerqana_Config_env(const zerqana_Config *config) ZERQANA_NOEXCEPT;
/* Frees the config; NULL does nothing. */
ZERQANA_EXPORT void zerqana_Config_destroy(zerqana_Config *config) ZERQANA_NOEXCEPT;

/* ---- SigningKey: a secp256k1 private key (PKCS#8) -------------------------------------- */

/*
 * A new key from the kernel's random source. A failure of the random source is code 9
 * "internal operation panicked".
 */
ZERQANA_EXPORT ZERQANA_WARN_UNUSED_RESULT zerqana_SigningKeyResult zerqana_SigningKey_generate(void) ZERQANA_NOEXCEPT;
/* Reads PKCS#8 DER (a NULL pointer is the empty byte string); code 1 "failed to decode signing key: ...". */
ZERQANA_EXPORT ZERQANA_WARN_UNUSED_RESULT zerqana_SigningKeyResult zerqana_SigningKey_from_der(const uint8_t *der, size_t len) ZERQANA_NOEXCEPT;
/* Reads a "PRIVATE KEY" PEM text; text checks of common.h, then code 1 on a refused key. */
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
 * (four binary digits), location address, industry business category. Every text is
 * checked (code 1) before the settings checks run (code 2 "validation error: ...").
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
 * key is code 1, a syntax error code 3, a failed check code 2.
 */
ZERQANA_EXPORT ZERQANA_WARN_UNUSED_RESULT zerqana_CsrPropertiesResult zerqana_CsrProperties_from_properties_str(const char *text,
                                                                                   size_t len) ZERQANA_NOEXCEPT;
/* As from_properties_str over a file of at most ZERQANA_MAX_CSR_CONFIG_FILE_BYTES (path,
 * len: text); an unreadable or larger file is code 6. */
ZERQANA_EXPORT ZERQANA_WARN_UNUSED_RESULT zerqana_CsrPropertiesResult zerqana_CsrProperties_parse_csr_config_file(const char *path,
                                                                                     size_t len) ZERQANA_NOEXCEPT;
/*
 * Builds and signs a certificate signing request for the environment (0, 1 or 2). The same
 * settings, key and environment always give the same bytes.
 */
ZERQANA_EXPORT ZERQANA_WARN_UNUSED_RESULT zerqana_CsrResult zerqana_CsrProperties_build(const zerqana_CsrProperties *properties,
                                                           const zerqana_SigningKey *key,
                                                           uint8_t environment) ZERQANA_NOEXCEPT;
/* Frees the settings; NULL does nothing. */
ZERQANA_EXPORT void zerqana_CsrProperties_destroy(zerqana_CsrProperties *properties) ZERQANA_NOEXCEPT;

/* ---- Csr: a PKCS#10 certificate signing request ---------------------------------------- */

/* Reads DER (a NULL pointer is the empty byte string); code 5 "failed DER encoding for ...". */
ZERQANA_EXPORT ZERQANA_WARN_UNUSED_RESULT zerqana_CsrResult zerqana_Csr_from_der(const uint8_t *der, size_t len) ZERQANA_NOEXCEPT;
/* The request's DER bytes as a new zerqana_Bytes; code 1 "handle must not be null". */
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
