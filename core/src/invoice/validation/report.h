// The staged validation report: six stage reports of findings (invoice/integrity/findings.h)
// and the time of the run.
//
// The schema stage, the integrity checks and the staged pipeline file their findings into
// the stage reports of a `ZatcaValidationReport`. A failed check is a finding, never an
// error. The report leaves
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

#include "invoice/integrity/findings.h"
#include "result.h"

namespace zerqana::validation {

// The findings vocabulary belongs to the integrity checks, which file into it first; the
// report is built from it.
using integrity::FindingLayer;
using integrity::FindingSeverity;
using integrity::kStageCount;
using integrity::StageProvenance;
using integrity::ValidationFinding;
using integrity::ValidationLocation;
using integrity::ZatcaFinding;
using integrity::ZatcaStage;
using integrity::ZatcaStageReport;
using integrity::ZatcaStageStatus;
using integrity::to_string;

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

// The report as compact JSON text, members in their fixed order, absent values as null; or
// the writer's error text when some text of the report is not UTF-8, which JSON text cannot
// carry ("invalid UTF-8 byte at index N: 0xHH", N counted in the JSON text).
Result<std::string, std::string> to_json_text(const ZatcaValidationReport& report);
// The report as a JSON value (keys sorted when written), for error details.
nlohmann::json to_json_value(const ZatcaValidationReport& report);
nlohmann::json to_json_value(ZatcaStage stage);
nlohmann::json to_json_value(const std::optional<ValidationLocation>& location);

}  // namespace zerqana::validation
