// Verdicts and JSON forms of the staged validation report.
#include "invoice/validation/report.h"

#include <array>
#include <cstdio>
#include <cstdlib>

#include "utf8.h"

namespace zerqana::validation {
namespace {

// JSON string escaping: quotation mark and reverse solidus, the five short control
// escapes, every other control character as \u00xx; everything else as it is.
void append_string(std::string& out, std::string_view s) {
  out += '"';
  std::size_t run = 0;  // start of the bytes not yet copied, none of which needs escaping
  for (std::size_t i = 0; i < s.size(); ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    // Bytes from 0x20 up, other than the quotation mark and reverse solidus, stay in the pending
    // run, so bytes of 0x80 and above (UTF-8 sequences) pass through untouched; only a byte that
    // needs escaping flushes the run.
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out.append(s.data() + run, i - run);
    // The run restarts after the escaped byte, so that byte is never copied raw.
    run = i + 1;
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\f': out += "\\f"; break;
      case '\r': out += "\\r"; break;
      default: {
        static constexpr char kHex[] = "0123456789abcdef";
        const char escape[6] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 0xf]};
        // The array holds no terminating zero, so sizeof is exactly the six characters.
        out.append(escape, sizeof escape);
      }
    }
  }
  // Copies the tail after the last escape; a string with nothing to escape is copied here in one
  // append.
  out.append(s.data() + run, s.size() - run);
  out += '"';
}

void append_optional_string(std::string& out, const std::optional<std::string>& s) {
  if (s) append_string(out, *s);
  else out += "null";
}

void append_location(std::string& out, const std::optional<ValidationLocation>& location) {
  if (!location) {
    out += "null";
    return;
  }
  if (const auto* f = std::get_if<ValidationLocation::Field>(&location->value)) {
    out += "{\"field\":";
    append_string(out, f->name);
    out += '}';
  } else if (const auto* p = std::get_if<ValidationLocation::XPath>(&location->value)) {
    out += "{\"x_path\":";
    append_string(out, p->path);
    out += '}';
  } else {
    // Field and XPath have been ruled out, so the variant is taken as Xml; std::get throws
    // std::bad_variant_access if it holds anything else.
    const auto& x = std::get<ValidationLocation::Xml>(location->value);
    out += "{\"xml\":{\"line\":" + std::to_string(x.line) + ",\"column\":";
    out += x.column ? std::to_string(*x.column) : std::string("null");
    out += "}}";
  }
}

// The text form writes its members in this fixed order, unlike finding_value, whose object sorts
// its keys.
void append_finding(std::string& out, const ZatcaFinding& z) {
  const ValidationFinding& f = z.finding;
  out += "{\"assertion_site\":";
  append_optional_string(out, z.assertion_site);
  out += ",\"layer\":";
  append_string(out, to_string(f.layer));
  out += ",\"code\":";
  append_string(out, f.code);
  out += ",\"severity\":";
  append_string(out, to_string(f.severity));
  out += ",\"message\":";
  append_string(out, f.message);
  out += ",\"location\":";
  append_location(out, f.location);
  out += '}';
}

void append_stage(std::string& out, const ZatcaStageReport& s) {
  out += "{\"stage\":";
  append_string(out, to_string(s.stage));
  out += ",\"status\":";
  append_string(out, to_string(s.status));
  out += ",\"provenance\":";
  if (s.provenance) {
    out += "{\"stylesheet\":";
    append_string(out, s.provenance->stylesheet);
    out += ",\"sha256\":";
    append_string(out, s.provenance->sha256);
    out += '}';
  } else {
    out += "null";
  }
  out += ",\"evaluated_assertions\":[";
  // A comma goes before every element but the first, so an empty list comes out as [].
  for (std::size_t i = 0; i < s.evaluated_assertions.size(); ++i) {
    if (i) out += ',';
    append_string(out, s.evaluated_assertions[i]);
  }
  out += "],\"findings\":[";
  for (std::size_t i = 0; i < s.findings.size(); ++i) {
    if (i) out += ',';
    append_finding(out, s.findings[i]);
  }
  out += "]}";
}

