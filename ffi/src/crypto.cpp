// C classes Config, SigningKey, CsrProperties and Csr.
#include "crypto.h"

#include <memory>

#include "common.h"
#include "crypto/secure.h"

using namespace zerqana;
using namespace zerqana::ffi;

namespace zerqana::ffi {

// Turns the environment number from a C caller into config::Environment; any value
// environment_from_u8 rejects gives code 1 with config::kInvalidEnvironmentMessage as its message,
// made through common::fail, so its details are {"type":"binding_error"}. Config_new and
// CsrProperties_build both check their environment through this.
common::Checked<config::Environment> environment_argument(std::uint8_t value) noexcept {
  auto env = config::environment_from_u8(value);
  if (!env) return common::fail(common::kInvalidArgument, config::kInvalidEnvironmentMessage);
  return *env;
}

}  // namespace zerqana::ffi

namespace {

// Writes a text result of the core, or converts its error.
template <class R>
common::Status write_result(R&& result, zerqana_WriteBuffer& out) {
  // A failed core result is converted with core_error, so the code comes from the core error's
  // kind. A successful one is written as one piece: a NUL byte in it gives code 1, and a buffer
  // that cannot take it gives code 9. Flushing is left to frame_write.
  if (!result) return Err(common::core_error(std::forward<R>(result).error()));
  return common::write(*result, out);
}

// Shared tail of the three CsrProperties constructors. The CsrError becomes the caller's
// BindingError; a success is moved into a new handle object, which frame releases to the caller
// only on this success path.
common::Checked<std::unique_ptr<zerqana_CsrProperties>> properties_result(
    Result<csr::CsrProperties, csr::CsrError> r) {
  if (!r) return Err(common::core_error(std::move(r).error()));
  return std::make_unique<zerqana_CsrProperties>(zerqana_CsrProperties{std::move(r).value()});
}

}  // namespace

