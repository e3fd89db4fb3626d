// The C class Xml: validation of invoice XML text (schema alone or six stages) and its
// invoice hash. Argument checks and conversion only; the validation layer does the work.
#include <string>
#include <string_view>

#include "common.h"
#include "invoice/sign/signature_values.h"
#include "invoice/validation/options_json.h"
#include "invoice/validation/pipeline.h"
#include "invoice/validation/schema_stage.h"
#include "xml_report.h"
#include "zerqana/xml.h"

namespace zerqana::ffi {
namespace {

// Returned when present options text is longer than ZERQANA_MAX_VALIDATION_OPTIONS_BYTES.
constexpr std::string_view kOptionsTooLong = "options_json exceeds 4 KiB";

namespace zatca = zerqana::validation::zatca;

// Absent options mean default options. For present options, the length limit is checked before
// text_view, so an oversize input is refused before its contents are read. Decoding errors become
// invalid-argument failures with the decoder's plain text after a fixed prefix.
common::Checked<zatca::ZatcaValidationOptions> read_options(const zerqana_OptionalText& arg) {
  if (!arg.present) return zatca::ZatcaValidationOptions{};
  if (arg.ptr != nullptr && arg.len > ZERQANA_MAX_VALIDATION_OPTIONS_BYTES) {
    return common::fail(common::kInvalidArgument, kOptionsTooLong);
  }
  ZQ_ASSIGN_OR_RETURN(std::string_view text, common::text_view(arg.ptr, arg.len));
  auto options = zatca::decode_validation_options(text);
  if (!options) {
    return common::fail(common::kInvalidArgument, "Invalid validation options: " + options.error().plain());
  }
  return std::move(options).value();
}

}  // namespace

// The JSON writer's error is a plain string appended to the message, and the code is an internal
// failure, not an argument error, since the caller supplied no report.
common::Status write_validation_report(const validation::ZatcaValidationReport& report, zerqana_WriteBuffer& out) {
  auto json = validation::to_json_text(report);
  if (!json) {
    return common::fail(common::kInternalFailure, "Could not serialize validation report: " + json.error());
  }
  return common::write(*json, out);
}

}  // namespace zerqana::ffi

using namespace zerqana::ffi;  // NOLINT: the exported functions sit at global scope

extern "C" {

void zerqana_Xml_destroy(zerqana_Xml*) noexcept {}

// Hashes the XML text as given and writes the base64 hash into the buffer; core failures are
// passed on unchanged as C errors.
zerqana_Result zerqana_Xml_hash(const char* ptr, size_t len, zerqana_WriteBuffer* buffer) noexcept {
  return common::frame_write(buffer, [&](zerqana_WriteBuffer& out) -> common::Status {
    ZQ_ASSIGN_OR_RETURN(std::string_view xml, common::text_view(ptr, len));
    auto hash = zerqana::sign::invoice_hash_base64_from_xml_str(xml);
    if (!hash) return zerqana::Err(common::core_error(std::move(hash).error()));
    return common::write(*hash, out);
  });
}

// The lambda either returns true or an error, so the caller never sees false: an invalid invoice
// arrives as a core error.
zerqana_BoolResult zerqana_Xml_validate(const char* ptr, size_t len) noexcept {
  return common::frame<zerqana_BoolResult>([&]() -> common::Checked<bool> {
    ZQ_ASSIGN_OR_RETURN(std::string_view xml, common::text_view(ptr, len));
    auto verdict = zerqana::validation::validate_xml_invoice_from_str(xml);
    if (!verdict) return zerqana::Err(common::core_error(std::move(verdict).error()));
    return true;
  });
}

// Options are read before the XML text is checked, so a bad options argument is reported even when
// the XML is bad too; the report is written as JSON only after validation succeeds.
zerqana_Result zerqana_Xml_validate_zatca(const zerqana_Xml*, const char* ptr, size_t len,
                                          zerqana_OptionalText options_json, zerqana_WriteBuffer* buffer) noexcept {
  return common::frame_write(buffer, [&](zerqana_WriteBuffer& out) -> common::Status {
    ZQ_ASSIGN_OR_RETURN(auto options, read_options(options_json));
    ZQ_ASSIGN_OR_RETURN(std::string_view xml, common::text_view(ptr, len));
    auto report = zerqana::validation::zatca::validate_zatca_invoice_from_str(xml, options);
    if (!report) return zerqana::Err(common::core_error(std::move(report).error()));
    return write_validation_report(*report, out);
  });
}

}  // extern "C"
