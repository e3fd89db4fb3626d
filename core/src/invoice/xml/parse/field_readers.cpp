// Text, decimal, amount and date-time readers of the invoice reader.
#include "invoice/xml/parse/field_readers.h"

#include <utility>

#include "invoice/timestamp.h"
#include "text/unicode_text.h"
#include "invoice/xml/parse/labels.h"
#include "invoice/xml/profile.h"
#include "utf8.h"

namespace zerqana::xml::parse {
namespace {

// Amounts of an invoice document carry at most this many fractional digits.
constexpr std::uint32_t kAmountScale = 2;

// Builds the InvalidValue failure that the decimal, amount, date-time and signing-time readers
// share, taking ownership of the quoted value.
ParseError invalid(std::string_view label, std::string value) {
  return ParseError(ParseError::InvalidValue{std::string(label), std::move(value)});
}

// "{text} (ParseError(Fault))": how a date parser fault is quoted in a value.
std::string with_fault(std::string_view text, invoice::DateTimeFault fault) {
  std::string out(text);
  out += " (";
  out += invoice::fault_display(fault);
  out += ')';
  return out;
}

std::string supplied_expected(const Decimal& supplied, const Decimal& expected) {
  return "supplied " + supplied.to_string() + ", expected " + expected.to_string();
}

}  // namespace

// Absence and blankness both give none here, which is why text_required reports either one as
// MissingField.
std::optional<std::string> text_optional(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  std::string_view trimmed = text::trim_whitespace(*text);
  if (trimmed.empty()) return std::nullopt;
  return std::string(trimmed);
}

Result<std::string, ParseError> text_required(const std::optional<std::string>& text, std::string_view label) {
  auto trimmed = text_optional(text);
  if (!trimmed) return Err(ParseError(ParseError::MissingField{std::string(label)}));
  return std::move(*trimmed);
}

// Unlike text_required, nothing is trimmed, so " A " comes back with its spaces and a blank text
// is accepted.
Result<std::string, ParseError> text_as_written(const std::optional<std::string>& text, std::string_view label) {
  if (!text) return Err(ParseError(ParseError::MissingField{std::string(label)}));
  return *text;
}

Result<std::string, ParseError> text_nonblank(const std::optional<std::string>& text, std::string_view label) {
  if (!text || text::is_blank(*text)) return Err(ParseError(ParseError::MissingField{std::string(label)}));
  return *text;
}

// The InvalidValue quotes the trimmed text that text_required returned, not the element's original
// text.
Result<Decimal, ParseError> decimal_required(const std::optional<std::string>& text, std::string_view label) {
  ZQ_ASSIGN_OR_RETURN(auto trimmed, text_required(text, label));
  auto value = Decimal::from_str(trimmed);
  if (!value) return Err(invalid(label, std::move(trimmed)));
  return *value;
}

Result<void, ParseError> check_amount(std::string_view label, std::string_view text, const Decimal& expected) {
  auto value = Decimal::from_str(text);
  if (!value) return Err(invalid(label, std::string(text)));
  // The scale test is separate from the comparison, so a text such as "10.500" fails on its three
  // fractional digits even when its value equals expected.
  if (value->scale() > kAmountScale || *value != expected) {
    return Err(invalid(label, supplied_expected(*value, expected)));
  }
  return {};
}

std::optional<std::string> bytes_to_string(std::string_view bytes) {
  if (!is_valid_utf8(bytes)) return std::nullopt;
  return std::string(bytes);
}

Result<std::string, ParseError> parse_datetime(std::string_view date, std::string_view time) {
  // A time fault is reported as IssueTime before the date is looked at, so a document with both
  // wrong names only the time.
  auto parsed_time = invoice::parse_time(time, invoice::kTimeFormat);
  if (!parsed_time) return Err(invalid(label::kIssueTime, with_fault(time, parsed_time.error())));

  // The joined text uses the time reformatted through kTimeFormat, not the text as written.
  std::string joined(date);
  joined += 'T';
  joined += invoice::format_time(*parsed_time, invoice::kTimeFormat);
  joined += 'Z';

  auto parsed = invoice::parse_datetime(joined, invoice::kTimestampFormat);
  if (!parsed) return Err(invalid(label::kIssueDateTime, with_fault(joined, parsed.error())));

  // The parsed date-time is formatted again and handed to InvoiceTimestamp::parse; a refusal there
  // is reported as IssueDateTime with that error's text, and the result is the timestamp's own
  // string form.
  auto timestamp = invoice::InvoiceTimestamp::parse(invoice::format_datetime(*parsed, invoice::kTimestampFormat));
  if (!timestamp) return Err(invalid(label::kIssueDateTime, timestamp.error().to_string()));
  return std::string(timestamp->as_str());
}

ParseError signing_time_error(std::string_view text, invoice::DateTimeFault fault) {
  return invalid(label::kSigningTime, with_fault(text, fault));
}

nav::Element signed_properties_reference(const nav::ChildElements& candidates) {
  // first_that stops at the first match, so any later reference with the same URI is never looked
  // at.
  return candidates.first_that([](const nav::Element& e) { return e.attribute("URI") == profile::kSignedPropertiesUri; });
}

}  // namespace zerqana::xml::parse
