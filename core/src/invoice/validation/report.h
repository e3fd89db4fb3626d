// Validation findings and the staged validation report.
//
// Every validation step files its results into these records: the schema stage makes
// `ValidationFinding` values of the xsd layer, the integrity checks and the staged
// pipeline add `ZatcaFinding` values to the six stage reports of a
// `ZatcaValidationReport`. A failed check is a finding, never an error. The report leaves
// the library as compact JSON text with a fixed member order (`to_json_text`), or, inside
// error details, as a JSON value whose keys come out sorted (`to_json_value`).
//
// Thread safety: plain values, built and changed by one thread at a time.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

namespace zerqana::validation {

enum class FindingSeverity : std::uint8_t { Warning = 0, Error = 1 };

// Which kind of check produced a finding. FieldChecks is produced by no stage of the
// library but is part of the vocabulary and serialises like the others.
enum class FindingLayer : std::uint8_t {
  FieldChecks = 0,
  Xsd = 1,
  BusinessRules = 2,
  Signature = 3,
  Qr = 4,
  PreviousInvoiceHash = 5,
};

enum class ZatcaStage : std::uint8_t {
  Xsd = 0,
  Cen = 1,
  Ksa = 2,
  Signature = 3,
  Qr = 4,
  PreviousInvoiceHash = 5,
};
inline constexpr std::size_t kStageCount = 6;

enum class ZatcaStageStatus : std::uint8_t {
  NotRun = 0,
  Completed = 1,
  NotApplicable = 2,
  ContextRequired = 3,
  EvaluationFailed = 4,
};

std::string_view to_string(FindingSeverity severity) noexcept;
std::string_view to_string(FindingLayer layer) noexcept;
std::string_view to_string(ZatcaStage stage) noexcept;
std::string_view to_string(ZatcaStageStatus status) noexcept;

// Where a finding points: a field name, an element path, or a line and column of the
// document text.
struct ValidationLocation {
  struct Field {
    std::string name;
    friend bool operator==(const Field&, const Field&) = default;
  };
  struct XPath {
    std::string path;
    friend bool operator==(const XPath&, const XPath&) = default;
  };
  struct Xml {
    std::uint32_t line = 0;
    std::optional<std::uint32_t> column;
    friend bool operator==(const Xml&, const Xml&) = default;
  };
  std::variant<Field, XPath, Xml> value;
  friend bool operator==(const ValidationLocation&, const ValidationLocation&) = default;
};

struct ValidationFinding {
  std::string code;  // "XSD_INVALID", "PIH_MISMATCH", or a rule code such as "BR-CO-15"
  std::string message;
  std::optional<ValidationLocation> location;
  FindingSeverity severity = FindingSeverity::Error;
  FindingLayer layer = FindingLayer::Xsd;
  friend bool operator==(const ValidationFinding&, const ValidationFinding&) = default;
};

struct ZatcaFinding {
  ValidationFinding finding;
  // The rule id ("cen:050:BR-E-01") for business-rule findings; absent otherwise.
  std::optional<std::string> assertion_site;
  friend bool operator==(const ZatcaFinding&, const ZatcaFinding&) = default;
};

// The rule source behind the cen and ksa stages; reported, never compared.
struct StageProvenance {
  std::string stylesheet;
  std::string sha256;  // 64 lower-case hexadecimal digits
  friend bool operator==(const StageProvenance&, const StageProvenance&) = default;
};

struct ZatcaStageReport {
  ZatcaStage stage = ZatcaStage::Xsd;
  ZatcaStageStatus status = ZatcaStageStatus::NotRun;
  std::optional<StageProvenance> provenance;
  std::vector<std::string> evaluated_assertions;
  std::vector<ZatcaFinding> findings;
  friend bool operator==(const ZatcaStageReport&, const ZatcaStageReport&) = default;
};

// A date-time as local clock fields plus the UTC offset they are in.
struct OffsetDateTime {
  std::int32_t year = 1970;
  std::uint8_t month = 1;
  std::uint8_t day = 1;
  std::uint8_t hour = 0;
  std::uint8_t minute = 0;
  std::uint8_t second = 0;
  std::uint32_t nanosecond = 0;    // 0..999,999,999
  std::int32_t offset_seconds = 0;  // east of UTC
  friend bool operator==(const OffsetDateTime&, const OffsetDateTime&) = default;
};

// RFC 3339: the fraction only when non-zero, in 3, 6 or 9 digits; "Z" for offset zero.
std::string format_rfc3339(const OffsetDateTime& time);

inline constexpr std::uint32_t kReportSchemaVersion = 1;
inline constexpr std::string_view kValidationProfile = "zatca-sdk-238-R3.4.8";

struct ZatcaValidationReport {
  std::uint32_t schema_version = kReportSchemaVersion;
  std::string profile = std::string(kValidationProfile);
  OffsetDateTime evaluated_at;
  std::vector<ZatcaStageReport> stages;

  // Six not-run stage reports in stage order, as the pipeline starts a run.
  static ZatcaValidationReport initial(const OffsetDateTime& evaluated_at);

  // Any finding of any stage with severity error; warnings never count.
  bool has_errors() const;
  // Exactly one report per stage; xsd, cen, ksa and previous_invoice_hash completed;
  // signature and qr completed or not applicable.
  bool is_complete() const;
  bool is_valid() const { return is_complete() && !has_errors(); }

  friend bool operator==(const ZatcaValidationReport&, const ZatcaValidationReport&) = default;
};

// The report as compact JSON text, members in their fixed order, absent values as null.
std::string to_json_text(const ZatcaValidationReport& report);
// The report as a JSON value (keys sorted when written), for error details.
nlohmann::json to_json_value(const ZatcaValidationReport& report);
nlohmann::json to_json_value(ZatcaStage stage);
nlohmann::json to_json_value(const std::optional<ValidationLocation>& location);

}  // namespace zerqana::validation
