// The staged validation of an invoice document: six reported stages under the profile
// "zatca-sdk-238-R3.4.8".
//
//   xsd                    the UBL 2.1 schema (Xerces-C parses the text itself)
//   cen, ksa               the business rules of the rule table
//   signature, qr          the enveloped signature and the QR code of a simplified invoice
//   previous_invoice_hash  the document's PIH reference against the caller's value
//
// The text is loaded once: the same tree feeds the element view of the rules and the
// integrity checks of the last three stages, and stands for the loader's verdict in the
// schema stage. Each thread keeps the tree's arenas from one run to the next. Findings are data; the run ends with a
// `ZatcaValidationError` (carrying the report as far as it got) only when a stage cannot
// be evaluated at all or the options are invalid.
//
// Thread safety: a pure function of its arguments (and of the clock when no evaluation
// time is given); any number of runs may go on at once.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "invoice/validation/report.h"
#include "invoice/validation/zatca_validation_error.h"
#include "result.h"

namespace zerqana::validation::zatca {

struct ZatcaValidationOptions {
  std::optional<OffsetDateTime> evaluated_at;        // the clock (UTC) when absent
  std::optional<std::string> previous_invoice_hash;  // the predecessor's invoice hash
};

// Provenance of the two rule stages.
inline constexpr std::string_view kCenStylesheet = "CEN-EN16931-UBL.xsl";
inline constexpr std::string_view kCenSha256 =
    "378a7a4d697aa96e05edb4649ab4536b33546b8e288453324a5668c3e15735b0";
inline constexpr std::string_view kKsaStylesheet = "20210819_ZATCA_E-invoice_Validation_Rules.xsl";
inline constexpr std::string_view kKsaSha256 =
    "3312e1938829b8972dacf19a3d933deeb97cb71c7e982c56a434b76cc0e5f0c4";

inline constexpr std::string_view kInvalidPreviousHashOption =
    "previous_invoice_hash must be a canonical base64 SHA-256 digest or SDK hexadecimal digest";

// A previous invoice hash as the pipeline accepts it: at most 88 bytes of strict,
// canonical base64 that decode to a 32-byte digest or to 64 ASCII hexadecimal digits.
bool is_acceptable_previous_hash(std::string_view text);

// The current UTC time, offset zero.
OffsetDateTime now_utc();

// The six stages of one document.
Result<ZatcaValidationReport, ZatcaValidationError> validate_zatca_invoice_from_str(
    std::string_view text, const ZatcaValidationOptions& options);

// Takes the report over into an error; when `stage` is given that stage becomes
// evaluation_failed (a report without it is a broken invariant).
ZatcaValidationError failure(ZatcaValidationReport report, ZatcaValidationErrorKind kind,
                             std::optional<ZatcaStage> stage, std::string message);

}  // namespace zerqana::validation::zatca
