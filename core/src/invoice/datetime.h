// Calendar dates and times parsed from and written with strftime-style formats.
//
// One small parser serves every date and time text the library reads (issue date-times,
// issue dates and times read back from documents, signing times), so all of them accept
// the same forms and fail with the same named faults. It deliberately supports only the
// specifiers the library's formats use: %Y (one to four digits, 1 to 9999, no sign; xsd:date
// knows no year 0000), %m %d %H %M %S (one or two digits), %F (= %Y-%m-%d), %T (= %H:%M:%S)
// and %%. Every other format character must match the text byte for byte. Nothing depends on the C library's
// strptime or on the process locale.
//
// Parsing walks the format left to right and stops at the first fault:
//   Invalid     a character of the text does not match the format (also a sign or blank
//               where digits are expected);
//   TooShort    the text ends before the format does;
//   OutOfRange  a field value is out of range (month 13, hour 24, second 60) or the date
//               does not exist (2024-02-30);
//   Impossible  one field is given twice with two different values;
//   TooLong     text is left over after the format (a fractional second, a zone suffix);
//   NotEnough   the format lacks a field the result needs (a date without a day);
//   BadFormat   the format itself uses an unsupported or incomplete specifier.
// The calendar is the proleptic Gregorian one. Leap seconds are not accepted.
//
// Thread safety: pure functions, safe from any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "result.h"

namespace zerqana::invoice {

enum class DateTimeFault : std::uint8_t {
  OutOfRange,
  Impossible,
  NotEnough,
  Invalid,
  TooShort,
  TooLong,
  BadFormat,
};

// The fault's name, as in "OutOfRange".
std::string_view fault_name(DateTimeFault fault);

// The fault as the readers quote it in their messages: "ParseError(OutOfRange)".
std::string fault_display(DateTimeFault fault);

struct CivilDate {
  int year = 1970;          // 1 to 9999
  unsigned month = 1;       // 1 to 12
  unsigned day = 1;         // 1 to the month's length
  friend bool operator==(const CivilDate&, const CivilDate&) = default;
};

struct CivilTime {
  unsigned hour = 0;        // 0 to 23
  unsigned minute = 0;      // 0 to 59
  unsigned second = 0;      // 0 to 59
  friend bool operator==(const CivilTime&, const CivilTime&) = default;
};

struct CivilDateTime {
  CivilDate date;
  CivilTime time;
  friend bool operator==(const CivilDateTime&, const CivilDateTime&) = default;
};

// The canonical formats of the invoice model.
inline constexpr std::string_view kTimestampFormat = "%Y-%m-%dT%H:%M:%SZ";
inline constexpr std::string_view kDateFormat = "%Y-%m-%d";
inline constexpr std::string_view kTimeFormat = "%H:%M:%S";

// The whole text must match the format. A date needs year, month and day; a time needs hour
// and minute (seconds default to 0); a date-time needs both.
Result<CivilDateTime, DateTimeFault> parse_datetime(std::string_view text, std::string_view format);
Result<CivilDate, DateTimeFault> parse_date(std::string_view text, std::string_view format);
Result<CivilTime, DateTimeFault> parse_time(std::string_view text, std::string_view format);

// Writes the value with the format: %Y as four digits, the other fields as two. The format
// is one of the library's constants; an unsupported specifier is a broken invariant
// (std::invalid_argument).
std::string format_datetime(const CivilDateTime& value, std::string_view format);
std::string format_date(const CivilDate& value, std::string_view format);
std::string format_time(const CivilTime& value, std::string_view format);

// True when the date exists in the proleptic Gregorian calendar.
bool is_valid_date(int year, unsigned month, unsigned day);

}  // namespace zerqana::invoice