extern "C" {

// ---- Config ------------------------------------------------------------------------------

ZERQANA_EXPORT zerqana_ConfigResult zerqana_Config_new(uint8_t value) noexcept {
  // frame turns the unique_ptr into the raw handle inside zerqana_ConfigResult; from then on the
  // caller owns it and frees it with zerqana_Config_destroy.
  return common::frame<zerqana_ConfigResult>([&]() -> common::Checked<std::unique_ptr<zerqana_Config>> {
    ZQ_ASSIGN_OR_RETURN(config::Environment env, environment_argument(value));
    return std::make_unique<zerqana_Config>(zerqana_Config{env});
  });
}

ZERQANA_EXPORT uint8_t zerqana_Config_env(const zerqana_Config* config) noexcept {
  // The return type is a plain uint8_t with no error channel, so a null handle answers 0 instead
  // of an error.
  return config ? static_cast<uint8_t>(config->environment) : 0;
}

// delete on a null pointer does nothing, so destroying a null handle is allowed; a non-null handle
// must be destroyed exactly once.
ZERQANA_EXPORT void zerqana_Config_destroy(zerqana_Config* config) noexcept { delete config; }

// ---- SigningKey --------------------------------------------------------------------------

ZERQANA_EXPORT zerqana_SigningKeyResult zerqana_SigningKey_generate(void) noexcept {
  // There are no arguments to check. An exception from generate or from the allocation is caught
  // by the frame and answered as code 9 "internal operation panicked".
  return common::frame<zerqana_SigningKeyResult>([&]() -> common::Checked<std::unique_ptr<zerqana_SigningKey>> {
    return std::make_unique<zerqana_SigningKey>(zerqana_SigningKey{csr::SigningKey::generate()});
  });
}

// The DER bytes get no UTF-8 or NUL check. A null pointer becomes the empty byte string, which is
// passed to from_der as is.
ZERQANA_EXPORT zerqana_SigningKeyResult zerqana_SigningKey_from_der(const uint8_t* der, size_t len) noexcept {
  return common::frame<zerqana_SigningKeyResult>([&]() -> common::Checked<std::unique_ptr<zerqana_SigningKey>> {
    auto key = csr::SigningKey::from_der(common::bytes(der, len));
    if (!key) return Err(common::core_error(std::move(key).error()));
    return std::make_unique<zerqana_SigningKey>(zerqana_SigningKey{std::move(key).value()});
  });
}

// text_view gives a view of the caller's bytes, valid only during this call, so the PEM is parsed
// without an owned copy. Invalid UTF-8 or a NUL byte gives code 1 before the core sees the text.
ZERQANA_EXPORT zerqana_SigningKeyResult zerqana_SigningKey_from_pem(const char* pem, size_t len) noexcept {
  return common::frame<zerqana_SigningKeyResult>([&]() -> common::Checked<std::unique_ptr<zerqana_SigningKey>> {
    ZQ_ASSIGN_OR_RETURN(std::string_view text, common::text_view(pem, len));
    auto key = csr::SigningKey::from_pem(text);
    if (!key) return Err(common::core_error(std::move(key).error()));
    return std::make_unique<zerqana_SigningKey>(zerqana_SigningKey{std::move(key).value()});
  });
}

// The DER encoding is copied into a zerqana_Bytes that the caller owns once it is released from
// the result.
ZERQANA_EXPORT zerqana_BytesResult zerqana_SigningKey_to_der(const zerqana_SigningKey* key) noexcept {
  return common::frame<zerqana_BytesResult>([&]() -> common::Checked<std::unique_ptr<zerqana_Bytes>> {
    ZQ_TRY(common::require(key));
    auto der = key->key.to_der();
    if (!der) return Err(common::core_error(std::move(der).error()));
    return std::make_unique<zerqana_Bytes>(zerqana_Bytes{std::move(der).value()});
  });
}

ZERQANA_EXPORT zerqana_Result zerqana_SigningKey_to_pem(const zerqana_SigningKey* key,
                                                        zerqana_WriteBuffer* out) noexcept {
  return common::frame_write(out, [&](zerqana_WriteBuffer& buffer) -> common::Status {
    ZQ_TRY(common::require(key));
    auto pem = key->key.to_pem();
    if (!pem) return Err(common::core_error(std::move(pem).error()));
    // The status is kept instead of returned at once, so the PEM copy held here is wiped whether
    // the write succeeded or not. The caller's buffer has already received the text, and
    // frame_write flushes it after the body returns.
    common::Status status = common::write(*pem, buffer);
    ::zerqana::crypto::wipe(pem->data(), pem->size());
    return status;
  });
}

ZERQANA_EXPORT void zerqana_SigningKey_destroy(zerqana_SigningKey* key) noexcept { delete key; }

// ---- CsrProperties -----------------------------------------------------------------------

ZERQANA_EXPORT zerqana_CsrPropertiesResult zerqana_CsrProperties_new(
    const char* cn, size_t cn_len, const char* serial, size_t serial_len, const char* org_id, size_t org_id_len,
    const char* unit, size_t unit_len, const char* org, size_t org_len, const char* country, size_t country_len,
    const char* type, size_t type_len, const char* address, size_t address_len, const char* category,
    size_t category_len) noexcept {
  // Arguments are checked in parameter order, and the first bad one decides the error. For
  // example, a valid cn with a serial holding a NUL byte fails with code 1 "text must not contain
  // NUL", and the later arguments are never looked at. Null pointers become empty strings, and the
  // owned copies are moved into create.
  return common::frame<zerqana_CsrPropertiesResult>(
      [&]() -> common::Checked<std::unique_ptr<zerqana_CsrProperties>> {
        ZQ_ASSIGN_OR_RETURN(std::string a, common::text(cn, cn_len));
        ZQ_ASSIGN_OR_RETURN(std::string b, common::text(serial, serial_len));
        ZQ_ASSIGN_OR_RETURN(std::string c, common::text(org_id, org_id_len));
        ZQ_ASSIGN_OR_RETURN(std::string d, common::text(unit, unit_len));
        ZQ_ASSIGN_OR_RETURN(std::string e, common::text(org, org_len));
        ZQ_ASSIGN_OR_RETURN(std::string f, common::text(country, country_len));
        ZQ_ASSIGN_OR_RETURN(std::string g, common::text(type, type_len));
        ZQ_ASSIGN_OR_RETURN(std::string h, common::text(address, address_len));
        ZQ_ASSIGN_OR_RETURN(std::string i, common::text(category, category_len));
        return properties_result(csr::CsrProperties::create(std::move(a), std::move(b), std::move(c), std::move(d),
                                                            std::move(e), std::move(f), std::move(g), std::move(h),
                                                            std::move(i)));
      });
}

ZERQANA_EXPORT zerqana_CsrPropertiesResult zerqana_CsrProperties_from_properties_str(const char* text,
                                                                                   size_t len) noexcept {
  return common::frame<zerqana_CsrPropertiesResult>(
      [&]() -> common::Checked<std::unique_ptr<zerqana_CsrProperties>> {
        // The view is handed straight to from_properties_str. It lives only as long as the
        // caller's bytes, which covers this call.
        ZQ_ASSIGN_OR_RETURN(std::string_view t, common::text_view(text, len));
        return properties_result(csr::CsrProperties::from_properties_str(t));
      });
}

ZERQANA_EXPORT zerqana_CsrPropertiesResult zerqana_CsrProperties_parse_csr_config_file(const char* path,
                                                                                     size_t len) noexcept {
  return common::frame<zerqana_CsrPropertiesResult>(
      [&]() -> common::Checked<std::unique_ptr<zerqana_CsrProperties>> {
        // Only the path's text is checked here. Reading the file and its failures belong to
        // parse_csr_config_file and arrive converted by core_error.
        ZQ_ASSIGN_OR_RETURN(std::string_view p, common::text_view(path, len));
        return properties_result(csr::parse_csr_config_file(p));
      });
}

ZERQANA_EXPORT zerqana_CsrResult zerqana_CsrProperties_build(const zerqana_CsrProperties* properties,
                                                           const zerqana_SigningKey* key,
                                                           uint8_t environment) noexcept {
  return common::frame<zerqana_CsrResult>([&]() -> common::Checked<std::unique_ptr<zerqana_Csr>> {
    // The environment number is checked before either handle. So a bad environment together with a
    // null properties handle reports the environment error, not the null handle.
    ZQ_ASSIGN_OR_RETURN(config::Environment env, environment_argument(environment));
    ZQ_TRY(common::require(properties));
    ZQ_TRY(common::require(key));
    // Both handles are used only through const pointers, so neither the properties nor the key is
    // consumed or changed by building.
    auto built = properties->properties.build(key->key, env);
    if (!built) return Err(common::core_error(std::move(built).error()));
    return std::make_unique<zerqana_Csr>(zerqana_Csr{std::move(built).value()});
  });
}

ZERQANA_EXPORT void zerqana_CsrProperties_destroy(zerqana_CsrProperties* properties) noexcept { delete properties; }

// ---- Csr ---------------------------------------------------------------------------------

ZERQANA_EXPORT zerqana_CsrResult zerqana_Csr_from_der(const uint8_t* der, size_t len) noexcept {
  return common::frame<zerqana_CsrResult>([&]() -> common::Checked<std::unique_ptr<zerqana_Csr>> {
    // Same pattern as SigningKey_from_der: the bytes are unchecked, and a null pointer is the
    // empty byte string.
    auto csr = csr::Csr::from_der(common::bytes(der, len));
    if (!csr) return Err(common::core_error(std::move(csr).error()));
    return std::make_unique<zerqana_Csr>(zerqana_Csr{std::move(csr).value()});
  });
}

ZERQANA_EXPORT zerqana_BytesResult zerqana_Csr_to_der(const zerqana_Csr* csr) noexcept {
  return common::frame<zerqana_BytesResult>([&]() -> common::Checked<std::unique_ptr<zerqana_Bytes>> {
    ZQ_TRY(common::require(csr));
    auto der = csr->csr.to_der();
    if (!der) return Err(common::core_error(std::move(der).error()));
    return std::make_unique<zerqana_Bytes>(zerqana_Bytes{std::move(der).value()});
  });
}

ZERQANA_EXPORT zerqana_Result zerqana_Csr_to_pem(const zerqana_Csr* csr, zerqana_WriteBuffer* out) noexcept {
  return common::frame_write(out, [&](zerqana_WriteBuffer& buffer) -> common::Status {
    ZQ_TRY(common::require(csr));
    // write_result handles both the core's error and the write. A null out buffer has already
    // failed in frame_write before csr is checked.
    return write_result(csr->csr.to_pem(), buffer);
  });
}

ZERQANA_EXPORT zerqana_Result zerqana_Csr_to_base64(const zerqana_Csr* csr, zerqana_WriteBuffer* out) noexcept {
  return common::frame_write(out, [&](zerqana_WriteBuffer& buffer) -> common::Status {
    ZQ_TRY(common::require(csr));
    // Same as to_pem: a failed to_base64 is converted by core_error, and a success is written as
    // one piece.
    return write_result(csr->csr.to_base64(), buffer);
  });
}

ZERQANA_EXPORT zerqana_Result zerqana_Csr_to_pem_base64(const zerqana_Csr* csr, zerqana_WriteBuffer* out) noexcept {
  return common::frame_write(out, [&](zerqana_WriteBuffer& buffer) -> common::Status {
    ZQ_TRY(common::require(csr));
    // Same as to_pem: a failed to_pem_base64 is converted by core_error, and a success is written
    // as one piece.
    return write_result(csr->csr.to_pem_base64(), buffer);
  });
}

ZERQANA_EXPORT zerqana_Result zerqana_Csr_subject_string(const zerqana_Csr* csr, zerqana_WriteBuffer* out) noexcept {
  return common::frame_write(out, [&](zerqana_WriteBuffer& buffer) -> common::Status {
    ZQ_TRY(common::require(csr));
    // subject_string's answer is written directly with no core error to convert. A subject
    // containing a NUL byte still fails with code 1 and writes nothing.
    return common::write(csr->csr.subject_string(), buffer);
  });
}

ZERQANA_EXPORT zerqana_BytesListResult zerqana_Csr_extension_values_der(const zerqana_Csr* csr) noexcept {
  return common::frame<zerqana_BytesListResult>([&]() -> common::Checked<std::unique_ptr<zerqana_BytesList>> {
    ZQ_TRY(common::require(csr));
    // Each value from extension_values_der becomes one item of the list, in the same order. Only a
    // null handle or an exception can make this fail.
    return std::make_unique<zerqana_BytesList>(zerqana_BytesList{csr->csr.extension_values_der()});
  });
}

// As with the other destroy methods, a null handle is a no-op, and each handle is released once.
ZERQANA_EXPORT void zerqana_Csr_destroy(zerqana_Csr* csr) noexcept { delete csr; }

}  // extern "C"