// nlohmann's default object keeps its keys sorted, so the order of assignment here does not affect
// the output.
nlohmann::json finding_value(const ZatcaFinding& z) {
  const ValidationFinding& f = z.finding;
  nlohmann::json j = nlohmann::json::object();
  j["assertion_site"] = z.assertion_site ? nlohmann::json(*z.assertion_site) : nlohmann::json(nullptr);
  j["code"] = f.code;
  j["layer"] = std::string(to_string(f.layer));
  j["location"] = to_json_value(f.location);
  j["message"] = f.message;
  j["severity"] = std::string(to_string(f.severity));
  return j;
}

nlohmann::json stage_value(const ZatcaStageReport& s) {
  nlohmann::json j = nlohmann::json::object();
  j["evaluated_assertions"] = s.evaluated_assertions;
  nlohmann::json findings = nlohmann::json::array();
  for (const ZatcaFinding& f : s.findings) findings.push_back(finding_value(f));
  j["findings"] = std::move(findings);
  if (s.provenance) {
    j["provenance"] = {{"sha256", s.provenance->sha256}, {"stylesheet", s.provenance->stylesheet}};
  } else {
    j["provenance"] = nullptr;
  }
  // Goes through to_json_value(ZatcaStage), which gives the same string as to_string, so both JSON
  // forms name stages alike.
  j["stage"] = to_json_value(s.stage);
  j["status"] = std::string(to_string(s.status));
  return j;
}

}  // namespace

std::string format_rfc3339(const OffsetDateTime& t) {
  char buf[64];
  // Year is padded to at least four digits; the other fields to two.
  std::snprintf(buf, sizeof buf, "%04d-%02u-%02uT%02u:%02u:%02u", static_cast<int>(t.year),
                unsigned{t.month}, unsigned{t.day}, unsigned{t.hour}, unsigned{t.minute},
                unsigned{t.second});
  std::string out(buf);
  if (t.nanosecond != 0) {
    // Picks the shortest of 3, 6 or 9 digits that loses nothing: 120,000,000 ns gives .120,
    // 120,500,000 gives .120500, and 1 gives .000000001.
    if (t.nanosecond % 1'000'000 == 0) {
      std::snprintf(buf, sizeof buf, ".%03u", t.nanosecond / 1'000'000);
    } else if (t.nanosecond % 1'000 == 0) {
      std::snprintf(buf, sizeof buf, ".%06u", t.nanosecond / 1'000);
    } else {
      std::snprintf(buf, sizeof buf, ".%09u", t.nanosecond);
    }
    out += buf;
  }
  if (t.offset_seconds == 0) {
    out += 'Z';
  } else {
    // The offset is printed as whole minutes, so any seconds left over are dropped; -19,800 s
    // gives 330 minutes, printed as -05:30.
    std::int32_t minutes = std::abs(t.offset_seconds) / 60;
    std::snprintf(buf, sizeof buf, "%c%02d:%02d", t.offset_seconds < 0 ? '-' : '+',
                  static_cast<int>(minutes / 60), static_cast<int>(minutes % 60));
    out += buf;
  }
  return out;
}

ZatcaValidationReport ZatcaValidationReport::initial(const OffsetDateTime& evaluated_at) {
  ZatcaValidationReport report;
  report.evaluated_at = evaluated_at;
  report.stages.reserve(kStageCount);
  // Stage i is placed at position i, so the vector follows the stage enum's order.
  for (std::size_t i = 0; i < kStageCount; ++i) {
    ZatcaStageReport stage;
    stage.stage = static_cast<ZatcaStage>(i);
    report.stages.push_back(std::move(stage));
  }
  return report;
}

bool ZatcaValidationReport::has_errors() const {
  for (const ZatcaStageReport& s : stages) {
    for (const ZatcaFinding& f : s.findings) {
      if (f.finding.severity == FindingSeverity::Error) return true;
    }
  }
  return false;
}

bool ZatcaValidationReport::is_complete() const {
  // Once the count equals kStageCount and the loop below finds each stage at most once, every
  // stage appears exactly once. That means every by_stage slot is filled before the second loop
  // reads it.
  if (stages.size() != kStageCount) return false;
  std::array<const ZatcaStageReport*, kStageCount> by_stage{};
  for (const ZatcaStageReport& s : stages) {
    auto index = static_cast<std::size_t>(s.stage);
    // A stage value out of range, or a second report for the same stage (e.g. two xsd reports and
    // none for qr), makes the report incomplete.
    if (index >= kStageCount || by_stage[index] != nullptr) return false;
    by_stage[index] = &s;
  }
  for (std::size_t i = 0; i < kStageCount; ++i) {
    ZatcaStageStatus status = by_stage[i]->status;
    auto stage = static_cast<ZatcaStage>(i);
    // Only signature and qr may be NotApplicable; every other stage must be Completed, and any
    // other status makes the report incomplete.
    bool may_skip = stage == ZatcaStage::Signature || stage == ZatcaStage::Qr;
    bool ok = status == ZatcaStageStatus::Completed ||
              (may_skip && status == ZatcaStageStatus::NotApplicable);
    if (!ok) return false;
  }
  return true;
}

Result<std::string, std::string> to_json_text(const ZatcaValidationReport& report) {
  // The text is assembled by hand so that the members keep the order the header promises; strings
  // are escaped but their bytes are not checked until the end.
  std::string out = "{\"schema_version\":" + std::to_string(report.schema_version) + ",\"profile\":";
  append_string(out, report.profile);
  out += ",\"evaluated_at\":";
  append_string(out, format_rfc3339(report.evaluated_at));
  out += ",\"stages\":[";
  for (std::size_t i = 0; i < report.stages.size(); ++i) {
    if (i) out += ',';
    append_stage(out, report.stages[i]);
  }
  out += "],\"is_complete\":";
  // The three verdicts are computed from the stages at write time, not stored in the report.
  out += report.is_complete() ? "true" : "false";
  out += ",\"has_errors\":";
  out += report.has_errors() ? "true" : "false";
  out += ",\"is_valid\":";
  out += report.is_valid() ? "true" : "false";
  out += '}';
  // Texts are copied byte for byte; one that is not UTF-8 would make the whole text unreadable.
  const std::size_t valid = valid_utf8_prefix(out);
  if (valid != out.size()) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "invalid UTF-8 byte at index %zu: 0x%02X", valid,
                  static_cast<unsigned>(static_cast<unsigned char>(out[valid])));
    return Err(std::string(buf));
  }
  return out;
}

