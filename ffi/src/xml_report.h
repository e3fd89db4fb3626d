// How the C class Xml hands a staged validation report to its caller, apart from the export
// so that a report no validation run makes (one with text that is not UTF-8) can be written.
#pragma once

#include "common.h"
#include "invoice/validation/report.h"

namespace zerqana::ffi {

// Writes the report as compact JSON text into `out`. A report that cannot be written as JSON
// is code 9 "Could not serialize validation report: {}" with the writer's error text; `out`
// then receives nothing.
common::Status write_validation_report(const validation::ZatcaValidationReport& report, zerqana_WriteBuffer& out);

}  // namespace zerqana::ffi
