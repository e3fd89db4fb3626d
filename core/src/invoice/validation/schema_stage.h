// The schema stage: one invoice document checked against the built-in UBL 2.1 set.
//
// The result is that of loading the text with the bounded XML loader under the standard
// limits (a text the loader refuses gives its message) and then streaming it through the
// compiled schema set with the decimal guard attached (schema_adapter.h,
// decimal_guard.h). A plain text (see schema_stage.cpp) is streamed first and loaded only
// when the run noted something the loader may refuse, so an everyday document is parsed
// once; a text with a document type declaration, a foreign encoding or the like is loaded
// first, so the validator never reads it. Two entry points: the plain check for the C
// method Xml::validate, and the report form for the staged pipeline, in which schema
// violations are findings of the xsd layer rather than an error. Each has a form for a
// text the caller has loaded already (the pipeline loads once for all its stages), which
// gives the same result without loading the text again. A text with more than
// kMaxNamespacesInScope namespace declarations in force at one element, or more than
// kMaxAttributesOnElement attributes on one, is refused (kNamespacesInScopeExceeded,
// kAttributesExceeded) before the validator reads it.
//
// Thread safety: callable from any thread at once; all threads share the process's
// compiled set, each thread validates with its own validator, each call with its own
// state. No lock is taken once the set is compiled.
#pragma once

#include <string_view>
#include <vector>

#include "invoice/validation/report.h"
#include "invoice/validation/schema_adapter.h"
#include "invoice/validation/xml_validation_error.h"
#include "invoice/xml/document.h"
#include "result.h"

namespace zerqana::validation {

inline constexpr std::string_view kNoValidRoot = "document has no valid UBL root";
inline constexpr std::string_view kXsdInvalidCode = "XSD_INVALID";
inline constexpr std::string_view kSchemaFailedMessage = "XML failed schema validation";

struct XmlValidationReport {
  std::vector<FindingLayer> layers;  // always {Xsd}
  std::vector<ValidationFinding> findings;
};

// Success, or XmlParse (unreadable text), SchemaParse (the process's schema set did not
// compile) or SchemaValidation (schema violations and decimal-guard findings).
Result<void, XmlValidationError> validate_xml_invoice_from_str(std::string_view xml);

// The same check done in the defined order every time: load, then validate with the raw
// xsi:nil values and the validator's own view of the document element's validity. Slower;
// validate_xml_invoice_from_str falls back to it and tests hold the two together.
Result<void, XmlValidationError> validate_xml_invoice_loaded_first(std::string_view xml);

// The same check of a text that the bounded loader has read already under the standard
// limits (`loaded` is its tree; the text must still be alive): the loader's verdict is
// known, so whatever the validator reports, the text is not loaded again. Gives what
// validate_xml_invoice_from_str gives for that text.
Result<void, XmlValidationError> validate_xml_invoice_from_loaded(std::string_view xml,
                                                                  const xml::Document& loaded);

// What a validation run found, as the stage's result: the validator's errors, then the
// guard's diagnostics; with none of either, success only when the document element was
// assessed valid.
Result<void, XmlValidationError> verdict_of(ValidationOutcome outcome);

// The same check with schema violations as findings; the error is never SchemaValidation.
Result<XmlValidationReport, XmlValidationError> validate_xml_invoice_report_from_str(
    std::string_view xml);
// The report form of validate_xml_invoice_from_loaded, for a run that has loaded the text.
Result<XmlValidationReport, XmlValidationError> validate_xml_invoice_report_from_loaded(
    std::string_view xml, const xml::Document& loaded);

}  // namespace zerqana::validation