// This value form carries the same members as to_json_text, but as a nlohmann object whose keys
// are written sorted.
nlohmann::json to_json_value(const ZatcaValidationReport& report) {
  nlohmann::json j = nlohmann::json::object();
  j["evaluated_at"] = format_rfc3339(report.evaluated_at);
  j["has_errors"] = report.has_errors();
  j["is_complete"] = report.is_complete();
  j["is_valid"] = report.is_valid();
  j["profile"] = report.profile;
  j["schema_version"] = report.schema_version;
  nlohmann::json stages = nlohmann::json::array();
  for (const ZatcaStageReport& s : report.stages) stages.push_back(stage_value(s));
  j["stages"] = std::move(stages);
  return j;
}

nlohmann::json to_json_value(ZatcaStage stage) { return std::string(to_string(stage)); }

// Mirrors append_location: null when absent, otherwise a one-key object named field, x_path or
// xml.
nlohmann::json to_json_value(const std::optional<ValidationLocation>& location) {
  if (!location) return nullptr;
  if (const auto* f = std::get_if<ValidationLocation::Field>(&location->value)) {
    return {{"field", f->name}};
  }
  if (const auto* p = std::get_if<ValidationLocation::XPath>(&location->value)) {
    return {{"x_path", p->path}};
  }
  const auto& x = std::get<ValidationLocation::Xml>(location->value);
  nlohmann::json xml = nlohmann::json::object();
  xml["column"] = x.column ? nlohmann::json(*x.column) : nlohmann::json(nullptr);
  xml["line"] = x.line;
  return {{"xml", std::move(xml)}};
}

}  // namespace zerqana::validation
