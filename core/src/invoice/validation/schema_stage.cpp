// The schema stage's two entry points and the mapping of what the validator and the
// decimal guard found into diagnostics and findings.
#include "invoice/validation/schema_stage.h"

#include <limits>
#include <optional>
#include <string>
#include <utility>

#include "invoice/validation/schema_adapter.h"
#include "invoice/xml/lexical.h"

namespace zerqana::validation {
namespace {

// Raw xsi:nil values by element ordinal (document order), read from the loaded tree:
// the validator normalises attribute whitespace, and the guard's rule counts " true"
// as not nil.
std::vector<XsiNil> xsi_nil_values(const xml::Document& doc) {
  std::vector<XsiNil> out;
  std::uint32_t ordinal = 0;
  for (xml::NodeId id = 0; id < doc.node_count(); ++id) {
    if (!doc.is_element(id)) continue;
    for (std::size_t i = 0; i < doc.attribute_count(id); ++i) {
      xml::AttributeView a = doc.attribute(id, i);
      if (a.has_namespace && a.namespace_uri == kXsiNamespaceUri && a.local_name == "nil") {
        out.push_back(XsiNil{ordinal, std::string(a.value)});
      }
    }
    ++ordinal;
  }
  return out;
}

Diagnostic diagnostic_of(const SchemaIssue& issue) {
  SchemaValidatorError error;
  error.code = issue.code;
  error.message = issue.message;
  if (issue.line != 0 || issue.column != 0 || !issue.file.empty()) {
    error.location = SchemaErrorLocation{issue.file, issue.line, issue.column};
  }
  return Diagnostic::from_schema(error);
}

Diagnostic message_only(std::string message) {
  Diagnostic d;
  d.message = std::move(message);
  return d;
}

}  // namespace

Result<void, XmlValidationError> validate_xml_invoice_from_str(std::string_view text) {
  Result<xml::Document, xml::XmlError> loaded =
      xml::lexical::document_with_limits(text, xml::XmlLimits::standard());
  if (!loaded) return Err(XmlValidationError(XmlValidationError::XmlParse{loaded.error().to_string()}));
  std::vector<XsiNil> nils = xsi_nil_values(*loaded);

  Result<Adapter*, std::string> adapter = thread_adapter();
  if (!adapter) {
    return Err(XmlValidationError(XmlValidationError::SchemaParse{{message_only(adapter.error())}}));
  }
  return verdict_of((*adapter)->validate(text, nils));
}

Result<void, XmlValidationError> verdict_of(ValidationOutcome outcome) {
  if (outcome.reader_error) {
    return Err(XmlValidationError(XmlValidationError::XmlParse{std::move(*outcome.reader_error)}));
  }
  std::vector<Diagnostic> diagnostics;
  diagnostics.reserve(outcome.validator_errors.size() + outcome.guard_diagnostics.size());
  for (const SchemaIssue& issue : outcome.validator_errors) diagnostics.push_back(diagnostic_of(issue));
  for (std::string& message : outcome.guard_diagnostics) diagnostics.push_back(message_only(std::move(message)));
  if (diagnostics.empty()) {
    if (outcome.root_valid) return {};
    diagnostics.push_back(message_only(std::string(kNoValidRoot)));
  }
  return Err(XmlValidationError(XmlValidationError::SchemaValidation{std::move(diagnostics)}));
}

Result<XmlValidationReport, XmlValidationError> validate_xml_invoice_report_from_str(
    std::string_view text) {
  XmlValidationReport report;
  report.layers = {FindingLayer::Xsd};
  Result<void, XmlValidationError> checked = validate_xml_invoice_from_str(text);
  if (checked) return report;
  const auto* invalid = checked.error().get_if<XmlValidationError::SchemaValidation>();
  if (invalid == nullptr) return Err(std::move(checked.error()));

  bool any_error = false;
  for (const Diagnostic& d : invalid->errors) {
    ValidationFinding finding;
    finding.code = std::string(kXsdInvalidCode);
    finding.message = d.message;
    if (d.line) finding.location = ValidationLocation{ValidationLocation::Xml{*d.line, d.column}};
    finding.severity = d.severity == DiagnosticSeverity::Warning ? FindingSeverity::Warning
                                                                  : FindingSeverity::Error;
    finding.layer = FindingLayer::Xsd;
    any_error = any_error || finding.severity == FindingSeverity::Error;
    report.findings.push_back(std::move(finding));
  }
  if (!any_error) {
    ValidationFinding summary;
    summary.code = std::string(kXsdInvalidCode);
    summary.message = std::string(kSchemaFailedMessage);
    summary.severity = FindingSeverity::Error;
    summary.layer = FindingLayer::Xsd;
    report.findings.push_back(std::move(summary));
  }
  return report;
}

}  // namespace zerqana::validation
