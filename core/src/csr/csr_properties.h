// CsrProperties: the nine checked settings from which a certificate signing request is made.
//
// A CsrProperties exists only after every check passed; values stay exactly as supplied (no
// trimming, no case change). Settings come from nine texts, from properties text, or from a
// properties file.
//
// Thread safety: plain immutable values; the functions are pure apart from reading the file.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "config/environment.h"
#include "csr/csr_error.h"
#include "result.h"

namespace zerqana::csr {

class Csr;
class SigningKey;

// Properties keys, in the order of the fields, of the look-ups and of the checks.
inline constexpr std::array<std::string_view, 9> kPropertyKeys = {
    "csr.common.name",           "csr.serial.number",     "csr.organization.identifier",
    "csr.organization.unit.name", "csr.organization.name", "csr.country.name",
    "csr.invoice.type",          "csr.location.address",  "csr.industry.business.category",
};

// Path shown in errors of properties given as text rather than read from a file.
inline constexpr std::string_view kPropertiesTextPath = "<properties>";

// A settings file larger than this is refused unread ("file too large").
inline constexpr std::size_t kMaxConfigFileBytes = 8 * 1024 * 1024;

class CsrProperties {
 public:
  // Runs the checks in field order; the first failure is CsrError::CsrValidation.
  static Result<CsrProperties, CsrError> create(std::string common_name, std::string serial_number,
                                                std::string organization_identifier,
                                                std::string organization_unit_name,
                                                std::string organization_name, std::string country_name,
                                                std::string invoice_type, std::string location_address,
                                                std::string industry_business_category);

  // Reads the nine keys from properties text (valid UTF-8).
  static Result<CsrProperties, CsrError> from_properties_str(std::string_view text);

  // Builds and signs a certificate signing request from these settings (csr.h); reads its
  // arguments and uses none of them up.
  Result<Csr, CsrError> build(const SigningKey& key, config::Environment environment) const;

  const std::string& common_name() const noexcept { return values_[0]; }
  const std::string& serial_number() const noexcept { return values_[1]; }
  const std::string& organization_identifier() const noexcept { return values_[2]; }
  const std::string& organization_unit_name() const noexcept { return values_[3]; }
  const std::string& organization_name() const noexcept { return values_[4]; }
  const std::string& country_name() const noexcept { return values_[5]; }
  const std::string& invoice_type() const noexcept { return values_[6]; }
  const std::string& location_address() const noexcept { return values_[7]; }
  const std::string& industry_business_category() const noexcept { return values_[8]; }

  friend bool operator==(const CsrProperties&, const CsrProperties&) = default;

 private:
  explicit CsrProperties(std::array<std::string, 9> values) : values_(std::move(values)) {}
  std::array<std::string, 9> values_;
};

// Reads a settings file (at most kMaxConfigFileBytes of UTF-8) and its nine keys. Errors of
// the properties text name the file's path as the caller wrote it.
Result<CsrProperties, CsrError> parse_csr_config_file(std::string_view path);

}  // namespace zerqana::csr
