// The small readers that turn element texts of an invoice document into model values:
// trimmed texts, decimals, checked amounts and the issue date-time, plus the two pieces
// the signed-invoice reader shares (the signing-time failure and the signed-properties
// reference).
//
// Texts arrive as std::optional<std::string> (nav::content of an element: absent when the
// element is absent), so a reader is handed a whole navigation chain and decides once what
// absence means. Trimming removes Unicode white space at both ends, as the invoice model
// does everywhere; it is never mixed with the XML-only trim of the business rules. Every
// failure is a ParseError naming the field with one of the fixed labels of labels.h.
//
// Thread safety: pure functions, safe from any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "decimal/decimal.h"
#include "invoice/datetime.h"
#include "invoice/xml/nav.h"
#include "invoice/xml/parse_error.h"
#include "result.h"

namespace zerqana::xml::parse {

// The trimmed text; none when the text is absent or blank. Never fails.
std::optional<std::string> text_optional(const std::optional<std::string>& text);

// The trimmed text, or ParseError::MissingField with `label` when absent or blank.
Result<std::string, ParseError> text_required(const std::optional<std::string>& text, std::string_view label);

// The text exactly as written, blank or not: the model keeps names, addresses and
// identifiers as the user gave them, so reading must not trim what writing did not.
// ParseError::MissingField with `label` only when the element is absent.
Result<std::string, ParseError> text_as_written(const std::optional<std::string>& text, std::string_view label);

// The text exactly as written when it holds a character other than white space (the
// builder refuses a blank one); ParseError::MissingField with `label` when absent or blank.
Result<std::string, ParseError> text_nonblank(const std::optional<std::string>& text, std::string_view label);

// text_required, then Decimal::from_str of the trimmed text; a refused text is
// ParseError::InvalidValue with `label` and the trimmed text.
Result<Decimal, ParseError> decimal_required(const std::optional<std::string>& text, std::string_view label);

// Checks that `text` states `expected`: a text Decimal::from_str refuses is
// InvalidValue(label, text); more than two fractional digits, or a value not numerically
// equal to `expected`, is InvalidValue(label, "supplied {value}, expected {expected}").
Result<void, ParseError> check_amount(std::string_view label, std::string_view text, const Decimal& expected);

// An owned copy of the bytes, or none when they are not valid UTF-8.
std::optional<std::string> bytes_to_string(std::string_view bytes);

// The canonical issue date-time "YYYY-MM-DDTHH:MM:SSZ" of a document's cbc:IssueDate and
// cbc:IssueTime texts (both already trimmed). The time must match "%H:%M:%S" as a whole
// (InvalidValue "IssueTime", "{time} (ParseError(Fault))"); the joined "{date}T{time}Z"
// must be a real date-time (InvalidValue "IssueDateTime", "{joined} (ParseError(Fault))").
Result<std::string, ParseError> parse_datetime(std::string_view date, std::string_view time);

// The failure for a signing time the date parser refuses:
// InvalidValue("SigningTime", "{text} (ParseError(Fault))").
ParseError signing_time_error(std::string_view text, invoice::DateTimeFault fault);

// The Id of the signed properties that a ds:Reference points at.
inline constexpr std::string_view kSignedPropertiesUri = "#xadesSignedProperties";

// Among `candidates`, the first element whose attribute "URI" is exactly
// "#xadesSignedProperties"; absent when there is none.
nav::Element signed_properties_reference(const nav::ChildElements& candidates);

}  // namespace zerqana::xml::parse
