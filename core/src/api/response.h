// Decoding of the authority's answers and the judgement of validation answers.
//
// An answer is a status and the body bytes. The decoders turn it into credentials or a
// ValidationResponse, or into a ZatcaError that keeps as much of the answer as could be
// read. They serve the exchanges the library makes itself and the prepared requests whose
// answer the caller hands back; they read the request and the body without consuming
// either, so one request may decode several answers.
//
// An answer beyond a cap of limits.h (body bytes, JSON values, validation messages) is
// refused whatever its status with ZatcaError::ResponseRead naming the cap, and nothing of
// it is kept. Credential answers are decoded from the raw bytes, issue and renewal alike.
//
// Thread safety: pure functions.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "api/prepared.h"
#include "api/records.h"
#include "api/zatca_error.h"
#include "result.h"

namespace zerqana::api {

enum class ValidationOutcome : std::uint8_t {
  Unknown = 0,
  Accepted = 1,
  Rejected = 2,
};

// "accepted", "rejected" or "unknown".
std::string_view outcome_word(ValidationOutcome outcome) noexcept;

// The registered reason phrase of an HTTP status, or empty when there is none.
std::string_view reason_phrase(std::uint16_t status) noexcept;

namespace prepared {
// The credential decoder; `renewal` selects the renewal rules.
Result<CsidResponseBody, ZatcaError> decode_csid(std::uint16_t status, std::string_view body, bool renewal);
}  // namespace prepared

Result<ComplianceCredentials, ZatcaError> decode(const ComplianceRequest& request, std::uint16_t status,
                                                 std::string_view body);
Result<ProductionCredentials, ZatcaError> decode(const ProductionRequest& request, std::uint16_t status,
                                                 std::string_view body);
Result<ValidationResponse, ZatcaError> decode(const InvoiceRequest& request, std::uint16_t status,
                                              std::string_view body);

// The judgement of an answer by the status word of its submission kind; unknown for a
// response that decoding did not give a kind.
ValidationOutcome outcome(const ValidationResponse& response);
// Success when accepted, else ZatcaError::NotAccepted with the whole response.
Result<void, ZatcaError> ensure_accepted(const ValidationResponse& response);
// The cleared invoice as XML text; none when the answer has no cleared invoice.
Result<std::optional<std::string>, ZatcaError> cleared_invoice_xml(const ValidationResponse& response);

}  // namespace zerqana::api
