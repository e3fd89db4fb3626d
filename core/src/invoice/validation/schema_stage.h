// The schema stage: one invoice document checked against the built-in UBL 2.1 set.
//
// The text is first loaded by the bounded XML loader under the standard limits (so the
// validator never spends time on a text the library would refuse), then streamed through
// the calling thread's compiled schema set with the decimal guard attached
// (schema_adapter.h, decimal_guard.h). Two entry points: the plain check for the C method
// Xml::validate, and the report form for the staged pipeline, in which schema violations
// are findings of the xsd layer rather than an error.
//
// Thread safety: callable from any thread at once; each thread uses its own compiled set
// and each call its own validator state. No lock is taken.
#pragma once

#include <string_view>
#include <vector>

#include "invoice/validation/report.h"
#include "invoice/validation/schema_adapter.h"
#include "invoice/validation/xml_validation_error.h"
#include "result.h"

namespace zerqana::validation {

inline constexpr std::string_view kNoValidRoot = "document has no valid UBL root";
inline constexpr std::string_view kXsdInvalidCode = "XSD_INVALID";
inline constexpr std::string_view kSchemaFailedMessage = "XML failed schema validation";

struct XmlValidationReport {
  std::vector<FindingLayer> layers;  // always {Xsd}
  std::vector<ValidationFinding> findings;
};

// Success, or XmlParse (unreadable text), SchemaParse (this thread's schema set did not
// compile) or SchemaValidation (schema violations and decimal-guard findings).
Result<void, XmlValidationError> validate_xml_invoice_from_str(std::string_view xml);

// What a validation run found, as the stage's result: the validator's errors, then the
// guard's diagnostics; with none of either, success only when the document element was
// assessed valid.
Result<void, XmlValidationError> verdict_of(ValidationOutcome outcome);

// The same check with schema violations as findings; the error is never SchemaValidation.
Result<XmlValidationReport, XmlValidationError> validate_xml_invoice_report_from_str(
    std::string_view xml);

}  // namespace zerqana::validation
