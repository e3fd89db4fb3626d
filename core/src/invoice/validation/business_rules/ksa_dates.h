// Date and time texts of the KSA date rules (family 18): the XML Schema date and time
// forms the authority's rules read, placed on the calendar of calendar.h.
//
// Parsing never converts an unbounded digit run: a year of more than six digits fails
// before it is read (CapacityExceeded "date year"), a year with a leading zero and more
// than four digits is no year at all (InvalidDateTime, checked first), and a fraction of
// a second longer than the digit limit fails with CapacityExceeded "decimal digits".
//
// Thread safety: pure functions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "invoice/calendar.h"
#include "invoice/validation/business_rules/decimal.h"
#include "invoice/validation/business_rules/failure.h"

namespace zerqana::rules::ksa_dates {

// A date of the calendar and its zone offset in seconds east of UTC, when written.
struct ParsedDate {
  calendar::CivilDate date;
  std::optional<std::int32_t> offset;
};

// The seconds of the day, the fraction of a second (at most nine digits), whether the
// text was 24:00:00 (the start of the next day), and the zone offset when written.
struct ParsedTime {
  std::int32_t seconds = 0;
  ExactDecimal fraction;
  bool next_day = false;
  std::optional<std::int32_t> offset;
};

// "-?YYYY...-MM-DD" with an optional zone ("Z" or +hh:mm / -hh:mm, hh <= 14, mm <= 59).
RuleResult<ParsedDate> parse_date(std::string_view text);

// "hh:mm:ss" with an optional fraction and zone; 24:00:00 only with a zero fraction.
RuleResult<ParsedTime> parse_time(std::string_view text, std::size_t max_digits);

struct LexicalDate {
  unsigned year = 0;
  unsigned month = 0;
  unsigned day = 0;
};

// Exactly "dddd-dd-dd" read as numbers, without any range check.
std::optional<LexicalDate> lexical_date(std::string_view text);

// `lexical_date` with a year from 1800 to 2099 that forms a real date.
bool delivery_calendar(std::string_view text);

}  // namespace zerqana::rules::ksa_dates
