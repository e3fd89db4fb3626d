/*
 * Turns the nine certificate-request settings into a checked CsrProperties, coming from nine
 * separate texts, from properties text, or from a file on disk. All three routes end in create,
 * which runs check over the nine values in kPropertyKeys order and reports only the first failure
 * as CsrValidation. from_properties_str removes a leading byte-order mark, refuses NUL, and uses
 * parse_properties to keep only the nine keys. parse_csr_config_file reads and bounds the file,
 * requires UTF-8, and then swaps the placeholder "<properties>" path in parse and missing-key
 * errors for the caller's path.
 */
#include "csr/csr_properties.h"

#include <cerrno>
#include <optional>
#include <utility>

#include "csr/properties.h"
#include "system_io.h"
#include "text/unicode_text.h"
#include "utf8.h"

namespace zerqana::csr {
namespace {

// A field fails if any of these bytes appears anywhere in it; other punctuation and all non-ASCII
// bytes pass.
constexpr std::string_view kForbidden = "!#$%&*<@_";
// Editors on some systems open a UTF-8 file with a byte-order mark; it is no part of the
// first key.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kNulInText = "properties text must not contain NUL";

// The 1-based physical line (lines end at LF, CR or CR LF) on which byte `at` stands.
std::uint64_t line_of(std::string_view text, std::size_t at) {
  // Counts the line breaks before `at`, treating CR LF as one break. For example, with
  // "a\r\nb\r\0" and `at` at 5, the result is 3.
  std::uint64_t line = 1;
  for (std::size_t i = 0; i < at; ++i) {
    // A CR is counted only when no LF follows it, so the LF of a CR LF pair counts the break once.
    if (text[i] == '\n' || (text[i] == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n'))) ++line;
  }
  return line;
}

bool has_forbidden_character(std::string_view value) {
  return value.find_first_of(kForbidden) != std::string_view::npos;
}

bool is_ascii_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

std::string forbidden_message(std::string_view field) {
  std::string f(field);
  return "Invalid " + f + ", The " + f +
         " should only contain alphanumeric characters, whitespace, dashes, Arabic letters, and "
         "special characters except these: !@#$%&*_<";
}

// The blank and forbidden-character checks shared by most fields.
std::optional<std::string> check_text_field(std::string_view field, std::string_view value) {
  // The blank test comes first, so a blank value reports "must be non-empty" even if it also holds
  // a forbidden byte.
  if (text::is_blank(value)) return std::string(field) + " must be non-empty";
  if (has_forbidden_character(value)) return forbidden_message(field);
  return std::nullopt;
}

std::optional<std::string> check(const std::array<std::string, 9>& v) {
  static constexpr std::string_view kNames[] = {
      "common_name",       "serial_number", "organization_identifier",
      "organization_unit_name", "organization_name"};
  // The first five values share the plain check; their order here decides which error is reported
  // when several fields are bad.
  for (std::size_t i = 0; i < 5; ++i)
    if (auto m = check_text_field(kNames[i], v[i])) return m;
  const std::string& country = v[5];
  // Only the length and letter class are tested. "SA" and "sa" pass, while "S1" and "SAU" fail.
  if (country.size() != 2 || !is_ascii_letter(country[0]) || !is_ascii_letter(country[1]))
    return std::string("country_name must be a valid 2-letter ISO-3166-1 alpha-2 country code");
  if (auto m = check_text_field("invoice_type", v[6])) return m;
  const std::string& type = v[6];
  // Checked after the shared test. "0100" passes; "012" and "01a0" fail.
  bool binary = type.size() == 4;
  for (char c : type) binary = binary && (c == '0' || c == '1');
  if (!binary) return std::string("invoice_type must contain exactly four binary digits");
  if (auto m = check_text_field("location_address", v[7])) return m;
  if (auto m = check_text_field("industry_business_category", v[8])) return m;
  return std::nullopt;
}

}  // namespace

Result<CsrProperties, CsrError> CsrProperties::create(
    std::string common_name, std::string serial_number, std::string organization_identifier,
    std::string organization_unit_name, std::string organization_name, std::string country_name,
    std::string invoice_type, std::string location_address, std::string industry_business_category) {
  std::array<std::string, 9> values = {
      std::move(common_name),      std::move(serial_number),  std::move(organization_identifier),
      std::move(organization_unit_name), std::move(organization_name), std::move(country_name),
      std::move(invoice_type),     std::move(location_address), std::move(industry_business_category)};
  if (auto message = check(values)) return Err(CsrError(CsrError::CsrValidation{std::move(*message)}));
  return CsrProperties(std::move(values));
}

Result<CsrProperties, CsrError> CsrProperties::from_properties_str(std::string_view text) {
  // The mark is removed before the NUL search, so NUL line numbers count from the text that
  // follows it.
  if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
  // A NUL would end up inside the request's names; the text arguments of the C interface
  // refuse it, and a file must not bring it in either.
  if (const std::size_t nul = text.find('\0'); nul != std::string_view::npos) {
    const std::uint64_t line = line_of(text, nul);
    Diagnostic d;
    d.message = std::string(kNulInText) + " (line_number = " + std::to_string(line) + ")";
    // The message always names the line. The 32-bit line field is set only when the number fits.
    if (line <= UINT32_MAX) d.line = static_cast<std::uint32_t>(line);
    return Err(CsrError(CsrError::PropertiesParse{std::string(kPropertiesTextPath), std::move(d)}));
  }
  // Only the nine keys are kept. As parse_properties shows, a key that appears again overwrites
  // the earlier value.
  auto parsed = parse_properties(text, kPropertyKeys);
  if (!parsed) {
    Diagnostic d;
    d.message = parsed.error().message;
    d.line = parsed.error().line;
    return Err(CsrError(CsrError::PropertiesParse{std::string(kPropertiesTextPath), std::move(d)}));
  }
  std::array<std::string, 9> values;
  // When several keys are absent, the first missing one in kPropertyKeys order is reported.
  for (std::size_t i = 0; i < kPropertyKeys.size(); ++i) {
    auto it = parsed->find(std::string(kPropertyKeys[i]));
    if (it == parsed->end())
      return Err(CsrError(
          CsrError::MissingProperty{std::string(kPropertiesTextPath), std::string(kPropertyKeys[i])}));
    values[i] = std::move(it->second);
  }
  return create(std::move(values[0]), std::move(values[1]), std::move(values[2]), std::move(values[3]),
                std::move(values[4]), std::move(values[5]), std::move(values[6]), std::move(values[7]),
                std::move(values[8]));
}

Result<CsrProperties, CsrError> parse_csr_config_file(std::string_view path) {
  std::string p(path);
  auto io_error = [&](std::string text) { return Err(CsrError(CsrError::ConfigIo{p, std::move(text)})); };
  // A path containing NUL is refused before any file access, with the system's text for EINVAL.
  if (p.find('\0') != std::string::npos) return io_error(system_error_text(EINVAL));
  // At most one byte past the limit, so that an oversized file (or a device that never
  // ends) is recognised without reading it all.
  Result<std::string, int> read = read_whole_file(p, std::uint64_t{kMaxConfigFileBytes} + 1);
  if (!read) return io_error(system_error_text(read.error()));
  const std::string content = std::move(*read);
  // Reading stops at one byte past the limit, so a size of exactly kMaxConfigFileBytes passes and
  // anything larger fails here.
  if (content.size() > kMaxConfigFileBytes) return io_error("file too large");
  if (!is_valid_utf8(content)) return io_error("stream did not contain valid UTF-8");

  auto result = CsrProperties::from_properties_str(content);
  if (!result) {
    CsrError& e = result.error();
    // Only these two variants carry a path. CsrValidation errors are passed on unchanged.
    if (auto* pp = std::get_if<CsrError::PropertiesParse>(&e.value())) pp->path = p;
    if (auto* mp = std::get_if<CsrError::MissingProperty>(&e.value())) mp->path = p;
  }
  return result;
}

}  // namespace zerqana::csr
