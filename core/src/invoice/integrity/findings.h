// Findings: what a failed check reports, and the stage reports that collect them.
//
// Every check of an invoice files its results into these records: the schema stage makes
// `ValidationFinding` values of the xsd layer; the integrity checks (integrity.h) and the
// staged pipeline add `ZatcaFinding` values to the stage reports of a validation report
// (invoice/validation/report.h), which also writes them as JSON. A failed check is a
// finding, never an error.
//
// Thread safety: plain values, built and changed by one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace zerqana::integrity {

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
  // Ids of the rule table's rows: static texts, so a run files hundreds of them without
  // copying each one.
  std::vector<std::string_view> evaluated_assertions;
  std::vector<ZatcaFinding> findings;
  friend bool operator==(const ZatcaStageReport&, const ZatcaStageReport&) = default;
};

}  // namespace zerqana::integrity
