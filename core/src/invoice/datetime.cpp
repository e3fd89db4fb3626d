/*
 * Parses and formats dates and times with a small strftime-like format language: %Y %m %d %H %M
 * %S, the composites %F and %T, and %%. expand spells out the composites first. scan then walks
 * the format, matching literal runs and reading digits into six field slots, and to_date and
 * to_time assemble and validate the result. format_fields writes the fields back with zero padding
 * and throws on a format it cannot serve, while the parsers report each failure as a
 * DateTimeFault.
 */
#include "invoice/datetime.h"

#include <array>
#include <optional>
#include <stdexcept>

#include "invoice/calendar.h"

namespace zerqana::invoice {
namespace {

// The enumerator order indexes Fields::values.
enum class Field : std::uint8_t { Year, Month, Day, Hour, Minute, Second };

struct FieldSpec {
  Field field;
  std::size_t max_digits;
  int min;
  int max;
};

// Widths and ranges of the supported numeric specifiers. A field is read with one digit up
// to its width, so "2024-1-5" parses; a wider number stops at the width and leaves the rest
// for the next format item.
// xsd:date has no year 0000 (the year before 0001 is -0001), so neither has the library.
constexpr FieldSpec kYear{Field::Year, 4, 1, 9999};
constexpr FieldSpec kMonth{Field::Month, 2, 1, 12};
constexpr FieldSpec kDay{Field::Day, 2, 1, 31};
constexpr FieldSpec kHour{Field::Hour, 2, 0, 23};
constexpr FieldSpec kMinute{Field::Minute, 2, 0, 59};
constexpr FieldSpec kSecond{Field::Second, 2, 0, 59};

// Indexed by the DateTimeFault value, so its order must follow that enum's.
constexpr std::array<std::string_view, 7> kFaultNames = {
    "OutOfRange", "Impossible", "NotEnough", "Invalid", "TooShort", "TooLong", "BadFormat",
};

struct Fields {
  std::array<std::optional<int>, 6> values;
  std::optional<int>& operator[](Field f) { return values[static_cast<std::size_t>(f)]; }
};

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The format with the composite specifiers %F and %T spelled out.
Result<std::string, DateTimeFault> expand(std::string_view format) {
  // For example, "%F %T" becomes "%Y-%m-%d %H:%M:%S". Other specifiers pass through unchanged, so
  // unknown ones are rejected only later, and a trailing lone '%' is BadFormat.
  std::string out;
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%') {
      out += format[i];
      continue;
    }
    if (i + 1 >= format.size()) return Err(DateTimeFault::BadFormat);
    char spec = format[++i];
    if (spec == 'F') {
      out += "%Y-%m-%d";
    } else if (spec == 'T') {
      out += "%H:%M:%S";
    } else {
      out += '%';
      out += spec;
    }
  }
  return out;
}

std::optional<FieldSpec> numeric_spec(char c) {
  switch (c) {
    case 'Y': return kYear;
    case 'm': return kMonth;
    case 'd': return kDay;
    case 'H': return kHour;
    case 'M': return kMinute;
    case 'S': return kSecond;
    default: return std::nullopt;
  }
}

Result<Fields, DateTimeFault> scan(std::string_view text, std::string_view raw_format) {
  auto expanded = expand(raw_format);
  if (!expanded) return Err(expanded.error());
  std::string_view format = *expanded;
  Fields fields;
  std::size_t pos = 0;
  std::size_t i = 0;
  // Gives TooShort when the text ends before the literal does, and Invalid when the characters
  // differ.
  auto match_literal = [&](std::string_view literal) -> std::optional<DateTimeFault> {
    std::string_view rest = text.substr(pos);
    if (rest.size() < literal.size()) return DateTimeFault::TooShort;
    if (rest.substr(0, literal.size()) != literal) return DateTimeFault::Invalid;
    pos += literal.size();
    return std::nullopt;
  };
  while (i < format.size()) {
    if (format[i] != '%') {
      // The whole run up to the next '%' is matched as a single literal.
      std::size_t end = format.find('%', i);
      if (end == std::string_view::npos) end = format.size();
      if (auto fault = match_literal(format.substr(i, end - i))) return Err(*fault);
      i = end;
      continue;
    }
    char spec = format[i + 1];  // expand() guarantees a character after '%'
    i += 2;
    if (spec == '%') {
      if (auto fault = match_literal("%")) return Err(*fault);
      continue;
    }
    auto field = numeric_spec(spec);
    if (!field) return Err(DateTimeFault::BadFormat);
    std::size_t digits = 0;
    int value = 0;
    // Digits are read greedily up to the field's width: "%Y%m" on "202405" reads 2024 and then 05.
    while (digits < field->max_digits && pos + digits < text.size() && is_digit(text[pos + digits])) {
      value = value * 10 + (text[pos + digits] - '0');
      ++digits;
    }
    // No digit at all is TooShort at the end of the text, and Invalid otherwise.
    if (digits == 0) return Err(pos >= text.size() ? DateTimeFault::TooShort : DateTimeFault::Invalid);
    pos += digits;
    if (value < field->min || value > field->max) return Err(DateTimeFault::OutOfRange);
    auto& slot = fields[field->field];
    // A repeated specifier must agree with its earlier value: "%d/%d" on "05/06" is Impossible.
    if (slot && *slot != value) return Err(DateTimeFault::Impossible);
    slot = value;
  }
  // Leftover text after the format is used up is TooLong.
  if (pos < text.size()) return Err(DateTimeFault::TooLong);
  return fields;
}

