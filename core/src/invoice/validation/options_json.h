// The JSON form of the staged validation's options, and the RFC 3339 reader of its time.
//
//   {"evaluated_at": "2025-01-01T03:00:00+03:00", "previous_invoice_hash": "…"}
//   ["2025-01-01T03:00:00+03:00", "…"]            at most two elements, in that order
//
// Each member is optional and may be null. The reader is strict: a key outside the record
// ("unknown field `k`, expected `evaluated_at` or `previous_invoice_hash`"), a key given
// twice ("duplicate field `k`"), an array of three or more elements and any other JSON value
// ("invalid type: …, expected struct ZatcaValidationOptions") are errors. Error texts end with
// the reader's line and column.
//
// Date-times (RFC 3339 section 5.6): "T" or "t" between date and time, "Z" or "z" or an
// offset ±hh:mm after it, a fraction of one to nine digits. A fraction of more than nine
// digits is refused rather than cut (the report keeps nanoseconds), and so is a leap second.
// The offset is kept as written ("-00:00" is offset zero).
//
// Thread safety: pure functions.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "invoice/validation/pipeline.h"
#include "invoice/validation/report.h"
#include "json/reader.h"
#include "result.h"

namespace zerqana::validation::zatca {

std::optional<OffsetDateTime> parse_rfc3339(std::string_view text);

Result<ZatcaValidationOptions, json::Error> decode_validation_options(std::string_view text);

}  // namespace zerqana::validation::zatca