Result<CivilDate, DateTimeFault> to_date(Fields& f) {
  if (!f[Field::Year] || !f[Field::Month] || !f[Field::Day]) return Err(DateTimeFault::NotEnough);
  CivilDate d{*f[Field::Year], static_cast<unsigned>(*f[Field::Month]), static_cast<unsigned>(*f[Field::Day])};
  // The per-field ranges allow a day of 31 in any month; this check rejects impossible days such
  // as 2023-02-29, while 2024-02-29 passes.
  if (!is_valid_date(d.year, d.month, d.day)) return Err(DateTimeFault::OutOfRange);
  return d;
}

Result<CivilTime, DateTimeFault> to_time(Fields& f) {
  // Seconds are optional and default to 0.
  if (!f[Field::Hour] || !f[Field::Minute]) return Err(DateTimeFault::NotEnough);
  return CivilTime{static_cast<unsigned>(*f[Field::Hour]), static_cast<unsigned>(*f[Field::Minute]),
                   static_cast<unsigned>(f[Field::Second].value_or(0))};
}

void append_padded(std::string& out, long value, int width) {
  // The sign is written before the padding, so -5 at width 4 becomes "-0005".
  std::string digits = std::to_string(value < 0 ? -value : value);
  if (value < 0) out += '-';
  for (int n = static_cast<int>(digits.size()); n < width; ++n) out += '0';
  out += digits;
}

std::string format_fields(const CivilDate* date, const CivilTime* time, std::string_view raw_format) {
  auto expanded = expand(raw_format);
  // The formatters return plain strings, so a bad format throws instead of returning a fault.
  if (!expanded) throw std::invalid_argument("incomplete date format specifier");
  std::string_view format = *expanded;
  std::string out;
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%') {
      out += format[i];
      continue;
    }
    char spec = format[++i];
    // Asking format_time for a date field, or format_date for a time field, throws.
    bool needs_date = spec == 'Y' || spec == 'm' || spec == 'd';
    bool needs_time = spec == 'H' || spec == 'M' || spec == 'S';
    if ((needs_date && date == nullptr) || (needs_time && time == nullptr)) {
      throw std::invalid_argument("date format field not available");
    }
    switch (spec) {
      case '%': out += '%'; break;
      case 'Y': append_padded(out, date->year, 4); break;
      case 'm': append_padded(out, date->month, 2); break;
      case 'd': append_padded(out, date->day, 2); break;
      case 'H': append_padded(out, time->hour, 2); break;
      case 'M': append_padded(out, time->minute, 2); break;
      case 'S': append_padded(out, time->second, 2); break;
      default: throw std::invalid_argument("unsupported date format specifier");
    }
  }
  return out;
}

}  // namespace

std::string_view fault_name(DateTimeFault fault) {
  // at() throws std::out_of_range for a value past the table.
  return kFaultNames.at(static_cast<std::size_t>(fault));
}

std::string fault_display(DateTimeFault fault) {
  return "ParseError(" + std::string(fault_name(fault)) + ")";
}

bool is_valid_date(int year, unsigned month, unsigned day) {
  return calendar::is_valid_date(year, month, day);
}

// A date-time needs all three date fields plus at least the hour and minute.
Result<CivilDateTime, DateTimeFault> parse_datetime(std::string_view text, std::string_view format) {
  auto fields = scan(text, format);
  if (!fields) return Err(fields.error());
  auto date = to_date(*fields);
  if (!date) return Err(date.error());
  auto time = to_time(*fields);
  if (!time) return Err(time.error());
  return CivilDateTime{*date, *time};
}

Result<CivilDate, DateTimeFault> parse_date(std::string_view text, std::string_view format) {
  auto fields = scan(text, format);
  if (!fields) return Err(fields.error());
  return to_date(*fields);
}

Result<CivilTime, DateTimeFault> parse_time(std::string_view text, std::string_view format) {
  auto fields = scan(text, format);
  if (!fields) return Err(fields.error());
  return to_time(*fields);
}

std::string format_datetime(const CivilDateTime& value, std::string_view format) {
  return format_fields(&value.date, &value.time, format);
}

std::string format_date(const CivilDate& value, std::string_view format) {
  return format_fields(&value, nullptr, format);
}

std::string format_time(const CivilTime& value, std::string_view format) {
  return format_fields(nullptr, &value, format);
}

}  // namespace zerqana::invoice
